// The file written beside its target, and in place where the folder takes no
// new file.
#include "engine/files/file_beside.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/unprivileged.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

class FileBesideTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/krv_beside_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void Put(const std::string& name, const std::string& text, mode_t mode = 0666) const {
        std::ofstream(Path(name), std::ios::binary) << text;
        ASSERT_EQ(::chmod(Path(name).c_str(), mode), 0);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(missing)";
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes the text through a TFileBeside, replacing the target when
    // replace is set; whether it was written in place, and the errno of a
    // refusal (0 when the file opened).
    struct Outcome {
        bool opened, inPlace;
        int error;
    };
    Outcome Write(const std::string& name, const std::string& text, bool replace = true) const {
        TFileBeside f(Path(name));
        const Outcome o{f.File() != nullptr, f.InPlace(), f.File() ? 0 : errno};
        if (!f.File()) return o;
        EXPECT_EQ(f.Name() == Path(name), f.InPlace());
        EXPECT_EQ(std::fputs(text.c_str(), f.File()) >= 0, true);
        EXPECT_TRUE(f.Close());
        if (replace) {
            EXPECT_TRUE(f.Replace());
        }
        return o;
    }
    std::string dir;
};

TEST_F(FileBesideTest, AFolderThatTakesNewFilesAlwaysGetsTheNewFileBeside) {
    // A second name of the old file keeps the old file: the new one took the name.
    Put("T.WKS", "old version");
    ASSERT_EQ(::link(Path("T.WKS").c_str(), Path("OLD").c_str()), 0);
    const Outcome o = Write("T.WKS", "new");
    EXPECT_TRUE(o.opened);
    EXPECT_FALSE(o.inPlace);
    EXPECT_EQ(Read("T.WKS"), "new");
    EXPECT_EQ(Read("OLD"), "old version");
    // Written but never put in place, the old file stays and nothing is left beside it.
    EXPECT_FALSE(Write("T.WKS", "dropped", false).inPlace);
    EXPECT_EQ(Read("T.WKS"), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{"OLD", "T.WKS"}));
}

// The temporary files that killed writes left are found by their names, so
// they go also where the folder cannot be listed (write and search only);
// one that another write holds stays.
TEST_F(FileBesideTest, LeftTemporaryFilesGoWithoutAListingOfTheFolder) {
    Put("T.WKS", "old version");
    Put("T.WKS.~0", "half");
    Put("T.WKS.~1", "half");
    Put("T.WKS.~2", "held");
    const int held = ::open(Path("T.WKS.~2").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0333), 0);
    Outcome o{};
    {
        test::UnprivilegedWhileRoot user;
        o = Write("T.WKS", "new");
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ::close(held);
    EXPECT_TRUE(o.opened);
    EXPECT_FALSE(o.inPlace);
    EXPECT_EQ(Read("T.WKS"), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{"T.WKS", "T.WKS.~2"}));
}

TEST_F(FileBesideTest, AFolderThatTakesNoNewFileHasAWritableFileWrittenInPlace) {
    struct Case {
        const char* what;
        mode_t mode;      // of the target; 0 for none
        bool fifo;        // the target is a FIFO
        bool inPlace;     // written in place; else refused with EACCES
        const char* left; // what the target holds afterwards
    } cases[] = {
        {"a writable file", 0666, false, true, "dropped"}, // a second write, never committed
        {"a read-only file", 0444, false, false, "old version"},
        {"a FIFO", 0666, true, false, nullptr},
        {"no file", 0, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(Path("T.WKS"), ec);
        fs::remove(Path("OLD"), ec);
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(Path("T.WKS").c_str(), c.mode), 0);
        } else if (c.mode) {
            Put("T.WKS", "old version", c.mode);
        }
        if (c.mode && !c.fifo) {
            ASSERT_EQ(::link(Path("T.WKS").c_str(), Path("OLD").c_str()), 0);
        }
        const std::vector<std::string> before = Names();
        // Stale files of killed writes cannot be removed there either.
        Put("T.WKS.~0", "half");
        Outcome o{}, dropped{};
        std::string secondName;
        {
            test::NoNewFilesIn locked(dir);
            o = Write("T.WKS", "new");
            if (o.inPlace) {
                secondName = Read("OLD");
                dropped = Write("T.WKS", "dropped", false);
            }
        }
        fs::remove(Path("T.WKS.~0"));
        EXPECT_EQ(o.inPlace, c.inPlace);
        EXPECT_EQ(o.opened, c.inPlace);
        if (!c.inPlace) {
            EXPECT_EQ(o.error, EACCES);
        }
        EXPECT_EQ(Names(), before);
        if (c.left) {
            EXPECT_EQ(Read("T.WKS"), c.left);
        }
        if (!c.inPlace) continue;
        // The file itself was written: its second name sees the new contents.
        EXPECT_EQ(secondName, "new");
        // A write in place that is never committed leaves the file as written.
        EXPECT_TRUE(dropped.inPlace);
    }
}

TEST_F(FileBesideTest, ReplaceFileWritesInPlaceWithoutABackupOnlyWhereTheFolderTakesNoNewFile) {
    Put("KRV.INI", "first");
    EXPECT_EQ(ReplaceFile(Path("KRV.INI"), "second", Path("KRV.INb")), "");
    EXPECT_EQ(Read("KRV.INb"), "first");
    EXPECT_EQ(Read("KRV.INI"), "second");
    ASSERT_EQ(::chmod(Path("KRV.INI").c_str(), 0666), 0);
    {
        test::NoNewFilesIn locked(dir);
        EXPECT_EQ(ReplaceFile(Path("KRV.INI"), "third", Path("KRV.INb")), "");
        EXPECT_EQ(ReplaceFile(Path("NEW.INI"), "none", ""), "Cannot write " + Path("NEW.INI") + ": Permission denied");
    }
    EXPECT_EQ(Read("KRV.INI"), "third");
    EXPECT_EQ(Read("KRV.INb"), "first");
    EXPECT_EQ(Names(), (std::vector<std::string>{"KRV.INI", "KRV.INb"}));
}

} // namespace
} // namespace krv
