#include "engine/store/memory_pool.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KRV_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KRV_POOL_POISONS 1
#endif
#endif
#ifdef KRV_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace krv {

uint8_t PoolOutOfMemory = 0;

namespace pool_detail {
uint8_t* BlockStart[PoolSlotCount] = {};
}

namespace {

struct PoolSlot {
    uint8_t* block = nullptr;
    uint16_t rover = 0;
    uint16_t owner = 0;
    uint16_t used = 0;
    // At least the largest free chunk: a block that cannot hold a request
    // is passed over without walking its free list.
    uint16_t largest = 0;
};

PoolSlot Slots[PoolSlotCount];
uint16_t Capacity = 0;
uint16_t CurrentKey = 1;
uint16_t CachedKey = 0; // 0: no key cached
int KeyBlock = 0;
uint16_t KeyCounter = 0;
int HighestBlock = -1;
// Slots are claimed lowest first, so none above this one has an owner:
// walks over owners stop here.
int HighestOwned = -1;
uint32_t TotalBytes = 0;
uint32_t FreeCounter = 0;
// The sum of the slots' used bytes, kept as they change: the memory
// figures and the readers' free-memory test ask for it often.
uint32_t UsedTotal = 0;
uint32_t Refusals = 0;
// Every slot below it has an owner: the search for an ownerless slot
// starts here.
int OwnerlessFloor = 0;
// For the key whose blocks were last searched, per group of 64 slots, at
// least the largest free chunk among the group's blocks of that key: a
// search for a chunk passes over the groups that cannot hold it.
constexpr int RoomGroupSlots = 64;
constexpr int RoomGroups = (PoolSlotCount + RoomGroupSlots - 1) / RoomGroupSlots;
uint16_t RoomKey = 0; // 0: the figures are not kept for any key
uint16_t GroupRoom[RoomGroups];
// Keys handed out and not yet released: a wrapped counter must skip them.
std::bitset<65536> LiveKeys;
// The smallest chunk refused to FullKey since the last free: a search that
// failed once fails again until something is given back.
uint16_t FullKey = 0;
uint16_t FullChunk = 0;

constexpr uint16_t FirstChunk = 4;
constexpr uint16_t FreshChunkSize = 7928;

void Refuse() {
    PoolOutOfMemory = 1;
    ++Refusals;
}

void ForgetFull() { FullKey = 0; }

// A slot of RoomKey that may have gained room.
void NoteRoom(int i) {
    if (Slots[i].owner != RoomKey || !Slots[i].block) return;
    uint16_t& g = GroupRoom[i / RoomGroupSlots];
    g = std::max(g, Slots[i].largest);
}

void Claim(int i) {
    Slots[i].owner = CurrentKey;
    HighestOwned = std::max(HighestOwned, i);
    NoteRoom(i);
}

void LoseOwner(int i) {
    Slots[i].owner = 0;
    OwnerlessFloor = std::min(OwnerlessFloor, i);
}

void ForgetRoom() { RoomKey = 0; }

// Every block the current key may use was searched in vain.
void RefuseFull(uint16_t c) {
    if (FullKey != CurrentKey || c < FullChunk) FullChunk = c;
    FullKey = CurrentKey;
    Refuse();
}

inline uint16_t Rd(const uint8_t* b, uint16_t off) {
    uint16_t v;
    std::memcpy(&v, b + off, 2);
    return v;
}
inline void Wr(uint8_t* b, uint16_t off, uint16_t v) { std::memcpy(b + off, &v, 2); }
inline uint16_t ChunkSize(const uint8_t* b, uint16_t o) { return Rd(b, o); }
inline uint16_t ChunkNext(const uint8_t* b, uint16_t o) { return Rd(b, o + 2); }
inline void SetChunkSize(uint8_t* b, uint16_t o, uint16_t v) { Wr(b, o, v); }
inline void SetChunkNext(uint8_t* b, uint16_t o, uint16_t v) { Wr(b, o + 2, v); }

// The blocks live in one reserved area, slot i's at i x 8192, taken from the
// system when the first block opens. The system's pages come zeroed and
// are touched only when used; the pool's closing returns them, so they read
// as zero again. Only a block kept from a released document is cleared.
uint8_t* Area = nullptr;
constexpr size_t AreaBytes = size_t(PoolSlotCount) * PoolBlockSize;

uint8_t* AreaBlock(int i) {
    if (!Area) {
        void* a = mmap(nullptr, AreaBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (a == MAP_FAILED) return nullptr;
        Area = static_cast<uint8_t*>(a);
    }
    return Area + size_t(i) * PoolBlockSize;
}

// The blocks of released documents keep their pages for the documents that
// come next, which clear them: clearing a block costs less than the
// system's taking back, faulting in and zeroing of its pages again.
std::bitset<PoolSlotCount> Kept;

// Gives the pages of slots first..last back to the system.
void ReturnBlocks(int first, int last) {
    if (Area && first <= last)
        madvise(Area + size_t(first) * PoolBlockSize, size_t(last - first + 1) * PoolBlockSize, MADV_DONTNEED);
}

// Every slot up to the highest one ever used goes back to its empty state;
// the slots above it were never touched.
void ClearSlots() {
    const int top = std::max(HighestBlock, HighestOwned);
    ReturnBlocks(0, HighestBlock);
    Kept.reset();
    std::fill(Slots, Slots + (top + 1), PoolSlot{});
    std::fill(pool_detail::BlockStart, pool_detail::BlockStart + (top + 1), nullptr);
}

// In the sanitizer build a free chunk is poisoned past its two header words
// (all the pool reads of it), and a chunk is unpoisoned when it is handed
// out: a read through a reference to memory given back is reported.
void PoisonFree(uint8_t* b, uint16_t chunk, uint32_t end) {
#ifdef KRV_POOL_POISONS
    if (end > chunk + 4u) ASAN_POISON_MEMORY_REGION(b + chunk + 4, end - chunk - 4u);
#else
    (void)b, (void)chunk, (void)end;
#endif
}
void UnpoisonTaken(uint8_t* b, uint16_t chunk, uint16_t c) {
#ifdef KRV_POOL_POISONS
    ASAN_UNPOISON_MEMORY_REGION(b + chunk, c);
#else
    (void)b, (void)chunk, (void)c;
#endif
}

// A fresh block's bytes are zero already: only the two chunk heads are written.
void FormatBlock(uint8_t* b) {
    SetChunkSize(b, 0, 0);
    SetChunkNext(b, 0, FirstChunk);
    SetChunkSize(b, FirstChunk, FreshChunkSize);
    SetChunkNext(b, FirstChunk, 0);
    // The bytes past the fresh chunk are never handed out either.
    PoisonFree(b, FirstChunk, PoolBlockSize);
}

// Next-fit carve of c bytes from slot i; returns the offset or 0.
uint16_t Carve(int i, uint16_t c) {
    PoolSlot& s = Slots[i];
    if (s.largest < c) return 0;
    uint8_t* b = s.block;
    const uint16_t start = s.rover;
    uint16_t prev = start;
    uint16_t cur = ChunkNext(b, prev);
    uint16_t largest = 0;
    for (;;) {
        const uint16_t size = ChunkSize(b, cur);
        largest = std::max(largest, size);
        if (size >= c) {
            uint16_t out;
            if (size == c) {
                SetChunkNext(b, prev, ChunkNext(b, cur));
                out = cur;
            } else {
                SetChunkSize(b, cur, size - c);
                out = cur + (size - c);
            }
            UnpoisonTaken(b, out, c);
            s.rover = prev;
            s.used += c;
            UsedTotal += c;
            FreeCounter -= c;
            return out;
        }
        if (cur == start) {
            s.largest = largest; // the whole list was seen
            return 0;
        }
        prev = cur;
        cur = ChunkNext(b, cur);
    }
}

// Opens a block in slot i if it has none. False when the heap refuses.
bool EnsureBlock(int i) {
    PoolSlot& s = Slots[i];
    if (s.block) return true;
    s.block = AreaBlock(i);
    if (!s.block) return false;
    pool_detail::BlockStart[i] = s.block;
    if (Kept.test(size_t(i))) {
        Kept.reset(size_t(i));
        UnpoisonTaken(s.block, 0, PoolBlockSize);
        std::memset(s.block, 0, PoolBlockSize);
    }
    FormatBlock(s.block);
    s.largest = FreshChunkSize;
    s.rover = 0;
    s.used = 0;
    Claim(i);
    if (i > HighestBlock) {
        HighestBlock = i;
        if (HighestBlock >= Capacity) PoolOutOfMemory = 1;
    }
    return true;
}

// The offset of the last chunk CarveFromOtherBlock handed out.
uint16_t CarvedAt = 0;

// Step 4 of a request: the lowest block of the current key other than the
// key block that can give c bytes carves them; its slot, or -1.
int CarveFromOtherBlock(uint16_t c) {
    if (RoomKey != CurrentKey) {
        RoomKey = CurrentKey;
        std::fill(std::begin(GroupRoom), std::end(GroupRoom), 0);
        for (int i = 0; i <= HighestBlock; ++i) NoteRoom(i);
    }
    for (int g = 0; g * RoomGroupSlots <= HighestBlock; ++g) {
        if (GroupRoom[g] < c) continue;
        const int last = std::min(HighestBlock, (g + 1) * RoomGroupSlots - 1);
        uint16_t room = 0;
        for (int i = g * RoomGroupSlots; i <= last; ++i) {
            const PoolSlot& s = Slots[i];
            if (s.owner != CurrentKey || !s.block) continue;
            // A block without that many free bytes cannot hold the chunk: skip its free list.
            if (i != KeyBlock && FreshChunkSize - s.used >= c) {
                if (uint16_t off = Carve(i, c)) {
                    CarvedAt = off;
                    return i;
                }
            }
            room = std::max(room, s.largest);
        }
        // The group was searched whole: its figure is now the blocks' own.
        GroupRoom[g] = room;
    }
    return -1;
}

PoolRef MakeRef(int slot, uint16_t off) { return static_cast<PoolRef>(slot) * PoolBlockSize + off; }

void PoolExitProc() { ClosePool(); }

// Blocks still held at program exit go back to the heap.
struct PoolUnitInit {
    PoolUnitInit() { std::atexit(PoolExitProc); }
} RegisterPoolExit;

// The system's physical memory (what GlobalMemoryStatus reports elsewhere).
uint64_t SystemPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0) return uint64_t(PoolMaxCapacity) * PoolBlockSize;
    return uint64_t(pages) * uint64_t(page);
}

} // namespace

