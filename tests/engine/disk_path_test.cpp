// Stored names reach files whose case on disk differs, one component at a
// time, always the same file when several differ only in case.
#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
} // namespace krv
