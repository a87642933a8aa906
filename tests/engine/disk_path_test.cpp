// Names reach the file they name: a name on disk as given is that file;
// only a missing one is looked for without regard to case, and a name that
// several entries match in case is refused rather than one picked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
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
        Touch("plan.wks");
        // Windows-1252 e acute; its capital is another byte.
        Touch("caf\xE9.wks");
        fs::create_directory(dir + "/Sub");
        Touch("Sub/Inner.wks");
        fs::create_directory(dir + "/sub");
        fs::create_directory(dir + "/Only");
        Touch("Only/a.wks");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
    std::string dir;
};

TEST_F(DiskPathTest, ANameIsFoundAsGivenOrOnlyWhereOneEntryMatches) {
    using F = TNameFound;
    fs::create_directories(dir + "/Ab/ab");
    Touch("Ab/ab/ab");
    fs::create_symlink(dir + "/nowhere", dir + "/dangling.wks");
    const struct {
        const char* given;
        F found;
        const char* path; // under dir
    } cases[] = {
        // An exact match is taken as it is, whatever else differs in case.
        {"budget.wks", F::Exact, "budget.wks"},
        {"Budget.wks", F::Exact, "Budget.wks"},
        {"sub/INNER.WKS", F::Missing, "sub/INNER.WKS"},
        // One entry of another case is found.
        {"PLAN.WKS", F::IgnoringCase, "plan.wks"},
        {"ONLY\\A.WKS", F::IgnoringCase, "Only/a.wks"},
        {"only/a.wks", F::IgnoringCase, "Only/a.wks"},
        // Several that match: none is taken.
        {"bUdGeT.wKs", F::Several, "bUdGeT.wKs"},
        {"SUB/INNER.WKS", F::Several, "SUB/INNER.WKS"},
        // Only ASCII letters change case: the accented capital is another name.
        {"CAF\xE9.WKS", F::IgnoringCase, "caf\xE9.wks"},
        {"CAF\xC9.WKS", F::Missing, "CAF\xC9.WKS"},
        // Past the first missing component, the rest stays as given.
        {"NOFOLDER/budget.wks", F::Missing, "NOFOLDER/budget.wks"},
        {"only/new.wks", F::Missing, "Only/new.wks"},
        // "." goes, ".." is kept as it stands and never matched.
        {"./ONLY/../PLAN.WKS", F::IgnoringCase, "Only/../plan.wks"},
        {"ONLY/./A.WKS", F::IgnoringCase, "Only/a.wks"},
        // A file where a folder is expected is no folder to look in.
        {"plan.wks/X", F::Missing, "plan.wks/X"},
        // Nor is it one to stand in or step out of, found in its case or not,
        // nor a link that leads nowhere; a folder is.
        {"plan.wks/.", F::Missing, "plan.wks/"},
        {"PLAN.WKS/.", F::Missing, "plan.wks/"},
        {"plan.wks/..", F::Missing, "plan.wks/.."},
        {"Ab/Ab/Ab/.", F::Missing, "Ab/ab/ab/"},
        {"Ab/Ab/Ab/..", F::Missing, "Ab/ab/ab/.."},
        {"dangling.wks/.", F::Missing, "dangling.wks/"},
        {"Only/.", F::Exact, "Only/"},
        {"ONLY/.", F::IgnoringCase, "Only/"},
        {"Ab/AB/..", F::IgnoringCase, "Ab/ab/.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const TDiskName d = FindFileName(dir + "/" + c.given);
        EXPECT_EQ(d.found, c.found);
        EXPECT_EQ(d.path, dir + "/" + c.path);
        EXPECT_EQ(DiskPath(dir + "/" + c.given), d.path);
    }
    const TDiskName several = FindFileName(dir + "/SUB/INNER.WKS");
    EXPECT_EQ(several.folder, dir);
    EXPECT_EQ(several.matches, (std::vector<std::string>{"Sub", "sub"}));
    EXPECT_EQ(SeveralFilesText("SUB/INNER.WKS", several),
              "SUB/INNER.WKS: several files in " + dir + " differ from it only in case (Sub, sub)");
}

TEST_F(DiskPathTest, ARelativeNameStartsAtTheWorkingFolder) {
    const fs::path was = fs::current_path();
    fs::current_path(dir + "/Only");
    EXPECT_EQ(FindFileName("A.WKS").path, dir + "/Only/a.wks");
    EXPECT_EQ(FindFileName("..\\PLAN.WKS").path, dir + "/Only/../plan.wks");
    std::string name;
    NormaliseFileName("fresh", name);
    EXPECT_EQ(name, dir + "/Only/FRESH.WKS");
    fs::current_path(was);
}

TEST_F(DiskPathTest, AWorksheetNameTakesItsExtensionAndANewOneIsUpperCase) {
    const struct {
        const char* given;
        const char* name; // under dir
    } cases[] = {
        {"plan", "plan.wks"},          // found as it is on disk
        {"Only/A", "Only/a.wks"},
        {"only/fresh", "Only/FRESH.WKS"}, // new: the folder found, the file upper case
        {"Data.wk1", "DATA.WK1"},
        {"my.dir/sheet", "my.dir/SHEET.WKS"},
        {"plan.", "PLAN."},
        {"budget.wks", "budget.wks"},
    };
    for (const auto& c : cases) {
        std::string out = "junk";
        NormaliseFileName(dir + "/" + c.given, out);
        EXPECT_EQ(out, dir + "/" + c.name) << c.given;
    }
    std::string out = "junk";
    NormaliseFileName("", out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(FindWorksheetName(dir + "/BUDGET").found, TNameFound::Several);
}

TEST_F(DiskPathTest, EntryNamesAreListedOnceWithoutDotEntries) {
    std::vector<std::string> names;
    ASSERT_TRUE(ForEachEntryName(dir, [&](std::string_view n) { names.emplace_back(n); }));
    std::sort(names.begin(), names.end());
    const std::vector<std::string> want = {"BUDGET.WKs", "Budget.wks", "Only",     "Sub",
                                           "budget.wks", "caf\xE9.wks", "plan.wks", "sub"};
    EXPECT_EQ(names, want);
    EXPECT_FALSE(ForEachEntryName(dir + "/NOFOLDER", [](std::string_view) {}));
    EXPECT_FALSE(DiskFileExists(dir + "/NOFOLDER/PLAN.WKS"));
    EXPECT_TRUE(DiskFileExists(dir + "/PLAN.WKS"));
    EXPECT_FALSE(DiskFileExists(dir + "/BUDGET.WKS")); // several
}

// The model: a snapshot of the whole tree taken once, each name resolved
// over it lexically, component by component.
struct TTreeModel {
    std::map<std::string, std::vector<std::string>> entries; // folder -> names
    std::map<std::string, bool> present;

    explicit TTreeModel(const std::string& root) {
        present[root] = true;
        entries[root];
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string p = e.path().string();
            present[p] = true;
            entries[e.path().parent_path().string()].push_back(e.path().filename().string());
            if (e.is_directory()) entries[p];
        }
    }
    static std::string Upper(std::string t) {
        for (char& c : t)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        return t;
    }
    bool Has(const std::string& lexical) const { return present.count(lexical) != 0; }

    // Found kind and path, for a name under root whose components are parts.
    std::pair<TNameFound, std::string> Resolve(const std::string& root, const std::vector<std::string>& parts) const {
        std::vector<std::string> lexical; // the folder reached, ".." applied
        std::string shown = root;         // as the routine writes it
        const auto at = [&] {
            std::string p = root;
            for (const std::string& c : lexical) p += "/" + c;
            return p;
        };
        // As the system walks a path: ".." only out of a folder that is there.
        std::string whole = root;
        bool exact = true;
        for (const std::string& part : parts) {
            if (part == ".") { // only at the end: what it follows must be a folder
                exact = exact && entries.count(at()) != 0;
                whole += "/";
                continue;
            }
            whole += "/" + part;
            if (part == "..") {
                exact = exact && entries.count(at()) != 0;
                if (!lexical.empty()) lexical.pop_back();
            } else {
                lexical.push_back(part);
                exact = exact && Has(at());
            }
        }
        if (exact) return {TNameFound::Exact, whole};
        lexical.clear();
        bool broken = false; // a ".." out of something that is no folder
        TNameFound found = TNameFound::IgnoringCase;
        for (const std::string& part : parts) {
            if (part == ".") {
                broken = broken || entries.count(at()) == 0;
                shown += "/";
                continue;
            }
            if (part == "..") {
                broken = broken || entries.count(at()) == 0;
                if (!lexical.empty()) lexical.pop_back();
                shown += "/..";
                continue;
            }
            const std::string folder = at();
            if (found == TNameFound::IgnoringCase && (broken || !Has(folder + "/" + part))) {
                std::vector<std::string> matches;
                if (auto it = entries.find(folder); !broken && it != entries.end())
                    for (const std::string& n : it->second)
                        if (Upper(n) == Upper(part)) matches.push_back(n);
                if (matches.size() > 1) return {TNameFound::Several, whole};
                if (matches.size() == 1) {
                    lexical.push_back(matches.front());
                    shown += "/" + matches.front();
                    continue;
                }
                found = TNameFound::Missing;
            }
            lexical.push_back(part);
            shown += "/" + part;
        }
        // Every component found, but the path leads through something that is no folder.
        if (found == TNameFound::IgnoringCase && broken) found = TNameFound::Missing;
        return {found, shown};
    }
};

TEST_F(DiskPathTest, RandomNamesFindWhatASnapshotOfTheTreeFinds) {
    std::mt19937 rng(7);
    const char* names[] = {"a", "A", "ab", "aB", "Ab", "x.wks", "X.WKS", "x.WKS", "Sub", "sub", "q"};
    auto pick = [&] { return std::string(names[rng() % std::size(names)]); };
    for (int round = 0; round < 6; ++round) {
        const std::string root = dir + "/t" + std::to_string(round);
        fs::create_directory(root);
        // A tree three folders deep of names that differ only in case.
        std::vector<std::string> folders = {root};
        for (int i = 0; i < 14; ++i) {
            const std::string f = folders[rng() % folders.size()] + "/" + pick();
            std::error_code ec;
            if (std::count(f.begin() + ptrdiff_t(root.size()), f.end(), '/') <= 3 && fs::create_directory(f, ec))
                folders.push_back(f);
        }
        for (int i = 0; i < 30; ++i) {
            const std::string f = folders[rng() % folders.size()] + "/" + pick();
            std::error_code ec;
            if (!fs::exists(f, ec)) std::ofstream(f) << "x";
        }
        const TTreeModel model(root);
        const char* seps[] = {"/", "\\", "//", "/./"};
        for (int i = 0; i < 800; ++i) {
            std::string given = root;
            std::vector<std::string> parts;
            const int depth = 1 + int(rng() % 4);
            for (int d = 0; d < depth; ++d) {
                given += seps[rng() % 10 < 7 ? 0 : rng() % std::size(seps)];
                std::string part = rng() % 12 == 0 ? std::string("..") : pick();
                if (part != "..")
                    for (char& c : part)
                        if (rng() % 3 == 0 && std::isalpha(static_cast<unsigned char>(c))) c = char(c ^ 0x20);
                given += part;
                parts.push_back(part);
            }
            // Some end in "/.": what they name must be a folder.
            if (rng() % 8 == 0) {
                given += "/.";
                parts.push_back(".");
            }
            // ".." above the tree leaves it: not a case for the snapshot.
            int level = 0;
            bool inside = true;
            for (const std::string& p : parts) inside = inside && (level += p == ".." ? -1 : p == "." ? 0 : 1) >= 0;
            if (!inside) continue;
            SCOPED_TRACE(given);
            const auto [found, path] = model.Resolve(root, parts);
            const TDiskName d = FindFileName(given);
            ASSERT_EQ(int(d.found), int(found));
            ASSERT_EQ(d.path, path);
        }
    }
}

} // namespace
} // namespace krv
