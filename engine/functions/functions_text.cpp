/*
 * Handlers that compute on texts during formula evaluation. Each reads its arguments from the
 * evaluation stack by position, works on copies, and ends by putting one result in their place,
 * through SetResult for a number or TextResult for a text. Bad input is either bent to a harmless
 * value or reported through the shared CalcError. Handlers that serve several functions tell them
 * apart by EvalOp.
 */
#include "engine/functions/functions_text.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/functions/function_helpers.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "engine/formula/functions_text_list.h"

namespace krv {

KRV_FAMILY_OPCODES(KRV_TEXT_FUNCTIONS)

namespace {

// Opcodes of the family (fixed by the worksheet-file formula code).

// The first argument's error flag stays with the result anyway; these
// arguments pass theirs on too.
void PassErrors(int n, std::initializer_list<int> args) {
    for (int k : args) PassArgError(k, n);
}

std::string ArgText(int k, int n) {
    std::string s;
    SlotText(EvalArgSlot(k, n), s);
    return s;
}

// A copy of count characters from the 1-based index: nothing from past the
// end, at most up to the end.
std::string Copy(const std::string& s, int index, int count) {
    // An index below 1 moves to 1 without shortening count: index 0 and count 2 on "abc" give
    // "ab".
    if (index < 1) index = 1;
    if (count <= 0 || index > int(s.size())) return {};
    return s.substr(size_t(index - 1), size_t(count));
}

// The arguments are gone after DropArgs, so s must be complete before the call; EvalSP then names
// the slot of the result.
void TextResult(int n, const std::string& s) {
    DropArgs(n);
    SetSlotText(EvalSP, s);
}

// Fixed notation with the display's rounding. The sheet's hide-zeros setting
// is for display only, not for a computed text.
void FixedNumberText(double x, int decimals, std::string& s) {
    // Any negative count selects the one code 0x19. Counts above 15 are held at 15, since 16 would
    // already set the 0x10 bit.
    const TFormatCode format = decimals < 0 ? TFormatCode(0x10 | 9) : TFormatCode(decimals > 15 ? 15 : decimals);
    const uint8_t hideZeros = ActiveSettings.hideZeros;
    ActiveSettings.hideZeros = 0;
    FormatValue(MaxTextLen, format, s, x);
    ActiveSettings.hideZeros = hideZeros;
    if (!s.empty() && s.back() == ' ') s.pop_back();
}

// v must lie in 0 to 99; 7 gives "07".
void TwoDigits(int v, std::string& s) {
    s += char('0' + v / 10);
    s += char('0' + v % 10);
}

// d:mm:ss; minutes and seconds are cut, not rounded.
void DegreesText(double x, std::string& s) {
    // Working on the absolute value and writing the sign separately keeps it for values between -1
    // and 0: -0.5 gives "-0:30:00". 12.2578125 leaves 15.46875 minutes, then 28.125 seconds, so
    // "12:15:28".
    const double a = std::fabs(x);
    const double d = std::trunc(a);
    const double m = std::trunc((a - d) * 60);
    const double sec = std::trunc(((a - d) * 60 - m) * 60);
    std::string whole;
    // Beyond this bound the whole degrees might not fit an int64_t.
    if (d < 1e18)
        IntText(int64_t(d), whole);
    else
        GeneralNumberText(whole, d);
    s.clear();
    if (x < 0) s += '-';
    s += whole;
    s += ':';
    TwoDigits(int(m), s);
    s += ':';
    TwoDigits(int(sec), s);
}

// --- Handlers ------------------------------------------------------------------

void LengthHandler() { SetResult(1, double(ArgText(1, 1).size())); }

void ValHandler() {
    std::string s = ArgText(1, 1);
    RemoveSpaces(s);
    double x = 0;
    int errpos = 0;
    // A text that does not parse gives 0, like an empty one, and sets no CalcError here.
    if (!s.empty()) StrToNumber(s, x, errpos);
    SetResult(1, errpos == 0 ? x : 0);
}

void OrdHandler() {
    const std::string s = ArgText(1, 1);
    // The cast keeps codes above 127 positive where char is signed.
    SetResult(1, s.empty() ? 0 : double(uint8_t(s[0])));
}

// Only the low 8 bits count: 321 gives the character 65.
void ChrHandler() { TextResult(1, std::string(1, char(RoundToInt(ArgNumber(1, 1)) & 0xFF))); }

void StrHandler() {
    PassErrors(2, {2});
    const int decimals = RoundToInt(ArgNumber(2, 2));
    std::string s;
    FixedNumberText(ArgNumber(1, 2), decimals, s);
    TextResult(2, s);
}

// @LEFT and @RIGHT.
void LeftRightHandler() {
    PassErrors(2, {2});
    const int n = RoundToInt(ArgNumber(2, 2));
    const std::string s = ArgText(1, 2);
    // For "hello" and n = 3 the right part starts at 5 - 3 + 1 = 3. An n above the length gives a
    // start below 1, which Copy raises to 1, so the whole text results.
    TextResult(2, EvalOp == OpcodeOf("LEFT") ? Copy(s, 1, n) : Copy(s, int(s.size()) - n + 1, n));
}

void MidHandler() {
    PassErrors(3, {2, 3});
    const int count = RoundToInt(ArgNumber(3, 3));
    const int start = RoundToInt(ArgNumber(2, 3));
    TextResult(3, Copy(ArgText(1, 3), start, count));
}

void RepeatHandler() {
    PassErrors(2, {2});
    const int n = RoundToInt(ArgNumber(2, 2));
    const std::string s = ArgText(1, 2);
    std::string out;
    // The length test bounds the work for a huge n, and the last copy may overshoot: 7 characters
    // stop at 245 and are cut to 240 below.
    for (int i = 0; i < n && !s.empty() && out.size() < size_t(MaxTextLen); ++i) out += s;
    if (out.size() > size_t(MaxTextLen)) out.resize(MaxTextLen);
    TextResult(2, out);
}

void FindHandler() {
    int start = RoundToInt(ArgNumber(3, 3));
    if (start < 1) start = 1;
    const std::string text = ArgText(2, 3);
    const std::string search = ArgText(1, 3);
    size_t p = std::string::npos;
    if (!search.empty() && size_t(start) <= text.size()) p = text.find(search, size_t(start - 1));
    // The position counts from the beginning of the text, not from start: "b" in "abcb" from 3
    // gives 4. Not found is 0, not an error.
    SetResult(3, p == std::string::npos ? 0 : double(p + 1));
}

void ExactHandler() {
    const std::string b = ArgText(2, 2);
    const std::string a = ArgText(1, 2);
    SetResult(2, a == b ? 1 : 0);
}

// @UPPER, @LOWER, @PROPER, @TRIM, @CLEAN.
void CaseHandler() {
    std::string s = ArgText(1, 1);
    switch (EvalOp) {
    case OpcodeOf("UPPER"): UpperStr(s); break;
    case OpcodeOf("LOWER"): LowerStr(s); break;
    case OpcodeOf("PROPER"): ProperStr(s); break;
    case OpcodeOf("TRIM"): TrimSpaces(s); break;
    // CLEAN has no case of its own, so another opcode sent here without one would be treated as
    // CLEAN.
    default: StripControlChars(s); break;
    }
    TextResult(1, s);
}

void HexHandler() {
    const double x = ArgNumber(1, 1);
    int32_t n = 0;
    // Only the upper side is checked; a negative number shows its low 16 bits, so -1 becomes FFFF.
    if (x > 65535)
        CalcError = 1;
    else
        n = RoundToLong(x);
    std::string s;
    HexWord(int(uint32_t(n) & 0xFFFFu), s);
    TextResult(1, s);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void DecHandler() {
    const std::string s = ArgText(1, 1);
    const size_t first = !s.empty() && s[0] == '$' ? 1 : 0;
    uint32_t v = 0;
    // The limit of 8 characters includes a leading $ and keeps v within 32 bits. An empty text or
    // a lone $ fails.
    bool ok = s.size() <= 8 && s.size() > first;
    for (size_t i = first; ok && i < s.size(); ++i) {
        const int h = HexValue(s[i]);
        ok = h >= 0;
        v = (v << 4) | uint32_t(h < 0 ? 0 : h);
    }
    if (!ok) CalcError = 1;
    // Eight digits can reach the sign bit: FFFFFFFF gives -1, while FFFF gives 65535.
    SetResult(1, ok ? double(int32_t(v)) : 0);
}

void DmsHandler() {
    std::string s;
    DegreesText(ArgNumber(1, 1), s);
    TextResult(1, s);
}

} // namespace

void InstallTextFunctions() {
    // The same list also feeds KRV_FAMILY_OPCODES above, so a function is added in the list, not
    // here.
    KRV_TEXT_FUNCTIONS(KRV_INSTALL_HANDLER)
}

} // namespace krv
