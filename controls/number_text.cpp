/*
 * Converts between field text and numbers without raising errors. The readers skip leading spaces
 * and tabs and stop at the first character that does not fit; the writer formats with a point and
 * then puts in the separator.
 */
#include "controls/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace krv {

namespace {

std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double LeadingNumber(std::string_view text, char sep) {
    std::string_view s = SkipBlanks(text);
    // Copy the numeric start with "." as the separator; from_chars takes
    // neither a "+" nor "inf" or "nan", which we do not want either.
    std::string t;
    // With sep ',' the text " +1,5e2x" is copied as "1.5e2" and reads 150.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            t += '-';
        ++i;
    }
    bool digits = false;
    while (i < s.size() && IsDigit(s[i])) {
        t += s[i++];
        digits = true;
    }
    if (i < s.size() && s[i] == sep) {
        t += '.';
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            t += s[i++];
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // The exponent counts only when a digit follows, so "3e+" reads 3.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        std::string e = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            e += s[j++];
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j]))
                e += s[j++];
            t += e;
        }
    }
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v))
        return 0;
    return v;
}

int LeadingInteger(std::string_view text) {
    std::string_view s = SkipBlanks(text);
    bool neg = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    long long v = 0;
    for (char c : s) {
        if (!IsDigit(c))
            break;
        v = v * 10 + (c - '0');
        // Holding v at INT_MAX + 1 keeps the multiplication from overflowing and still lets
        // "-2147483648" reach INT_MIN.
        if (v > 1LL + INT_MAX)
            v = 1LL + INT_MAX;
    }
    if (neg)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

std::string GeneralNumberText(double x, char sep) {
    char buf[64];
    // 15 digits hide binary rounding: 0.1 + 0.2 gives "0.3".
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    const size_t dot = s.find('.');
    // Text with an exponent is left alone, since stripping zeros would turn "1.5e+20" into
    // "1.5e+2".
    if (dot != std::string::npos && s.find_first_of("eE") == std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    for (char& c : s)
        if (c == '.')
            c = sep;
    return s;
}

} // namespace krv
