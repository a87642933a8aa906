/*
 * Sounds three beeps of two kinds and checks the total, per-kind and last-kind records they share.
 */
#include "platform/beep.h"

#include <gtest/gtest.h>

namespace krv {
namespace {

TEST(Beeps, AreCountedByKind) {
    // Beeps sounded earlier in the process would otherwise add to the exact counts below.
    ResetBeeps();
    MessageBeep(BeepClamp);
    MessageBeep(BeepDefault);
    MessageBeep(BeepClamp);
    EXPECT_EQ(BeepCount(), 3);
    EXPECT_EQ(BeepCount(BeepClamp), 2);
    EXPECT_EQ(BeepCount(BeepDefault), 1);
    EXPECT_EQ(BeepCount(BeepRefused), 0);
    EXPECT_EQ(LastBeepKind(), BeepClamp);
    ResetBeeps();
    EXPECT_EQ(BeepCount(), 0);
}

} // namespace
} // namespace krv
