// The audit dialog in the running program: the dependents tree, its bounds on
// circles and nets, the cross-reference rows and their printing, the charts.
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTreeWidget>

#include "dialogs/audit_dialog.h"
#include "controls/labelled_entry.h"
#include "data/range_commands.h"
#include "tests/app/shown_sheet_fixture.h"
#include "tests/app/run_row.h"
#include "graphs/graph_window.h"
#include "graphs/print_engine.h"
#include "platform/vkeys.h"
#include "sheetview/tab_bar.h"

namespace krv {
namespace {

class AuditDialog_ : public ShownSheetFixture {
protected:
    TAuditDlg* Open() {
        RunRow(*form, "Audit1");
        QCoreApplication::processEvents();
        return AuditDialogIfMade();
    }
    static std::vector<std::string> Items(const TAuditTree& t) {
        std::vector<std::string> out;
        for (const TAuditItem& i : t.items) out.push_back(std::string(size_t(i.level), '.') + i.text);
        return out;
    }
    static TAuditTree TreeOf(const std::string& addr, int depth) {
        const TRangeRec r = R(addr);
        return AuditTree(r.row1, r.col1, depth);
    }
    void SpecSheet() {
        Put("A1", "1");
        Put("B1", "+A1");
        Put("C1", "+B1*2");
        Put("D1", "@SUM(A1..C1)");
    }
};

TEST_F(AuditDialog_, TheTreeListsEachFormulaUnderTheCellsItRefersTo) {
    SpecSheet();
    const TAuditTree t = TreeOf("A1", 3);
    // Children in the order of the dependents lists, the latest entry first.
    EXPECT_EQ(Items(t), (std::vector<std::string>{"A1: 1", ".D1: @SUM(A1..C1)", ".B1: +A1", "..D1: @SUM(A1..C1)",
                                                  "..C1: +B1*2", "...D1: @SUM(A1..C1)"}));
    EXPECT_EQ(t.deepest, 4);

    Select("A1..B2");
    TAuditDlg* d = Open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Audit Cell References"));
    EXPECT_EQ(d->PEdit2->Text(), "A1");
    EXPECT_EQ(d->PEdit3->Text(), "A1..B2");
    EXPECT_EQ(d->PEdit1->Vali(), 3);
    EXPECT_EQ(d->Label3->text(), QStringLiteral("Total References: 5"));
    QTreeWidgetItem* root = d->Outline1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_TRUE(root->child(0)->isExpanded());
    EXPECT_EQ(root->child(1)->child(1)->text(0), QStringLiteral("C1: +B1*2"));
    EXPECT_FALSE(d->Button2->isVisible()); // no printing from the tree
    Shot(d, "audit-tree");

    // Depth 0 leaves the tree as it is; depth 1 lists the root's dependents only.
    d->PEdit1->SetVali(0);
    d->PEdit1Mod();
    EXPECT_EQ(d->Label3->text(), QStringLiteral("Total References: 5"));
    d->PEdit1->SetVali(1);
    d->PEdit1Mod();
    EXPECT_EQ(d->Label3->text(), QStringLiteral("Total References: 4")); // B1, C1, D1 under B1, D1
    d->Button1Click();
    EXPECT_FALSE(d->isVisible());
}

TEST_F(AuditDialog_, CirclesAndSharedDependentsAreExpandedOnce) {
    // A circle, and a net in which every formula of a row refers to both of
    // the row above: listing every path would take 2^40 items.
    Put("A1", "+B1");
    Put("B1", "+A1");
    EXPECT_EQ(Items(TreeOf("A1", 3)), (std::vector<std::string>{"A1: +B1", ".B1: +A1", "..A1: +B1"}));

    Put("D1", "1");
    Put("E1", "2");
    for (int r = 1; r < 40; ++r) {
        const std::string above = std::to_string(r);
        PutCellText("+D" + above + "+E" + above, r, 3);
        PutCellText("+D" + above + "-E" + above, r, 4);
    }
    const TAuditTree net = TreeOf("D1", MaxAuditDepth);
    EXPECT_EQ(net.items.size(), 1u + 2 + 4 * 38); // every dependents node once
    EXPECT_EQ(net.deepest, 40);
    // The depth still bounds the levels.
    for (const TAuditItem& i : TreeOf("D1", 5).items) EXPECT_LE(i.level, 6);
}

TEST_F(AuditDialog_, ProtectedCellsShowNoContents) {
    SpecSheet();
    RangeUnprotect(R("B1"));
    ActiveSettings.protection = 1;
    EXPECT_EQ(Items(TreeOf("A1", 1)), (std::vector<std::string>{"A1: Protected", ".D1: Protected", ".B1: +A1",
                                                                 "..D1: Protected", "..C1: Protected"}));
    EXPECT_EQ(AuditItemText(0, 7, 0), "H1: Protected"); // no cell there
    ActiveSettings.protection = 0;
}

TEST_F(AuditDialog_, CrossReferenceRowsCarryTypeCountAndEveryAddress) {
    Put("A1", "+Z1+1");
    Put("B1", "+A1");
    Put("B2", "+A1");
    Put("C4", "+A1");
    Put("F1", "'text");
    RangeSetFormat(R("E1"), 0x71); // an existing blank cell
    EXPECT_EQ(XRefRows(R("A1..F1")), (std::vector<std::string>{"A1:Form 1:3#:C4,B2,B1", "B1:Form 1:0#:",
                                                                 "E1:Blank 5:0#:", "F1:String 4:0#:"}));
    EXPECT_TRUE(XRefRows(R("H1..K9")).empty());

    for (int r = 1; r <= 9; ++r) PutCellText("+G1", r, 6);
    Put("G1", "3");
    EXPECT_EQ(XRefRows(R("G1")), (std::vector<std::string>{"G1:Integer 3:9#:G10,G9,G8,G7,G6,G5,G4", ":::G3,G2"}));

    Select("A1..F1");
    TAuditDlg* d = Open();
    d->tabbar1->SetItemIndex(3);
    d->tabbar1Change();
    EXPECT_EQ(d->Notebook1->currentIndex(), 3);
    EXPECT_TRUE(d->Button2->isVisible());
    ASSERT_EQ(d->ListBox1->count(), 4);
    Shot(d, "audit-xref");
    d->PEdit3->SetText("G1");
    int enter = VK_RETURN;
    d->PEdit2KeyDown(*d->PEdit3, enter);
    EXPECT_EQ(d->ListBox1->count(), 2);
    const std::vector<std::string> report = d->XRefReport();
    ASSERT_EQ(report.size(), 7u);
    EXPECT_EQ(report[3], "CELL\t TYPE\t COUNT\t: REFERENCES");
    EXPECT_EQ(report[4], std::string(32, '='));
    EXPECT_EQ(report[5], "G1\tInteger 3\t9#\tG10,G9,G8,G7,G6,G5,G4\t");
    EXPECT_EQ(report[6], "\t\t\tG3,G2\t");
    EXPECT_NE(report[1].find(" : Cross Reference Report G1"), std::string::npos);
}

TEST_F(AuditDialog_, PrintingTheListGoesToThePrinter) {
    Put("A1", "5");
    Put("B7", "+A1");
    Select("A1");
    TAuditDlg* d = Open();
    QTemporaryDir out;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    const QString file = out.filePath(QStringLiteral("xref.pdf"));
    pdf.setOutputFileName(file);
    SetGraphPrinter(&pdf);
    d->Notebook1->setCurrentIndex(3);
    d->Button2Click();
    SetGraphPrinter(nullptr);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString text = QString::fromLatin1(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Cross Reference Report A1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("A1 +Integer 3 +1# +B7")))) << text.toStdString();
}

