/*
 * Checks how Qt key events become Windows key codes with a shift state and a typed character, how
 * codes turn back into Qt keys, and how toggled keys are remembered. Events are built by hand and
 * given straight to the translation functions, so no widget or focus is involved. In a result, vk
 * 0 stands for an unknown key and ch -1 for no character.
 */
#include "platform/vkeys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace krv {
namespace {

// With text left empty, a character in the result has to come from the key and modifiers
// themselves, as 13 does for Return.
TKeyStroke Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    return TranslateKeyPress(e);
}

TEST(VirtualKeys, MapQtKeysToWindowsCodes) {
    // Qt names the character, the Windows code names the key: '!' with Shift is the key '1', ':'
    // with Shift is VK_OEM_1. The keypad modifier is what separates the 5 of the number pad from
    // the one in the top row, and Control turns Pause into VK_CANCEL.
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        int vk;
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, VK_LEFT},       {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT},
        {Qt::Key_Home, Qt::NoModifier, VK_HOME},       {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB},
        {Qt::Key_A, Qt::NoModifier, 'A'},              {Qt::Key_7, Qt::NoModifier, '7'},
        {Qt::Key_F6, Qt::ShiftModifier, VK_F1 + 5},    {Qt::Key_Exclam, Qt::ShiftModifier, '1'},
        {Qt::Key_Colon, Qt::ShiftModifier, VK_OEM_1},  {Qt::Key_Period, Qt::NoModifier, VK_OEM_PERIOD},
        {Qt::Key_Slash, Qt::NoModifier, VK_OEM_2},     {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},    {Qt::Key_Pause, Qt::ControlModifier, VK_CANCEL},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN}, {146, Qt::NoModifier, 146},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromQt(c.qt, c.mods), c.vk) << c.qt;
}

TEST(VirtualKeys, PressesCarryTheShiftStateAndTheTypedCharacter) {
    TKeyStroke k = Press(Qt::Key_X, Qt::ShiftModifier, QStringLiteral("X"));
    EXPECT_EQ(k.vk, 'X');
    EXPECT_EQ(k.shift, ssShift);
    EXPECT_EQ(k.ch, 'X');

    k = Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(k.shift, ssCtrl);
    // Control with a letter gives its control character, 1 for A, although the event carries no
    // text.
    EXPECT_EQ(k.ch, 1);

    k = Press(Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    EXPECT_EQ(k.ch, -1); // a menu key, no character

    EXPECT_EQ(Press(Qt::Key_Return).ch, 13);
    EXPECT_EQ(Press(Qt::Key_Escape).ch, 27);
    EXPECT_EQ(Press(Qt::Key_Backspace).ch, 8);
    EXPECT_EQ(Press(Qt::Key_Left).ch, -1);
    EXPECT_EQ(Press(Qt::Key_Backtab, Qt::ShiftModifier).shift, ssShift);
    EXPECT_EQ(Press(Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9))).ch, 0xE9);
}

// Ctrl+Break as Qt names it, and as X sends it: the keysym Break (0xff6b),
// for which Qt gives no key of its own.
TEST(VirtualKeys, ControlBreakArrivesAsQtsPauseAndAsTheKeysymXSends) {
    struct Case {
        int qt;
        quint32 keysym;
        Qt::KeyboardModifiers mods;
        int vk;
        int ch;
    } cases[] = {
        {Qt::Key_Pause, 0xff13, Qt::ControlModifier, VK_CANCEL, 3},
        {0, 0xff6b, Qt::ControlModifier, VK_CANCEL, 3},
        {Qt::Key_unknown, 0xff6b, Qt::ControlModifier, VK_CANCEL, 3},
        {Qt::Key_Pause, 0xff13, Qt::NoModifier, VK_PAUSE, -1},
        // Another key Qt does not know stays unknown.
        {0, 0xff6a, Qt::ControlModifier, 0, -1},
    };
    for (const Case& c : cases) {
        // This constructor takes native codes, with the keysym as the native virtual key. When
        // Qt's key is 0, the keysym is all that distinguishes 0xff6b from 0xff6a.
        const QKeyEvent press(QEvent::KeyPress, c.qt, c.mods, 110, c.keysym, 4);
        const TKeyStroke k = TranslateKeyPress(press);
        EXPECT_EQ(k.vk, c.vk) << std::hex << c.keysym;
        EXPECT_EQ(k.ch, c.ch) << std::hex << c.keysym;
        EXPECT_EQ(k.shift & ssCtrl, c.mods & Qt::ControlModifier ? ssCtrl : 0u) << std::hex << c.keysym;
        const QKeyEvent release(QEvent::KeyRelease, c.qt, c.mods, 110, c.keysym, 4);
        // The release must give the same code as the press, or the control would see a key go down
        // that does not come up.
        EXPECT_EQ(TranslateKeyRelease(release).vk, c.vk) << std::hex << c.keysym;
    }
}

TEST(VirtualKeys, AModifierCountsAsHeldWhilePressedNotAfterRelease) {
    // The event says no modifier is held, so the translation adds the pressed key's own bit.
    EXPECT_EQ(Press(Qt::Key_Shift).shift, ssShift);
    EXPECT_EQ(Press(Qt::Key_Control).shift, ssCtrl);
    // The opposite case: the event still lists Shift, and the translation has to take it out.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    TKeyStroke k = TranslateKeyRelease(up);
    EXPECT_EQ(k.vk, VK_SHIFT);
    EXPECT_EQ(k.shift, 0u);
    EXPECT_EQ(k.ch, -1);
}

TEST(VirtualKeys, SynthesisedKeysRoundTrip) {
    // Passes through Qt's key and back without modifiers, so each code needs a Qt key that leads
    // to it alone. 147 belongs to no named key here and must still return.
    for (int vk : {int('Q'), int('3'), VK_LEFT, VK_F1 + 9, VK_RETURN, VK_DELETE, 147})
        EXPECT_EQ(VirtualKeyFromQt(QtKeyFromVirtualKey(vk), Qt::NoModifier), vk) << vk;
}

TEST(VirtualKeys, InsertStartsOnAndLockKeysToggle) {
    // Toggle state outlives a single call, so each step builds on the one before, and the first
    // checks rely on neither key having been noted earlier in the process. Two presses bring
    // Insert back to on.
    EXPECT_TRUE(KeyToggled(VK_INSERT));
    NoteKeyDown(VK_INSERT);
    EXPECT_FALSE(KeyToggled(VK_INSERT));
    NoteKeyDown(VK_INSERT);
    EXPECT_TRUE(KeyToggled(VK_INSERT));
    EXPECT_FALSE(KeyToggled(VK_CAPITAL));
    NoteKeyDown(VK_CAPITAL);
    EXPECT_TRUE(KeyToggled(VK_CAPITAL));
    SetKeyToggled(VK_CAPITAL, false);
    // With Caps Lock set to off, an ordinary letter must not switch it.
    NoteKeyDown('A');
    EXPECT_FALSE(KeyToggled(VK_CAPITAL));
}

} // namespace
} // namespace krv
