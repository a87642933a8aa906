#pragma once
// What the exchange tests share: a limit on the size of the files this
// process writes, so that a write fails half-way as on a full disk, and
// outside readers run on the files written.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

namespace krv::test {

// What a command line prints, its errors too.
inline std::string CommandOutput(const std::string& command) {
    std::string text;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

// What a Python program (written to scriptPath) prints, its errors too, run
// with the arguments given.
inline std::string PythonOutput(const std::string& scriptPath, const std::string& program, const std::string& args) {
    {
        std::ofstream out(scriptPath);
        out << program;
    }
    return CommandOutput("/usr/bin/python3 " + scriptPath + " " + args);
}

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace krv::test