void InitPool(uint64_t physicalMemory) {
    ClearSlots();
    if (physicalMemory == 0) physicalMemory = SystemPhysicalMemory();
    Capacity = static_cast<uint16_t>(std::min<uint64_t>(physicalMemory / PoolBlockSize, PoolMaxCapacity));
    HighestBlock = -1;
    HighestOwned = -1;
    KeyBlock = 0;
    CachedKey = 0;
    CurrentKey = 1;
    // The counter never rests on 0 once a key was handed out: with none, no bit is set.
    if (KeyCounter) LiveKeys.reset();
    KeyCounter = 0;
    ForgetFull();
    ForgetRoom();
    OwnerlessFloor = 0;
    UsedTotal = 0;
    PoolOutOfMemory = 0;
    TotalBytes = uint32_t(Capacity) * PoolBlockSize;
    FreeCounter = TotalBytes;
}

void ClosePool() {
    PoolOutOfMemory = 0;
    ClearSlots();
    HighestBlock = -1;
    HighestOwned = -1;
    CachedKey = 0;
    KeyBlock = 0;
    ForgetFull();
    ForgetRoom();
    OwnerlessFloor = 0;
    UsedTotal = 0;
    FreeCounter = TotalBytes;
}

void NewPoolKey(uint16_t& key) {
    // The 16-bit counter wraps in a long run: 0 means "no owner", and a key
    // that still owns blocks would let one document free another's cells.
    auto taken = [](uint16_t k) {
        if (k == 0 || LiveKeys.test(k)) return true;
        return std::any_of(Slots, Slots + (HighestOwned + 1), [k](const PoolSlot& s) { return s.owner == k; });
    };
    do ++KeyCounter;
    while (taken(KeyCounter));
    LiveKeys.set(KeyCounter);
    key = KeyCounter;
}
void GetPoolKey(uint16_t& key) { key = CurrentKey; }
void SetPoolKey(uint16_t key) { CurrentKey = key; }

