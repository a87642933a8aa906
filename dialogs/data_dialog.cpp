/*
 * Collects the ranges, numbers and options of the data commands on the pages of one dialog and
 * hands them over. BuildPages puts each entry field into P under a fixed index, and the other
 * methods find fields by that index alone. ShowPage picks the page and opens the dialog, and
 * FirstActivation loads the saved options and the grid selection. Ok hides the dialog and RunPage
 * calls the page's own function, which passes its input as arguments, through shared settings such
 * as ActiveSettings and CurRange, or both. Each of these functions ends in Finish, which puts the
 * saved selection back.
 */
#include "dialogs/data_dialog.h"

#include <tuple>

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "controls/labelled_entry.h"
#include "data/fill_parse.h"
#include "data/query.h"
#include "data/regression.h"
#include "data/sort.h"
#include "data/tool_host.h"
#include "data/what_if.h"
#include "dialogs/data_form.h"
#include "dialogkit/dialog_kit.h"
#include "engine/formula/recalc.h"
#include "engine/host/engine_host.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

constexpr int WaitModeAttr = 0x4F;
constexpr int ButtonRow = 34;
// Entry r - 1 names grid row r, and the same index selects the entry in Terms, so the order must
// match the one the regression uses.
constexpr const char* TermNames[RegressionTermCount] = {"X^0", "X^1", "X^2", "X^3", "X^4",
                                                        "X^5", "Sqrt(x)", "Ln(x)", "Exp(x)"};

void StoreActiveSettings() {
    if (TForm2* sheet = ActiveSheet()) sheet->StoreSettings();
}

} // namespace

// ---- term grid

TTermGrid::TTermGrid(QWidget* parent) : QWidget(parent) {}

// The marks of a row are the bits of one entry, column 1 in bit 0. Column 2 of row 3 is bit 1 of
// Terms[2]. The range tests come first so that header cells never index the array.
bool TTermGrid::Marked(int col, int row) const {
    return col >= 1 && col <= 3 && row >= 1 && row <= 9 && (Terms[size_t(row - 1)] >> (col - 1)) & 1;
}

void TTermGrid::DrawGrid1SelectCell(int col, int row) {
    if (col < 1 || col > 3 || row < 1 || row > 9) return;
    // Flips only the clicked column's bit: an entry of 1 becomes 3 after a click in column 2 and 1
    // again after a second click.
    Terms[size_t(row - 1)] ^= uint8_t(1 << (col - 1));
    update();
}

void TTermGrid::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.fillRect(rect(), Qt::white);
    const int nameWidth = width() - 75;
    auto cellRect = [&](int c, int r) {
        // The last 75 pixels hold the three variable columns. Each cell is followed by one free
        // pixel, in which DrawGrid1DrawCell draws the grid line.
        const int x = c == 0 ? 0 : nameWidth + 1 + (c - 1) * (VarWidth + 1);
        return QRect(x, r * (RowHeight + 1), c == 0 ? nameWidth : VarWidth, RowHeight);
    };
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) DrawGrid1DrawCell(g, c, r, cellRect(c, r));
}

void TTermGrid::DrawGrid1DrawCell(QPainter& g, int c, int r, const QRect& cell) {
    if (r == 0 || c == 0) g.fillRect(cell, QColor(192, 192, 192));
    g.setPen(QColor(128, 128, 128));
    // QRect's bottom and right are the last pixels inside the cell, so the added 1 puts the lines
    // into the gap and not over the contents.
    g.drawLine(cell.bottomLeft() + QPoint(0, 1), cell.bottomRight() + QPoint(1, 1));
    g.drawLine(cell.topRight() + QPoint(1, 0), cell.bottomRight() + QPoint(1, 1));
    g.setPen(Qt::black);
    if (r == 0 && c > 0)
        g.drawText(cell, Qt::AlignCenter, QString::number(c));
    else if (c == 0 && r > 0)
        g.drawText(cell.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QLatin1Char(' ') + QString::fromLatin1(TermNames[r - 1]));
    if (Marked(c, r)) {
        const QRect box(cell.center().x() - 6, cell.center().y() - 6, 12, 12);
        g.fillRect(box, Qt::white);
        g.drawRect(box);
        // Two strokes side by side make each arm of the cross two pixels thick.
        for (int d = 0; d < 2; ++d) {
            const QPoint a = box.topLeft() + QPoint(2 + d, 2);
            g.drawLine(a, a + QPoint(8, 8));
            const QPoint b = box.topRight() + QPoint(-2 - d, 2);
            g.drawLine(b, b + QPoint(-8, 8));
        }
    }
}

