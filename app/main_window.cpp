/*
 * Builds the program's frame and carries events between its bars, menus, edit line and worksheet
 * windows. The constructor registers the frame with the other layers, makes the controls and menus
 * from the command table and then reads the settings; the destructor writes the settings back and
 * withdraws the frame. A chosen menu item runs through its table row, and WMInitMenu refreshes
 * enabling and ticks before a bar menu opens. UpdateStatusLine brings the bars in line with the
 * cursor cell. Hints are shown as the window title, and an emptied title gets the product name
 * back.
 */
#include "app/main_window.h"

#include <algorithm>
#include <map>
#include <string_view>

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStatusTipEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/commands/command_table.h"
#include "dialogs/dialog_host.h"
#include "dialogs/general_dialog.h"
#include "app/edit_commands.h"
#include "app/edit_line.h"
#include "app/file_commands.h"
#include "app/format_commands.h"
#include "app/function_list_window.h"
#include "app/graph_commands.h"
#include "app/macro_commands.h"
#include "dialogkit/file_dialog.h"
#include "app/help_viewer.h"
#include "app/startup_panel.h"
#include "app/message_boxes.h"
#include "controls/font_picker.h"
#include "controls/prompt_line.h"
#include "dialogs/data_form.h"
#include "dialogs/properties_dialog.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/date_time.h"
#include "engine/store/cell_store.h"
#include "engine/files/disk_path.h"
#include "engine/store/memory_pool.h"
#include "engine/files/settings_file.h"
#include "engine/values/text_routines.h"
#include "engine/functions/user_functions.h"
#include "engine/host/error_box.h"
#include "engine/values/value_format.h"
#include "macros/macro_interpreter.h"
#include "controls/safe_file.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "platform/vkeys.h"
#include "sheetview/grid.h"
#include "sheetview/row_painter.h"
#include "sheetview/sheet_buttons.h"
#include "sheetview/worksheet_window.h"

namespace krv {

// Set by the constructor and cleared by the destructor. SetMode, ShowProgress and ShowBar test it,
// so they may be called before the frame exists or after it has gone.
TForm1* Form1 = nullptr;

namespace {

constexpr int VK_HELP = 47;
constexpr int LockTagEnd = 23;
// The hint the title bar shows, as the frame last took it (cleared as it is made).
QString ShownHint;

// A widget that reports its resizes (the edit-line bar lays out its children).
class TResizePanel : public QWidget {
public:
    using QWidget::QWidget;
    // May stay unset: a resize then only does what QWidget does.
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (OnResize)
            OnResize();
    }
};

// The MDI client: the frame's background with the product name in its middle.
class TMdiClient : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent* e) override {
        // The base class paints the background first; the name drawn before it would be covered.
        QMdiArea::paintEvent(e);
        // A QMdiArea shows its contents in its viewport, so the painter has to open on that and
        // not on the area itself.
        QPainter p(viewport());
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(48);
        p.setFont(f);
        p.setPen(ToQColor(clSilver));
        p.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("KORVEL"));
    }
};

// Esc in a menu opened from the bar closes the menu and leaves the bar too,
// where Qt would keep the keys in the bar: the next key goes where it went
// before the menu opened.
class TMenuEsc : public QObject {
public:
    // Owned by the bar, so the reference in bar_ cannot outlive what it refers to.
    explicit TMenuEsc(QMenuBar& bar) : QObject(&bar), bar_(bar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Returning false passes the event on to the menu. Only a plain Esc press is taken over;
        // Esc with a modifier keeps Qt's handling.
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Escape || k->modifiers() != Qt::NoModifier)
            return false;
        // The cast holds because BuildMenus installs this filter on menus alone, and only on those
        // opened from the bar. Submenus and the popup menu keep Qt's own Esc.
        static_cast<QWidget*>(watched)->hide();
        // Still holding the keys (opened by Alt or "/"): the bar's own Esc lets them go.
        if (bar_.hasFocus()) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&bar_, &esc);
        }
        // The menu must not see the key as well, as it is already hidden.
        return true;
    }

private:
    QMenuBar& bar_;
};

// Draws the icon in code: grey lines at 0, 8, 16 and 24 in both directions, a black border on the
// outermost pixels and a red letter over them.
QIcon MainIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QColor(128, 128, 128));
    for (int i = 0; i < 32; i += 8) {
        p.drawLine(i, 0, i, 31);
        p.drawLine(0, i, 31, i);
    }
    p.setPen(Qt::black);
    p.drawRect(0, 0, 31, 31);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(192, 0, 0));
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("K"));
    return QIcon(pm);
}

// Text or the private block of cells: what Paste can take.
bool ClipboardHoldsCells() {
    // mimeData() can be null, which counts as an empty clipboard.
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    return clip && (clip->hasText() || clip->hasFormat(QStringLiteral("KRV32D")));
}

// Orders by the upper-case texts and falls back to the exact ones when those are equal, so "Arial"
// comes before "arial" and only identical names tie. FillTypefaceBox relies on this: identical
// names end up side by side, where std::unique can remove them.
bool LessNoCase(const std::string& a, const std::string& b) {
    const std::string ua = Upper(a), ub = Upper(b);
    return ua != ub ? ua < ub : a < b;
}

// Takes both separators, so "C:/DATA\A.WKS" gives "A.WKS". A path without a separator comes back
// whole, and one that ends in a separator gives an empty name.
std::string FileNamePart(const std::string& path) {
    const size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

} // namespace

// ---------------------------------------------------------------- services

void SetMode(const std::string& text, int attr) {
    if (Form1)
        Form1->SetMode(text, attr);
}

void SetModeReady() { SetMode("READY", ModeReadyAttr); }

void SetModeWait() { SetMode(" WAIT! ", ModeWaitAttr); }

// Shows done as a percentage of total over the address panel; done 0 takes the gauge away again. A
// total of 0 returns before the division and leaves the gauge as it is.
void ShowProgress(int32_t done, int32_t total) {
    if (!Form1 || total == 0)
        return;
    TGauge* g = Form1->Gauge1;
    if (done == 0) {
        g->hide();
        return;
    }
    // The product is made in 64 bits: with done at 30,000,000 it is 3,000,000,000, more than an
    // int32_t holds.
    g->SetProgress(int(int64_t(done) * 100 / total));
    // Panel3 has no layout for the gauge, so it is fitted to the panel's present size at each
    // call, two pixels in from every edge.
    g->setGeometry(Form1->Panel3->rect().adjusted(2, 2, -2, -2));
    g->show();
    g->raise();
    g->Repaint();
}

// Handlers run inside this call, so a caller must expect the sheets, the entry and the macro state
// to have changed when it returns.
void PumpMessages() { QCoreApplication::processEvents(); }

