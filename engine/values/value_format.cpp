/*
 * Turns doubles into display text and maps between one-byte format codes and their short texts. A
 * value is broken into its shortest decimal digits, rounded in decimal and only then laid out as
 * fixed, grouped, plain or scientific text. The internal Append routines add to the string they
 * are given, while the public text routines clear it first. FormatValue picks the layout from the
 * format's type bits and adds the closing character, and CellDisplayText feeds it from a cell. The
 * currency texts and active settings are shared state, read at each call.
 */
#include "engine/values/value_format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/values/date_time.h"
#include "engine/values/text_routines.h"

namespace krv {

std::string CurrencyPrefix = "$";
std::string CurrencySuffix = " ";

namespace {

// A finite non-negative value as decimal digits: d[0].d[1]d[2]... x 10^exp,
// no trailing zeros; zero is the single digit "0".
struct Digits {
    char d[24];
    int n;
    int exp;
    bool IsZero() const { return d[0] == '0'; }
    void SetZero() {
        d[0] = '0';
        n = 1;
        exp = 0;
    }
    void StripZeros() {
        while (n > 1 && d[n - 1] == '0') --n;
    }
};

// The shortest digits that read back to |x|. Every display rounds these, so a
// typed 2.675 shows as 2.68 in two decimals, as it was typed.
Digits ShortestDigits(double x) {
    Digits v;
    char buf[48];
    // Without a precision argument to_chars writes the fewest digits that read back to the same
    // double, with '.' in any locale. The form is d.ddde+XX, which the loops below take apart.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    const char* p = buf;
    v.n = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') v.d[v.n++] = *p;
    int e = 0;
    bool negative = false;
    if (p < res.ptr) {
        ++p;
        if (p < res.ptr && (*p == '-' || *p == '+')) negative = *p++ == '-';
        for (; p < res.ptr; ++p) e = e * 10 + (*p - '0');
    }
    v.exp = negative ? -e : e;
    v.StripZeros();
    if (v.IsZero()) v.SetZero();
    return v;
}

// Keeps k >= 1 significant digits, halves rounding away from zero.
void RoundSignificant(Digits& v, int k) {
    if (v.n <= k) return;
    const bool up = v.d[k] >= '5';
    v.n = k;
    if (up) {
        int i = k - 1;
        while (i >= 0 && v.d[i] == '9') --i;
        // Only nines were kept, so the carry makes a new leading digit: 9.996 to three digits
        // becomes a single 1 with exp 1, which is 10.
        if (i < 0) {
            v.d[0] = '1';
            v.n = 1;
            v.exp += 1;
        } else {
            v.d[i] = char(v.d[i] + 1);
            // The nines after the raised digit became zeros and are dropped: 12996 to four digits
            // leaves 13 with the same exponent.
            v.n = i + 1;
        }
    }
    v.StripZeros();
}

// Keeps the digits down to 10^-decimals.
void RoundDecimals(Digits& v, int decimals) {
    if (v.IsZero()) return;
    // k counts the leading digits that survive. 2.675 has exp 0, so two decimals give k = 3; 0.006
    // has exp -3, so two decimals give k = 0.
    const int k = v.exp + 1 + decimals;
    if (k >= v.n) return;
    if (k < 0) {
        v.SetZero();
    } else if (k == 0) {
        // The first digit is itself the one dropped, so it alone decides: in two decimals 0.006
        // becomes 0.01 and 0.004 becomes 0.
        if (v.d[0] >= '5') {
            v.d[0] = '1';
            v.n = 1;
            v.exp = -decimals;
        } else {
            v.SetZero();
        }
    } else {
        RoundSignificant(v, k);
    }
}

void AppendNonFinite(std::string& s, double x) {
    if (std::isnan(x))
        s += "NAN";
    else
        s += x < 0 ? "-INF" : "INF";
}

// Integer part (optionally grouped) and exactly `decimals` decimals.
void AppendFixedDigits(std::string& s, const Digits& v, int decimals, char thousands) {
    if (v.exp >= 0) {
        const int intDigits = v.exp + 1;
        const bool group = thousands != 0 && intDigits > 3;
        for (int i = 0; i < intDigits; ++i) {
            // A separator goes before a digit when the count from it to the end is a multiple of
            // three: seven digits get them at i = 1 and i = 4.
            if (group && i > 0 && (intDigits - i) % 3 == 0) s += thousands;
            s += i < v.n ? v.d[i] : '0';
        }
    } else {
        s += '0';
    }
    if (decimals <= 0) return;
    s += DecimalChar;
    for (int j = 1; j <= decimals; ++j) {
        // idx is negative for the zeros between the point and the first digit. For 0.05, with exp
        // -2, j = 1 gives -1 and a '0', j = 2 gives 0 and the '5'.
        const int idx = v.exp + j;
        s += idx >= 0 && idx < v.n ? v.d[idx] : '0';
    }
}

// Plain digits with only the decimals there are.
void AppendPlainDigits(std::string& s, const Digits& v) {
    if (v.exp >= 0) {
        for (int i = 0; i <= v.exp; ++i) s += i < v.n ? v.d[i] : '0';
        if (v.n > v.exp + 1) {
            s += DecimalChar;
            s.append(v.d + v.exp + 1, size_t(v.n - v.exp - 1));
        }
    } else {
        s += '0';
        s += DecimalChar;
        s.append(size_t(-v.exp - 1), '0');
        s.append(v.d, size_t(v.n));
    }
}

// Fills buf from its end because the digits come out lowest first. minDigits pads but never cuts,
// so 300 keeps three digits when two are asked for.
void AppendExponent(std::string& s, int exp, int minDigits) {
    s += 'E';
    s += exp < 0 ? '-' : '+';
    const int a = exp < 0 ? -exp : exp;
    char buf[8];
    int p = sizeof buf;
    int u = a;
    do {
        buf[--p] = char('0' + u % 10);
        u /= 10;
    } while (u);
    for (int i = int(sizeof buf) - p; i < minDigits; ++i) s += '0';
    s.append(buf + p, sizeof buf - size_t(p));
}

// Mantissa with exactly sig - 1 decimals and an exponent of three digits.
void AppendScientific(std::string& s, double x, int sig) {
    if (!std::isfinite(x)) return AppendNonFinite(s, x);
    Digits v = ShortestDigits(x);
    RoundSignificant(v, sig);
    if (x < 0 && !v.IsZero()) s += '-';
    s += v.d[0];
    if (sig > 1) {
        s += DecimalChar;
        for (int i = 1; i < sig; ++i) s += i < v.n ? v.d[i] : '0';
    }
    AppendExponent(s, v.exp, 3);
}

// x with a fixed number of decimals; a value that rounds to zero has no sign.
void AppendFixed(std::string& s, double x, int decimals, char thousands) {
    if (!std::isfinite(x)) return AppendNonFinite(s, x);
    Digits v = ShortestDigits(x);
    RoundDecimals(v, decimals);
    // Checked after rounding, so -0.004 with two decimals gives 0.00 and not -0.00.
    if (x < 0 && !v.IsZero()) s += '-';
    AppendFixedDigits(s, v, decimals, thousands);
}

// The general form; exact keeps every digit of the shortest form.
void AppendGeneral(std::string& s, double x, bool exact) {
    if (!std::isfinite(x)) return AppendNonFinite(s, x);
    if (x == 0) {
        s += '0';
        return;
    }
    const double a = std::fabs(x);
    Digits v = ShortestDigits(x);
    if (x < 0) s += '-';
    if (a >= 1e-6 && a <= 1e6) {
        // Fifteen digits hide binary noise: 0.1 + 0.2 shows as 0.3, while the exact form shows
        // 0.30000000000000004.
        if (!exact) RoundSignificant(v, 15);
        AppendPlainDigits(s, v);
        return;
    }
    if (!exact) RoundSignificant(v, 10);
    s += v.d[0];
    if (v.n > 1) {
        s += DecimalChar;
        s.append(v.d + 1, size_t(v.n - 1));
    }
    // Three exponent digits lose a leading zero: E+07, E-300.
    AppendExponent(s, v.exp, 2);
}

// Ties to the even neighbour.
double RoundHalfEven(double x) {
    const double r = std::floor(x);
    const double frac = x - r;
    // 2.5 has the even floor 2 and stays there; 3.5 goes up to 4. fmod of an odd negative floor is
    // -1, so -2.5, with floor -3, correctly gives -2.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) return r + 1;
    return r;
}

} // namespace

void GeneralNumberText(std::string& s, double x) {
    s.clear();
    AppendGeneral(s, x, false);
}

void ExactNumberText(std::string& s, double x) {
    s.clear();
    AppendGeneral(s, x, true);
}

void FixedNumberText(std::string& s, double x, int decimals) {
    s.clear();
    AppendFixed(s, x, decimals, 0);
}

void EngineeringText(int decimals, std::string& s, double x) {
    s.clear();
    if (!std::isfinite(x)) return AppendNonFinite(s, x);
    // Beyond the prefix letters: the exponent form, with as many digits as
    // leave the exponent whole within 15 characters.
    constexpr size_t MaxLen = 15;
    int e = 0;
    // The small addend keeps powers of ten on the right side of the truncation: 0.001 gives
    // -2.9999, so e is -2 and the value shows as 1m, not 1000u.
    if (x != 0) e = int(std::trunc(std::log10(std::fabs(x)) + 0.0001));
    // Division truncates towards zero, so negative exponents need one group lower: 0.05 has e = -1
    // and g = -1, which shows as 50m.
    int g = e / 3;
    if (e < 0) g -= 1;
    if (g < -6 || g > 4) {
        AppendScientific(s, x, x < 0 ? 8 : 9);
        return;
    }
    // x / 1000^g by moving the decimal exponent, so no digit is disturbed.
    Digits v = ShortestDigits(x);
    if (!v.IsZero()) v.exp -= 3 * g;
    std::string number;
    for (int dec = decimals;; --dec) {
        // Each pass starts from the full digits, because rounding an already rounded value could
        // round up twice. 12345 asked for 15 decimals ends with 11.
        Digits r = v;
        RoundDecimals(r, dec);
        number.clear();
        if (x < 0 && !r.IsZero()) number += '-';
        AppendFixedDigits(number, r, dec, 0);
        // The prefix letter must stay, so decimals give way first.
        if (number.size() + 1 <= MaxLen || dec <= 0) break;
    }
    if (number.size() < 5) s.append(5 - number.size(), ' ');
    s += number;
    s += "TGMk munpfa"[4 - g];
}

void FractionText(TFormatCode code, std::string& s, double x) {
    s.clear();
    if (!std::isfinite(x)) {
        s = "<Err>";
        return;
    }
    int k = code & 7;
    const double a = std::fabs(x);
    const double whole = std::trunc(a);
    int numerator = int(RoundHalfEven((a - whole) * double(1 << k))); // 0 .. 2^k
    // Reduces to lowest terms by halving: 2.5 in eighths is 4/8, then 1/2. A full 8/8 comes down
    // to 1 with k = 0, which the comparison with the denominator below turns into a carry, so 2.99
    // shows as 3.
    while (numerator > 0 && numerator % 2 == 0) {
        numerator /= 2;
        --k;
    }
    const int denominator = 1 << k;
    std::string wholeText, fraction;
    if (numerator == 0) { // a whole number: nothing to show after it
        GeneralNumberText(wholeText, whole);
    } else if (numerator == denominator) {
        GeneralNumberText(wholeText, whole + 1);
    } else {
        if (whole != 0) {
            GeneralNumberText(wholeText, whole);
            wholeText += '-';
        }
        std::string t;
        IntText(numerator, fraction);
        IntText(denominator, t);
        fraction += '/';
        fraction += t;
    }
    const bool shownZero = numerator == 0 && whole == 0;
    s = x < 0 && !shownZero ? "-" : " ";
    s += wholeText;
    s += fraction;
}

void FormatGeneral(int w, std::string& s, double x) {
    GeneralNumberText(s, x);
    if (s.size() <= size_t(std::max(w, 0)) || s.find('E') != std::string::npos) return;
    const size_t point = s.find(DecimalChar);
    // Cuts without rounding, and only when at least one decimal stays: at w = 5, 3.14159265
    // becomes 3.141. If the whole part leaves no room, the text keeps its full length and no
    // integer digit is lost.
    if (point != std::string::npos && long(point) + 1 < long(w)) s.resize(size_t(w));
}

// Only the opening parenthesis is written here. The closing one goes back through suffix so that
// FormatValue can still put the currency texts inside: -1234.5 becomes ($1,234.50 ) with the
// preset texts.
void FormatGrouped(int decimals, std::string& s, double x, char& suffix) {
    s.clear();
    if (!std::isfinite(x)) return AppendNonFinite(s, x);
    Digits v = ShortestDigits(x);
    RoundDecimals(v, decimals);
    if (x < 0 && !v.IsZero()) {
        s += '(';
        suffix = ')';
    }
    AppendFixedDigits(s, v, decimals, ThousandsChar);
}

void FormatValue(int width, TFormatCode format, std::string& s, double x) {
    s.clear();
    // One place is kept for the closing character. INT_MIN is passed on as it is, because
    // subtracting from it would overflow.
    const int w = width == INT_MIN ? INT_MIN : width - 1;
    int f = format & 0x7F;
    if (ActiveSettings.hideZeros && x == 0) f = FmtHidden;
    if (f == FmtHidden) return;
    if (!std::isfinite(x)) {
        if (f == FmtBar) return;
        AppendNonFinite(s, x);
        s += ' ';
        return;
    }
    const int type = f >> 4;
    const int low = f & 15;
    char suffix = ' ';
    switch (type) {
    case 0:
        AppendFixed(s, x, low, 0);
        break;
    case 1:
        AppendScientific(s, x, low + 1);
        break;
    case 2:
        if (low & 8) {
            FractionText(TFormatCode(f), s, x);
        } else {
            FormatGrouped(low & 7, s, x, suffix);
            s.insert(suffix == ')' ? 1 : 0, CurrencyPrefix);
            s += CurrencySuffix;
        }
        break;
    case 3:
        // The product is binary, so 0.07 gives 7.000000000000001, but at most seven decimals are
        // shown.
        AppendFixed(s, x * 100, low & 7, 0);
        suffix = '%';
        break;
    case 4:
        // Bit 3, which marks the A code, is masked off, so A2 and M2 display alike.
        FormatGrouped(low & 7, s, x, suffix);
        break;
    case 5:
        EngineeringText(low, s, x);
        break;
    case 6:
        FormatGeneral(w, s, x);
        break;
    default:
        switch (low) {
        case 0x0: { // +/- bar
            // -3.5 rounds to -4 and shows four minus signs; a count of 240 or more leaves the bar
            // empty.
            const double n = RoundHalfEven(x);
            if (n == 0)
                s = ".";
            else if (std::fabs(n) < 240)
                s.assign(size_t(std::fabs(n)), n > 0 ? '+' : '-');
            break;
        }
        case 0x2: case 0x3: case 0x4: case 0x9: case 0xA:
            DateText(low, s, x);
            break;
        case 0x7: case 0x8: case 0xB: case 0xC: {
            int h, m, sec;
            SplitTime(std::fabs(x), h, m, sec);
            TimeText(h, m, sec, s, low - 7);
            if (x < 0) s.insert(0, 1, '-');
            break;
        }
        // FmtDefault isn't replaced by the sheet's default here: it shows as General unless the
        // caller resolves it first.
        default: // General, text, label-only, default
            FormatGeneral(w, s, x);
            break;
        }
        break;
    }
    s += suffix;
    // Removes the padding from EngineeringText and the sign blank from FractionText. A bar left
    // empty holds only its suffix by now and becomes empty again.
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        s.clear();
    else if (first > 0)
        s.erase(0, first);
}

void CellDisplayText(PoolRef cell, std::string& s) {
    s.clear();
    if (!cell) return;
    const TCellRec* c = Cell(cell);
    if (KindHasError(c->kind)) return;
    switch (CellKind(c->kind)) {
    // The apostrophe stands where a label has its prefix, so CellLabelText can drop the first
    // character of either.
    case KindFormulaText: s = "'" + HeapString(c->value.strResult); break;
    case KindFormulaNumber:
    case KindReal:
    case KindInteger: FormatValue(20, c->format, s, CellNumber(cell)); break;
    case KindLabel: s = HeapString(c->text); break;
    default: break;
    }
}

TFormatCode ParseFormatCode(const std::string& text) {
    if (text.empty()) return FmtDefault;
    const char letter = UpperChar(text[0]);
    int n = 0;
    bool hasDigits = false;
    for (size_t i = 1; i < text.size() && i <= 2 && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        hasDigits = true;
    }
    // The decimals never spill into the next format type.
    const int n15 = std::min(n, 15), n7 = std::min(n, 7);
    switch (letter) {
    case 'F': return TFormatCode(n15);
    case 'S': return TFormatCode(0x10 + n15);
    case 'E': return TFormatCode(0x50 + n15);
    case 'A': return TFormatCode(0x48 + n7);
    case 'C': return TFormatCode(0x20 + n15); // 8..15: fractions
    case 'M': return TFormatCode(0x40 + n7);
    case 'P': return TFormatCode(0x30 + n7);
    case 'G': return FmtGeneral;
    case '+': return FmtBar;
    case 'D':
        // The date styles lie in two runs, 0x72 to 0x74 and 0x79 to 0x7A, because text, hidden and
        // two time styles sit between them.
        if (n >= 1 && n <= 3) return TFormatCode(0x71 + n);
        if (n == 4 || n == 5) return TFormatCode(0x75 + n);
        return 0x72; // no such style: the first date style
    case 'T':
        if (!hasDigits) return FmtText;
        if (n == 1 || n == 2) return TFormatCode(0x76 + n);
        if (n == 3 || n == 4) return TFormatCode(0x78 + n);
        return 0x77; // no such style: the first time style
    case 'H': return FmtHidden;
    case 'X': return FmtText;
    case 'R': return FmtDefault;
    case 'L': return FmtLabelOnly;
    default: return FmtDefault;
    }
}

void FormatCodeText(TFormatCode format, std::string& s) {
    // Indexed by the low four bits of a type 7 code, so the order must match the codes
    // ParseFormatCode returns.
    static const char* const Special[16] = {"+",  "G",  "D1", "D2", "D3", "T", "H",  "T1",
                                            "T2", "D4", "D5", "T3", "T4", "",  "Lb", ""};
    const int f = format & 0x7F;
    const int type = f >> 4;
    const int low = f & 15;
    s.clear();
    // Fixed, scientific and engineering keep up to 15 decimals in bits 0-3;
    // the others hold 0-7 in bits 0-2, and bit 3 makes currency a fraction
    // and comma the A code's.
    const bool wide = type == 0 || type == 1 || type == 5;
    if (type == 7) {
        s = Special[low];
    } else if ((low & 8) && !wide) {
        if (type == 2) s = "Fr" + std::to_string(low & 7);
        if (type == 4) s = "A" + std::to_string(low & 7);
    } else {
        s += "FSC%,EG"[type];
        s += std::to_string(low);
    }
    // Whole, however long: a cut tag would name other decimals.
    if (ActiveSettings.protection) s.insert(0, (format & FmtProtectedBit) ? "Pr " : "Un ");
}

int NearestPaletteIndex(uint32_t colour) {
    auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
    int best = 0, bestDistance = 765;
    for (int i = 0; i < 16; ++i) {
        int distance = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            distance += std::abs(channel(colour, shift) - channel(Palette16[size_t(i)], shift));
        // 0x404040 is 192 away from both black and gray, and the strict comparison keeps black.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

} // namespace krv