// Turns a point back into a cell with the same widths as cellRect in paintEvent; the two must
// change together. The name column gives 0 and a point right of the third column gives 4 or more,
// both of which DrawGrid1SelectCell ignores.
void TTermGrid::mousePressEvent(QMouseEvent* e) {
    const int nameWidth = width() - 75;
    const int x = int(e->position().x()), y = int(e->position().y());
    const int row = y / (RowHeight + 1);
    const int col = x <= nameWidth ? 0 : 1 + (x - nameWidth - 1) / (VarWidth + 1);
    DrawGrid1SelectCell(col, row);
}

// ---- the dialog

const std::array<TSortDlg::PageInfo, DataPageCount> TSortDlg::Pages = {{
    {"FILL", 242, 220, 4},
    {"SORT", 232, 250, 1},
    {"QUESTION", 242, 174, 7},
    {"BIN", 198, 180, 10},
    {"PARSE", 208, 99, 12},
    {"GOAL", 198, 203, 13},
    {"REGRESS", 208, 190, 17},
    {"MULTIREGRESS", 308, 214, 23},
    {"TABLE", 242, 178, 19},
    {"FORM", 212, 115, 28},
}};

TSortDlg::TSortDlg(QWidget* mainForm) : TRangeDialog(mainForm) {
    setWindowTitle(QStringLiteral("Data"));
    Notebook1 = new QStackedWidget(this);
    BuildPages();
    std::tie(Bt8, Bt2) = OkCancelButtons(*this, [this] { Bt8Click(); }, [this] { Bt2Click(); });
    connect(Notebook1, &QStackedWidget::currentChanged, this, [this] { Notebook1PageChanged(); });
    // FormCreate: every field empty but the numbers that have a start value.
    activating_ = true;
    P[5]->SetText("0");
    P[6]->SetText("1");
    P[16]->SetText("0.000001");
}