// Kinds 1, 2 and 3 are the quick buttons, the macro toolbar and the status bar; other values do
// nothing. The flag is kept in step with the widget because WMInitMenu ticks the View items by the
// flags.
void ShowBar(int kind, bool visible) {
    if (!Form1)
        return;
    switch (kind) {
    case 1:
        Form1->Panel4->setVisible(visible);
        ShowQuickBar = visible;
        break;
    case 2:
        Form1->tbarmenu1->setVisible(visible);
        ShowMacroBar = visible;
        break;
    case 3:
        Form1->Panel1->setVisible(visible);
        ShowStatusBar = visible;
        break;
    default:
        break;
    }
}

void ShowRecalcMode(TForm1* form) {
    if (form)
        form->Panel7->SetCaption(ActiveSettings.manualRecalc ? QStringLiteral("Manual") : QStringLiteral("Auto"));
}

void PopupAtCursor(TForm1* form) {
    if (!form)
        return;
    // The menu's clipboard commands are brought up to date by hand, since BuildMenus connects
    // WMInitMenu to the bar's menus only. popup() then returns at once, without waiting for a
    // choice.
    form->PopupMenu1Popup();
    form->PopupMenu1->popup(QCursor::pos());
}

// ---------------------------------------------------------------- creation

TForm1::TForm1(const std::string& firstParam, QWidget* parent) : QMainWindow(parent) {
    // Comes first, so that the free functions that go through Form1 already reach the frame while
    // the rest of the constructor runs.
    Form1 = this;
    // Each registration from here to OnButtonDrawn, apart from the timer and OnCtrlMacro, has its
    // counterpart at the end of the destructor. A new one needs its withdrawal there too, or its
    // layer keeps a pointer to a destroyed frame.
    SetPromptHost(this);
    SetSheetServices(this);
    SetSheetEntry(this);
    SetSheetCommands(this);
    MacroTimer.OnTimer = [this] { MacroTimerTick(); };
    OnCtrlMacro = [](int row, int col) { RunMacroAt(row, col); };
    SetMacroHost(this);
    SetToolHost(this);
    SetButtonMacroRunner([](const std::string& macro) { RunMacroString(macro); });
    // Once the button has been drawn, both tool buttons that can start drawing come up again.
    OnButtonDrawn = [this] {
        spbtok->SetDown(false);
        SpQgr->SetDown(false);
    };
    RecentFiles.clear();
    InitPool();
    // Has to run before ExeDir is used: the start worksheet, the toolbar's macro file and its
    // glyph strip are all named from it.
    FindProgramDir();
    AutoexecFile = ExeDir + "AUTOEXEC.WKS";

    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("KORVEL"));
    setWindowIcon(MainIcon());
    QApplication::setWindowIcon(windowIcon());
    ShownHint.clear();
    // Installed on the application, so that eventFilter sees the pointer enter controls at any
    // depth without a filter on each of them.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            ApponActivate();
    });

    // The bars come before the Fill calls and the mode text below, which use the controls made
    // here.
    BuildBars();
    BuildMenus();
    ReturnFocusWhenDialogsClose(*this);

    FillTypefaceBox();
    FillSizeBox();
    Editing = 0;
    ToolbarMacroFile = ExeDir + ExeStem + ".MAC";

    // Said once the frame is up: a refused value keeps its default.
    if (const std::string refused = ReadIniFile(); !refused.empty())
        QTimer::singleShot(0, this, [refused] { ShowError(refused); });
    if (const std::string bad = LoadUserFunctions(); !bad.empty())
        QTimer::singleShot(0, this, [bad] { ShowError(bad); });
    FillFormatBox();

    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as no file instead of
    // throwing. The toolbar then keeps the items it was made with.
    if (std::filesystem::is_regular_file(ToolbarMacroFile, ec)) {
        std::ifstream in(ToolbarMacroFile, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            // The file is opened in binary mode and the destructor ends its lines with CR LF, so
            // getline leaves a CR that would otherwise become part of the macro.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // One item for each line, blank lines included: dropping one would move the later
            // macros to other buttons.
            lines.push_back(line.substr(0, MaxSettingText));
        }
        tbarmenu1->SetItems(lines);
    }

    SetModeReady();
    SetEditColors(clBtnFace, clBlack);
    prompt1->SetMode(true);
    // Found from the folder the program was started in, and kept whole, so
    // that the next run, wherever it starts, opens the same file.
    if (!firstParam.empty())
        AutoexecFile = FindWorksheetName(firstParam).path.substr(0, MaxSettingText);
    // The frame takes no input until EnableMainForm is called.
    setEnabled(false);
    BuildRecentItems();
    spAT->setEnabled(false);
    SpMc->setEnabled(false);
    // The three bars take their visibility from flags that hold their final values only after
    // ReadIniFile, so this cannot move up into BuildBars.
    Panel1->setVisible(ShowStatusBar);
    Panel4->setVisible(ShowQuickBar);
    tbarmenu1->setVisible(ShowMacroBar);
    ForceInsertOn();
    resize(900, 640);
}

TForm1::~TForm1() {
    // The worksheet windows go first: they release their documents.
    for (QMdiSubWindow* w : MdiArea->subWindowList())
        delete w;
    // Emptied only after the worksheet windows are gone. UpdateStatusLine treats an index beyond
    // the list as the sheet's own font, so an empty list is still a valid one.
    CellFontNames.clear();
    // Both files are replaced whole or not at all; a failure is shown.
    QByteArray lines;
    // One line for each item, in order, in the form the constructor reads back.
    for (const std::string& line : tbarmenu1->Items())
        lines += QByteArray::fromStdString(line) + "\r\n";
    std::string error;
    const bool saved = WriteFileWhole(ToolbarMacroFile, lines, error);
    if (saved)
        FreeAllSheetDocs();
    else
        ErrorMessageBox(error);
    if (!tbarmenu1->SaveGlyphStrip(error))
        ErrorMessageBox(error);
    if (const std::string iniError = WriteIniFile(); !iniError.empty())
        ErrorMessageBox(iniError);
    // From here on the other layers hold no pointer to this frame.
    SetPromptHost(nullptr);
    SetSheetServices(nullptr);
    SetSheetEntry(nullptr);
    SetSheetCommands(nullptr);
    SetMacroHost(nullptr);
    SetToolHost(nullptr);
    SetButtonMacroRunner(nullptr);
    OnButtonDrawn = nullptr;
    // Another frame may have taken Form1 over; its pointer is left alone.
    if (Form1 == this)
        Form1 = nullptr;
}

