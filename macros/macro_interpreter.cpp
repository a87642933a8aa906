#include "macros/macro_interpreter.h"
#include "macros/macro_commands.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/formula/recalc.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "engine/formula/formula_printer.h"
#include "engine/values/text_routines.h"
#include "macros/key_playback.h"
#include "macros/macro_keywords.h"
#include "macros/macro_translator.h"
#include "macros/sheet_command_args.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/key_queue.h"
#include "sheetview/range_prompt.h"
#include "sheetview/worksheet_window.h"

namespace krv {

bool MacroBreakFlag = false;
bool MacroStepMode = false;
std::string MacroLine;
int MacroPos = 1;
std::array<TMacroCallRec, MacroCallMax + 1> MacroCallStack{};
int MacroCallLevel = 0;
std::array<TMacroForRec, MacroForMax + 1> MacroForStack{};
int32_t MacroForCount = 0;
int32_t MacroErrorRow = 0, MacroErrorCol = -1;
std::string PendingKeys;

namespace {

constexpr int StepModeAttr = 0x4F;
constexpr size_t PendingKeysMax = 100;

TMacroHost SilentHost;
TMacroHost* Host_ = nullptr;

// The coded line of a macro given as text, for returns into it.
std::string MacroText;
// The last run loop ended because its macro ended (not by a break or an error).
bool LoopEndedByItself = false;
// The title bar shows the cell a stepped macro waits before.
bool StepCaptionShown = false;

// Window messages, and every key still being played: the keys a macro typed
// reach the program before its next command looks at the sheet. Without
// keys to play, messages are looked at once a millisecond at most: often
// enough to answer at once, rare enough not to slow a tight loop.
void MacroPumpMessages() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;
    const Clock::time_point now = Clock::now();
    if (!KeyQueueBusy() && now - last < std::chrono::milliseconds(1)) return;
    last = now;
    QCoreApplication::processEvents();
    while (MacroRunning && KeyQueueBusy()) QCoreApplication::processEvents();
}

void SetPanesIgnoreCtrl(bool on) {
    if (TForm2* f = ActiveSheet()) {
        f->Grid1->IgCtrl = on;
        f->Grid2->IgCtrl = on;
    }
}

// The address of the cell being run, its row counted within its page.
std::string CurrentCellText() {
    std::string s;
    if (MacroRow - 1 >= 0) CellAddrShort(MacroRow - 1, MacroCol, s);
    return s;
}

// Continues at a return point: its cell (or the text macro) at its position.
void ResumeAt(const TMacroCallRec& r) {
    if (r.row < 0) {
        MacroLine = MacroText;
        MacroRow = MacroTextRow;
    } else {
        MacroRow = r.row;
        MacroCol = r.col;
        LoadMacroCell(MacroRow, MacroCol);
    }
    MacroPos = r.pos;
}

bool PushReturn(int row, int col, int pos) {
    if (MacroCallLevel >= MacroCallMax) {
        ShowError("Stack Overflow, Nesting>20 ");
        return false;
    }
    ++MacroCallLevel;
    MacroCallStack[size_t(MacroCallLevel)] = {int16_t(row), int16_t(col), int16_t(pos)};
    return true;
}

bool CheckLevel() {
    if (MacroCallLevel >= 1) return true;
    ShowError("Stack Underflow, Level<1");
    return false;
}

// Continues at the first cell of CurRange.
void MacroGotoRange() {
    if (CalcError || !IsValidRange(CurRange)) {
        MacroSyntaxError();
        return;
    }
    MacroRow = CurRange.row1;
    MacroCol = CurRange.col1;
    LoadMacroCell(MacroRow, MacroCol);
}

// A range argument into CurRange: empty is the cursor cell, NUL the empty range.
void ParseRangeArg(const std::string& arg) {
    const std::string t = Upper(arg);
    CalcError = 0;
    if (t == "NUL")
        CurRange = TRangeRec{};
    else
        ParseRange(t.empty() ? std::string("CURSOR") : t, CurRange);
}

// Where the command being run began: WHILE comes back to it.
struct TCommandStart {
    int16_t row = 0, col = 0;
    int pos = 0;
};
TCommandStart CommandStart;

} // namespace

// ---------------------------------------------------------------- the flow of control

// CALL and MENUCALL.
void CallCommand(char) {
    const std::string arg = ReadArgText();
    if (arg.empty()) return;
    ParseRangeArg(arg);
    if (PushReturn(MacroRow - 1, MacroCol, MacroPos)) MacroGotoRange();
}

void ForCommand(char) {
    ReadArgRange();
    const TRangeRec counter = CurRange;
    const bool badCounter = CalcError || !IsValidRange(counter);
    const int32_t start = ReadArgInt();
    const int32_t end = ReadArgInt();
    const int32_t step = ReadArgInt();
    if (badCounter) {
        MacroSyntaxError();
        return;
    }
    if (MacroForCount >= MacroForMax) {
        ShowError("FOR LOOPS>5");
        return;
    }
    if (!PushReturn(MacroRow - 1, MacroCol, MacroPos)) return;
    ++MacroForCount;
    MacroForStack[size_t(MacroForCount)] = {counter.row1, counter.col1, end, step};
    CalcError = 0;
    PutCellNumber(counter.row1, counter.col1, start);
}

