#pragma once
// The program's own block allocator. Every model allocation is made for the
// current document key; a document's memory is returned at once by releasing
// its key. Chunks carry no header: callers give back the size they took.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace krv {

// A pool reference: block slot x 8192 + offset; 0 is nil (offset 0 of every
// block is the never-allocated sentinel). It fits in 30 bits, so formula
// references keep bits 30 and 31 for their "$" marks.
using PoolRef = uint32_t;

constexpr int PoolBlockSize = 8192;
constexpr int PoolSlotCount = 4081;          // slots 0..4080
constexpr int PoolMaxCapacity = 4080;
constexpr uint32_t PoolLargestRequest = 7927;
constexpr uint32_t PoolFixedTotal = 66842640; // the figure the memory reports give
constexpr uint32_t PoolRefuseBelow = 8000;

// Bytes a request of n bytes occupies: a multiple of 4, at least 4.
constexpr uint32_t ChunkBytes(uint32_t n) { return (n & 0xFFFCu) + 4; }

extern uint8_t PoolOutOfMemory;

// physicalMemory 0 means: ask the system.
void InitPool(uint64_t physicalMemory = 0);
void ClosePool();

void NewPoolKey(uint16_t& key);
void GetPoolKey(uint16_t& key);
void SetPoolKey(uint16_t key);

void PoolGetMem(PoolRef& p, uint32_t size);
// Chunks for n requests of the given sizes made in a row, as n calls of
// PoolGetMem would hand them out, for as many of the first requests as the
// current key's block gives without a search: out[0..k) gets them and k is
// returned; the others are the caller's to ask for one by one, in order and
// before any other request.
int PoolGetRun(const uint32_t* sizes, int n, PoolRef* out);
void PoolFreeMem(PoolRef p, uint32_t size);
void ReleasePoolKey(uint16_t key);

uint32_t PoolCapacity();
uint32_t PoolTotal();
uint32_t PoolKeyBytes(uint16_t key);
uint32_t PoolUsedBytes();
uint32_t PoolFreeBytes();
bool HasFreeMemory();
// Bytes the current key could still be given at best (blocks of other keys
// and scattered free bytes may make it less): what large requests are
// weighed against before they start.
uint32_t PoolRoomBytes();
// Requests refused since the pool was set up: a caller that compares it
// before and after knows whether anything it asked for is missing.
uint32_t PoolRefusalCount();

// Diagnostics the memory dialog and the tests read.
uint32_t PoolFreeCounter();
int PoolHighestBlock();
uint16_t PoolSlotOwner(int slot);
uint16_t PoolSlotUsed(int slot);

namespace pool_detail {
extern uint8_t* BlockStart[PoolSlotCount]; // mirrors the slots' blocks
}

// Address of the bytes a reference names; nullptr for nil or a slot with no block.
inline uint8_t* PoolPtr(PoolRef p) {
    const uint32_t slot = p / PoolBlockSize;
    if (p == 0 || slot >= uint32_t(PoolSlotCount)) return nullptr;
    uint8_t* b = pool_detail::BlockStart[slot];
    return b ? b + (p % PoolBlockSize) : nullptr;
}

// For references known to be live (links inside a document's own lists).
inline uint8_t* PoolPtrFast(PoolRef p) { return pool_detail::BlockStart[p / PoolBlockSize] + (p % PoolBlockSize); }

template <class T> inline T* PoolAs(PoolRef p) { return reinterpret_cast<T*>(PoolPtr(p)); }

// Pool strings: a length byte and at most 240 characters in a chunk of
// length + 1 bytes; nil is the empty string.
constexpr int PoolStringMax = 240;
PoolRef NewHeapString(const std::string_view s);
void FreeHeapString(PoolRef& p);
void AssignHeapString(PoolRef& p, std::string_view s);
std::string HeapString(PoolRef p);

} // namespace krv