// Stacks the bars in one column: a thin strip, the quick buttons, the edit line, the worksheet
// area with the macro toolbar at its right, and the status bar. Only the worksheet area's row has
// a stretch factor, so it takes the height that is left.
void TForm1::BuildBars() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    Panel5 = new TPanelBox(central);
    Panel5->setFixedHeight(2);
    column->addWidget(Panel5);

    // Quick-button bar.
    Panel4 = new QWidget(central);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* bar = new QHBoxLayout(Panel4);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(6);
    // Makes a named, empty button group in the quick-button bar. BuildBarControls gets this
    // function to call for the groups its table rows need.
    auto group = [&](const char* name) {
        auto* g = new QWidget(Panel4);
        g->setObjectName(QString::fromLatin1(name));
        auto* l = new QHBoxLayout(g);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        bar->addWidget(g);
        return g;
    };
    // The bars' controls, row by row from the command table.
    BuildBarControls(false, group);
    // at() throws when the command table has no group of that name, so a renamed group shows up at
    // start and not as a null pointer later.
    pnbar1 = groups_.at("pnbar1");
    pnbar2 = groups_.at("pnbar2");
    pnbar3 = groups_.at("pnbar3");
    pnbar8 = groups_.at("pnbar8");
    bar->addStretch(1);
    column->addWidget(Panel4);

    // Edit-line bar.
    auto* p2 = new TResizePanel(central);
    Panel2 = p2;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(26);
    Panel3 = new TPanelBox(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->SetBold(true);
    Panel3->SetAlignment(0);
    Gauge1 = new TGauge(Panel3);
    Gauge1->hide();
    Edit1 = new TEditLine(this, Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    prompt1 = new Tprompt(Panel2);
    prompt1->setObjectName(QStringLiteral("prompt1"));
    prompt1->hide();
    {
        TFont f = prompt1->Font();
        f.weight = 700;
        prompt1->SetFont(f);
    }
    prompt1->SetFontColor(clWhite);
    prompt1->SetBevelouter(TBevelCut::Lowered);
    prompt1->SetEcolor(clWhite);
    prompt1->SetColor(clNavy);
    prompt1->Onaccept = [this](Tprompt&) { prompt1accept(); };
    prompt1->Oncancel = [this](Tprompt&) { prompt1cancel(); };
    auto glyphButton = [&](const char* name, int glyph, const char* hint) {
        auto* b = new TSpeedButton(Panel2, QString(), QString::fromLatin1(hint));
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(22, 22);
        // Centres the glyph in the button: an image 14 pixels wide in a width of 22 starts 4
        // pixels from the left. Pixels in the key colour are left out, so the button's face shows
        // through.
        b->Glyph = [glyph](TCanvas& c, const TRect& r, bool) {
            const QImage& img = Tprompt::Glyph(glyph);
            const int x = r.left + (r.Width() - img.width()) / 2, y = r.top + (r.Height() - img.height()) / 2;
            c.TransparentBlt({x, y, x + img.width(), y + img.height()}, img, {0, 0, img.width(), img.height()},
                             Tprompt::GlyphKey);
        };
        b->hide();
        return b;
    };
    EnterKey = glyphButton("EnterKey", 141, "Accept Entry");
    EnterKey->OnClick = [this](TSpeedButton&) { EnterKeyClick(); };
    EscKey = glyphButton("EscKey", 142, "Cancel Entry");
    EscKey->OnClick = [this](TSpeedButton&) { EscKeyClick(); };
    PnMode = new TPanelBox(Panel2, QStringLiteral("READY"));
    PnMode->setObjectName(QStringLiteral("PnMode"));
    PnMode->SetBold(true);
    // Hooked up only after the bar's children have been made, because Panel2Resize moves them
    // without testing for null.
    p2->OnResize = [this] { Panel2Resize(); };
    column->addWidget(Panel2);

    // MDI area and, along its right edge, the room of the macro toolbar.
    MdiArea = new TMdiClient(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setBackground(ToQColor(FrameBackground));
    // The macro toolbar along the MDI area's right edge.
    auto* mdiRow = new QWidget(central);
    auto* mdiLayout = new QHBoxLayout(mdiRow);
    mdiLayout->setContentsMargins(0, 0, 0, 0);
    mdiLayout->setSpacing(0);
    MdiArea->setParent(mdiRow);
    // The stretch factor gives the worksheet area all the width beside the toolbar's fixed 24
    // pixels.
    mdiLayout->addWidget(MdiArea, 1);
    tbarmenu1 = new tbarmenu(mdiRow, ExeDir + tbarmenu::StripFileName);
    tbarmenu1->setObjectName(QStringLiteral("tbarmenu1"));
    tbarmenu1->setToolTip(QStringLiteral("Toolbar"));
    tbarmenu1->Onpick = [this](tbarmenu&, const std::string& macro) { tbarmenu1pick(macro); };
    tbarmenu1->SetBarheight(24);
    tbarmenu1->setFixedWidth(24);
    mdiLayout->addWidget(tbarmenu1);
    column->addWidget(mdiRow, 1);

    // Status bar: the format bar at the left, the lock panels at the right.
    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* status = new QHBoxLayout(Panel1);
    status->setContentsMargins(2, 1, 2, 1);
    status->setSpacing(4);
    Panel9 = new QWidget(Panel1);
    Panel9->setObjectName(QStringLiteral("Panel9"));
    auto* fmt = new QHBoxLayout(Panel9);
    fmt->setContentsMargins(0, 0, 0, 0);
    fmt->setSpacing(2);
    // Entered by hand, as the format bar's group is made here and not by the group function above.
    groups_["Panel9"] = Panel9;
    // The same table walk as for the quick buttons, now for the status bar; whatever group a row
    // names, its control goes into Panel9.
    BuildBarControls(true, [this](const char*) { return Panel9; });
    clrcombo1->SetClr(clWhite);
    status->addWidget(Panel9);
    status->addStretch(1);
    Panel6 = new QWidget(Panel1);
    auto* locks = new QHBoxLayout(Panel6);
    locks->setContentsMargins(0, 0, 0, 0);
    locks->setSpacing(2);
    // Makes one small status panel. Tag carries the key code that PNINSClick reads, which lets one
    // handler serve several panels; panels without a key get 0.
    auto lock = [&](const char* name, const char* caption, int tag, int w) {
        auto* p = new TPanelBox(Panel6, QString::fromLatin1(caption));
        p->setObjectName(QString::fromLatin1(name));
        p->setFixedSize(w, 20);
        p->Tag = tag;
        p->SetColor(clSilver);
        locks->addWidget(p);
        return p;
    };
    PnCap = lock("PnCap", "CAP", VK_CAPITAL, 36);
    PnScr = lock("PnScr", "SCR", VK_SCROLL, 36);
    PnNum = lock("PnNum", "NUM", VK_NUMLOCK, 36);
    PnEnd = lock("PnEnd", "END", LockTagEnd, 36);
    PNINS = lock("PNINS", "INS", VK_INSERT, 36);
    for (TPanelBox* p : {PnCap, PnScr, PnNum, PnEnd, PNINS})
        p->OnClick = [this](TPanelBox& sender) { PNINSClick(sender); };
    Panel7 = lock("Panel7", "Auto", 0, 56);
    // Has its own handler: the panel stands for a setting of the sheet and not for a key.
    Panel7->OnClick = [this](TPanelBox&) { Panel7Click(); };
    Panel8 = lock("Panel8", "", 0, 24);
    status->addWidget(Panel6);
    column->addWidget(Panel1);
}

// ---------------------------------------------------------------- menus

namespace {

// Looks a control up by its command id. A missing id is a mistake in the program, so qFatal ends
// it with the name instead of returning null. The length goes along in the format because a
// string_view need not end in a zero.
template <class Control>
Control* Named(const std::map<std::string_view, Control*>& controls, std::string_view id) {
    auto it = controls.find(id);
    if (it == controls.end())
        qFatal("no command named %.*s", int(id.size()), id.data());
    return it->second;
}

} // namespace

QAction* TForm1::Item(std::string_view name) const { return Named(items_, name); }

QMenu* TForm1::Menu(std::string_view name) const { return Named(menus_, name); }

TSpeedButton* TForm1::Button(std::string_view name) const { return Named(buttons_, name); }

TCbox* TForm1::Box(std::string_view name) const { return Named(boxes_, name); }

Tclrcombo* TForm1::ColourBox(std::string_view name) const { return Named(colourBoxes_, name); }

void TForm1::SetItemEnabled(QAction* a, bool on) {
    // A null action is passed over, so callers need not test for one.
    if (!a)
        return;
    a->setEnabled(on);
}

// The menu widget itself: its action follows it, also when the window is enabled.
void TForm1::SetMenuEnabled(QMenu* m, bool on) { m->setEnabled(on); }

// Switches the menus and items whose rule bits include the given one; separators and bar controls
// are not touched. A command under several rules follows whichever call came last, so the order of
// calls decides.
void TForm1::EnableByRule(uint8_t rule, bool on) {
    for (const TCommand& c : CommandTable()) {
        if (!(c.rule & rule))
            continue;
        if (c.kind == TCommandKind::Menu || c.kind == TCommandKind::Submenu)
            SetMenuEnabled(Menu(c.id), on);
        else if (c.kind == TCommandKind::Item)
            SetItemEnabled(Item(c.id), on);
    }
}

void TForm1::BuildMenus() {
    QMenuBar* mb = menuBar();
    // Keeps the bar inside the window on each platform, where SlashMenu's Alt key and TMenuEsc
    // expect it.
    mb->setNativeMenuBar(false);
    std::map<std::string_view, QActionGroup*> radioGroups;
    auto* const menuEsc = new TMenuEsc(*mb);
    // One pass in table order. A menu's row has to stand before the rows that name it as parent,
    // as menus_.at() throws for a parent not made yet. The maps are keyed by the ids' own text,
    // which must stay in place as long as the frame.
    for (const TCommand& c : CommandTable()) {
        // The bars' rows are BuildBarControls' part.
        if (c.kind == TCommandKind::ButtonGroup || c.kind == TCommandKind::Button || c.kind == TCommandKind::TwoWay ||
            c.kind == TCommandKind::Box || c.kind == TCommandKind::ColourBox)
            continue;
        const QString caption = QString::fromLatin1(c.caption);
        const QString hint = QString::fromLatin1(c.hint);
        QMenu* parent = *c.parent ? menus_.at(c.parent) : nullptr;
        switch (c.kind) {
        case TCommandKind::Menu:
        case TCommandKind::Popup:
        case TCommandKind::Submenu: {
            // A Menu goes on the bar, a Popup stands alone under the frame, and a Submenu hangs in
            // its parent, which its row must therefore name.
            QMenu* m = c.kind == TCommandKind::Menu ? mb->addMenu(caption)
                       : c.kind == TCommandKind::Popup ? new QMenu(this)
                                                        : parent->addMenu(caption);
            m->setObjectName(QString::fromLatin1(c.id));
            if (c.kind != TCommandKind::Popup)
                m->menuAction()->setObjectName(QString::fromLatin1(c.id));
            if (!hint.isEmpty())
                m->menuAction()->setStatusTip(hint);
            if (c.kind == TCommandKind::Menu) {
                m->setToolTipsVisible(false);
                connect(m, &QMenu::aboutToShow, this, [this] { WMInitMenu(); });
                // Clears the last item's hint as the menu closes. The title is then empty, and
                // event() has the product name put back.
                connect(m, &QMenu::aboutToHide, this, [this] { DoHint(QString()); });
                m->installEventFilter(menuEsc);
            }
            menus_[c.id] = m;
            // A menu's own action is entered among the items too, so Item() finds menus as well.
            items_[c.id] = m->menuAction();
            break;
        }
        case TCommandKind::Separator: parent->addSeparator(); break;
        case TCommandKind::Item: {
            QString text = caption;
            // The text after the tab is only shown in the menu's right column. It binds no key;
            // View1 below gets a real shortcut by setShortcut.
            if (*c.shortcut)
                text += QLatin1Char('\t') + QString::fromLatin1(c.shortcut);
            QAction* a = parent ? new QAction(text, parent) : mb->addAction(text);
            a->setObjectName(QString::fromLatin1(c.id));
            a->setData(c.tag);
            if (!hint.isEmpty())
                a->setStatusTip(hint);
            if (parent)
                parent->addAction(a);
            if (c.style & (StyleCheck | StyleRadio)) {
                a->setCheckable(true);
                // Check items start ticked whatever else their style says; radio items only with
                // StyleChecked.
                a->setChecked((c.style & StyleCheck) || (c.style & StyleChecked));
            }
            if (c.style & StyleRadio) {
                // One group for each parent menu, made at its first radio item. An action group is
                // exclusive by default, so choosing one item clears the others of that menu.
                QActionGroup*& group = radioGroups[c.parent];
                if (!group)
                    group = new QActionGroup(parent);
                a->setActionGroup(group);
            }
            items_[c.id] = a;
            // The handler keeps a reference to the table's row, not a copy, so the table has to
            // outlive the menus.
            connect(a, &QAction::triggered, this, [this, &c] { RunCommand(c, *this); });
            break;
        }
        default: break;
        }
    }
    File1 = Menu("File1");
    Edit2 = Menu("Edit2");
    View2 = Menu("View2");
    Sheet1 = Menu("Sheet1");
    Range2 = Menu("Range2");
    Data1 = Menu("Data1");
    Array1 = Menu("Array1");
    Graph1 = Menu("Graph1");
    Window1 = Menu("Window1");
    Help1 = Menu("Help1");
    PopupMenu1 = Menu("PopupMenu1");
    // Graph > View's key is the menu's own; the Edit keys are the worksheet's.
    Item("View1")->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    Copy2 = Item("Copy2");
    Move2 = Item("Move2");
    // The File menu's last separator heads the recent files.
    recentSeparator_ = File1->actions().back();
    // Built anew at each opening, so the list needs no upkeep when windows open, close or change
    // their titles.
    connect(Window1, &QMenu::aboutToShow, this, [this] { BuildWindowList(); });
}

void TForm1::BuildRecentItems() {
    // All ten actions are made once and stay hidden; UpdateRecentMenu later fills and shows as
    // many as there are files. NM0 to NM4 go into the File menu and NM5 to NM9 into "More".
    for (int i = 0; i < 10; ++i) {
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("NM%1").arg(i));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, a] { N51Click(a); });
        RecentItems[size_t(i)] = a;
        // Made just before the sixth action needs it, which also places "More" below the first
        // five files.
        if (i == 5) {
            Mhist = File1->addMenu(QStringLiteral("More"));
            Mhist->setObjectName(QStringLiteral("Mhist"));
            mhistAction_ = Mhist->menuAction();
            mhistAction_->setVisible(false);
        }
        (i < 5 ? File1 : Mhist)->addAction(a);
    }
    recentSeparator_->setVisible(false);
}