TEST_F(AuditDialog_, StatisticsAndShading) {
    Put("A1", "1");
    Put("B2", "1.5");
    Put("C3", "'x");
    Put("D4", "+A1");
    Put("E9", "+C3&\"y\"");
    const TAuditStats s = AuditStatistics();
    EXPECT_EQ(s.total, 5);
    EXPECT_EQ(s.lastRow, 8);
    EXPECT_EQ(s.highestCol, 4);
    EXPECT_EQ(s.bars, (std::array<int, 6>{0, 2, 1, 1, 1, 0}));
    EXPECT_EQ(s.largest, 2);

    // Shading stays between a quarter of the colour and full, also for bars
    // too low to shade (the chart's rows when the box is 88 pixels high).
    for (int n : {-3, 0, 1, 4, 40})
        for (int k = 0; k <= std::max(n, 0); ++k) {
            const TColor c = ShadeColour(0x00C08040, k, n);
            EXPECT_GE(int(c & 255), 0x40 / 4);
            EXPECT_LE(int(c & 255), 0x40);
            EXPECT_GE(int((c >> 16) & 255), 0xC0 / 4);
        }
    EXPECT_EQ(ShadeColour(0x00C08040, 0, 0), TColor(0x00C08040));

    TAuditDlg* d = Open();
    for (int h : {88, 256}) {
        d->PaintBox2->resize(404, h);
        QImage image(404, h, QImage::Format_RGB32);
        TCanvas canvas(&image);
        d->DrawStats(canvas, 404, h);
        // The formula bar, the largest, runs from x = 64 short of the share
        // beside it, shaded blue inside.
        if (h == 256) { EXPECT_GT(image.pixelColor(64 + 200, 32 + 2).blue(), 100); }
    }
    d->PaintBox2->resize(404, 256);
    QImage map(404, 234, QImage::Format_RGB32);
    {
        TCanvas canvas(&map);
        d->DrawOverview(canvas, 404, 234);
    }
    // E9, the last cell of five columns and nine rows, fills the map's last
    // box (x 318..388, y 188..210) in a formula's colour; D9 is blank.
    EXPECT_EQ(map.pixelColor(360, 200), QColor(0, 0, 255));
    EXPECT_EQ(map.pixelColor(300, 200), QColor(192, 192, 192));
    for (int page : {1, 2}) {
        d->tabbar1->SetItemIndex(page);
        d->tabbar1Change();
        Shot(d, page == 1 ? "audit-overview" : "audit-stats");
    }
    EXPECT_EQ(d->Label9->text(), QStringLiteral("Total Cells: 5"));
    EXPECT_EQ(d->Label7->text(), QStringLiteral("Range: E9"));
}