void TSortDlg::BuildPages() {
    std::array<QWidget*, DataPageCount> page{};
    for (QWidget*& w : page) {
        w = new QWidget;
        Notebook1->addWidget(w);
    }
    // A field with a button takes a range, and a double click starts pointing for it. One without
    // takes a number, which P5Exit evaluates when the field is left. The role is kept as a bare
    // pointer, which is fine for the string literals passed here but not for a temporary text.
    auto field = [&](int index, int pg, const char* caption, const char* role, int x, int y, int w,
                     bool button = true) {
        auto* e = new TPEdit(page[size_t(pg)]);
        e->setObjectName(index == 4 || index == 28 ? QStringLiteral("p%1").arg(index) : QStringLiteral("P%1").arg(index));
        e->SetCaption(caption);
        e->SetMargin(84);
        e->SetMaxlength(40);
        e->setGeometry(x, y, w, 24);
        if (button) {
            e->SetButton(true);
            e->OnDblClick = [this, role](TPEdit& f) { EdDblClick(f, role); };
        } else {
            e->OnExit = [this](TPEdit& f) { P5Exit(f); };
        }
        P[size_t(index)] = e;
        return e;
    };
    auto radio = [&](QWidget* parent, const char* caption, int x, int y, int w) {
        auto* b = new QRadioButton(QString::fromLatin1(caption), parent);
        b->setGeometry(x, y, w, 18);
        return b;
    };

    // FILL
    field(4, PageFill, "O&utput Cells: ", "", 8, 8, 226);
    field(5, PageFill, "&Start: ", nullptr, 8, 36, 226, false)->SetUpdn(true);
    field(6, PageFill, "S&tep: ", nullptr, 8, 64, 226, false)->SetUpdn(true);
    auto* type = new QGroupBox(QStringLiteral("Type"), page[PageFill]);
    type->setGeometry(8, 92, 226, 70);
    rbf1 = radio(type, "&Linear", 8, 16, 90);
    rbf2 = radio(type, "&Multiply", 8, 32, 90);
    rbf3 = radio(type, "&Power", 8, 48, 90);
    const char* formulas[] = {"Y = X + Step", "Y = X x Step", "Y = X ^ Step"};
    int tag = 1;
    for (QRadioButton* b : {rbf1, rbf2, rbf3}) {
        auto* l = new QLabel(QString::fromLatin1(formulas[tag - 1]), type);
        l->setGeometry(104, 16 * tag, 116, 16);
        // The tag is copied into the handler as it moves on, so the buttons keep 1, 2 and 3.
        // clicked is sent for the user's choice only, so the setChecked below leaves FillType
        // alone.
        connect(b, &QRadioButton::clicked, this, [this, t = tag++] { rbf1Click(t); });
    }
    rbf1->setChecked(true);
    // Radio buttons exclude each other within one parent. A parent of their own keeps Row and
    // Column from clearing the fill type.
    auto* order = new QWidget(page[PageFill]);
    order->setGeometry(8, 164, 226, 20);
    rbf4 = radio(order, "&Row", 8, 1, 80);
    rbf5 = radio(order, "Colum&n", 112, 1, 100);
    rbf4->setChecked(true);

    // SORT
    field(1, PageSort, "&Data:  ", "Data", 8, 8, 216);
    // The keys' field numbers are not consecutive. Key k here goes with check box cn[k], and
    // DoSort stores the fields in this same order.
    const int keys[] = {2, 3, 26, 27};
    const char* keyCaptions[] = {"&1:  ", "&2:  ", "&3:  ", "&4:  "};
    for (int k = 0; k < 4; ++k) {
        field(keys[k], PageSort, keyCaptions[k], k == 0 ? "Prime" : "Second", 8, 40 + 28 * k, 180);
        cn[size_t(k)] = new QCheckBox(QStringLiteral("A"), page[PageSort]);
        cn[size_t(k)]->setGeometry(192, 43 + 28 * k, 36, 18);
    }
    // Done after field, which gives its fields a margin of 84, too wide for these short captions.
    for (TPEdit* e : {P[2], P[3], P[26], P[27]}) e->SetMargin(40);
    Bt3 = DialogButton(page[PageSort], "&Reset", [this] { BitBtn3Click(); });
    Bt3->setGeometry(8, 160, 76, 26);

    // QUESTION
    field(7, PageQuestion, "&Input:  ", "Input", 8, 8, 226);
    field(8, PageQuestion, "Cri&teria: ", "Criterion", 8, 36, 226);
    field(9, PageQuestion, "O&utput: ", "Output", 8, 64, 226);
    Bt7 = DialogButton(page[PageQuestion], "&Reset", [this] { Bt7Click(); });
    Bt7->setGeometry(8, 100, 76, 26);

    // BIN
    field(10, PageBin, "&Input Data: ", "Input", 8, 8, 182);
    field(11, PageBin, "O&utput Table: ", "Output", 8, 36, 182);
    rbt1 = radio(page[PageBin], "a<= x <b", 16, 72, 160);
    rbt2 = radio(page[PageBin], "a< x <= b", 16, 96, 160);
    // One connection is enough: the two buttons exclude each other, so choosing either one toggles
    // rbt1 when the choice changes.
    connect(rbt1, &QRadioButton::toggled, this, [this] { rbt1Click(); });

    // PARSE
    field(12, PageParse, "&Input Range: ", "Input", 8, 8, 192);

    // GOAL
    field(13, PageGoal, "&Input Cell:  ", "Input", 8, 8, 182);
    field(14, PageGoal, "O&utput Cell: ", "Output", 8, 36, 182);
    field(15, PageGoal, "&Desire:  ", nullptr, 8, 64, 182, false);
    field(16, PageGoal, "&Tolerance:  ", nullptr, 8, 92, 182, false);

    // REGRESS
    field(17, PageRegress, "&Independant:  ", "Independent", 8, 8, 192);
    field(18, PageRegress, "&Dependant:  ", "Dependent", 8, 36, 192);
    field(22, PageRegress, "O&utput:  ", "Output", 8, 64, 192);

    // MULTIREGRESS
    auto* coefficients = new QLabel(QStringLiteral("Coefficients:"), page[PageMultiRegress]);
    coefficients->setGeometry(8, 2, 120, 16);
    DrawGrid1 = new TTermGrid(page[PageMultiRegress]);
    DrawGrid1->setGeometry(8, 18, 150, TTermGrid::Rows * (TTermGrid::RowHeight + 1));
    field(23, PageMultiRegress, "&X data: ", "Independent", 164, 18, 136);
    field(24, PageMultiRegress, "&Y data: ", "Dependent", 164, 46, 136);
    field(25, PageMultiRegress, "O&utput: ", "Output", 164, 74, 136);
    for (int i : {23, 24, 25}) P[size_t(i)]->SetMargin(56);
    // This field starts pointing on a single click as well as on a double one.
    P[23]->OnClick = [this](TPEdit& f) { EdDblClick(f, "Independent"); };

    // TABLE
    field(19, PageTable, "&1) Input:  ", "First", 8, 8, 170);
    field(20, PageTable, "&2) Input:  ", "Second", 8, 36, 170);
    field(21, PageTable, "Table O&utput: ", "Output", 8, 64, 226);
    auto* optional = new QLabel(QStringLiteral("Optional"), page[PageTable]);
    optional->setGeometry(184, 40, 56, 16);

    // FORM
    field(28, PageForm, "&Form: ", "Form", 8, 8, 196);
}

