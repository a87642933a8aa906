/*
 * Converts text one character at a time between Windows-1252 and Unicode, using a table for
 * 0x80..0x9F and equal values elsewhere. File names instead go through Qt's file name encoding,
 * and meet the Windows-1252 path only when put into message text.
 */
#include "platform/text.h"

#include <QFile>
#include <QList>

namespace krv {

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five unused codes.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

char32_t Cp1252ToChar(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) {
        char16_t u = kHigh[c - 0x80];
        return u ? u : c; // unused codes keep their C1 value, so they round-trip
    }
    return c;
}

// The inverse of Cp1252ToChar: U+20AC gives 0x80 and U+0081 gives 0x81, but U+0080 gives -1,
// because byte 0x80 already means the euro sign.
int CharToCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] ? kHigh[i] == c : c == char32_t(0x80 + i))
            return 0x80 + i;
    return -1;
}

QString ToQString(std::string_view s) {
    QString out;
    out.reserve(qsizetype(s.size()));
    for (char ch : s)
        out.append(QChar(char16_t(Cp1252ToChar(static_cast<unsigned char>(ch)))));
    return out;
}

std::string FromQString(const QString& s, int& replaced) {
    std::string out;
    out.reserve(size_t(s.size()));
    replaced = 0;
    // Going through UCS-4 makes a surrogate pair one character, so an emoji outside the BMP
    // becomes one '?' and counts once.
    for (char32_t c : s.toUcs4()) {
        const int b = CharToCp1252(c);
        replaced += b < 0;
        out.push_back(b < 0 ? '?' : char(b));
    }
    return out;
}

std::string FromQString(const QString& s) {
    int replaced = 0;
    return FromQString(s, replaced);
}

int CharsWithoutCode(const QString& s) {
    int replaced = 0;
    FromQString(s, replaced);
    return replaced;
}

std::string ModelFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

QString ShownFileName(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

// May lose characters to '?', so the result is for reading and not for opening the file.
std::string FileNameText(const std::string& name) { return FromQString(ShownFileName(name)); }

} // namespace krv