// The share written beside the longest bar stays inside the chart: drawn
// onto a wider picture, nothing lands right of the chart's width.
TEST_F(AuditDialog_, TheShareOfTheLongestBarStaysInsideTheChart) {
    struct Case {
        std::vector<const char*> entries;
        const char* share;
    } cases[] = {{{"1", "2", "+A1", "'x", "1.5"}, "40 %"}, {{"1"}, "100 %"}};
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.entries.size(); ++i)
            PutCellText(c.entries[i], int(i), 0);
        TAuditDlg* d = Open();
        d->PaintBox2->resize(404, 256);
        QImage image(520, 256, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            TCanvas canvas(&image);
            d->DrawStats(canvas, 404, 256);
        }
        int ink = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 404; x < 520; ++x)
                ink += image.pixelColor(x, y) != QColor(Qt::white);
        EXPECT_EQ(ink, 0) << c.share;
        d->hide();
        FreeAllCells();
    }
}

TEST_F(AuditDialog_, PointingTheCellFieldEntersTheFirstCell) {
    SpecSheet();
    Select("C3");
    TAuditDlg* d = Open();
    d->PEdit2DblClick(*d->PEdit2);
    EXPECT_FALSE(d->isVisible());
    d->AuditPointDone("A1..B2");
    EXPECT_EQ(d->PEdit2->Text(), "A1");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->Label3->text(), QStringLiteral("Total References: 5"));
    EXPECT_EQ(GetGridSelection(), R("C3"));
    EndPointPrompt(false);
}

} // namespace
} // namespace krv