void TSortDlg::Notebook1PageChanged() {
    // EdDblClick takes the page's name back out of this title, as the part after the colon, so the
    // form of the title matters.
    setWindowTitle(QStringLiteral("Data: ") + QString::fromLatin1(Pages[size_t(Notebook1->currentIndex())].name));
}

void TSortDlg::rbf1Click(int tag) { FillType = tag; }

void TSortDlg::rbt1Click() { ActiveSettings.binOption = rbt1->isChecked(); }

// Empties the fields only; the stored ranges stay until DoSort writes them.
void TSortDlg::BitBtn3Click() {
    for (int i : {1, 2, 3, 26, 27}) P[size_t(i)]->SetText("");
}

void TSortDlg::Bt7Click() {
    for (int i : {7, 8, 9}) P[size_t(i)]->SetText("");
}

void TSortDlg::FormClose() {
    EnableMainForm();
    SetGridSelection(Saved);
}

// Closing the window ends as Cancel does, with the main form enabled and the old selection back.
void TSortDlg::closeEvent(QCloseEvent* e) {
    FormClose();
    TRangeDialog::closeEvent(e);
}

void TSortDlg::ShowPage(int page) {
    Notebook1->setCurrentIndex(page);
    // Needed when the page asked for is already the current one, since currentChanged is not sent
    // then.
    Notebook1PageChanged();
    const double scale = logicalDpiX() / 96.0;
    // The sizes in Pages are for 96 dots per inch. At 120 a width of 242 becomes 302, cut down
    // from 302.5.
    const int w = int(Pages[size_t(page)].width * scale), h = int(Pages[size_t(page)].height * scale);
    setFixedSize(w, h);
    Notebook1->setGeometry(0, 0, w, h - ButtonRow);
    Bt8->setGeometry(w - 164, h - ButtonRow + 4, 76, 26);
    Bt2->setGeometry(w - 84, h - ButtonRow + 4, 76, 26);
    Open();
}

