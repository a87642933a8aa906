// File fields and code operands sit at any byte address, low byte first,
// whether written while the program runs or in a table made at compile time.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/store/little_endian.h"

namespace krv {
namespace {

constexpr std::array<uint8_t, 8> Bytes64(uint64_t v) {
    std::array<uint8_t, 8> b{};
    PutLE64(b.data(), v);
    return b;
}
static_assert(Bytes64(0x0807060504030201ull) == std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8});

TEST(LittleEndian, FieldsAtEveryOffsetKeepTheirNeighbours) {
    for (size_t at = 0; at < 8; ++at) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> b(24, 0xEE);
        PutLE16(b.data() + at, 0x0201);
        PutLE32(b.data() + at + 2, 0x06050403);
        PutLE64(b.data() + at + 6, 0x0E0D0C0B0A090807ull);
        std::vector<uint8_t> want(24, 0xEE);
        for (size_t i = 0; i < 14; ++i) want[at + i] = uint8_t(i + 1);
        EXPECT_EQ(b, want);
        EXPECT_EQ(GetLE16(b.data() + at), 0x0201);
        EXPECT_EQ(GetLE32(b.data() + at + 2), 0x06050403u);
        EXPECT_EQ(GetLE64(b.data() + at + 6), 0x0E0D0C0B0A090807ull);
    }
    uint8_t d[8];
    PutLEDouble(d, -2.5);
    EXPECT_EQ(GetLEDouble(d), -2.5);
    EXPECT_EQ(d[7], 0xC0);
}

} // namespace
} // namespace krv
