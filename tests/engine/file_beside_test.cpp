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

#include "tests/file_size_limit.h"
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
        EXPECT_EQ(ReplaceFile(Path("NEW.INI"), "none", ""),
                  "Cannot write " + Path("NEW.INI") + ": Permission denied; nothing was written");
    }
    EXPECT_EQ(Read("KRV.INI"), "third");
    EXPECT_EQ(Read("KRV.INb"), "first");
    EXPECT_EQ(Names(), (std::vector<std::string>{"KRV.INI", "KRV.INb"}));
}

// A failed write says which file, why, and what its name holds now; what
// stands there and is no regular file is named for what it is.
TEST_F(FileBesideTest, AFailedWriteSaysWhichFileWhyAndWhatItsNameHolds) {
    Put("old.txt", "old");
    fs::create_directory(Path("folder"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0666), 0);
    const struct {
        std::string name;
        int error;
        bool incomplete;
        std::string text;
    } cases[] = {
        {"old.txt", ENOSPC, false, "No space left on device; the old file was kept"},
        {"old.txt", EIO, true, "Input/output error; the file on disk is now incomplete"},
        {"new.txt", ENOSPC, false, "No space left on device; nothing was written"},
        {"gone/new.txt", ENOENT, false, "No such file or directory; nothing was written"},
        {"folder", EACCES, false, "is a folder"},
        {"fifo", EACCES, false, "is not a regular file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WriteFailedText(Path(c.name), c.error, c.incomplete), "Cannot write " + Path(c.name) + ": " + c.text)
            << c.name;
    // A name too long for the box keeps its ends and the reason.
    const std::string longName = Path(std::string(150, 'a') + std::string(150, 'z'));
    const std::string text = WriteFailedText(longName, ENAMETOOLONG);
    EXPECT_LE(text.size(), 240u);
    EXPECT_EQ(text.rfind("Cannot write " + longName.substr(0, 40), 0), 0u) << text;
    EXPECT_NE(text.find("a...z"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(60, 'z') + ": File name too long; nothing was written"), std::string::npos) << text;
    // A replaced file says the same; a folder or a FIFO there stays as it is.
    EXPECT_EQ(ReplaceFile(Path("folder"), "x"), "Cannot write " + Path("folder") + ": is a folder");
    EXPECT_EQ(ReplaceFile(Path("fifo"), "x"), "Cannot write " + Path("fifo") + ": is not a regular file");
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
}

// A replaced file's name goes through the names rule: a missing one is
// found in its case, several of one are refused and none is touched.
TEST_F(FileBesideTest, AReplacedFileIsFoundByTheNamesRule) {
    Put("Only.ini", "old");
    EXPECT_EQ(ReplaceFile(Path("ONLY.INI"), "new"), "");
    EXPECT_EQ(Read("Only.ini"), "new");
    Put("two.ini", "lower");
    Put("TWO.INI", "UPPER");
    EXPECT_EQ(ReplaceFile(Path("Two.ini"), "new"),
              Path("Two.ini") + ": several files in " + dir + " differ from it only in case (TWO.INI, two.ini)");
    EXPECT_EQ(Read("two.ini"), "lower");
    EXPECT_EQ(Read("TWO.INI"), "UPPER");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Only.ini", "TWO.INI", "two.ini"}));
}

// In place, the room for the new contents is taken before a byte of the old
// ones is touched: a disk that cannot hold them (here a limit on the size
// of the files the process writes) leaves the old file whole and says so.
// A write that fails after it began says the file is now incomplete.
TEST_F(FileBesideTest, AWriteInPlaceTakesItsRoomFirstAndSaysWhatIsLeft) {
    const std::string old(3000, 'o'), longer(6000, 'n');
    Put("T.WKS", old);
    {
        test::NoNewFilesIn locked(dir);
        test::FileSizeLimit limit(4096);
        EXPECT_EQ(ReplaceFile(Path("T.WKS"), longer),
                  "Cannot write " + Path("T.WKS") + ": File too large; the old file was kept");
    }
    EXPECT_EQ(Read("T.WKS"), old);
    // A write that fails half-way, after the room was taken.
    static size_t written;
    written = 0;
    InPlaceWrite = [](int fd, const void* bytes, size_t count, off_t offset) -> ssize_t {
        if (written > 0) {
            errno = EIO;
            return -1;
        }
        written = count / 2;
        return ::pwrite(fd, bytes, written, offset);
    };
    std::string text;
    {
        test::NoNewFilesIn locked(dir);
        text = ReplaceFile(Path("T.WKS"), longer);
    }
    InPlaceWrite = ::pwrite;
    EXPECT_EQ(text, "Cannot write " + Path("T.WKS") + ": Input/output error; the file on disk is now incomplete");
    EXPECT_EQ(Read("T.WKS"), std::string(3000, 'n') + std::string(3000, '\0'));
    // With room, in place and whole; shorter contents leave no old tail.
    {
        test::NoNewFilesIn locked(dir);
        EXPECT_EQ(ReplaceFile(Path("T.WKS"), longer), "");
        EXPECT_EQ(ReplaceFile(Path("T.WKS"), "short"), "");
    }
    EXPECT_EQ(Read("T.WKS"), "short");
    EXPECT_EQ(Names(), std::vector<std::string>{"T.WKS"});
}

} // namespace
} // namespace krv