void TForm1::BuildWindowList() {
    // Removes what the last opening added, known by the "windowList" property. actions() returns a
    // list of its own, so deleting an action does not disturb the loop.
    for (QAction* a : Window1->actions())
        if (a->property("windowList").toBool())
            delete a;
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    // The separator carries the property too; otherwise one more would stay behind at each
    // opening.
    Window1->addSeparator()->setProperty("windowList", true);
    int n = 1;
    for (QMdiSubWindow* w : windows) {
        // The title is filled in last, so a "%1" within it is not taken for a place holder.
        QAction* a = Window1->addAction(QStringLiteral("&%1 %2").arg(n++).arg(w->windowTitle()));
        a->setProperty("windowList", true);
        a->setCheckable(true);
        a->setChecked(w == MdiArea->activeSubWindow());
        // Holds the bare window pointer. It is used only while this list is open, and the next
        // opening replaces the list.
        connect(a, &QAction::triggered, this, [this, w] { MdiArea->setActiveSubWindow(w); });
    }
}

// Lists the installed fonts, sorted without regard to case and each name once. A cell stores its
// typeface as a position in this list, so the box's items and CellFontNames must keep the same
// order; UpdateStatusLine uses one index for both.
void TForm1::FillTypefaceBox() {
    std::vector<std::string> faces;
    for (const QString& f : QFontDatabase::families())
        faces.push_back(FromQString(f));
    std::sort(faces.begin(), faces.end(), LessNoCase);
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    std::vector<QString> items;
    for (const std::string& f : faces)
        items.push_back(ToQString(f));
    fontbox->SetItems(items);
    fontbox->SetItemindex(FindFontName(faces, FromQString(fontbox->font().family())));
    CellFontNames = faces;
}

