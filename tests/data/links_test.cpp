#include <functional>

#include "engine/values/addresses.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_printer.h"
#include "engine/store/range_names.h"
#include "engine/values/text_routines.h"
#include "tests/data/sheet_fixture.h"

namespace krv::test {
namespace {

namespace fs = std::filesystem;

class LinksTest : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        savedDir = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(savedDir);
        SheetFixture::TearDown();
    }
    // A file made in a document of its own, released again; extra runs before the save.
    void MakeFile(const std::string& name, const std::vector<std::pair<std::string, std::pair<int, int>>>& cells,
                  const std::function<void()>& extra = {}) {
        const int current = CurrentDoc();
        // A scratch document: the file's own name may be open meanwhile.
        const int d = NewDoc("making " + name);
        for (const auto& [text, at] : cells) Put(text, at.first, at.second);
        if (extra) extra();
        ASSERT_TRUE(Save(name));
        MakeDocCurrent(current);
        Release(d);
    }
    static void Release(int d) {
        SheetDocs[size_t(d)].windows = 0;
        ReleaseSheetDoc(SheetDocs[size_t(d)].poolKey);
    }
    std::string Text(int row, int col) {
        std::string s;
        CellStringValue(FindCell(row, col), s);
        return s;
    }
    fs::path savedDir;
};

TEST_F(LinksTest, PageIndexReadsOneOrTwoLetters) {
    EXPECT_EQ(PageIndex("A"), 0);
    EXPECT_EQ(PageIndex("Z"), 25);
    EXPECT_EQ(PageIndex("AA"), 26);
    EXPECT_EQ(PageIndex("BL"), 63);
    EXPECT_EQ(PageIndex(""), -1);
    EXPECT_EQ(PageIndex("1"), -1);
}

TEST_F(LinksTest, LinkRegistersOnFirstUseAndFillsOnRefresh) {
    ActiveSettings.rowsPerPage = 2048; // four pages: B:C3 is row 2050
    MakeFile("BUDGET.WKS", {{"'done", {2050, 2}}, {"12.5", {2050, 3}}, {"+D2051*2", {2051, 3}}, {"+C2051", {2052, 3}}});
    Put("@LINK(\"BUDGET.WKS>B:C3\")", 0, 0);
    Put("@LINK(\"BUDGET.WKS>b:c3\")", 1, 0); // the same entry
    Put("@LINK(\"BUDGET.WKS>B:D3\")", 2, 0);
    Put("@LINK(\"BUDGET.WKS>B:D4\")", 3, 0);
    Put("@LINK(\"BUDGET.WKS>B:D5\")", 4, 0);
    Put("@LINK(\"BUDGET.WKS>B:Z99\")", 5, 0); // a cell the file lacks
    ASSERT_EQ(LinkFiles.size(), 1u);
    EXPECT_EQ(LinkFiles[0].name, "BUDGET.WKS");
    ASSERT_EQ(LinkFiles[0].entries.size(), 5u);
    const TLinkEntry& first = LinkFiles[0].entries[0];
    EXPECT_EQ(first.page, 1);
    EXPECT_EQ(first.row, 2);
    EXPECT_EQ(first.col, 2);
    EXPECT_EQ(Text(0, 0), "N/A");

    RefreshFileLinks();
    RecalcWorksheet();
    EXPECT_EQ(Text(0, 0), "done"); // a label without its prefix
    EXPECT_EQ(Text(1, 0), "done");
    EXPECT_EQ(Number(2, 0), 12.5);
    EXPECT_EQ(Number(3, 0), 25); // a formula's stored value
    EXPECT_EQ(Text(4, 0), "done"); // a text result, not its formula's 0
    EXPECT_EQ(Text(5, 0), "N/A");
}

TEST_F(LinksTest, LinkTextWithoutAMarkOrWithABadCellIsAnError) {
    for (const char* f : {"@LINK(\"BUDGET.WKS\")", "@LINK(\"BUDGET.WKS>\")", "@LINK(\"X>QQ:A1\")", "@LINK(\"X>A0\")"}) {
        Put(f, 0, 0);
        EXPECT_TRUE(KindHasError(Kind(0, 0))) << f;
    }
    EXPECT_TRUE(LinkFiles.empty());
}

