#pragma once
// The main window: the MDI frame with its menus, the quick-button bar, the
// edit-line bar (address panel, edit line, prompt line, mode panel), the
// MDI area and the status bar with the format bar and the lock panels.
// Every command and every window reaches the frame through the services
// declared here.
#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_controls.h"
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

// Services of the frame (no effect while there is no main window).
void SetMode(const std::string& text, int attr);
void SetModeReady();
void SetModeWait();
// Nothing for total 0; done 0 hides the gauge.
void ShowProgress(int32_t done, int32_t total);
void UpdateStatusLine(int row, int col);
void EnableMainForm();
void PumpMessages();
void ShowBar(int kind, bool visible);
void ShowRecalcMode(TForm1* form);
void PopupAtCursor(TForm1* form);

// While set, committing the edit line does nothing (the GOTO and MACRO
// prompts open while an entry may be typed).
extern bool SuppressEditExit;

class TForm1 : public QMainWindow,
               public TKeyPreview,
               public TPromptHost,
               public TSheetServices,
               public TSheetEntryPort,
               public TSheetCommandPort,
               public TMacroHost,
               public DataToolHost {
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
    QAction* Item(std::string_view name) const;
    QMenu* Menu(std::string_view name) const;
    TSpeedButton* Button(std::string_view name) const;

    // ---- frame state
    uint8_t InsertMode = 1;
    uint8_t ScrollLockOn = 0;
    uint8_t EditMode = 0;
    uint8_t Editing = 0;
    std::string PointText;
    std::string SavedEditText;
    int16_t PointOriginRow = 0, PointOriginCol = 0;
    uint8_t StyleBits = 0;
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
    void UpdateStatusAtCursor();
    void UpdateStatusLine(int row, int col) override;
    TRangeRec GetSelection();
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
    void N51Click(QAction* item);
    void Exit1Click();

    // ---- file and window commands (file_commands.cpp)
    // A window for name; nullptr when the document table is full.
    TForm2* NewSheetWindow(const std::string& name, bool isNew);
    void NewClick();
    void Retr1Click();
    void spopenClick() { Retr1Click(); }
    void Save2Click();
    void spsaveClick() { Save2Click(); }
    void SaveAs1Click();
    // Save As for the form's document; true only when the file was written
    // under the new name, which the window then takes.
    bool SaveAsDialog(TForm2& form, const std::string& name);
    void Close1Click();
    void CloseAll1Click();
    void NewView1Click();
    void Tile1Click();
    void Cascade1Click();
    void ArrangeIcons1Click();
    void Uplink1Click();
    void RecalcAllWindows() override;

    // ---- printing (file_menu.cpp) and the graph settings dialog (graph_menu.cpp)
    void PrintClick();
    void spPrtClick() { PrintClick(); }
    // The graph menu's dialog items: the page is the item's tag.
    void Graph1Click();
    void ShowGraphDialog(int page);
    // ---- merge, import and export, the Data and Array menus
    // (app/commands/file_menu.cpp, data_menu.cpp, array_menu.cpp)
    void Merge1Click();
    void Import1Click();
    void Transfer1Click();
    // mode 0 import, 1 export, 2 dBase import.
    void TransferFile(int mode, const std::string& name, int type);
    // The Data and Array items open their dialog on the page of their Tag.
    void DataItemClick();
    void ArrayItemClick();
    int32_t ImportFilterIndex = 1;
    int32_t ExportFilterIndex = 1;

    // ---- the settings and cell dialogs (app/dialogs/)
    void General1Click();  // Sheet > General: the page by Tag
    void Format2Click();   // Range > Format .. Border: the compact properties page by Tag
    void Properties1Click();
    void Name1Click();
    void FindReplace1Click();

    // ---- the sheet tools (app/tools/)
    void Audit1Click();
    void Justify2Click();
    void SpwordClick();
    // The function-pick and macro-pick buttons: the list's entry into the edit line.
    void spATClick();
    void SpMcClick();

    // ---- help commands (help_viewer.cpp, startup_panel.cpp, dialogs/tips_window.cpp)
    void Contents1Click();
    void About1Click();
    void Tips1Click();

    // ---- menu, button and format-bar commands (app/*_commands.cpp)
    // The Tag of the item or button whose handler runs.
    int CommandTag = 0;
    // The first range of the two-step prompts and the selection when Copy,
    // Move or External @ Table began.
    TRangeRec PromptSource;
    TRangeRec CommandRange;
    // edit_commands.cpp
    void Cut1Click() { ClipCutCopy(true); }
    void Clip1Click() { ClipCutCopy(false); }
    void Paste1Click() { ClipPaste(); }
    void Delete1Click() { EraseSelection(); }
    void SpERASEClick() { EraseSelection(); }
    void spcutClick() { ClipCutCopy(CommandTag == 1); }
    void spcopyoClick() { ClipPaste(); }
    void Erase1Click();
    void Copy2Click();
    void Move2Click();
    // format_commands.cpp
    void BoldClick();
    void FontBoxChange();
    void SizeboxChange();
    void SizeUpClick();
    void SizeDownClick();
    void FormatBoxChange();
    void clrcombo1change();
    void clrcombo2change();
    void SetRangeColour(uint32_t value, bool foreground);
    void SpJustify();
    void spProperUpclick();
    void spProperDnclick();
    void SpLockClick();
    // speed_commands.cpp
    void SpSumClick();
    void SpFillClick();
    void spdbtn2Upclick();
    void spdbtn2Dnclick();
    void spdbtn3Upclick();
    void spdbtn3Dnclick();
    void spdbtn4Upclick();
    void spdbtn4Dnclick();
    // sheet_commands.cpp
    void InsRowClick();
    void DelRowClick();
    void InsColClick();
    void DelColClick();
    void InsPageClick();
    void Across1Click();
    void Across2Click();
    void InsertRowPrompt();
    void DeleteRowPrompt();
    void Rowheight1Click();
    void Table2Click();
    void Reset1Click();
    void Copy1Click();
    void Comments1Click();
    void Status1Click();
    // view_commands.cpp
    void Statusbar1Click();
    void Horizontal1Click();
    void Vertical1Click();
    void Synch2Click();
    void Unsynch1Click();
    void Clear3Click();
    void Horizontal4Click();
    void N251Click();
    // macro_commands.cpp: the GOTO and MACRO prompts over the range names,
    // and the LINKS prompt over the cursor cell's dependents.
    void RangeNamePrompt(bool gotoCell) override;
    void LinksPrompt() override;
    void SpMacroDoClick();
    // Sheet > Macro Step: the MACRO prompt for a macro run step by step.
    void Macro1Click();
    // graph_commands.cpp
    void Clear1Click();
    void View1Click();
    void SpQgrClick();
    // flags bit 0: a normal window, else maximized; interval: hide after that many ms.
    void ShowGraphWindow(int flags, int interval) override;
    // The name of the graph the quick graph made last.
    std::string QuickGraphName;
    // The small windows kept for the run, made on first use.
    TWideform* Wideform = nullptr;
    Tcopydlg* copydlg = nullptr;
    TDocinfo* Docinfo = nullptr;

    // TKeyPreview: the frame's own keys (FormKeyDown, FormKeyPress, FormKeyUp).
    void PreviewKeyDown(int& key, TShiftState shift) override;
    void PreviewKeyPress(char& ch) override;
    void PreviewKeyUp(int& key, TShiftState shift) override;

    // What the worksheet windows' keys and mouse ask (sheet_keys.cpp,
    // range_key_commands.cpp).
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
    void Undo() override { UndoRedo1Click(); }
    void SlashMenu() override;
    void PopupAtCursor() override;
    // Shift + right click inside the selection: the full properties dialog.
    void ShowProperties() override;
    void StartMacroTimer(int row, int col) override;
    void ClipCutCopy(bool cut) override;
    void ClipPaste() override;
    void EraseSelection() override;
    void SetStyleAtCursor(int bit) override;
    void UndoRedo1Click();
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
    // TMacroHost: the cell, range, data and settings commands' menu routines.
    void MacroUndo() override { UndoRedo1Click(); }
    void MacroShowBar(int kind, bool visible) override { krv::ShowBar(kind, visible); }
    void MacroSetSheetPages(int power) override;
    void MacroShowDataForm(const TRangeRec& range) override;
    void ViewGraph() override { View1Click(); }
    // TMacroHost: the macro file commands, through the File menu's handlers.
    void FileNew() override { NewClick(); }
    void FileSave() override { Save2Click(); }
    void FileExit() override { Exit1Click(); }
    bool FileSaveAs(const std::string& name) override;
    void FileSaveAsDialog(const std::string& name) override;
    bool FileOpen(const std::string& name) override;
    void FileCloseAll() override { CloseAll1Click(); }
    std::string FilePick(const std::string& path, const std::string& filter) override;
    void EnableMainWindow(bool on) override { setEnabled(on); }
    // A macro toolbar button was clicked.
    void tbarmenu1pick(const std::string& macro);
    // Macro Single Step: a stepped macro goes on to its next cell; with no
    // macro running as Sheet > Macro Step.
    void sPsTEPClick();
    // User Button: the button-drawing mode follows its down state.
    void spbtokClick();
    // The pane of a worksheet window that has the focus, else nullptr.
    TGrid* FocusedPane() const;

    // The key handling of the edit line (the form's preview first).
    void EditLineKeyDown(int& key, TShiftState shift);
    void EditLineKeyPress(char& ch);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildBars();
    // The controls of the quick-button bar's groups or of the status bar's
    // format bar, from the command table; makeGroup gives a group's widget.
    void BuildBarControls(bool statusBar, const std::function<QWidget*(const char* id)>& makeGroup);
    void BuildMenus();
    void BuildRecentItems();
    void BuildWindowList();
    // An item without a handler stays disabled.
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
    std::map<QAction*, bool> wired_;
    QAction* recentSeparator_ = nullptr;
    QAction* mhistAction_ = nullptr;
};

} // namespace krv
