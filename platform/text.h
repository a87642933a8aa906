#pragma once
// The one pair of conversions between the model's Windows-1252 bytes and Qt text.
#include <QString>
#include <string>
#include <string_view>

namespace krv {

QString ToQString(std::string_view cp1252);
// Characters without a Windows-1252 code become '?'; replaced counts them.
std::string FromQString(const QString& s);
std::string FromQString(const QString& s, int& replaced);
// How many characters of s have no Windows-1252 code.
int CharsWithoutCode(const QString& s);
// One character; -1 when it has no Windows-1252 code.
int CharToCp1252(char32_t c);
char32_t Cp1252ToChar(unsigned char c);

} // namespace krv