TEST_F(LinksTest, StoredValuesReplaceEachOtherCleanly) {
    LinkLookupOrAdd("F", 1, 0, 1, 0);
    LinkLookupOrAdd("F", 0, 0, 0, 0);
    LinkLookupOrAdd("F", 0, 3, 0, 0);
    const std::vector<TLinkEntry>& e = LinkFiles[0].entries;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].col, 0);
    EXPECT_EQ(e[1].col, 1);
    EXPECT_EQ(e[2].row, 3);
    auto fill = [](bool text, double x, const std::string& s) {
        StartLinkFile(0);
        LinkIsText = text;
        SetLinkValue(0, 0, x, s);
        SetLinkValue(0, 1, x, s);
        SetLinkValue(3, 0, x, s);
    };
    fill(true, 0, "abc");
    EXPECT_TRUE(e[2].isText);
    EXPECT_EQ(e[2].text, "abc");
    fill(false, 4, "");
    EXPECT_FALSE(e[0].isText);
    EXPECT_EQ(e[0].number, 4);
    EXPECT_TRUE(e[0].text.empty());
    fill(true, 0, "xyz");
    EXPECT_EQ(e[1].text, "xyz");
    // Values come in file order; a cell the cache does not hold moves nothing.
    StartLinkFile(0);
    LinkIsText = false;
    SetLinkValue(0, 5, 9, "");
    SetLinkValue(3, 0, 7, "");
    EXPECT_EQ(e[2].number, 7);
    EXPECT_TRUE(e[0].isText);
    EXPECT_TRUE(e[0].valid && e[1].valid && e[2].valid);
}

TEST_F(LinksTest, ExternalSheetLoadsOnceUnderItsOwnKey) {
    // The external file's names and flags stay its own.
    MakeFile("EXT.WKS", {{"42", {0, 0}}, {"'name", {1, 0}}, {"+A1+1", {2, 0}}}, [] {
        InsertRangeName("EXTNAME", TRangeRec{0, 0, 0, 0}, 1, RangeNameCount);
        ActiveSettings.hideZeros = 1;
    });
    const int referring = NewDoc(Path("REF.WKS"));
    Put("+[EXT]A1*2", 0, 0);
    Put("+[EXT]A2", 1, 0);
    EXPECT_EQ(Number(0, 0), 84);
    EXPECT_EQ(Text(1, 0), "name");
    int ext = 0;
    // The name the formula's file is found under on disk.
    ASSERT_TRUE(FindExternalDoc(dir.string() + "/EXT.WKS", ext));
    EXPECT_NE(SheetDocs[size_t(ext)].poolKey, SheetDocs[size_t(referring)].poolKey);
    EXPECT_GT(PoolKeyBytes(SheetDocs[size_t(ext)].poolKey), 0u);
    EXPECT_EQ(RangeNameCount, 0);
    EXPECT_EQ(ActiveSettings.hideZeros, 0);

    // Evaluating again reads the loaded document: nothing is marked modified.
    ActiveSettings.modified = 0;
    EvaluateCell(FindCell(0, 0));
    EXPECT_EQ(ActiveSettings.modified, 0);
    EXPECT_EQ(CurrentDoc(), referring);

    // A change on disk is not seen while the document stays loaded.
    MakeFile("EXT.WKS", {{"43", {0, 0}}});
    MakeDocCurrent(referring);
    EvaluateCell(FindCell(0, 0));
    EXPECT_EQ(Number(0, 0), 84);

    // Closing the referring document leaves the external cells intact.
    const int other = NewDoc(Path("OTHER.WKS"));
    Release(referring);
    MakeDocCurrent(other);
    Put("+[EXT]A3", 0, 0);
    EXPECT_EQ(Number(0, 0), 43); // its stored value, not a formula
}