void TForm1::FillSizeBox() {
    std::vector<QString> items;
    for (int32_t s : FontSizes)
        items.push_back(QString::number(s));
    Sizebox->SetItems(items);
    // Starts on the fifth size of the list, counted from 0.
    Sizebox->SetItemindex(4);
}

// No entry is chosen: the box shows its caption, "Format", until a choice.
void TForm1::FillFormatBox() {
    std::vector<QString> items;
    for (const std::string& f : FormatList)
        items.push_back(ToQString(f));
    Formatbox->SetItems(items);
}

// ---------------------------------------------------------------- mode and panels

void TForm1::SetMode(const std::string& text, int attr) {
    PnMode->SetCaption(ToQString(text));
    PnMode->Tag = 0;
    // One byte holds both colours: the high four bits pick the background and the low four the
    // text. 0x4F, for example, gives background 4 and text 15. The masks keep both indexes within
    // the palette's sixteen entries.
    PnMode->SetColor(Palette16[size_t((attr >> 4) & 15)]);
    PnMode->SetFontColor(Palette16[size_t(attr & 15)]);
    // Painted at once, as a long calculation may follow before the event loop runs again.
    PnMode->Repaint();
}

void TForm1::SetModeReady() { SetMode("READY", ModeReadyAttr); }

void TForm1::SetModeWait() { SetMode(" WAIT! ", ModeWaitAttr); }

void TForm1::SetModeEdit() { SetMode("EDIT", ModeEditAttr); }

void TForm1::EnableMainForm() { setEnabled(true); }

// Only the lowest bit of state counts: set gives white on black, clear gives black on silver.
void TForm1::PaintLockPanel(TPanelBox* panel, int state) {
    panel->SetColor((state & 1) ? clBlack : clSilver);
    panel->SetFontColor((state & 1) ? clWhite : clBlack);
    panel->Repaint();
}

// Reads the keys' toggle states and repaints the panel for vk, or all four for 0. Scroll Lock and
// Insert also refresh ScrollLockOn and InsertMode, so the program's flags and the panels agree.
// PnEnd is left out, since its state is no key's and belongs to SetEndMode.
void TForm1::UpdateLockPanels(int vk) {
    if (vk == VK_CAPITAL || vk == 0)
        PaintLockPanel(PnCap, KeyToggled(VK_CAPITAL));
    if (vk == VK_SCROLL || vk == 0) {
        ScrollLockOn = KeyToggled(VK_SCROLL);
        PaintLockPanel(PnScr, ScrollLockOn);
    }
    if (vk == VK_NUMLOCK || vk == 0)
        PaintLockPanel(PnNum, KeyToggled(VK_NUMLOCK));
    if (vk == VK_INSERT || vk == 0) {
        InsertMode = KeyToggled(VK_INSERT);
        PaintLockPanel(PNINS, InsertMode);
    }
}

// Sets the key, the flag and the panel together, so the program starts in insert mode whatever the
// key's state was.
void TForm1::ForceInsertOn() {
    SetKeyToggled(VK_INSERT, true);
    InsertMode = 1;
    PaintLockPanel(PNINS, 1);
}

void TForm1::PNINSClick(TPanelBox& panel) {
    const bool on = !KeyToggled(panel.Tag);
    SetKeyToggled(panel.Tag, on);
    PaintLockPanel(&panel, on);
}

void TForm1::Panel7Click() {
    // Changes the active sheet settings and calculates nothing itself; the caption is then made
    // from the setting.
    ActiveSettings.manualRecalc = !ActiveSettings.manualRecalc;
    ShowRecalcMode();
}

// Places the edit-line bar from the right: mode panel, Esc button, Enter button, with the edit
// line taking the rest. At 900 by 26 the mode panel starts at 834, the square buttons of 22 at 812
// and 790, and the edit line runs 612 pixels from 176.
void TForm1::Panel2Resize() {
    const int h = Panel2->height();
    const int modeW = 64;
    const int modeX = Panel2->width() - modeW - 2;
    PnMode->setGeometry(modeX, 1, modeW, h - 2);
    const int b = h - 4;
    EscKey->setGeometry(modeX - b, 2, b, b);
    EnterKey->setGeometry(modeX - 2 * b, 2, b, b);
    Panel3->setGeometry(2, 1, 170, h - 2);
    const int editX = 176;
    // At least 10 pixels, because a narrow window would make the difference negative.
    Edit1->setGeometry(editX, 2, std::max(10, EnterKey->x() - 2 - editX), h - 4);
    // The prompt ends at the mode panel and so covers the places of both buttons: 656 pixels at a
    // bar width of 900.
    prompt1->setGeometry(editX, 1, std::max(10, modeX - 2 - editX), h - 2);
}

void TForm1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The keys may have been switched before the window was shown, so all the panels are read
    // afresh.
    UpdateLockPanels(0);
}

// ---------------------------------------------------------------- status line

