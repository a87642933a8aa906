#pragma once
// The settings file next to the program (stem + ".INI"): the defaults every
// new sheet copies and the program-wide options. Read once at start-up,
// rewritten at exit.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/records.h"

namespace krv {

// Files next to the program: ExeDir ends in a separator; ExeStem is the
// program file's name up to its first "." ("KRV" when it has none).
extern std::string ExeDir;
extern std::string ExeStem;

// Program-wide options (flags are 0 or 1).
extern uint8_t ShowTips, USDates, ShowQuickBar, ShowMacroBar, ShowStatusBar;
extern uint8_t WinCtrl, PreOpen, MdiMax, OldFileDialogs;
extern uint8_t UndoEnabled, MakeBackups, PrintGridBlack, PrintMono, PrintFrame;
// The folders the Save As and Open dialogs last chose ("SAVE=", "LOAD="); empty
// for none, when the dialogs open in the working folder.
extern std::string SaveDir, LoadDir;
extern std::string AutoexecFile, ToolbarMacroFile;
extern std::string DefaultFontName; // at most 40 characters
extern int32_t HistSize, GlobalFormat, DefaultFontSize, PreloadLevel;
extern uint32_t GridLineColor; // $00BBGGRR

// The seven sheet colours of a fresh settings block, in the block's order.
extern const TCellColor SheetColourDefaults[7];

// The entries of the number-format box: a format code, a comma and a description.
extern std::vector<std::string> FormatList;
// Recent worksheet files, the newest last; at most 10 and at most HistSize.
extern std::vector<std::string> RecentFiles;

constexpr int MaxRecentFiles = 10;
constexpr int MaxSettingText = 255;

// Sets ExeDir and ExeStem: the executable's directory, or $KRV_HOME when set.
void FindProgramDir();
// ExeDir + ExeStem + ".INI", or the file of that name in another case.
std::string IniFileName();

// Every default of the settings, DefaultSettings included; finds the program directory.
void InitDefaults();
// A missing or unreadable file leaves the defaults. Gives what the user must
// be told: the keys whose values were refused (empty when there were none).
std::string ReadIniFile();
// Keeps the previous file as the backup (last character "b"). A failure sets
// CalcError, leaves the file as it was and gives the message for the user;
// empty when the file was written.
std::string WriteIniFile();

// The number 1..59 of the key the line begins with (through its first "="), 0 when none.
int LookupIniKey(const std::string& line);
// Drops everything from the first ";".
void StripComment(std::string& s);

// The three characters that tell apart a function's arguments, a number's
// thousands and its decimals (ArgSeparator, ThousandsChar, DecimalChar), in
// this order. The settings file and the General dialog take them by one rule.
enum TSeparatorSetting : int { SepArgument, SepThousands, SepDecimal };
using TSeparatorChars = std::array<char, 3>;
constexpr int SepUnusable = -1;
// Whether c may mark the setting at all: no control character and no
// character that is read as part of a number, a name, an operator, a
// bracket or a text; for arguments no ".", which would cut every range.
bool UsableAsSeparator(TSeparatorSetting which, char c);
// What keeps chars[which] from marking its setting beside the other two:
// SepUnusable, else the other settings that have the same character, as
// bits 1 << setting (only the argument separator may be the thousands
// character, as by default); 0 when it fits.
int SeparatorConflict(const TSeparatorChars& chars, TSeparatorSetting which);

// Moves name to the newest place of the recent files (nothing for an empty
// name); the oldest entries beyond HistSize are dropped.
void AddRecentFile(const std::string& name);

} // namespace krv
