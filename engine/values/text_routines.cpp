/*
 * Supplies string editing, conversion between numbers and text, and small wrappers around the
 * host, the error flag and the character sets. StrToNumber carries most of the weight: it scans
 * the text into a DecimalValue, strips its zeros and passes it to DecimalToDouble, which settles
 * short numbers with one floating-point operation and corrects an estimate for the others by
 * comparing exact BigUInt products. The scan reads DecimalChar at each call, while the character
 * tests see a new separator only after BuildCharSets has run.
 */
#include "engine/values/text_routines.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/host/engine_host.h"

namespace krv {

uint8_t UseRdtsc = 0;

// ---------------------------------------------------------------- strings

void UpperStr(std::string& s) {
    for (char& c : s) c = UpperChar(c);
}

std::string Upper(std::string s) {
    UpperStr(s);
    return s;
}

void LowerStr(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

void ProperStr(std::string& s) {
    bool wordStart = true;
    for (char& c : s) {
        if (wordStart) {
            c = UpperChar(c);
        } else if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
        wordStart = c == ' ';
    }
}

void TrimSpaces(std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out.push_back(c);
    if (!out.empty() && out.front() == ' ') out.erase(0, 1);
    if (!out.empty() && out.back() == ' ') out.pop_back();
    s = std::move(out);
}

void RemoveSpaces(std::string& s) { s.erase(std::remove(s.begin(), s.end(), ' '), s.end()); }

void SqueezeUpper(std::string& s) {
    RemoveSpaces(s);
    UpperStr(s);
}

// Bytes from 128 up go as well, leaving only 32 to 127; the casts matter because char may be
// signed.
void StripControlChars(std::string& s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return uint8_t(c) < 32 || uint8_t(c) >= 128; }),
            s.end());
}

// Drops the first character whatever it is; substr(1) would throw on an empty text.
void StripPrefix(const std::string& s, std::string& out) { out = s.empty() ? std::string() : s.substr(1); }

// A negative n would become a huge length when cast to size_t, so it is clamped to 0 first.
void RepeatChar(char ch, int n, std::string& s) { s.assign(size_t(std::clamp(n, 0, MaxStrLen)), ch); }

// Overwrites in place and never lengthens dst: "XYZ" at position 0 of "abcd" loses its 'X' before
// the start and gives "YZcd".
void OverlayText(const std::string& src, std::string& dst, int pos) {
    for (size_t i = 0; i < src.size(); ++i) {
        const int64_t at = int64_t(pos) + int64_t(i); // 1-based
        if (at < 1) continue;
        if (at > int64_t(dst.size())) break;
        dst[size_t(at - 1)] = src[i];
    }
}

int ColumnWidthChars(int col) { return Host().ColumnWidthChars(col); }

// ---------------------------------------------------------------- numbers

namespace {

// Just enough unsigned big-integer arithmetic to compare a decimal value with
// the midpoints between doubles exactly.
class BigUInt {
public:
    BigUInt() = default;
    explicit BigUInt(uint64_t v) {
        while (v) {
            limbs_.push_back(uint32_t(v));
            v >>= 32;
        }
    }

    // Replaces the value by value x m + add. A zero has no limbs, so add alone becomes the first
    // limb, which lets a number grow digit by digit from nothing. The 64-bit step cannot overflow,
    // as (2^32 - 1)^2 + 2^32 - 1 is below 2^64.
    void MulAdd(uint32_t m, uint32_t add) {
        uint64_t carry = add;
        for (uint32_t& l : limbs_) {
            const uint64_t t = uint64_t(l) * m + carry;
            l = uint32_t(t);
            carry = t >> 32;
        }
        if (carry) limbs_.push_back(uint32_t(carry));
        Trim();
    }

