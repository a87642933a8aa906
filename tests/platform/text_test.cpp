/*
 * Converts text between QString and Windows-1252 bytes in both directions and checks how
 * characters without a code are treated. They become '?' in the bytes, and their number is
 * available from the conversion or from a separate count, which must agree.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace krv {
namespace {

TEST(Cp1252, RoundTripsEveryByte) {
    std::string all;
    // Includes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, to which the code page assigns no character; they
    // must survive the trip too.
    for (int i = 1; i < 256; ++i)
        all.push_back(char(i));
    EXPECT_EQ(FromQString(ToQString(all)), all);
}

TEST(Cp1252, MapsTheHighControlRangeToItsCharacters) {
    EXPECT_EQ(ToQString("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(ToQString("\x93x\x94"), QString::fromUtf8("\u201Cx\u201D"));
    EXPECT_EQ(FromQString(QString::fromUtf8("\u00E9\u2122")), "\xE9\x99");
    EXPECT_EQ(FromQString(QString::fromUtf8("\u4E2D")), "?");
    EXPECT_EQ(CharToCp1252(0x4E2D), -1);
}

// Every character without a code is counted once, one outside the basic
// plane (two UTF-16 units) too.
TEST(Cp1252, CountsTheCharactersItReplaces) {
    // A question mark already in the text is not counted: the third case yields four of them but 3
    // replacements.
    const struct {
        const char* utf8;
        const char* bytes;
        int replaced;
    } cases[] = {
        {"caf\u00E9 \u20AC5", "caf\xE9 \x80" "5", 0},
        {"\u03A9", "?", 1},
        {"a\u03A9b\u4E2D?\U0001F600", "a?b???", 3},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        const QString s = QString::fromUtf8(c.utf8);
        // Starts at a value no count can have, so an expected 0 proves that it was written.
        int replaced = -1;
        EXPECT_EQ(FromQString(s, replaced), c.bytes) << c.utf8;
        EXPECT_EQ(replaced, c.replaced) << c.utf8;
        EXPECT_EQ(CharsWithoutCode(s), c.replaced) << c.utf8;
    }
}

} // namespace
} // namespace krv