void TSortDlg::FirstActivation() {
    Saved = Host().GetSelection();
    Notebook1PageChanged();
    // The grid works on a copy, which goes back to RegressionTerms only in DoReg2, so marks made
    // before a Cancel do not reach the regression.
    DrawGrid1->Terms = RegressionTerms;
    DrawGrid1->update();
    (FillOrder == 1 ? rbf4 : rbf5)->setChecked(true);
    (ActiveSettings.binOption ? rbt1 : rbt2)->setChecked(true);
    // SortAscending is used from entry 1, so check box 0 belongs to entry 1.
    for (int k = 0; k < 4; ++k) cn[size_t(k)]->setChecked(SortAscending[size_t(k + 1)]);
    // A selection of several cells is taken as the input of the page's first field. A single cell
    // is likely just where the cursor stands, and the field keeps its text.
    if (IsMultiCell(Saved)) SetFieldRange(*P[size_t(Pages[size_t(Notebook1->currentIndex())].firstField)], Saved);
}

bool TSortDlg::event(QEvent* e) {
    // Stores the settings when the user turns to another window; the event still goes on to the
    // base class.
    if (e->type() == QEvent::WindowDeactivate) FormDeactivate();
    return TRangeDialog::event(e);
}

void TSortDlg::FormDeactivate() { StoreActiveSettings(); }

// Builds the prompt from the window title and the role. On the sort page "Data: SORT" and "Prime"
// give " SORT:Prime Range". A title without a colon adds nothing before the role.
void TSortDlg::EdDblClick(TPEdit& field, const char* role) {
    Host().Beep(-1);
    const std::string caption = windowTitle().toStdString();
    const size_t colon = caption.find(':');
    const std::string prompt =
        caption.substr(colon == std::string::npos ? caption.size() : colon + 1) + ":" + role + " Range";
    PointAt(field, prompt, Saved, nullptr);
}

// Replaces what was typed by its value, so an expression shows its result on leaving the field. An
// empty text or one that fails to evaluate stays as typed, and CalcError is cleared so the failure
// does not reach later code.
void TSortDlg::P5Exit(TPEdit& field) {
    const std::string text = field.Text();
    if (text.empty()) return;
    std::string result;
    CalcError = 0;
    const double x = EvaluateText(text, result);
    if (CalcError) {
        CalcError = 0;
        return;
    }
    std::string s;
    GeneralNumberText(s, x);
    field.SetText(s);
}

TRangeRec TSortDlg::Field(int i) const { return FieldRangeOrEmpty(*P[size_t(i)]); }

double TSortDlg::Number(int i) const {
    // Starts at 0 so that x has a defined value in any case; the error position is not passed on
    // to the caller.
    double x = 0;
    int errpos = 0;
    StrToNumber(P[size_t(i)]->Text(), x, errpos);
    return x;
}

// The dialog is out of the way before the command works on the sheet. The sheet is marked modified
// before the command runs, whether or not cells change, and the main form is enabled after it
// returns.
void TSortDlg::Bt8Click() {
    HideAndPump();
    MarkActiveSheetModified();
    RunPage();
    EnableMainForm();
}

// None of the page functions run, so ranges and sort directions are not taken over. The bin option
// is the exception: rbt1Click stores it at the moment of the choice.
void TSortDlg::Bt2Click() {
    hide();
    SetGridSelection(Saved);
    EnableMainForm();
}

// Esc hides the dialog.
void TSortDlg::reject() { hide(); }

void TSortDlg::RunPage() {
    switch (Notebook1->currentIndex()) {
    case PageFill: Dofill(); break;
    case PageSort: DoSort(); break;
    case PageQuestion: DoQuery(); break;
    case PageBin: DoBin(); break;
    case PageParse: DoParse(); break;
    case PageGoal: DoGoal(); break;
    case PageRegress: DoReg1(); break;
    case PageMultiRegress: DoReg2(); break;
    case PageTable: DoTable(); break;
    // The form page is the only one without a case of its own, so a page added later needs one
    // here.
    default: Doform(); break;
    }
}

void TSortDlg::Finish() {
    SetGridSelection(Saved);
    ToolHost().RefreshActiveView();
}