namespace {

// Every request the fast path does not take, out of line so that the fast
// path keeps its registers.
[[gnu::noinline]] void GetMemSlow(PoolRef& p, uint32_t size) {
    p = 0;
    if (size > PoolLargestRequest) {
        ++Refusals;
        return;
    }
    const uint16_t c = static_cast<uint16_t>(ChunkBytes(size));
    if (FreeCounter < PoolRefuseBelow || (FullKey == CurrentKey && c >= FullChunk)) {
        Refuse();
        return;
    }
    // The cached block must still be ours: a block whose last chunk was freed
    // lost its owner and may have been claimed by another key since.
    if (CachedKey == CurrentKey && Slots[KeyBlock].owner != CurrentKey) {
        if (Slots[KeyBlock].owner == 0)
            Claim(KeyBlock);
        else
            CachedKey = 0;
    }
    if (CachedKey != CurrentKey) {
        int found = -1;
        for (int i = 0; i <= Capacity; ++i) {
            if (Slots[i].owner == CurrentKey || Slots[i].owner == 0) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            RefuseFull(c);
            return;
        }
        Claim(found);
        CachedKey = CurrentKey;
        KeyBlock = found;
    }
    for (;;) {
        if (!EnsureBlock(KeyBlock)) {
            ++Refusals; // the heap's refusal leaves the flag alone
            return;
        }
        Claim(KeyBlock);
        if (uint16_t off = Carve(KeyBlock, c)) {
            p = MakeRef(KeyBlock, off);
            return;
        }
        const int found = CarveFromOtherBlock(c);
        if (found >= 0) {
            // Go on from here next time rather than rescanning the full blocks.
            KeyBlock = found;
            p = MakeRef(found, CarvedAt);
            return;
        }
        // Every block of ours is full: take the lowest ownerless slot, so that
        // blocks emptied or released earlier are reused before the pool grows.
        int next = -1;
        for (int i = OwnerlessFloor; i <= Capacity; ++i) {
            if (Slots[i].owner == 0) {
                next = i;
                break;
            }
        }
        OwnerlessFloor = next < 0 ? Capacity + 1 : next;
        if (next < 0) {
            RefuseFull(c);
            return;
        }
        KeyBlock = next;
        Claim(KeyBlock);
    }
}

// The fast path's taking of bytes from the end of the key block's chunk at,
// free bytes long, past the rover: the block's and the pool's figures, and
// the chunk shortened or out of the free list. The offset of the bytes taken.
[[gnu::always_inline]] inline uint32_t TakeFromRoverChunk(PoolSlot& s, uint8_t* before, uint8_t* at, uint32_t free,
                                                          uint32_t bytes) {
    s.used = uint16_t(s.used + bytes);
    UsedTotal += bytes;
    FreeCounter -= bytes;
    if (RoomKey == CurrentKey) { // NoteRoom of a block known to be ours
        uint16_t& g = GroupRoom[uint32_t(KeyBlock) / RoomGroupSlots];
        g = std::max(g, s.largest);
    }
    const uint32_t rest = free - bytes;
    if (rest)
        Wr(at, 0, uint16_t(rest));
    else
        std::memcpy(before + 2, at + 2, 2);
    return uint32_t(at - s.block) + rest;
}

} // namespace

