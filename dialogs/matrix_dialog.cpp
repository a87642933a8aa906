/*
 * Builds the array dialog from a table of pages and range fields, and runs the chosen operation on
 * the ranges entered. Choosing a page also sets the window size, the button positions and the
 * title. On activation a multi-cell selection fills the page's first field; Ok resolves the page's
 * fields and passes them to the operation. The page index ties together the names, the field table
 * and the switch in OKBtnClick, so all three must keep the same order.
 */
#include "dialogs/matrix_dialog.h"

#include <tuple>

#include <QPushButton>
#include <QStackedWidget>

#include "controls/labelled_entry.h"
#include "data/matrix_math.h"
#include "data/tool_host.h"
#include "dialogkit/dialog_kit.h"
#include "engine/host/engine_host.h"
#include "engine/values/addresses.h"
#include "engine/sheet/undo.h"
#include "sheetview/grid.h"

namespace krv {

namespace {

// The tag is the field's index in p, the caption its label, and the role the plain word used in
// the pointing prompt. A null caption marks an unused slot.
struct FieldRow {
    int tag;
    const char* caption;
    const char* role;
};

// The fields of each page, in the order the operation takes them.
constexpr FieldRow PageFields[MatrixPageCount][3] = {
    {{1, "&First: ", "First"}, {2, "&Second: ", "Second"}, {3, "O&utput: ", "Output"}},
    {{4, "&First: ", "First"}, {5, "&Second: ", "Second"}, {6, "O&utput: ", "Output"}},
    {{7, "&First: ", "First"}, {8, "&Second: ", "Second"}, {9, "O&utput: ", "Output"}},
    {{10, "&Input: ", "Input"}, {11, "O&utput: ", "Output"}, {0, nullptr, nullptr}},
    {{12, "&Input: ", "Input"}, {13, "O&utput: ", "Output"}, {0, nullptr, nullptr}},
    {{14, "&Input: ", "Input"}, {15, "O&utput: ", "Output"}, {0, nullptr, nullptr}},
    {{16, "&Input: ", "Input"}, {17, "O&utput: ", "Output"}, {0, nullptr, nullptr}},
    {{18, "&Input: ", "Input"}, {19, "O&utput: ", "Output"}, {0, nullptr, nullptr}},
};

constexpr int Width = 260, TallHeight = 160, ShortHeight = 130;

} // namespace

const std::array<const char*, MatrixPageCount> TMatrixDlg::PageNames = {
    "Add", "Subtract", "Multiply", "Transpose", "Invert", "ESolve", "Determinate", "Linear"};

TMatrixDlg::TMatrixDlg(QWidget* mainForm) : TRangeDialog(mainForm) {
    setWindowTitle(QStringLiteral("Array"));
    Nb1 = new QStackedWidget(this);
    Nb1->setGeometry(0, 0, Width, TallHeight - 40);
    for (int page = 0; page < MatrixPageCount; ++page) {
        auto* w = new QWidget;
        Nb1->addWidget(w);
        // Stops at the first null caption, so the two-field pages get two entries. Their tops are
        // 8, 40 and, where there is a third, 72.
        for (int i = 0; i < 3 && PageFields[page][i].caption; ++i) {
            const FieldRow& f = PageFields[page][i];
            auto* e = new TPEdit(w);
            e->setObjectName(QStringLiteral("p%1").arg(f.tag));
            e->SetCaption(f.caption);
            e->SetMargin(64);
            e->SetButton(true);
            e->SetMaxlength(40);
            e->setGeometry(8, 8 + 32 * i, Width - 16, 24);
            // The role is captured by value; it points to a string literal, so it stays valid
            // after the loop.
            e->OnDblClick = [this, role = f.role](TPEdit& field) { PickRange(field, role); };
            p[size_t(f.tag)] = e;
        }
    }
    std::tie(Button1, Button2) = OkCancelButtons(*this, [this] { OKBtnClick(); }, [this] { CancelClick(); });
    connect(Nb1, &QStackedWidget::currentChanged, this, [this] { ShowCaption(); });
    // Comes last because SelectPage places both buttons, which must exist by then.
    SelectPage(0);
}

void TMatrixDlg::ShowPage(int page) {
    SelectPage(page);
    Open();
    Button1->setFocus();
}

void TMatrixDlg::SelectPage(int page) {
    Nb1->setCurrentIndex(page);
    ShowCaption();
    // A third field ends at 72 + 24 = 96, just where the buttons start in the short form (130 -
    // 34). The tall form moves them down to 126.
    const int h = page <= 3 ? TallHeight : ShortHeight;
    setFixedSize(Width, h);
    Button1->setGeometry(Width - 168, h - 34, 76, 26);
    Button2->setGeometry(Width - 84, h - 34, 76, 26);
}

void TMatrixDlg::ShowCaption() {
    setWindowTitle(QStringLiteral("ARRAY: ") + QString::fromLatin1(PageNames[size_t(Nb1->currentIndex())]));
}

void TMatrixDlg::FirstActivation() {
    ShowCaption();
    Stored = Host().GetSelection();
    // A single-cell selection leaves the first field as it was.
    if (IsMultiCell(Stored)) SetFieldRange(*p[size_t(PageFields[Nb1->currentIndex()][0].tag)], Stored);
}

// The operation's name is taken from the title after the colon: "ARRAY: Add" with role "First"
// gives " Add: First Range". Without a colon the substring starts at the end and is empty instead
// of throwing.
void TMatrixDlg::PickRange(TPEdit& field, const char* role) {
    const std::string caption = windowTitle().toStdString();
    const size_t colon = caption.find(':');
    const std::string prompt = caption.substr(colon == std::string::npos ? caption.size() : colon + 1) + ": " +
                               role + " Range";
    PointAt(field, prompt, Stored, &Stored);
}

// The undo state is saved before any operation can change cells. The stored selection is put back
// before the fields are resolved, and again after the operation.
void TMatrixDlg::OKBtnClick() {
    SaveUndo();
    hide();
    MarkActiveSheetModified();
    SetGridSelection(Stored);
    const int page = Nb1->currentIndex();
    // Maps a position on the current page to its entry through the tag: on page 3, field(1) reads
    // p[11].
    auto field = [&](int i) { return FieldRangeOrEmpty(*p[size_t(PageFields[page][i].tag)]); };
    switch (page) {
    case 0: ArrayAddSub(ArrayAdd, field(0), field(1), field(2)); break;
    case 1: ArrayAddSub(ArraySubtract, field(0), field(1), field(2)); break;
    case 2: ArrayMultiply(field(0), field(1), field(2)); break;
    case 3: ArrayTranspose(field(0), field(1)); break;
    case 4: ArraySolve(ArrayInvert, field(0), field(1)); break;
    case 5: ArraySolve(ArrayESolve, field(0), field(1)); break;
    case 6: ArrayDeterminant(field(0), field(1)); break;
    default: ArrayLinear(field(0), field(1)); break;
    }
    SetGridSelection(Stored);
    ToolHost().RefreshActiveView();
}

// Cancel puts the stored selection back, which Esc does not do.
void TMatrixDlg::CancelClick() {
    SetGridSelection(Stored);
    hide();
}

// Esc hides the dialog and leaves the selection where it is.
void TMatrixDlg::reject() { hide(); }

} // namespace krv