void NextCommand(char) {
    if (MacroForCount < 1) {
        ShowError("NEXT without FOR");
        return;
    }
    if (!CheckLevel()) return;
    const TMacroForRec f = MacroForStack[size_t(MacroForCount)];
    const double v = CellNumber(FindCell(f.row, f.col));
    const bool done = f.step > 0 ? f.end <= v : f.end >= v;
    if (done) {
        --MacroCallLevel;
        --MacroForCount;
        return;
    }
    CalcError = 0;
    PutCellNumber(f.row, f.col, v + f.step);
    ResumeAt(MacroCallStack[size_t(MacroCallLevel)]);
}

void LetCommand(char) {
    ReadArgRange();
    const TRangeRec target = CurRange;
    const bool badTarget = CalcError || !IsValidRange(target);
    std::string text;
    const double x = ReadArgNumber(text);
    if (badTarget) {
        MacroSyntaxError();
        return;
    }
    const bool asText = CalcError || !text.empty();
    CalcError = 0;
    if (asText)
        PutCellText(text, target.row1, target.col1);
    else
        PutCellNumber(target.row1, target.col1, x);
}

// Waits ms on the program's clock, answering messages meanwhile.
void DelayCommand(char) {
    const int32_t ms = ReadArgInt();
    const uint32_t start = GetTickCount();
    while (MacroRunning && ms > 0 && GetTickCount() - start < uint32_t(ms)) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
}

void JumpCommand(char) {
    ReadArgRange();
    MacroGotoRange();
}

void RetCommand(char code) {
    // {RET n} is n codes in a row, and the first return loads another
    // line: the others are taken here, one level each.
    int levels = 1;
    while (size_t(MacroPos) < MacroLine.size() && MacroLine[size_t(MacroPos - 1)] == MacroCommandChar &&
           MacroLine[size_t(MacroPos)] == code) {
        MacroPos += 2;
        ++levels;
    }
    TMacroCallRec to{};
    for (; levels > 0 && CheckLevel(); --levels) to = MacroCallStack[size_t(MacroCallLevel--)];
    if (levels == 0) ResumeAt(to);
}

void RestartCommand(char) {
    if (MacroCallLevel > 1) MacroCallLevel = 1;
}

void ExitCommand(char) {
    if (MacroCallLevel > 0) --MacroCallLevel;
}

void QuitCommand(char) { MacroQuit(); }

void IfCommand(char) {
    std::string text;
    if (!(ReadArgNumber(text) > 0)) LoadMacroCell(MacroRow, MacroCol);
}

void WhileCommand(char) {
    const TCommandStart start = CommandStart;
    std::string text;
    const double v = ReadArgNumber(text);
    ReadArgRange();
    if (v == 1 && PushReturn(start.row, start.col, start.pos)) MacroGotoRange();
}

void OnErrorCommand(char) {
    const std::string arg = ReadArgText();
    ParseRangeArg(arg);
    if (Upper(arg) != "NUL" && CalcError) {
        MacroSyntaxError();
        return;
    }
    MacroErrorRow = CurRange.row1;
    MacroErrorCol = CurRange.col1;
}

void RecalcCommand(char) {
    TCommandArgs a;
    a.Range();
    if (!a.Refused()) RecalcAll();
}

void UpdateCommand(char) { MacroHost().RefreshActiveView(); }

void BeepCommand(char) { MessageBeep(BeepRefused); }

// Accepted words with nothing to do: their arguments stay in the line as keys.
void NothingCommand(char) {}

// A word the language does not know (the translator's code for it).
void UnknownWordCommand(char) { NoCommand(false); }

// ----------------------------------------------------------------

bool NextFamilyCode(char& second) {
    second = MacroNextChar();
    return MacroRunning;
}

void NoCommand(bool family) {
    if (family) MacroNextChar();
    MacroSyntaxError();
}

TMacroHost& MacroHost() { return Host_ ? *Host_ : SilentHost; }
void SetMacroHost(TMacroHost* host) { Host_ = host; }

void TMacroHost::ShowModeAfterMacro() { PromptHost().SetModeReady(); }

void MacroStart() {
    MacroRunning = 1;
    // A new macro starts with empty stacks, whatever the last one left.
    MacroCallLevel = 0;
    MacroForCount = 0;
    SetPanesIgnoreCtrl(true);
}

void MacroStop() {
    MacroRunning = 0;
    SetPanesIgnoreCtrl(false);
}

void MacroQuit() {
    MacroStop();
    MacroBreakFlag = false;
    MacroCallLevel = 0;
    MacroForCount = 0;
    MacroHost().ShowModeAfterMacro();
}

void MacroBreak() {
    if (!MacroRunning) return;
    MacroBreakFlag = true;
    MacroStop();
    // Nothing more of the macro is typed.
    PendingKeys.clear();
    StopPlayback();
    MessageBeep(BeepDefault);
}