std::string TForm1::SheetFontName() const {
    const TForm2* f = ActiveSheet();
    // Without an open sheet the program's default stands in, so callers always get a usable name;
    // SheetFontSize does the same for the size.
    return f ? f->DefaultFont.face : DefaultFontName;
}

int TForm1::SheetFontSize() const {
    const TForm2* f = ActiveSheet();
    return f ? f->DefaultFont.height : DefaultFontSize;
}

TRangeRec TForm1::GetSelection() { return GetGridSelection(); }

void TForm1::RefreshActiveView() {
    if (TForm2* f = ActiveSheet())
        f->RepaintPanes();
    UpdateStatusAtCursor();
}

void TForm1::UpdateStatusAtCursor() {
    if (!ActiveGrid())
        return;
    // Brings CursorRow and CursorCol up to date, which the next call reads.
    GetCursorCell();
    UpdateStatusLine(CursorRow, CursorCol);
}

// Shows the cell at row and col in the style buttons, colour, font and size boxes, the edit line
// and the address panel. While a formula is being pointed at a range, only the edit line changes
// and the rest is skipped. Without an active grid it does nothing.
void TForm1::UpdateStatusLine(int row, int col) {
    TGrid* grid = ActiveGrid();
    if (!grid)
        return;
    const TRangeRec sel = grid->GetSelection();
    if (Pointing) {
        std::string s;
        RangeTextAbs(sel, PointAbsFlags, s);
        PointText = s.substr(0, 20);
        // Built each time from the text saved before pointing began, so a moved pointer replaces
        // the last address instead of adding another. PointText is cut to 20 characters.
        SetEditText(SavedEditText + PointText);
        return;
    }
    // The values for a cell that does not exist: 255 means no typeface of its own, size 0 no size
    // of its own, and both then show the sheet's.
    int typeface = 255, size = 0, style = 0;
    TColor back = clWhite, text = clBlack;
    if (const TCellRec* c = Cell(FindCell(row, col))) {
        // Keeps the low four bits and the highest one. Of these, 1 is bold, 2 italic and 4
        // underlined, as the buttons below read them.
        style = c->style & 0x8F;
        typeface = c->typeface;
        size = c->fontSize;
        const TCellColor colour = c->colour;
        // A cell without its own background is shown as white, whatever colour value it holds.
        back = CellColorDefaultBackground(colour) ? clWhite : CellColorBackground(colour);
        text = Palette16[size_t(CellColorTextIndex(colour))];
    }
    StyleBits = uint8_t(style);
    Bold->SetDown(style & 1);
    Italic->SetDown(style & 2);
    Under->SetDown(style & 4);
    clrcombo1->SetClr(back);
    clrcombo2->SetClr(text);
    QFont editFont = Edit1->font();
    // An index beyond the list, as when fewer fonts are installed than before, is treated like 255
    // and never reaches CellFontNames.
    if (typeface == 255 || typeface >= int(CellFontNames.size())) {
        editFont.setFamily(ToQString(SheetFontName()));
        fontbox->SetItemindex(0);
        // The star marks a font taken from the sheet and not set in the cell. The whole caption is
        // cut to 33 characters.
        fontbox->SetCaption((editFont.family() + QStringLiteral(" *")).left(33));
    } else {
        fontbox->SetItemindex(typeface);
        editFont.setFamily(ToQString(CellFontNames[size_t(typeface)]));
    }
    Edit1->setFont(editFont);
    if (size == 0) {
        // No entry is chosen, since the size is the sheet's; the star marks it as with the
        // typeface.
        Sizebox->SetItemindex(-1);
        Sizebox->SetCaption(QString::number(SheetFontSize()) + QStringLiteral(" *"));
    } else {
        Sizebox->SetCaption(QString::number(size));
    }
    std::string addr;
    RangeText(sel, addr);
    std::string status, editText;
    const bool editable = CellStatusText(row, col, status, editText);
    // While a range prompt is open, the prompt gets the selection's address and the edit line is
    // left alone.
    if (RangePromptActive) {
        prompt1->SetText(addr);
    } else if (!Editing) {
        // An open entry keeps its text, wherever the cursor went.
        Edit1->setEnabled(editable);
        SetEditText(editText);
    }
    // The address panel follows the cursor, also while a range prompt points.
    Panel3->SetCaption(ToQString(IsMultiCell(sel) ? addr : addr + status));
    grid->SetMid(LastRow);
}

// ---------------------------------------------------------------- enabling

void TForm1::EnableToolbars(bool on) {
    pnbar1->setEnabled(on);
    pnbar3->setEnabled(on);
    // Stays enabled with no sheet open, even when the other two groups are switched off.
    pnbar8->setEnabled(SheetWindows().empty() || on);
}

void TForm1::ShowToolbars(bool on) {
    pnbar1->setVisible(on);
    pnbar2->setVisible(on);
    pnbar3->setVisible(on);
}

void TForm1::EnableSheetUI(bool on) {
    const int windows = int(SheetWindows().size());
    // Asking for the sheet controls has no effect while no window is open, so the bars cannot come
    // on without a sheet.
    const bool flag = on && windows >= 1;
    ShowToolbars(flag);
    // With on false this group still works while there is at most one window; with two or more it
    // goes off.
    pnbar8->setEnabled(flag || windows <= 1);
    Panel2->setEnabled(flag);
    Panel1->setEnabled(flag);
    EnableSheetMenus(on);
}

void TForm1::EnableSheetMenus(bool on) {
    EnableByRule(RuleSheet, on);
    // The File menu must stay usable without a sheet, or none could be opened, so it is switched
    // on again after the rule's pass.
    SetMenuEnabled(File1, true);
    if (!on) {
        // An open entry goes with the last sheet: it has no cell left.
        const bool entry = Editing || Pointing;
        // Both flags have gone into entry before CancelPoint runs, so an entry that was pointing
        // is still cancelled after it.
        if (Pointing)
            CancelPoint();
        Edit1->clear();
        if (entry)
            EditCancel();
        Panel3->SetCaption(QStringLiteral("Empty"));
    }
    // Follows the pass for RuleSheet, so a command under both rules ends up as the clipboard says.
    EnableByRule(RuleClipText, ClipboardHoldsCells());
}

void TForm1::EnableAllMenus(bool on) {
    // Switching this off also disables pnbar1, which WMInitMenu takes as the sign that an entry or
    // a prompt is open.
    EnableToolbars(on);
    EnableByRule(RuleNotBusy, on);
}

