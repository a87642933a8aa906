#include "macros/macro_commands.h"

#include <QCoreApplication>

#include "engine/files/disk_path.h"
#include "engine/formula/recalc.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/text_routines.h"
#include "macros/file_commands.h"
#include "macros/input_box.h"
#include "macros/macro_interpreter.h"
#include "macros/macro_menu.h"
#include "macros/media_player_window.h"
#include "platform/sound.h"
#include "sheetview/worksheet_window_input.h"

namespace krv {

namespace {

constexpr char KeyWaitOnly = '0';
constexpr char KeyIntoCell = '1';

// A range argument whose first cell a command writes or jumps to; a bad one
// stops the macro before anything is done.
bool ReadTarget(int& row, int& col) {
    ReadArgRange();
    if (CalcError || !IsValidRange(CurRange)) {
        MacroSyntaxError();
        return false;
    }
    row = CurRange.row1;
    col = CurRange.col1;
    return true;
}

// Until a key typed into a worksheet pane (or the Macro Single Step button)
// clears the pause; the key is then in WaitKeyChar.
void WaitForKey() {
    WaitKeyChar = 0;
    StepPause = true;
    while (StepPause && MacroRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // A macro stopped while waiting leaves the next key to the sheet.
    StepPause = false;
}

} // namespace

void KeyCommand(char) {
    const char form = MacroNextChar();
    if (form == KeyWaitOnly) {
        WaitForKey();
        return;
    }
    if (form != KeyIntoCell) {
        MacroSyntaxError();
        return;
    }
    int row, col;
    if (!ReadTarget(row, col)) return;
    WaitForKey();
    if (!MacroRunning) return;
    std::string text(1, ActiveSettings.labelPrefix);
    if (WaitKeyChar) text += WaitKeyChar;
    PutCellText(text, row, col);
}

// A prompt that starts a value or is quoted is evaluated and shows its text.
std::string ReadPrompt() {
    std::string prompt = ReadArgText();
    if (!prompt.empty() && (IsNumberStart(prompt[0]) || prompt[0] == '"')) {
        CalcError = 0;
        std::string text;
        EvaluateText(prompt, text);
        if (!CalcError) prompt = text;
        CalcError = 0;
    }
    return prompt;
}

// INLABEL (L) and INVALUE (N).
void AskCommand(char code) {
    const bool label = code == 'L';
    const std::string prompt = ReadPrompt();
    int row, col;
    if (!ReadTarget(row, col)) return;
    const std::string answer = AskMacroInput(prompt);
    if (!MacroRunning) return;
    PutCellText(label ? ActiveSettings.labelPrefix + answer : answer, row, col);
}

// Each choice goes on two rows below its menu cell; Esc two rows below the
// cell right of the last row.
void MenuCommand(char) {
    int row, col;
    if (!ReadTarget(row, col)) return;
    if (!FindCell(row, col)) return;
    const int m = ShowMacroMenu(MacroMenuFromCells(row, col));
    if (!MacroRunning) return;
    MacroRow = int16_t(row + 2);
    MacroCol = int16_t(col + m - 1);
    LoadMacroCell(MacroRow, MacroCol);
}

void ToneCommand(char) {
    const int32_t frequency = ReadArgInt();
    const int32_t duration = ReadArgInt();
    SpeakerTone(frequency, duration);
}

enum TPlayMode { PlayAndWait = 1, PlayOnce = 2, PlayLooped = 3, PlayMedia = 4 };

// A quoted name or one starting with "+" is evaluated as it stands, any
// other with "+" in front, so a cell or range name gives the name it holds;
// a name that is no formula stays as typed.
std::string ReadSoundName() {
    const std::string typed = ReadArgText();
    const bool asIs = !typed.empty() && (typed[0] == '"' || typed[0] == '+');
    CalcError = 0;
    std::string name;
    EvaluateText(asIs ? typed : "+" + typed, name);
    if (CalcError) name = typed;
    CalcError = 0;
    return name;
}

// A wave file that cannot be read plays nothing and says nothing.
void PlayWaveCommand(char) {
    const std::string name = ReadSoundName();
    const int32_t mode = ReadArgInt();
    const std::string path = DiskPath(MacroPath(name));
    TPcmSound pcm;
    switch (mode) {
    case PlayAndWait:
    case PlayOnce:
    case PlayLooped:
        if (!ReadWaveFile(path, pcm)) {
            StopSound();
            break;
        }
        PlaySound(PcmSource(std::move(pcm), mode == PlayLooped));
        if (mode == PlayAndWait) WaitForSound([] { return MacroRunning != 0; });
        break;
    case PlayMedia: PlayInMediaWindow(name, path); break;
    default: StopSound(); break;
    }
}

} // namespace krv
