// The clipboard with a private format beside plain text.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include "platform/clipboard.h"

namespace krv {
namespace {

using namespace std::string_literals;

TEST(Clipboard, FormatsAreRegisteredOncePerName) {
    const uint16_t a = RegisterClipboardFormat("KRV32D");
    // Registered formats start at 0xC000, which keeps them clear of predefined ones such as
    // CF_TEXT. An empty name gets 0, which stands for no format.
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(RegisterClipboardFormat("KRV32D"), a);
    EXPECT_NE(RegisterClipboardFormat("OTHER"), a);
    EXPECT_EQ(RegisterClipboardFormat(""), 0);
}

TEST(Clipboard, BothBlocksGoOnTogetherAndComeBackByteForByte) {
    const uint16_t own = RegisterClipboardFormat("KRV32D");
    // The NUL is appended separately and belongs to the block, so the private format must carry it
    // through unchanged.
    const std::string privateBlock = "'caf\xE9;F255\t\r\n"s + '\0';
    ASSERT_TRUE(SetClipboardBlocks({{own, privateBlock}, {CF_TEXT, "caf\xE9\t\r\n"s + '\0'}}));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("KRV32D")));
    // Other programs read Unicode text, without the NUL.
    EXPECT_EQ(data->text(), QStringLiteral(u"caf\u00e9\t\r\n"));
    std::string bytes;
    ASSERT_TRUE(GetClipboardBlock(own, bytes));
    EXPECT_EQ(bytes, privateBlock);
    ASSERT_TRUE(GetClipboardBlock(CF_TEXT, bytes));
    // Unlike the private block, CF_TEXT comes back without the NUL it was stored with.
    EXPECT_EQ(bytes, "caf\xE9\t\r\n");
}

TEST(Clipboard, TextFromElsewhereHasNoPrivateBlock) {
    QGuiApplication::clipboard()->setText(QStringLiteral(u"a\u20ac\tb"));
    std::string bytes;
    EXPECT_FALSE(GetClipboardBlock(RegisterClipboardFormat("KRV32D"), bytes));
    ASSERT_TRUE(GetClipboardBlock(CF_TEXT, bytes));
    // The euro sign is the single byte 0x80 in Windows-1252.
    EXPECT_EQ(bytes, "a\x80\tb");
    // Starts at a value no count can have, so the 0 below must have been written by the call.
    int replaced = -1;
    ASSERT_TRUE(GetClipboardText(bytes, replaced));
    EXPECT_EQ(replaced, 0);
    QGuiApplication::clipboard()->setText(QStringLiteral(u"\u03a9 = \u03a9\u2080"));
    ASSERT_TRUE(GetClipboardText(bytes, replaced));
    // Both omegas and the subscript zero have no byte in that code page; each becomes one question
    // mark and is counted, which makes 3.
    EXPECT_EQ(bytes, "? = ??");
    EXPECT_EQ(replaced, 3);
    EXPECT_FALSE(SetClipboardBlocks({{0x1234, "x"}}));
    EXPECT_FALSE(GetClipboardBlock(0x1234, bytes));
}

} // namespace
} // namespace krv