void PoolGetMem(PoolRef& p, uint32_t size) {
    // The common case, Carve's first step taken here: the key block is still
    // ours and the chunk past its rover holds the request. Nothing else of a
    // request changes in that case (the block is there and owned, so the
    // claim only notes its room). Written so that few figures live at once:
    // the path then saves no registers.
    if (size > PoolLargestRequest || CachedKey != CurrentKey || FreeCounter < PoolRefuseBelow) return GetMemSlow(p, size);
    const uint32_t c = ChunkBytes(size);
    if (FullKey == CurrentKey && c >= FullChunk) return GetMemSlow(p, size);
    PoolSlot& s = Slots[KeyBlock];
    if (s.owner != CurrentKey || !s.block || s.largest < c) return GetMemSlow(p, size);
    uint8_t* const b = s.block;
    uint8_t* const before = b + s.rover;
    uint8_t* const at = b + Rd(before, 2);
    const uint32_t free = Rd(at, 0);
    if (free < c) return GetMemSlow(p, size);
    const uint32_t out = TakeFromRoverChunk(s, before, at, free, c);
    UnpoisonTaken(b, uint16_t(out), uint16_t(c));
    p = uint32_t(KeyBlock) * PoolBlockSize + out;
}

int PoolGetRun(const uint32_t* sizes, int n, PoolRef* out) {
    // The fast path of PoolGetMem request after request, while the chunk
    // past the rover holds them: what none of them changes (the key, the
    // block, its owner, its largest figure, the full-pool note) is read
    // once, and they are carved from the chunk's end one below the other.
    if (n <= 0 || CachedKey != CurrentKey) return 0;
    PoolSlot& s = Slots[KeyBlock];
    if (s.owner != CurrentKey || !s.block) return 0;
    uint8_t* const b = s.block;
    uint8_t* const before = b + s.rover;
    uint8_t* const at = b + Rd(before, 2);
    const uint32_t free = Rd(at, 0);
    // Every chunk below this passes the block's and the full pool's tests.
    const uint32_t bound = std::min<uint32_t>(s.largest + 1u, FullKey == CurrentKey ? FullChunk : PoolBlockSize);
    const uint32_t counter = FreeCounter;
    uint32_t taken = 0;
    int k = 0;
    for (; k < n; ++k) {
        const uint32_t size = sizes[k];
        const uint32_t c = ChunkBytes(size);
        if (size > PoolLargestRequest || c >= bound || c > free - taken || counter - taken < PoolRefuseBelow) break;
        taken += c;
        out[k] = taken;
    }
    if (k == 0) return 0;
    const uint32_t end = TakeFromRoverChunk(s, before, at, free, taken) + taken;
    for (int i = 0; i < k; ++i) {
        const uint32_t off = end - out[i];
        UnpoisonTaken(b, uint16_t(off), uint16_t(ChunkBytes(sizes[i])));
        out[i] = uint32_t(KeyBlock) * PoolBlockSize + off;
    }
    return k;
}