// Runs each time a menu of the bar is about to open and works the states out from the current
// sheets, settings and clipboard, so other code need not keep the menus up to date between
// openings.
void TForm1::WMInitMenu() {
    UpdateRecentMenu();
    const bool w = !SheetWindows().empty();
    // Two pages are enough: the Across items then act on both.
    const bool pages = w && ActiveSettings.rowsPerPage < MaxRows;
    EnableByRule(RulePages, pages);
    Item("Buttonbar1")->setChecked(ShowQuickBar);
    Item("MacroBar1")->setChecked(ShowMacroBar);
    Item("Statusbar1")->setChecked(ShowStatusBar);
    bool undo = false;
    // CellTable is tested as well, as it may be null. One used slot of the three from UndoSlotBase
    // is enough to offer Undo.
    if (w && CellTable)
        for (int slot = UndoSlotBase; slot < UndoSlotBase + 3; ++slot)
            undo = undo || (*CellTable)[size_t(slot)] != 0;
    EnableByRule(RuleUndo, undo);
    // Not while an entry or a range prompt has the bars switched off.
    if (pnbar1->isEnabled())
        EnableSheetMenus(w);
}

void TForm1::PopupMenu1Popup() { EnableByRule(RuleClipText, ClipboardHoldsCells()); }

// ---------------------------------------------------------------- recent files

void TForm1::AddRecentFile(const std::string& name) { krv::AddRecentFile(name); }

// Fills the fixed actions from the end of RecentFiles, so its last entry heads the menu. With
// seven files the first action shows RecentFiles[6] as "0" and the seventh RecentFiles[0] as "6";
// the remaining ones are hidden. MaxRecentFiles must not exceed the ten actions made by
// BuildRecentItems.
void TForm1::UpdateRecentMenu() {
    const int count = int(RecentFiles.size());
    recentSeparator_->setVisible(count > 0);
    // The submenu holds the sixth file onwards, so with five or fewer it would open empty.
    mhistAction_->setVisible(count > 5);
    for (int i = 1; i <= MaxRecentFiles; ++i) {
        QAction* item = RecentItems[size_t(i - 1)];
        if (i > count) {
            item->setVisible(false);
            continue;
        }
        const int index = count - i + 1;
        const std::string& entry = RecentFiles[size_t(index - 1)];
        item->setText(QStringLiteral("&%1 ").arg(count - index) + ShownFileName(FileNamePart(entry)));
        item->setStatusTip(ShownFileName(entry));
        // The full name for N51Click; the item's text has only the last part of the path.
        item->setData(ShownFileName(entry));
        item->setVisible(true);
    }
}

// ---------------------------------------------------------------- hints, idle, activation

bool TForm1::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        DoHint(static_cast<QStatusTipEvent*>(e)->tip());
        // Taken as handled, so QMainWindow does not look for a status bar to show the hint in.
        return true;
    }
    // Whatever emptied the caption, the idle handler puts the name back.
    if (e->type() == QEvent::WindowTitleChange && windowTitle().isEmpty())
        QTimer::singleShot(0, this, [this] { AppIdle(); });
    return QMainWindow::event(e);
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    // The hint is the one of the control the pointer enters, or of its
    // nearest parent with one: entering one without any clears it. A list
    // dropped from a box keeps the box from hearing the pointer leave.
    if (e->type() == QEvent::Enter && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Controls in dialogs and other windows belong to a different window and leave this title
        // alone.
        if (w->window() == this) {
            // Ends at the frame at the latest, since the frame is the top of this widget's chain
            // of parents; w is therefore never null.
            while (w != this && w->statusTip().isEmpty())
                w = w->parentWidget();
            // The pointer crosses many controls with the same hint; the comparison saves setting
            // the title again for each.
            if (w->statusTip() != ShownHint)
                DoHint(w->statusTip());
        }
    }
    // The event goes on to its control in any case: this filter only watches.
    return QMainWindow::eventFilter(watched, e);
}

// A hint may have a short and a long part, and the title shows the long one: "Save|Saves the
// sheet" gives "Saves the sheet", and a hint without a bar is shown whole. ShownHint keeps the
// complete text, because eventFilter compares it with a complete status tip.
void TForm1::DoHint(const QString& hint) {
    ShownHint = hint;
    const int bar = hint.indexOf(QLatin1Char('|'));
    setWindowTitle(bar < 0 ? hint : hint.mid(bar + 1));
}

void TForm1::AppIdle() {
    // Tested again here, as a new hint may have filled the title since the call was queued.
    if (windowTitle().isEmpty())
        setWindowTitle(QStringLiteral("KORVEL"));
}

void TForm1::ApponActivate() {
    // Lock keys pressed while another program was active sent no key events here, so their states
    // are read again.
    UpdateLockPanels(0);
    if (Editing)
        Edit1->setFocus();
}

// ---------------------------------------------------------------- keys of the frame

void TForm1::SlashMenu(char& key) {
    // Typed into the edit line, "/" is part of the entry.
    if (Edit1->hasFocus())
        return;
    // Zero tells the caller that the character has been used up.
    key = 0;
    // Alt pressed and released: the menu bar waits for a menu's letter.
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = this;
    // Posted and not sent, so the menu bar gets Alt only after the handling of "/" is over. The
    // event queue takes ownership of both events and deletes them, which is why they are made with
    // new.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier));
}

// Keys no control takes (no sheet is open): "/" is the menu key still.
void TForm1::keyPressEvent(QKeyEvent* e) {
    if (e->text() == QStringLiteral("/")) {
        char ch = '/';
        PreviewKeyPress(ch);
        // A character that is still set was not taken for the menu and goes on to Qt.
        if (!ch)
            return;
    }
    QMainWindow::keyPressEvent(e);
}

void TForm1::SetEndMode(bool on) {
    // The flag and the panel change together here; setting EndMode elsewhere would leave the panel
    // showing the old state.
    EndMode = on;
    PnEnd->SetColor(on ? clBlack : clSilver);
    PnEnd->SetFontColor(on ? clSilver : clBlack);
    PnEnd->Repaint();
}

void TForm1::PreviewKeyDown(int& key, TShiftState shift) {
    (void)shift;
    // Ctrl+Break in the edit line or the frame.
    if (key == VK_CANCEL) {
        // Comes before all other keys, so a macro can be broken off wherever the focus is. Zeroing
        // key tells the caller that it is used up.
        MacroBreak();
        key = 0;
        return;
    }
    if (key == VK_SHIFT)
        ShiftDown = true;
    switch (key) {
    case VK_INSERT:
        UpdateLockPanels(VK_INSERT);
        key = 0;
        break;
    case VK_HELP:
        MessageBeep(BeepDefault);
        break;
    case VK_F1:
        if (Edit1->hasFocus()) {
            MessageBeep(BeepDefault);
            // In the edit line F1 is used up even when no list opens. After a closing "@" the
            // functions are offered and after "{" the macros; with the focus elsewhere the key
            // passes on unchanged.
            key = 0;
            const std::string text = EditText();
            if (text.ends_with('@'))
                PickIntoLine(Edit1, TGetFun::ModeFunctions, '@');
            else if (text.ends_with('{'))
                PickIntoLine(Edit1, TGetFun::ModeMacros, '{');
        }
        break;
    case VK_F1 + 6: // F7
        MessageBeep(BeepDefault);
        MdiArea->activateNextSubWindow();
        break;
    default:
        break;
    }
}