    void MulPow10(int64_t n) {
        for (; n >= 9; n -= 9) MulAdd(1000000000u, 0);
        static const uint32_t small[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        if (n > 0) MulAdd(small[n], 0);
    }

    void ShiftLeft(int64_t bits) {
        if (limbs_.empty() || bits <= 0) return;
        const size_t whole = size_t(bits / 32);
        const int part = int(bits % 32);
        limbs_.insert(limbs_.begin(), whole, 0u);
        // Skipped for whole limbs, since shifting a 32-bit value right by 32 is undefined.
        if (part) {
            uint32_t carry = 0;
            for (size_t i = whole; i < limbs_.size(); ++i) {
                const uint32_t v = limbs_[i];
                limbs_[i] = (v << part) | carry;
                carry = v >> (32 - part);
            }
            if (carry) limbs_.push_back(carry);
        }
    }

    BigUInt operator*(const BigUInt& o) const {
        BigUInt r;
        if (limbs_.empty() || o.limbs_.empty()) return r;
        r.limbs_.assign(limbs_.size() + o.limbs_.size(), 0u);
        for (size_t i = 0; i < limbs_.size(); ++i) {
            uint64_t carry = 0;
            for (size_t j = 0; j < o.limbs_.size(); ++j) {
                const uint64_t t = uint64_t(limbs_[i]) * o.limbs_[j] + r.limbs_[i + j] + carry;
                r.limbs_[i + j] = uint32_t(t);
                carry = t >> 32;
            }
            r.limbs_[i + o.limbs_.size()] = uint32_t(carry);
        }
        r.Trim();
        return r;
    }

    friend int Compare(const BigUInt& a, const BigUInt& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (size_t i = a.limbs_.size(); i > 0; --i)
            if (a.limbs_[i - 1] != b.limbs_[i - 1]) return a.limbs_[i - 1] < b.limbs_[i - 1] ? -1 : 1;
        return 0;
    }

private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }
    // Base 2^32, least significant limb first, with no zero limb at the top, so Compare may go by
    // the limb count; zero is the empty vector.
    std::vector<uint32_t> limbs_;
};

// The value digits x 10^exp10, digits without leading or trailing zeros.
struct DecimalValue {
    std::string digits;
    int64_t exp10 = 0;
};

// A positive finite double as m x 2^k with m < 2^53 and k >= -1074.
void SplitDouble(double b, uint64_t& m, int& k) {
    int ex = 0;
    std::frexp(b, &ex); // b = f x 2^ex with 0.5 <= f < 1
    // For 1.0, ex is 1, k is -52 and m is 2^52. Subnormals have a fixed spacing of 2^-1074, so the
    // limit below gives them an m with fewer bits.
    k = ex - 53;
    if (k < -1074) k = -1074;
    m = uint64_t(std::ldexp(b, -k)); // exact, below 2^53
}

// Compares the decimal value with the midpoint between m x 2^k and (m+1) x 2^k.
int CompareWithMidpoint(const BigUInt& scaledDigits, const BigUInt& pow10Den, uint64_t m, int k) {
    // value = D x 10^e, midpoint = (2m + 1) x 2^(k-1); both sides are
    // multiplied by 10^max(-e,0) x 2^max(1-k,0) to make them integers.
    BigUInt left = scaledDigits;
    left.ShiftLeft(std::max(1 - k, 0));
    BigUInt right = pow10Den * BigUInt(2 * m + 1);
    right.ShiftLeft(std::max(k - 1, 0));
    return Compare(left, right);
}

// The correctly rounded double of a decimal value (ties to even); false when
// the value is too large for a double.
bool DecimalToDouble(DecimalValue v, double& out) {
    out = 0.0;
    if (v.digits.empty()) return true;
    // Beyond 800 digits only whether the rest is non-zero matters: no midpoint
    // between doubles has that many significant digits.
    if (v.digits.size() > 800) {
        // Keeps 800 digits and a '1' in place of the rest, 801 in all. StrToNumber has stripped
        // trailing zeros, so the rest is never zero.
        v.exp10 += int64_t(v.digits.size()) - 801;
        v.digits.resize(800);
        v.digits.push_back('1');
    }
    const int64_t n = int64_t(v.digits.size());
    const int64_t magnitude = n + v.exp10; // value < 10^magnitude
    // The first digit is not zero, so the value is at least 10^310 here, above the largest double
    // of about 1.8 x 10^308.
    if (magnitude > 310) return false;
    if (magnitude <= -324) return true;    // below half the smallest double

    static const double exactPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t lead = 0;
    const int64_t leadDigits = std::min<int64_t>(n, 19);
    for (int64_t i = 0; i < leadDigits; ++i) lead = lead * 10 + uint64_t(v.digits[size_t(i)] - '0');
    // Fifteen digits stay below 2^53 and powers up to 10^22 are exact doubles. "12.5" is 125 with
    // exponent -1, hence 125 / 10.
    if (n <= 15 && v.exp10 >= -22 && v.exp10 <= 22) {
        // Both operands are exact, so one IEEE operation rounds correctly.
        const double d = double(lead);
        out = v.exp10 >= 0 ? d * exactPow10[v.exp10] : d / exactPow10[-v.exp10];
        return true;
    }

    // An estimate within a few units in the last place, then exact correction.
    const long double estimate = (long double)lead * std::pow(10.0L, (long double)(v.exp10 + n - leadDigits));
    // Capped so that the conversion never leaves the range of a double; whether the value
    // overflows is settled by the exact comparison in the loop.
    double b = estimate >= (long double)DBL_MAX ? DBL_MAX : double(estimate);

    BigUInt scaledDigits;
    for (char c : v.digits) scaledDigits.MulAdd(10, uint32_t(c - '0'));
    BigUInt pow10Den(1);
    if (v.exp10 >= 0)
        scaledDigits.MulPow10(v.exp10);
    else
        pow10Den.MulPow10(-v.exp10);

    for (int step = 0; step < 1000; ++step) {
        uint64_t m = 0;
        int k = 0;
        // frexp reports exponent 0 for zero, which would place the midpoint far too high; the true
        // spacing there is 2^-1074.
        if (b == 0.0) {
            m = 0;
            k = -1074;
        } else {
            SplitDouble(b, m, k);
        }
        int c = CompareWithMidpoint(scaledDigits, pow10Den, m, k);
        // Above the upper midpoint, or on it with an odd m, the next double up is the better one;
        // past DBL_MAX that means overflow.
        if (c > 0 || (c == 0 && (m & 1))) {
            if (b == DBL_MAX) return false;
            b = std::nextafter(b, HUGE_VAL);
            continue;
        }
        if (b > 0.0) {
            // The lower midpoint is taken from the neighbour's own m and k, because just below a
            // power of two the doubles lie twice as close.
            const double below = std::nextafter(b, 0.0);
            uint64_t mb = 0;
            int kb = 0;
            if (below == 0.0) {
                kb = -1074;
            } else {
                SplitDouble(below, mb, kb);
            }
            c = CompareWithMidpoint(scaledDigits, pow10Den, mb, kb);
            if (c < 0 || (c == 0 && (m & 1))) {
                b = below;
                continue;
            }
        }
        break;
    }
    out = b;
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// errpos is 0 on success and otherwise the 1-based place where reading failed, with x set to 0.
// Leading spaces are skipped, trailing ones are not: "5 " fails at 2.
void StrToNumber(const std::string& s, double& x, int& errpos) {
    x = 0.0;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n && s[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const size_t numberStart = i;
    auto fail = [&](size_t at) {
        x = 0.0;
        errpos = int(std::min<size_t>(at + 1, size_t(INT32_MAX)));
    };

    DecimalValue v;
    bool sawPoint = false, sawDigit = false;
    int64_t fractionDigits = 0;
    for (; i < n; ++i) {
        const char c = s[i];
        if (IsDigit(c)) {
            sawDigit = true;
            if (sawPoint) ++fractionDigits;
            // Leading zeros are dropped but still counted as fraction digits: "0.05" stores "5"
            // with two of them, so 5 x 10^-2.
            if (c != '0' || !v.digits.empty()) v.digits.push_back(c);
        } else if ((c == '.' || c == DecimalChar) && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    // A lone decimal character counts as completed with zeros: ".", "5.", ".5".
    if (!sawDigit && !sawPoint) return fail(numberStart);

    int64_t exponent = 0;
    if (i < n && (s[i] == 'E' || s[i] == 'e')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (s[j] == '+' || s[j] == '-')) {
            expNegative = s[j] == '-';
            ++j;
        }
        if (j >= n || !IsDigit(s[j])) return fail(j);
        // The exponent stops growing at nine digits, far beyond a double's range, while the
        // remaining digits are still consumed.
        for (; j < n && IsDigit(s[j]); ++j)
            if (exponent < 100000000) exponent = exponent * 10 + (s[j] - '0');
        if (expNegative) exponent = -exponent;
        i = j;
    }
    if (i < n) return fail(i);

    // Integer digits then fraction digits: value = digits x 10^(exponent - fraction).
    int64_t exp10 = exponent - std::min<int64_t>(fractionDigits, 1000000000);
    // Leading zeros were never stored; a fraction's zeros before the first
    // significant digit only shift the exponent, which fractionDigits holds.
    size_t trailing = 0;
    while (trailing < v.digits.size() && v.digits[v.digits.size() - 1 - trailing] == '0') ++trailing;
    // "1200" becomes "12" with exponent 2. An all-zero number ends with no digits, which
    // DecimalToDouble takes as 0.
    v.digits.resize(v.digits.size() - trailing);
    v.exp10 = exp10 + int64_t(trailing);

    double magnitude = 0.0;
    if (!DecimalToDouble(v, magnitude)) return fail(numberStart);
    x = negative ? -magnitude : magnitude;
    errpos = 0;
}

void IntText(int64_t n, std::string& s) {
    // Negating as unsigned gives the right magnitude for INT64_MIN too, which has no positive
    // int64_t.
    uint64_t u = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    char buf[24];
    int p = sizeof buf;
    do {
        buf[--p] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (n < 0) buf[--p] = '-';
    s.assign(buf + p, sizeof buf - size_t(p));
}

void HexWord(int n, std::string& s) {
    s = "$";
    // Prints the low 16 bits alone: 255 gives "$00FF" and -1 gives "$FFFF".
    for (int shift = 12; shift >= 0; shift -= 4) s.push_back("0123456789ABCDEF"[(n >> shift) & 15]);
}

int16_t RoundToInt(double x) {
    if (!(std::fabs(x) < 2147483647.0)) return 1; // NaN lands here too
    double r = std::floor(x);
    const double frac = x - r; // exact in this range
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, the last because
    // its floor, -3, is odd.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    const int64_t whole = int64_t(r);
    // Only the low 16 bits are kept, so 40000 comes back as -25536.
    return int16_t(uint16_t(uint64_t(whole) & 0xFFFFu));
}

// ---------------------------------------------------------------- error flag

void SetCalcError() { CalcError = 1; }

// ---------------------------------------------------------------- character classes

bool IsNumberStart(char c) { return InCharSet(ValueStartChars, c); }
bool IsPointTrigger(char c) { return InCharSet(OperatorChars, c); }
bool IsLabelPrefix(char c) { return InCharSet(LabelPrefixChars, c); }

// ---------------------------------------------------------------- system services

void SpeakerTone(int frequency, int duration) { Host().Tone(frequency, duration); }

void VersionText(std::string& s) {
    constexpr double ProgramVersion = 1.601;
    // 1.601 gives 160, the third decimal being dropped, and so the text "1.60k".
    const int hundredths = int(ProgramVersion * 100.0 + 0.5);
    std::string whole, frac;
    IntText(hundredths / 100, whole);
    IntText(hundredths % 100 + 100, frac); // keeps the leading zero
    s = whole + "." + frac.substr(1) + "k";
}

} // namespace krv
