#pragma once
// What the exchange tests share: a limit on the size of the files this
// process writes, so that a write fails half-way as on a full disk, and
// outside readers run on the files written.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/file_size_limit.h"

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

} // namespace krv::test
