#include "platform/text.h"

#include <gtest/gtest.h>

namespace krv {
namespace {

TEST(Cp1252, RoundTripsEveryByte) {
    std::string all;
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

} // namespace
} // namespace krv
