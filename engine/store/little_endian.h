#pragma once
// Little-endian fields of files, pool records and formula code: the one
// reader and writer of 16-, 32- and 64-bit values at any byte address.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace krv {

constexpr uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
constexpr uint32_t GetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
constexpr uint64_t GetLE64(const uint8_t* p) { return GetLE32(p) | (uint64_t(GetLE32(p + 4)) << 32); }
constexpr double GetLEDouble(const uint8_t* p) { return std::bit_cast<double>(GetLE64(p)); }

namespace le_detail {
// The low n bytes of v, low byte first: one store where the machine keeps
// that order itself (the compiler does not join a loop of byte stores).
template <int N, class T> constexpr void Put(uint8_t* p, T v) {
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        std::memcpy(p, &v, N);
        return;
    }
    for (int i = 0; i < N; ++i) p[i] = uint8_t(v >> (8 * i));
}
} // namespace le_detail

constexpr void PutLE16(uint8_t* p, uint16_t v) { le_detail::Put<2>(p, v); }
constexpr void PutLE32(uint8_t* p, uint32_t v) { le_detail::Put<4>(p, v); }
constexpr void PutLE64(uint8_t* p, uint64_t v) { le_detail::Put<8>(p, v); }
constexpr void PutLEDouble(uint8_t* p, double v) { PutLE64(p, std::bit_cast<uint64_t>(v)); }

} // namespace krv