void RunMacroAt(int row, int col) {
    // One macro at a time: the interpreter's state is the program's.
    if (MacroRunning) return;
    MacroStart();
    MacroBreakFlag = false;
    MacroRow = int16_t(row);
    MacroCol = int16_t(col);
    LoadMacroCell(MacroRow, MacroCol);
    MacroRunLoop();
}

void RunMacroString(const std::string& text) {
    if (MacroRunning) return;
    CalcError = 0;
    MacroBreakFlag = false;
    MacroText = TranslateMacro(text);
    MacroLine = MacroText;
    MacroStart();
    MacroRow = MacroTextRow;
    MacroPos = 1;
    MacroRunLoop();
}

void LoadMacroCell(int16_t& row, int16_t col) {
    MacroPumpMessages();
    if (row < 0) {
        MacroStop();
        MacroLine.clear();
    } else {
        const PoolRef cell = FindCell(row, col);
        if (!cell || CellKind(Cell(cell)->kind) == KindBlank) MacroStop();
        if (MacroRunning) {
            std::string text;
            CellContentsText(cell, text);
            if (MacroStepMode) {
                // The sheet shows what the last step did.
                MacroHost().RefreshActiveView();
                MessageBeep(BeepRefused);
                PromptHost().SetMode("Step", StepModeAttr);
                std::string addr;
                CellAddrShort(row, col, addr);
                MacroHost().ShowCaption(addr + " : " + text);
                StepCaptionShown = true;
                StepPause = true;
                while (StepPause && MacroRunning)
                    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            }
            if (!text.empty() && IsLabelPrefix(text[0])) text.erase(0, 1);
            MacroLine = TranslateMacro(text);
            MacroLine += '\0';
        }
    }
    if (!MacroRunning) {
        MacroQuit();
        MacroStepMode = false;
        MacroHost().RefreshActiveView();
    }
    MacroPos = 1;
    ++row;
}

char MacroNextChar() {
    while (MacroRunning) {
        if (MacroPos > int(MacroLine.size())) {
            LoadMacroCell(MacroRow, MacroCol);
            continue;
        }
        const char c = MacroLine[size_t(MacroPos - 1)];
        ++MacroPos;
        if (c == 0) continue;
        return c == '~' ? '\r' : c;
    }
    return 0;
}

void MacroRunLoop() {
    if (!LoopEndedByItself) PendingKeys.clear();
    LoopEndedByItself = false;
    while (MacroRunning) {
        const char c = MacroNextChar();
        if (c == 0) {
            FlushMacroKeys();
            LoopEndedByItself = true;
        } else if (c == MacroCommandChar) {
            FlushMacroKeys();
            ExecMacroCommand();
        } else {
            if (PendingKeys.size() > PendingKeysMax) FlushMacroKeys();
            PendingKeys += c;
        }
    }
    FlushMacroKeys();
    // An error box stops a macro by clearing the flag alone: the panes take Ctrl again.
    MacroStop();
    // The title bar showed the stepped cells; an empty caption brings the program's back.
    if (StepCaptionShown) {
        StepCaptionShown = false;
        MacroHost().ShowCaption(std::string());
    }
}

void MacroSyntaxError() { ShowError(std::string("\rSyntax Error:") + CurrentCellText()); }

void ExecMacroCommand() {
    MacroPumpMessages();
    CommandStart = {int16_t(MacroRow - 1), MacroCol, MacroPos - 1};
    const char code = MacroNextChar();
    if (!MacroRunning) return;
    if (const TMacroHandler run = MacroCommandHandler(code))
        run(code);
    else
        NoCommand(false);
}

std::string ReadArgText() {
    std::string s;
    while (MacroRunning) {
        const char c = MacroNextChar();
        if (c == 0 || c == MacroArgEnd || uint8_t(c) == 255) break;
        if (s.size() < MaxStrLen) s += c;
    }
    return s;
}

std::string ReadArgString() {
    const std::string t = ReadArgText();
    const bool formula = !t.empty() && (t[0] == '(' || t[0] == '+' || t[0] == '-' || t[0] == '@');
    CalcError = 0;
    std::string s;
    EvaluateText(formula ? t : "+" + t, s);
    return CalcError ? t : s;
}

double ReadArgNumber(std::string& text) {
    const std::string t = ReadArgText();
    text.clear();
    CalcError = 0;
    if (t == "TRUE" || t == "FALSE") {
        text = t;
        return t == "TRUE" ? 1 : 0;
    }
    const bool signed_ = !t.empty() && (t[0] == '+' || t[0] == '-');
    const double x = EvaluateText(signed_ ? t : "+" + t, text);
    if (CalcError) {
        text = t;
        return 0;
    }
    return x;
}

int32_t ReadArgInt() {
    std::string text;
    const double x = ReadArgNumber(text);
    constexpr double limit = 2147483647.0;
    if (!(std::fabs(x) < limit)) return x < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    return int32_t(std::nearbyint(x));
}

void ReadArgRange() { ParseRangeArg(ReadArgText()); }

} // namespace krv
