#pragma once
// Small shared routines: 8-bit strings with 1-based positions and results of
// at most 240 characters, number text, the error flag, character classes and
// a few system services.
#include <cstdint>
#include <string>

namespace krv {

constexpr int MaxStrLen = 240;

// The settings file's RDTSC= flag, read and written back.
extern uint8_t UseRdtsc;

// Strings.
// ASCII letters only: the one upper-casing of names, keys and file names.
constexpr char UpperChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
void UpperStr(std::string& s);
std::string Upper(std::string s);
void LowerStr(std::string& s);
void ProperStr(std::string& s);
void TrimSpaces(std::string& s);
void RemoveSpaces(std::string& s);
void SqueezeUpper(std::string& s);
void StripControlChars(std::string& s);
void StripPrefix(const std::string& s, std::string& out);
void RepeatChar(char ch, int n, std::string& s);
void OverlayText(const std::string& src, std::string& dst, int pos);
int ColumnWidthChars(int col);

// Numbers. errpos is 0 for a complete number, else the 1-based position of
// the first character that is not part of it; a number too large for a
// double gives the position where the number starts. x is 0 on an error.
void StrToNumber(const std::string& s, double& x, int& errpos);
void IntText(int64_t n, std::string& s);
void HexWord(int n, std::string& s);
int16_t RoundToInt(double x);

// The error flag.
void SetCalcError();

// Character classes.
bool IsNumberStart(char c);
bool IsPointTrigger(char c);
bool IsLabelPrefix(char c);

// System services.
void SpeakerTone(int frequency, int duration);
void VersionText(std::string& s);

} // namespace krv