// A file named in a formula keeps its case, folders and all, and is found
// by the one names rule: as given first, by case only where that is
// missing, never one of several. Files that hold upper-cased names (as
// formulas were once stored) still read.
TEST_F(LinksTest, NamesInFormulasKeepTheirCaseAndFindTheFileNamed) {
    fs::create_directories(dir / "X/Data");
    fs::create_directories(dir / "X/data");
    fs::create_directories(dir / "Z");
    fs::create_directories(dir / "W");
    MakeFile("X/Data/a.wks", {{"111", {0, 0}}});
    MakeFile("X/data/a.wks", {{"999", {0, 0}}});
    MakeFile("Z/c.wks", {{"10", {0, 0}}});
    // Saved as C.WKS, the name would find c.wks.
    MakeFile("Z/C2.WKS", {{"20", {0, 0}}});
    fs::rename(dir / "Z/C2.WKS", dir / "Z/C.WKS");
    MakeFile("W/b.wks", {{"7", {0, 0}}});
    const std::string upperDir = Upper(dir.string());
    const struct {
        std::string formula;
        double value; // 0: ERR
    } cases[] = {
        {"+[X/data/a.wks]A1", 999},
        {"+[X/Data/a.wks]A1", 111},
        {"+[Z/c.wks]A1", 10},
        {"+[Z/C.WKS]A1", 20},
        {"+[w/B]A1", 7},
        {"+[" + upperDir + "/W/B.WKS]A1", 7},
        {"+[" + upperDir + "\\W\\B.WKS]A1", 7},
        {"+[X/data/none.wks]A1", 0},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        Put(c.formula, row, 0);
        if (c.value) {
            EXPECT_EQ(Number(row, 0), c.value);
        } else {
            EXPECT_TRUE(KindHasError(Kind(row, 0)));
        }
        ++row;
    }
    EXPECT_TRUE(host.boxes.empty());
    // The entry line shows the folders as typed; so does the saved file.
    std::string text;
    CellContentsText(FindCell(0, 0), text);
    EXPECT_EQ(text, "+[" + dir.string() + "\\X/data/a.wks]A1");
    ASSERT_TRUE(Save("REF.WKS"));
    const int reread = Open("REF.WKS");
    CellContentsText(FindCell(0, 0), text);
    EXPECT_EQ(text, "+[" + dir.string() + "\\X/data/a.wks]A1");
    RecalcWorksheet();
    EXPECT_EQ(Number(0, 0), 999);
    Release(reread);
    MakeDocCurrent(doc);

    // A name relative to a current folder whose parent holds Data and data.
    fs::current_path(dir / "X/data");
    Put("+[a.wks]A1", 0, 1);
    EXPECT_EQ(Number(0, 1), 999);
    fs::current_path(dir);

    // Several files of the name, a folder or the file: the entry is refused
    // with the message a typed name gets.
    for (const char* formula : {"+[Z/c.WKS]A1", "+[x/DATA/a.wks]A1"}) {
        CalcError = 0;
        PutCellText(formula, 0, 2);
        EXPECT_NE(CalcError, 0) << formula;
    }
    EXPECT_EQ(host.boxes,
              (std::vector<std::string>{
                  "Error:Z/c.WKS: several files in " + dir.string() + "/Z differ from it only in case (C.WKS, c.wks)",
                  "Error:x/DATA/a.wks: several files in " + dir.string() +
                      "/X differ from it only in case (Data, data)"}));
    host.boxes.clear();

    // @LINK alike: the file named, and several refused at the refresh, with the message.
    Put("@LINK(\"Z/c.wks>A1\")", 1, 2);
    Put("@LINK(\"Z/C.WKS>A1\")", 2, 2);
    Put("@LINK(\"Z/c.WKS>A1\")", 3, 2);
    Put("@LINK(\"x/data/A.WKS>A1\")", 4, 2);
    RefreshFileLinks();
    RecalcWorksheet();
    EXPECT_EQ(Number(1, 2), 10);
    EXPECT_EQ(Number(2, 2), 20);
    EXPECT_EQ(Text(3, 2), "N/A");
    EXPECT_EQ(Number(4, 2), 999);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Z/c.WKS: several files in " + dir.string() +
                                                   "/Z differ from it only in case (C.WKS, c.wks)"});
}

// The copy of a file read for a reference is no document the user has
// open: opening the file gives a document of its own, read whole, and the
// references read that one from then on.
TEST_F(LinksTest, ADocumentReadForAReferenceIsNotOneTheUserHasOpen) {
    MakeFile("BUDGET.WKS", {{"21", {5, 1}}, {"+B6+1", {6, 1}}});
    const int links = CurrentDoc();
    Put("+[budget.wks]B6*2", 0, 0);
    EXPECT_EQ(Number(0, 0), 42);
    const std::string budget = Path("BUDGET.WKS");
    int doc = 0;
    EXPECT_FALSE(FindSheetDoc(budget, doc));
    ASSERT_TRUE(FindExternalDoc(budget, doc));

    const int opened = Open("BUDGET.WKS");
    EXPECT_FALSE(FindExternalDoc(budget, doc));
    ASSERT_TRUE(FindSheetDoc(budget, doc));
    EXPECT_EQ(doc, opened);
    EXPECT_FALSE(SheetDocs[size_t(opened)].external);
    ASSERT_EQ(Kind(6, 1) & 7, KindFormulaNumber) << "the file's formulas are the user's to edit";
    Put("50", 5, 1);
    MakeDocCurrent(links);
    EvaluateCell(FindCell(0, 0));
    EXPECT_EQ(Number(0, 0), 100);

    // Closed again, the file is read once more for the reference.
    Release(opened);
    MakeDocCurrent(links);
    EvaluateCell(FindCell(0, 0));
    EXPECT_EQ(Number(0, 0), 42);
    EXPECT_TRUE(FindExternalDoc(budget, doc));
}

TEST_F(LinksTest, MissingExternalFileGivesAnError) {
    Put("+[NOWHERE]A1", 0, 0);
    EXPECT_TRUE(KindHasError(Kind(0, 0)));
    EXPECT_TRUE(host.boxes.empty());
}

} // namespace
} // namespace krv::test