void PoolFreeMem(PoolRef p, uint32_t size) {
    if (p == 0 || size > PoolLargestRequest) return;
    const int slot = static_cast<int>(p / PoolBlockSize);
    if (slot > HighestBlock || slot >= PoolSlotCount || !Slots[slot].block) return;
    PoolSlot& s = Slots[slot];
    uint8_t* b = s.block;
    const uint16_t o = static_cast<uint16_t>(p % PoolBlockSize);
    const uint16_t c = static_cast<uint16_t>(ChunkBytes(size));

    uint16_t h = s.rover;
    uint16_t g = ChunkNext(b, h);
    bool placed = false;
    do {
        if (h < g ? (h < o && o < g) : (h < o && o < g + 8183)) {
            placed = true;
            break;
        }
        h = g;
        g = ChunkNext(b, g);
    } while (h != s.rover);
    if (!placed) return;

    SetChunkSize(b, o, c);
    if (o + c == g) {
        SetChunkSize(b, o, c + ChunkSize(b, g));
        SetChunkNext(b, o, ChunkNext(b, g));
    } else {
        SetChunkNext(b, o, g);
    }
    uint16_t merged = ChunkSize(b, o);
    uint16_t start = o;
    if (h != 0 && h + ChunkSize(b, h) == o) {
        merged = ChunkSize(b, h) + ChunkSize(b, o);
        SetChunkSize(b, h, merged);
        SetChunkNext(b, h, ChunkNext(b, o));
        start = h;
    } else {
        SetChunkNext(b, h, o);
    }
    PoisonFree(b, start, uint32_t(start) + merged);
    s.largest = std::max(s.largest, merged);
    s.rover = h;
    const uint16_t given = std::min(s.used, c);
    s.used = uint16_t(s.used - given);
    UsedTotal -= given;
    NoteRoom(slot);
    if (s.used == 0) LoseOwner(slot);
    FreeCounter += c;
    ForgetFull();
}