void TForm1::PreviewKeyPress(char& ch) {
    // SlashMenu clears ch if it opens the menu; any other character passes unchanged.
    if (ch == '/')
        SlashMenu(ch);
}

void TForm1::PreviewKeyUp(int& key, TShiftState shift) {
    (void)shift;
    if (key == VK_SHIFT)
        ShiftDown = false;
}

// ---------------------------------------------------------------- shut-down

void TForm1::closeEvent(QCloseEvent* e) {
    // Every modified document is offered for saving, once; a refusal keeps the program.
    if (!QueryCloseAllSheets()) {
        // Ignoring the event keeps the window open, and neither the macro nor OnClosed is touched.
        e->ignore();
        return;
    }
    e->accept();
    // A running macro turns its own loop of messages: stopped, it lets the program end.
    MacroStop();
    // Runs last, after the sheets have been settled and the macro told to stop.
    if (OnClosed)
        OnClosed();
}

void TForm1::FocusGrid() {
    if (TGrid* g = ActiveGrid())
        g->FocusGrid();
}

// An empty text does not leave the title blank: event() notices it and has the product name
// restored.
void TForm1::ShowCaption(const std::string& text) { setWindowTitle(ToQString(text)); }

// An entry the macro's keys left open (an {ESC} empties it and editing goes
// on, as after the user's Esc) shows its own mode, not READY over an open line.
void TForm1::ShowModeAfterMacro() {
    // Pointing is looked at only within an open entry. Outside pointing, edit1Change is left to
    // show the mode that suits the text.
    if (!Editing)
        SetModeReady();
    else if (Pointing)
        SetMode("POINT", ModePointAttr);
    else
        edit1Change();
}

bool TForm1::FileSaveAs(const std::string& name) { return SaveActiveSheet(*this, name, false); }

// ---------------------------------------------------------------- what the other layers ask, through the commands

void TForm1::ClipCutCopy(bool cut) { krv::ClipCutCopy(*this, cut); }

void TForm1::ClipPaste() { krv::ClipPaste(*this); }

void TForm1::EraseSelection() { krv::EraseSelection(*this); }

void TForm1::Undo() { UndoRedo1Click(*this); }

void TForm1::SetStyleAtCursor(int bit) { krv::SetStyleAtCursor(*this, bit); }

// Shift + right click inside the selection: the full properties dialog.
void TForm1::ShowProperties() { ShowPropertiesPage(0); }

void TForm1::RangeNamePrompt(bool gotoCell) { krv::RangeNamePrompt(*this, gotoCell); }

void TForm1::LinksPrompt() { krv::LinksPrompt(*this); }

void TForm1::ShowGraphWindow(int flags, int interval) { krv::ShowGraphWindow(this, flags, interval); }

void TForm1::ViewGraph() { ShowCurrentGraph(this); }

void TForm1::FileNew() { NewClick(*this); }

void TForm1::FileSave() { Save2Click(*this); }

void TForm1::FileCloseAll() { CloseAll1Click(*this); }

void TForm1::RecalcAllWindows() { krv::RecalcAllWindows(*this); }

void TForm1::ClearEditLine() { Edit1->clear(); }

QLineEdit* TForm1::EditLine() { return Edit1; }

void TForm1::RunMacroFrom(int row, int col) {
    // Takes the same way as a macro started by its key: the constructor sets OnCtrlMacro to
    // RunMacroAt.
    if (OnCtrlMacro)
        OnCtrlMacro(row, col);
}

void TForm1::FileSaveAsDialog(const std::string& name) {
    if (TForm2* form = ActiveSheet())
        SaveAsDialog(*this, *form, name);
}

bool TForm1::FileOpen(const std::string& name) { return OpenWorksheet(*this, name); }

std::string TForm1::FilePick(const std::string& path, const std::string& filter) {
    // Starts empty, so an empty result means that the dialog gave no name.
    std::string name;
    FileNameDialog(path, filter, name);
    return name;
}

void TForm1::MacroSetSheetPages(int power) { SetSheetPages(power); }

void TForm1::MacroShowDataForm(const TRangeRec& range) {
    // CurRange is set along with the argument, so the form and code that reads the shared range
    // work on the same cells.
    CurRange = range;
    ShowDataForm(range);
}

void TForm1::tbarmenu1pick(const std::string& macro) {
    // A button without a macro holds a single blank.
    if (SheetWindows().empty() || macro == " ")
        return;
    RunMacroString(macro);
}

void TForm1::StartWorksheet() {
    // Opens the start worksheet, which is the one named on the command line or AUTOEXEC.WKS beside
    // the program. If it is missing or does not open, PreOpen decides between a new sheet and an
    // empty frame.
    if (DiskFileExists(AutoexecFile) && OpenWorksheet(*this, AutoexecFile))
        return;
    if (PreOpen) {
        NewClick(*this);
        EnableSheetUI(true);
    } else {
        EnableSheetUI(false);
    }
}

// ---------------------------------------------------------------- the worksheet windows and their files

TForm2* TForm1::NewSheetWindow(const std::string& name, bool isNew) {
    TForm2* form = TForm2::CreateNamed(MdiArea, name);
    // Without a window nothing else is touched: neither the settings nor the bars change, and the
    // caller gets null.
    if (!form)
        return nullptr;
    form->IsNew = isNew;
    form->FetchSettings();
    int y = 0, m = 0, d = 0;
    TodayParts(y, m, d);
    ActiveSettings.createdTime = NowFraction();
    // Mind the order: TodayParts fills year, month, day, while DateSerial takes day, month, year.
    ActiveSettings.createdDate = DateSerial(d, m, y);
    EnableSheetUI(true);
    // The new sheet's first cell, as rows and columns count from 0 here.
    UpdateStatusLine(0, 0);
    return form;
}

void TForm1::N51Click(QAction* item) {
    const std::string name = ModelFileName(item->data().toString());
    int doc = 0;
    // A file that is already open is not loaded again; its window is brought to the front instead.
    // With several windows of the same caption, the last one in the list ends up active.
    if (FindSheetDoc(name, doc)) {
        for (TForm2* f : SheetWindows())
            if (f->Caption() == name)
                if (QMdiSubWindow* s = f->SubWindow())
                    MdiArea->setActiveSubWindow(s);
    } else if (!OpenWorksheet(*this, name)) {
        // A file that did not open is not entered in the recent list again.
        return;
    }
    AddRecentFile(name);
}

TSaveAnswer TForm1::ConfirmSave(const std::string& text) { return ConfirmYesNoCancel(text); }

bool TForm1::SaveAs(TForm2& form) {
    // Suggests the document's file name, or the window's own when it has no document.
    std::string name = form.Document() ? form.Document()->fileName : form.FileName();
    const bool ok = SaveAsDialog(*this, form, name);
    form.Untitled = false;
    return ok;
}

void TForm1::ShowRecalcMode() { krv::ShowRecalcMode(this); }

// Only shows the state on the button; the protection itself is not changed here.
void TForm1::ShowProtection(bool on) { SpLock->SetDown(on); }

} // namespace krv
