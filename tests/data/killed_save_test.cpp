// Saves killed at every step: each name a save replaces holds a whole file
// at every instant, the old one or the new one, and the next save tidies up.
// The save runs in a program of its own under strace, which kills it at the
// Nth call of one file-system call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

#ifdef KRV_SAVE_STEP_EXE
std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(missing)");
}

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The wait status of the save, run under strace when a call to kill at is
// given or the file system is to refuse second names of a file.
int RunSave(const std::string& kind, const std::string& where, int value, bool noSecondNames,
            const std::string& call = {}, int nth = 0) {
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 ";
    if (!call.empty() || noSecondNames) {
        cmd += "strace -f -qq -o /dev/null -e trace=link,linkat" + (call.empty() ? "" : "," + call);
        if (noSecondNames) cmd += " -e inject=link,linkat:error=EPERM";
        if (!call.empty()) cmd += " -e inject=" + call + ":signal=SIGKILL:when=" + std::to_string(nth);
        cmd += " ";
    }
    cmd += std::string(KRV_SAVE_STEP_EXE) + " " + kind + " " + where + " " + std::to_string(value) + " 2>/dev/null";
    return std::system(cmd.c_str());
}

struct Target {
    const char* kind;
    const char* file;   // in the folder
    const char* backup; // the previous version's name
    bool folderArgument; // the program folder is named, not the file
    bool noSecondNames;  // the file system refuses hard links: the backup is a copy
};

class KilledSave : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override {
        if (std::system("strace -qq -o /dev/null -e trace=none true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "strace cannot trace here";
        dir = fs::temp_directory_path() /
              ("krv_killed_" + std::to_string(::getpid()) + "_" + GetParam().kind + (GetParam().noSecondNames ? "_copy" : ""));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Where() const { return (GetParam().folderArgument ? dir : dir / GetParam().file).string(); }
    fs::path dir;
};

TEST_P(KilledSave, EveryNameHoldsAWholeFileAtEveryStep) {
    const Target& t = GetParam();
    const fs::path file = dir / t.file, backup = dir / t.backup;
    // Three versions as an undisturbed save writes them.
    for (int v = 0; v <= 2; ++v) ASSERT_EQ(RunSave(t.kind, Where(), v, t.noSecondNames), 0);
    const std::string v1 = Bytes(backup), v2 = Bytes(file);
    ASSERT_EQ(RunSave(t.kind, Where(), 0, t.noSecondNames), 0);
    ASSERT_EQ(RunSave(t.kind, Where(), 1, t.noSecondNames), 0);
    const std::string v0 = Bytes(backup);
    ASSERT_EQ(Bytes(file), v1);
    ASSERT_NE(v0, v1);
    ASSERT_NE(v1, v2);

    int kills = 0;
    for (const std::string call : {"write", "link", "linkat", "rename", "renameat", "renameat2", "unlink", "unlinkat"}) {
        if (t.noSecondNames && call.find("link") == 0) continue;
        for (int nth = 1; nth < 100; ++nth) {
            SCOPED_TRACE(call + " #" + std::to_string(nth));
            for (const std::string& name : Names(dir)) fs::remove(dir / name);
            Put(file, v1);
            Put(backup, v0);
            const int status = RunSave(t.kind, Where(), 2, t.noSecondNames, call, nth);
            // strace passes the kill on, or the shell says it as 128 + SIGKILL.
            const bool killed = (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                                (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
            if (!killed) {
                // The save ran to its end: fewer such calls than nth.
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                EXPECT_EQ(Bytes(file), v2);
                EXPECT_EQ(Bytes(backup), v1);
                break;
            }
            ++kills;
            const std::string left = Bytes(file);
            ASSERT_TRUE(left == v1 || left == v2) << left.size() << " bytes";
            // The new file takes the name only once the old one is kept.
            const std::string kept = Bytes(backup);
            if (left == v2)
                EXPECT_EQ(kept, v1);
            else
                EXPECT_TRUE(kept == v0 || kept == v1) << kept.size() << " bytes";
            // The next save goes through and leaves only the two files.
            ASSERT_EQ(RunSave(t.kind, Where(), 2, t.noSecondNames), 0);
            EXPECT_EQ(Bytes(file), v2);
            EXPECT_EQ(Bytes(backup), left);
            std::vector<std::string> two{t.backup, t.file};
            std::sort(two.begin(), two.end());
            EXPECT_EQ(Names(dir), two);
        }
    }
    EXPECT_GE(kills, 3); // the write, the backup and the replacing rename at least
}

INSTANTIATE_TEST_SUITE_P(Files, KilledSave,
                         ::testing::Values(Target{"wks", "K.WKS", "K.WKB", false, false},
                                           Target{"ini", "KRV.INI", "KRV.INb", true, false},
                                           Target{"wks", "K.WKS", "K.WKB", false, true},
                                           Target{"ini", "KRV.INI", "KRV.INb", true, true}),
                         [](const auto& info) {
                             return std::string(info.param.kind) + (info.param.noSecondNames ? "Copied" : "Linked");
                         });
#endif

} // namespace
