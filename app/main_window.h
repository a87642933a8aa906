#pragma once
// The main window: the MDI frame with its menus, the quick-button bar, the
// edit-line bar (address panel, edit line, prompt line, mode panel), the
// MDI area and the status bar with the format bar and the lock panels.
// The commands of the table reach it through TCommandContext; the windows
// below it through the role interfaces it implements.
#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/command_context.h"
#include "app/frame_controls.h"
#include "app/frame_services.h"
#include "engine/store/records.h"
#include "controls/drop_down_list.h"
#include "controls/macro_toolbar.h"
#include "controls/palette_box.h"
#include "controls/two_way_button.h"
#include "data/tool_host.h"
#include "macros/macro_interpreter.h"
#include "platform/clock.h"
#include "platform/control.h"
#include "sheetview/range_prompt.h"
#include "sheetview/sheet_services.h"
#include "sheetview/worksheet_window_input.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QAction;

namespace krv {

class TEditLine;
class Tprompt;
class TForm1;
class TForm2;
class TGrid;
class TWideform;
class Tcopydlg;
class TDocinfo;

// The main window (nullptr before it is created and after it is gone).
extern TForm1* Form1;

// Mode panel attributes: high nibble the panel colour, low nibble the text
// colour, both Palette16 indexes.
constexpr int ModeReadyAttr = 0x1F;
constexpr int ModeEditAttr = 0x3F;
constexpr int ModeWaitAttr = 0x4F;
constexpr int ModePointAttr = 0x70;
constexpr int ModeValueAttr = 0xB4;
constexpr int ModeLabelAttr = 0xB1;
constexpr int ModeEmptyAttr = 0xB4;

// The colour of the main window's client area and the idle edit line.
constexpr TColor FrameBackground = RGBColor(255, 255, 192);
constexpr TColor EditIdleColor = RGBColor(192, 192, 192);

// The items of the size box.
inline constexpr std::array<int32_t, 10> FontSizes = {6, 8, 10, 12, 14, 18, 24, 32, 48, 72};

void ShowRecalcMode(TForm1* form);
void PopupAtCursor(TForm1* form);

// The frame's services for its own windows (no effect while there is no
// main window); the commands reach them through TCommandContext.
void SetMode(const std::string& text, int attr);
void SetModeReady();
void SetModeWait();
// Nothing for total 0; done 0 hides the gauge.
void ShowProgress(int32_t done, int32_t total);
void ShowBar(int kind, bool visible);

class TForm1 : public QMainWindow,
               public TKeyPreview,
               public TPromptHost,
               public TSheetServices,
               public TSheetEntryPort,
               public TSheetCommandPort,
               public TMacroHost,
               public DataToolHost,
               public TCommandContext {
public:
    // FormCreate; firstParam: the program's first command-line parameter.
    explicit TForm1(const std::string& firstParam = std::string(), QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- components (names of the form)
    TPanelBox* Panel5 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget *pnbar1 = nullptr, *pnbar2 = nullptr, *pnbar3 = nullptr, *pnbar8 = nullptr;
    TSpeedButton *spsave = nullptr, *spcut = nullptr, *sppaste = nullptr, *spcopyo = nullptr, *SpERASE = nullptr,
                 *SpFill = nullptr, *SpSum = nullptr, *spPrt = nullptr;
    Tspdbtn *spdbtn2 = nullptr, *spdbtn3 = nullptr, *spdbtn4 = nullptr, *spProper = nullptr;
    TSpeedButton *spAT = nullptr, *SpMc = nullptr;
    TSpeedButton *SpLeft = nullptr, *SpCenter = nullptr, *SpRight = nullptr, *Spword = nullptr, *spbtok = nullptr,
                 *sPsTEP = nullptr, *spFind = nullptr, *SpLock = nullptr, *SpMacroDo = nullptr, *SpQgr = nullptr;
    TSpeedButton* spopen = nullptr;
    QWidget* Panel2 = nullptr;
    TPanelBox* Panel3 = nullptr;
    TGauge* Gauge1 = nullptr;
    TEditLine* Edit1 = nullptr;
    Tprompt* prompt1 = nullptr;
    TSpeedButton *EnterKey = nullptr, *EscKey = nullptr;
    TPanelBox* PnMode = nullptr;
    QMdiArea* MdiArea = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel9 = nullptr;
    TSpeedButton *Bold = nullptr, *Italic = nullptr, *Under = nullptr;
    Tspdbtn* spdbtn1 = nullptr;
    TCbox *fontbox = nullptr, *Sizebox = nullptr, *Formatbox = nullptr;
    Tclrcombo *clrcombo1 = nullptr, *clrcombo2 = nullptr;
    tbarmenu* tbarmenu1 = nullptr;
    QWidget* Panel6 = nullptr;
    TPanelBox *PnCap = nullptr, *PnScr = nullptr, *PnNum = nullptr, *PnEnd = nullptr, *PNINS = nullptr,
              *Panel7 = nullptr, *Panel8 = nullptr;

    // Menus: the bar's menus in order, and every item by its component name.
    QMenu *File1 = nullptr, *Edit2 = nullptr, *View2 = nullptr, *Sheet1 = nullptr, *Range2 = nullptr,
          *Data1 = nullptr, *Array1 = nullptr, *Graph1 = nullptr, *Window1 = nullptr, *Help1 = nullptr;
    QAction *Copy2 = nullptr, *Move2 = nullptr;
    QMenu* Mhist = nullptr;
    QMenu* PopupMenu1 = nullptr;
    std::array<QAction*, 10> RecentItems{};
    // The item, menu or button of a name in the command table; a name not in
    // the table stops the program.
    QAction* Item(std::string_view name) const override;
    QMenu* Menu(std::string_view name) const;
    TSpeedButton* Button(std::string_view name) const override;
    TCbox* Box(std::string_view name) const override;
    Tclrcombo* ColourBox(std::string_view name) const override;

    // ---- frame state
    uint8_t InsertMode = 1;
    uint8_t ScrollLockOn = 0;
    uint8_t EditMode = 0;
    uint8_t Editing = 0;
    std::string PointText;
    std::string SavedEditText;
    int16_t PointOriginRow = 0, PointOriginCol = 0;
    // Shift is held (the frame's key preview keeps it).
    bool ShiftDown = false;
    uint8_t Pointing = 0;
    // End mode of the worksheet keys, shown by the END panel.
    uint8_t EndMode = 0;
    void SetEndMode(bool on) override;

    // Called once the window has agreed to close (the program then ends).
    std::function<void()> OnClosed;

    // The end of start-up: the start worksheet, an empty one, or none.
    void StartWorksheet();

    // ---- services
    void SetModeEdit();
    void RefreshActiveView() override;
    void UpdateStatusAtCursor() override;
    void UpdateStatusLine(int row, int col) override;
    TRangeRec GetSelection() override;
    void EnableToolbars(bool on);
    void ShowToolbars(bool on);
    void EnableSheetUI(bool on) override;
    void EnableSheetMenus(bool on);
    void EnableAllMenus(bool on) override;
    void AddRecentFile(const std::string& name);
    void UpdateRecentMenu();
    void PaintLockPanel(TPanelBox* panel, int state);
    void UpdateLockPanels(int vk) override;
    void ForceInsertOn();
    void SlashMenu(char& key);
    // What a menu about to open needs (the frame's WM_INITMENU).
    void WMInitMenu();
    void DoHint(const QString& hint);
    void AppIdle();
    void ApponActivate();

    // TSheetServices
    TSaveAnswer ConfirmSave(const std::string& text) override;
    bool SaveAs(TForm2& form) override;
    void ShowRecalcMode() override;
    void ShowProtection(bool on) override;
    bool EndEntryForPress(bool onCells) override;
    // TSheetServices and DataToolHost: copy, fill and dBase import.
    void ShowProgress(int done, int total) override { krv::ShowProgress(done, total); }

    // TPromptHost
    Tprompt* PromptLine() override { return prompt1; }
    void EnableMainForm() override;
    void SetMode(const std::string& text, int attr) override;
    void SetModeReady() override;
    void FocusGrid() override;
    // TCommandContext
    void SetModeWait() override;
    void ShowBar(int kind, bool visible) override { krv::ShowBar(kind, visible); }

    // ---- edit line (edit_line.cpp)
    void EditEnter();
    void EditExit();
    void EditCancel();
    void edit1Change();
    void Edit1KeyDown(int& key, TShiftState shift);
    void Edit1KeyPress(char& key);
    bool BeginPoint(const std::string& text);
    void SetPend() override;
    void CancelPoint() override;
    void CaretToEnd();
    void FocusEditLine();
    void EnterKeyClick();
    void EscKeyClick();
    void prompt1accept();
    void prompt1cancel();
    // The edit line's text as the model's bytes.
    std::string EditText() const;
    void SetEditText(const std::string& s);

    // ---- handlers
    void PNINSClick(TPanelBox& panel);
    void Panel7Click();
    void Panel2Resize();
    void PopupMenu1Popup();
    // A recent-file item of the File menu.
    void N51Click(QAction* item);

    // TCommandContext: what the commands of the table see of the frame.
    QWidget* Frame() override { return this; }
    QMdiArea* SheetArea() override { return MdiArea; }
    void ClearEditLine() override;
    QLineEdit* EditLine() override;
    bool ShiftHeld() const override { return ShiftDown; }
    TForm2* NewSheetWindow(const std::string& name, bool isNew) override;
    void RunMacroFrom(int row, int col) override;
    void RecalcAllWindows() override;

    // TSheetCommandPort: the GOTO, MACRO and LINKS prompts.
    void RangeNamePrompt(bool gotoCell) override;
    void LinksPrompt() override;
    // TMacroHost: flags bit 0: a normal window, else maximized; interval: hide after that many ms.
    void ShowGraphWindow(int flags, int interval) override;
    // TKeyPreview: the frame's own keys (FormKeyDown, FormKeyPress, FormKeyUp).
    void PreviewKeyDown(int& key, TShiftState shift) override;
    void PreviewKeyPress(char& ch) override;
    void PreviewKeyUp(int& key, TShiftState shift) override;

    // What the worksheet windows' keys and mouse ask (sheet_keys.cpp; the
    // clipboard, erase, undo and style keys run the Edit and format commands).
    bool IsPointing() override { return Pointing; }
    void AcceptPrompt() override { prompt1accept(); }
    void CancelPrompt() override { prompt1cancel(); }
    void FocusPromptAnswer() override;
    bool EditLineEnabled() override;
    void EditEnter(bool f2) override;
    void FocusEditLine(bool caretAtEnd) override;
    bool InEndMode() override { return EndMode; }
    void ShowHelp() override;
    void NextWindow() override;
    void Undo() override;
    void SlashMenu() override;
    void PopupAtCursor() override;
    // Shift + right click inside the selection: the full properties dialog.
    void ShowProperties() override;
    void StartMacroTimer(int row, int col) override;
    void ClipCutCopy(bool cut) override;
    void ClipPaste() override;
    void EraseSelection() override;
    void SetStyleAtCursor(int bit) override;
    // The Ctrl+letter and Ctrl+digit macro waiting for the timer (25 ms), which
    // starts it once 26 ms have passed: OnCtrlMacro (row, col of the macro's
    // first cell) runs it.
    void MacroTimerTick();
    int PendingMacroRow = 0, PendingMacroCol = 0;
    uint32_t PendingMacroTick = 0;
    TTimer MacroTimer; // 25 ms, off until a Ctrl macro is pending
    std::function<void(int row, int col)> OnCtrlMacro;
    // The macro pieces the worksheet windows' keys start: Ctrl+Break, Shift+F3.
    void MacroBreak() override { krv::MacroBreak(); }
    void SetMacroStepMode() override { MacroStepMode = true; }
    // TMacroHost: single-step mode shows the cell in the caption.
    void ShowCaption(const std::string& text) override;
    void ShowModeAfterMacro() override;
    // TMacroHost: the cell, range, data and settings commands' menu routines.
    void MacroUndo() override { Undo(); }
    void MacroShowBar(int kind, bool visible) override { krv::ShowBar(kind, visible); }
    void MacroSetSheetPages(int power) override;
    void MacroShowDataForm(const TRangeRec& range) override;
    void ViewGraph() override;
    // TMacroHost: the macro file commands, through the File menu's handlers.
    void FileNew() override;
    void FileSave() override;
    void FileExit() override { close(); }
    bool FileSaveAs(const std::string& name) override;
    void FileSaveAsDialog(const std::string& name) override;
    bool FileOpen(const std::string& name) override;
    void FileCloseAll() override;
    std::string FilePick(const std::string& path, const std::string& filter) override;
    void EnableMainWindow(bool on) override { setEnabled(on); }
    // A macro toolbar button was clicked.
    void tbarmenu1pick(const std::string& macro);
    // The pane of a worksheet window that has the focus, else nullptr.
    TGrid* FocusedPane() const;

    // The key handling of the edit line (the form's preview first).
    void EditLineKeyDown(int& key, TShiftState shift);
    void EditLineKeyPress(char& ch);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildBars();
    // The controls of the quick-button bar's groups or of the status bar's
    // format bar, from the command table; makeGroup gives a group's widget.
    void BuildBarControls(bool statusBar, const std::function<QWidget*(const char* id)>& makeGroup);
    void BuildMenus();
    void BuildRecentItems();
    void BuildWindowList();
    void SetItemEnabled(QAction* a, bool on);
    // Enables every menu and item whose enabling rule has one of the bits.
    void EnableByRule(uint8_t rule, bool on);
    void SetMenuEnabled(QMenu* m, bool on);
    void FillTypefaceBox();
    void FillSizeBox();
    void FillFormatBox();
    void ShowEditButtons(bool on);
    void SetEditColors(TColor back, TColor text);
    void RepaintCursorCell();
    // The active worksheet window's default cell font.
    std::string SheetFontName() const;
    int SheetFontSize() const;

    std::map<std::string_view, QAction*> items_;
    std::map<std::string_view, QMenu*> menus_;
    std::map<std::string_view, QWidget*> groups_;
    std::map<std::string_view, TSpeedButton*> buttons_;
    std::map<std::string_view, Tspdbtn*> twoWays_;
    std::map<std::string_view, TCbox*> boxes_;
    std::map<std::string_view, Tclrcombo*> colourBoxes_;
    QAction* recentSeparator_ = nullptr;
    QAction* mhistAction_ = nullptr;
};

} // namespace krv
