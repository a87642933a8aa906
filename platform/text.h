#pragma once
// The one pair of conversions between the model's Windows-1252 bytes and Qt
// text, and the one pair for file names, which the model keeps as the bytes
// the file system keeps.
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

// Every caption, label, field and list that shows a file name shows it
// through ShownFileName, and a name typed or picked comes back through
// ModelFileName.
std::string ModelFileName(const QString& name);
QString ShownFileName(const std::string& name);
// A file name put into the model's text (a message): the characters
// ShownFileName shows, in Windows-1252.
std::string FileNameText(const std::string& name);

} // namespace krv
