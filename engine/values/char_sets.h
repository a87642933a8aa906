#pragma once
// Character classes of the formula scanner and of cell entry. They depend on
// the configurable separator, thousands and decimal characters, so they are
// rebuilt whenever one of those changes.
#include <bitset>
#include <cstdint>

namespace krv {

extern char ArgSeparator;  // ","
extern char ThousandsChar; // ","
extern char DecimalChar;   // "."

using TCharSet = std::bitset<256>;

extern TCharSet NameChars;        // A..Z, a..z, _
extern TCharSet LabelPrefixChars; // ' " ^ \ |
extern TCharSet SignChars;        // ( + - @
extern TCharSet RefStartChars;    // $ and A..Z
extern TCharSet OperatorChars;    // & ( * + - / < = > @ and the argument separator
extern TCharSet DigitChars;       // 0..9 ! % and the decimal character
extern TCharSet ValueStartChars;  // DigitChars and SignChars
extern TCharSet DelimiterChars;   // blank ; and the thousands character

inline bool InCharSet(const TCharSet& set, char c) { return set.test(uint8_t(c)); }

void BuildCharSets();

} // namespace krv