void ReleasePoolKey(uint16_t key) {
    for (int i = 0; i <= HighestOwned; ++i) {
        PoolSlot& s = Slots[i];
        if (s.owner != key) continue;
        FreeCounter += s.used;
        UsedTotal -= s.used;
        if (s.block) Kept.set(size_t(i));
        s = PoolSlot{};
        pool_detail::BlockStart[i] = nullptr;
        OwnerlessFloor = std::min(OwnerlessFloor, i);
    }
    LiveKeys.reset(key);
    KeyBlock = 0;
    CachedKey = 0;
    ForgetFull();
}

uint32_t PoolCapacity() { return PoolFixedTotal; }
uint32_t PoolTotal() { return PoolFixedTotal; }

uint32_t PoolKeyBytes(uint16_t key) {
    uint32_t n = 0;
    for (int i = 0; i <= HighestOwned; ++i)
        if (Slots[i].owner == key) n += Slots[i].used;
    return n;
}

// Ownerless slots hold no used bytes, so the running sum is the owned slots' sum.
uint32_t PoolUsedBytes() { return UsedTotal; }

uint32_t PoolFreeBytes() { return PoolTotal() - PoolUsedBytes(); }
bool HasFreeMemory() { return PoolFreeBytes() > 16000; }

uint32_t PoolRoomBytes() {
    // Each slot up to the capacity offers one fresh chunk's bytes, and the
    // counter refuses below its mark.
    const uint64_t handedOut = TotalBytes - FreeCounter;
    const uint64_t slots = uint64_t(Capacity + 1) * FreshChunkSize;
    const uint64_t bySlots = slots > handedOut ? slots - handedOut : 0;
    const uint64_t byCounter = FreeCounter > PoolRefuseBelow ? FreeCounter - PoolRefuseBelow : 0;
    return uint32_t(std::min(bySlots, byCounter));
}

uint32_t PoolFreeCounter() { return FreeCounter; }
uint32_t PoolRefusalCount() { return Refusals; }
int PoolHighestBlock() { return HighestBlock; }
uint16_t PoolSlotOwner(int slot) { return Slots[slot].owner; }
uint16_t PoolSlotUsed(int slot) { return Slots[slot].used; }

PoolRef NewHeapString(std::string_view s) {
    const size_t n = std::min<size_t>(s.size(), PoolStringMax);
    PoolRef p;
    PoolGetMem(p, uint32_t(n + 1));
    if (!p) return 0;
    uint8_t* d = PoolPtrFast(p);
    d[0] = uint8_t(n);
    std::memcpy(d + 1, s.data(), n);
    return p;
}

void FreeHeapString(PoolRef& p) {
    if (uint8_t* d = PoolPtr(p)) PoolFreeMem(p, uint32_t(d[0]) + 1);
    p = 0;
}

void AssignHeapString(PoolRef& p, std::string_view s) {
    const size_t n = std::min<size_t>(s.size(), PoolStringMax);
    const uint8_t* d = PoolPtr(p);
    if (!d || d[0] != n) {
        FreeHeapString(p);
        PoolGetMem(p, uint32_t(n + 1));
    }
    if (uint8_t* w = PoolPtr(p)) {
        w[0] = uint8_t(n);
        std::memcpy(w + 1, s.data(), n);
    }
}

std::string HeapString(PoolRef p) {
    const uint8_t* d = PoolPtr(p);
    if (!d) return {};
    return std::string(reinterpret_cast<const char*>(d + 1), d[0]);
}

} // namespace krv