void TSortDlg::Dofill() {
    const double start = Number(5), step = Number(6);
    std::string s;
    GeneralNumberText(s, start);
    // Writes the numbers back as they were read, so the fields show the values the fill used.
    P[5]->SetText(s);
    GeneralNumberText(s, step);
    P[6]->SetText(s);
    // 1 means by row and 2 by column; FirstActivation reads it to set the buttons.
    FillOrder = rbf4->isChecked() ? 1 : 2;
    DataFill(Field(4), FillType, rbf4->isChecked(), start, step);
    Finish();
}

// DataSort takes no arguments, so the ranges and directions must all be in the shared settings
// before it is called.
void TSortDlg::DoSort() {
    for (int k = 0; k < 4; ++k) SortAscending[size_t(k + 1)] = cn[size_t(k)]->isChecked();
    ActiveSettings.ranges[RngSort] = Field(1);
    ActiveSettings.ranges[RngSortKey1] = Field(2);
    ActiveSettings.ranges[RngSortKey2] = Field(3);
    ActiveSettings.ranges[RngSortKey3] = Field(26);
    ActiveSettings.ranges[RngSortKey4] = Field(27);
    DataSort();
    Finish();
    Host().Beep(0);
}

void TSortDlg::DoQuery() {
    ActiveSettings.ranges[RngQueryInput] = Field(7);
    ActiveSettings.ranges[RngQueryCriteria] = Field(8);
    ActiveSettings.ranges[RngQueryOutput] = Field(9);
    // Stored after the three ranges are set and before the query runs, so the sheet's settings
    // include them.
    StoreActiveSettings();
    DataQuery(Field(7), Field(8), Field(9), QueryExtract);
    Finish();
}

// Passes its ranges only as arguments and does not keep them in ActiveSettings, unlike the query.
// The choice of which bin edge counts is already there from rbt1Click.
void TSortDlg::DoBin() {
    DataBin(Field(10), Field(11));
    StoreActiveSettings();
    Finish();
}

void TSortDlg::DoParse() {
    DataParse(Field(12));
    Finish();
}

void TSortDlg::DoGoal() {
    PromptHost().SetMode(" WAIT! ", WaitModeAttr);
    GoalSeek(Field(13), Field(14), Number(15), Number(16));
    Host().Beep(0);
    // Takes back the wait mode set above, which would otherwise stay on show after the search.
    PromptHost().SetModeReady();
    Finish();
}

void TSortDlg::DoReg1() {
    // Both regression pages use these two entries, so the one run last decides what they hold.
    ActiveSettings.ranges[RngRegression1] = Field(17);
    ActiveSettings.ranges[RngRegression2] = Field(18);
    ActiveSettings.toolRanges[2] = Field(22);
    DataRegression(Field(17), Field(18), Field(22));
    Finish();
}

void TSortDlg::DoReg2() {
    ActiveSettings.ranges[RngRegression1] = Field(23);
    ActiveSettings.ranges[RngRegression2] = Field(24);
    // DataRegressionFit takes no arguments: the output range goes through CurRange and the marked
    // terms through RegressionTerms, and both must be set before the call.
    CurRange = Field(25);
    StoreActiveSettings();
    RegressionTerms = DrawGrid1->Terms;
    DataRegressionFit();
    Finish();
}

void TSortDlg::DoTable() {
    ActiveSettings.ranges[RngTableInput1] = Field(19);
    ActiveSettings.ranges[RngTableInput2] = Field(20);
    ActiveSettings.ranges[RngTableOutput] = Field(21);
    StoreActiveSettings();
    // The second input is looked at first, because a table of two inputs has the first field
    // filled as well. With both empty no table is made, but the ranges are stored all the same.
    if (!P[20]->Text().empty())
        WhatIfTable(2);
    else if (!P[19]->Text().empty())
        WhatIfTable(1);
    Finish();
}

void TSortDlg::Doform() {
    CurRange = Field(28);
    ShowDataForm(CurRange);
    Finish();
}

} // namespace krv
