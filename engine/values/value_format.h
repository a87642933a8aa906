#pragma once
// Number formats and the display text of values: the one-byte format code,
// its short text, the number-to-text routines behind each format, and the
// colour word and 16-colour palette of cells. All digits are produced here,
// independent of the C locale.
#include <array>
#include <cstdint>
#include <string>

#include "engine/store/records.h"

namespace krv {

// TFormatCode: bit 7 protected, bits 4-6 type, bits 0-3 decimals or subtype.
constexpr TFormatCode FmtProtectedBit = 0x80;
constexpr TFormatCode FmtBar = 0x70;       // +/- bar
constexpr TFormatCode FmtGeneral = 0x71;
constexpr TFormatCode FmtText = 0x75;      // formulas shown as text
constexpr TFormatCode FmtHidden = 0x76;
constexpr TFormatCode FmtLabelOnly = 0x7E; // entries are always labels
constexpr TFormatCode FmtDefault = 0x7F;   // the sheet's default format

// The configurable currency texts (at most 2 characters each).
extern std::string CurrencyPrefix; // "$"
extern std::string CurrencySuffix; // one blank

// TCellColor: bits 0-23 background $00BBGGRR, bits 24-27 text colour index
// into Palette16, bit 31 background and bit 30 text follow the sheet colours.
constexpr TCellColor CellColorDefaultBackgroundBit = 0x80000000u;
constexpr TCellColor CellColorDefaultTextBit = 0x40000000u;
constexpr uint32_t CellColorBackground(TCellColor c) { return c & 0x00FFFFFFu; }
constexpr int CellColorTextIndex(TCellColor c) { return int((c >> 24) & 15u); }
constexpr bool CellColorDefaultBackground(TCellColor c) { return (c & CellColorDefaultBackgroundBit) != 0; }
constexpr bool CellColorDefaultText(TCellColor c) { return (c & CellColorDefaultTextBit) != 0; }

// $00BBGGRR: black, navy, green, teal, maroon, purple, olive, silver,
// gray, blue, lime, aqua, red, fuchsia, yellow, white.
inline constexpr std::array<uint32_t, 16> Palette16 = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The Palette16 index nearest to an $00BBGGRR colour (sum of the absolute
// channel differences; the first of equal candidates wins).
int NearestPaletteIndex(uint32_t colour);

// A format code from its short text (F2, C11, D1, T3, ...).
TFormatCode ParseFormatCode(const std::string& text);
// The short text of a format code, naming its kind and decimals whole (F12,
// Fr3, A2, D1), with "Pr "/"Un " in front under protection. The status tag,
// the address panel and @CELL("format") all show this text.
void FormatCodeText(TFormatCode format, std::string& s);

// The display text of x in a format, for a column of width characters.
// Every number ends in one blank, percent values in "%", negative comma and
// currency values in ")"; hidden values give the empty text.
void FormatValue(int width, TFormatCode format, std::string& s, double x);
// What a cell shows of its value: a text result after "'", a number in the
// cell's format for 20 characters, a label with its prefix; empty for a nil
// cell, a blank and an error.
void CellDisplayText(PoolRef cell, std::string& s);

// The general number form: plain with up to 15 significant digits for
// 1e-6 <= |x| <= 1e6, otherwise d.dddE+XX with up to 10 significant digits.
void GeneralNumberText(std::string& s, double x);
// The general number form with as many digits as reading the text back
// (StrToNumber) needs to give x again; the text to edit or re-enter a number.
void ExactNumberText(std::string& s, double x);
// x with the decimals of the fixed format, rounded as it shows them (halves
// away from zero on the shortest digits, no sign when it rounds to zero).
void FixedNumberText(std::string& s, double x, int decimals);
// Engineering form: the value in units of 1000^g with the prefix letter of g.
void EngineeringText(int decimals, std::string& s, double x);
// A whole part and a fraction in halves, quarters, ... (code bits 0-2).
void FractionText(TFormatCode code, std::string& s, double x);
// General form cut to w characters when only decimals are lost.
void FormatGeneral(int w, std::string& s, double x);
// Digits with thousands separators; a negative value gets "(" in front and
// suffix becomes ")" (otherwise it is left as it was).
void FormatGrouped(int decimals, std::string& s, double x, char& suffix);

} // namespace krv
