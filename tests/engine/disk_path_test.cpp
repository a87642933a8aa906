// Stored names reach files whose case on disk differs, one component at a
// time, always the same file when several differ only in case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/disk_path.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

class DiskPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/krv_diskpath_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Several files that differ only in case, made out of name order.
        for (const char* name : {"budget.wks", "Budget.wks", "BUDGET.WKs"}) Touch(name);
        // Windows-1252 e acute; its capital is another byte.
        Touch("caf\xE9.wks");
        fs::create_directory(dir + "/Sub");
        Touch("Sub/Inner.wks");
        fs::create_directory(dir + "/sub");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
    std::string dir;
};

TEST_F(DiskPathTest, EachComponentTakesTheCaseOnDisk) {
    const struct {
        const char* given;
        const char* found;
    } cases[] = {
        // An exact match is taken as it is.
        {"budget.wks", "budget.wks"},
        {"Budget.wks", "Budget.wks"},
        // Otherwise the first in byte order of those that match.
        {"BUDGET.WKS", "BUDGET.WKs"},
        {"bUdGeT.wKs", "BUDGET.WKs"},
        // Only ASCII letters change case: the accented capital is another name.
        {"CAF\xE9.WKS", "caf\xE9.wks"},
        {"CAF\xC9.WKS", "CAF\xC9.WKS"},
        {"caf\xC9.wks", "caf\xC9.wks"},
        // A folder found by case; an exact folder is kept even when another
        // of its case holds the file.
        {"SUB\\INNER.WKS", "Sub/Inner.wks"},
        {"sub/INNER.WKS", "sub/INNER.WKS"},
        // Past the first component missing, the rest stays as given.
        {"NOFOLDER/budget.wks", "NOFOLDER/budget.wks"},
        {"Missing/SUB/INNER.WKS", "Missing/SUB/INNER.WKS"},
        {"new.wks", "new.wks"},
        // "." and ".." are kept as they stand and are never matched.
        {"./SUB/../BUDGET.WKS", "./Sub/../BUDGET.WKs"},
        {"SUB/./INNER.WKS", "Sub/./Inner.wks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(DiskPath(dir + "/" + c.given), dir + "/" + c.found);
    }
}

TEST_F(DiskPathTest, AMissingOrUnreadableFolderFindsNothing) {
    EXPECT_EQ(DiskPath("/nonexistent_krv_folder/X.WKS"), "/nonexistent_krv_folder/X.WKS");
    EXPECT_FALSE(DiskFileExists(dir + "/NOFOLDER/BUDGET.WKS"));
    EXPECT_TRUE(DiskFileExists(dir + "/BUDGET.WKS"));
    // A file where a folder is expected is no folder to look in.
    EXPECT_EQ(DiskPath(dir + "/budget.wks/X"), dir + "/budget.wks/X");
    EXPECT_FALSE(ForEachEntryName(dir + "/NOFOLDER", [](std::string_view) {}));
}

TEST_F(DiskPathTest, EntryNamesAreListedOnceWithoutDotEntries) {
    std::vector<std::string> names;
    ASSERT_TRUE(ForEachEntryName(dir, [&](std::string_view n) { names.emplace_back(n); }));
    std::sort(names.begin(), names.end());
    const std::vector<std::string> want = {"BUDGET.WKs", "Budget.wks", "Sub", "budget.wks", "caf\xE9.wks", "sub"};
    EXPECT_EQ(names, want);
}

// The look-up one component at a time, as DiskPath did before it took a name
// on disk as given whole: the model for random trees and names.
std::string ModelDiskPath(const std::string& name) {
    std::string s = name;
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.empty()) return s;
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t slash = s.find('/', start);
        parts.push_back(s.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    auto upper = [](std::string t) {
        for (char& c : t)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        return t;
    };
    fs::path path = s[0] == '/' ? fs::path("/") : fs::path();
    bool onDisk = true;
    for (size_t i = s[0] == '/' ? 1 : 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) continue;
        std::error_code ec;
        if (onDisk && part != "." && part != ".." && !fs::exists(path / part, ec)) {
            std::string found;
            for (const auto& e : fs::directory_iterator(path.empty() ? fs::path(".") : path, ec)) {
                const std::string n = e.path().filename().string();
                if (upper(n) == upper(part) && (found.empty() || n < found)) found = n;
            }
            if (!found.empty()) {
                path /= found;
                continue;
            }
            onDisk = false;
        }
        path /= part;
    }
    return path.string();
}

TEST_F(DiskPathTest, RandomNamesFindWhatALookUpPerComponentFinds) {
    std::srand(7);
    const char* names[] = {"a", "A", "ab", "aB", "Ab", "x.wks", "X.WKS", "x.WKS", "Sub", "sub"};
    auto pick = [&] { return std::string(names[size_t(std::rand()) % std::size(names)]); };
    // A tree two folders deep of names that differ only in case.
    std::vector<std::string> folders = {""};
    for (int i = 0; i < 12; ++i) {
        const std::string f = folders[size_t(std::rand()) % folders.size()] + "/" + pick();
        std::error_code ec;
        if (std::count(f.begin(), f.end(), '/') <= 2 && fs::create_directory(dir + f, ec)) folders.push_back(f);
    }
    for (int i = 0; i < 30; ++i) {
        std::error_code ec;
        const std::string f = folders[size_t(std::rand()) % folders.size()] + "/" + pick();
        if (!fs::exists(dir + f, ec)) Touch(f.substr(1));
    }
    const char* seps[] = {"/", "\\", "//", "/./", "/../"};
    for (int i = 0; i < 3000; ++i) {
        std::string given = dir;
        const int depth = 1 + std::rand() % 4;
        for (int d = 0; d < depth; ++d) {
            given += seps[std::rand() % 10 < 6 ? 0 : size_t(std::rand()) % std::size(seps)];
            std::string part = pick();
            for (char& c : part)
                if (std::rand() % 3 == 0) c = char(c ^ 0x20 * (std::isalpha(static_cast<unsigned char>(c)) != 0));
            given += part;
        }
        if (std::rand() % 8 == 0) given += "/";
        SCOPED_TRACE(given);
        ASSERT_EQ(DiskPath(given), ModelDiskPath(given));
    }
}

} // namespace
} // namespace krv
