#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "engine/store/memory_pool.h"

#if defined(__SANITIZE_ADDRESS__)
#define KRV_TEST_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KRV_TEST_POISONING 1
#endif
#endif
#ifdef KRV_TEST_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace krv {
namespace {

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool(uint64_t(PoolMaxCapacity) * PoolBlockSize);
        NewPoolKey(key);
        SetPoolKey(key);
    }
    void TearDown() override { ClosePool(); }
    static uint32_t Offset(PoolRef p) { return p % PoolBlockSize; }
    static int Slot(PoolRef p) { return int(p / PoolBlockSize); }
    uint16_t key = 0;
};

TEST_F(PoolTest, ChunkSizesAreMultiplesOfFour) {
    struct Case { uint32_t request, chunk; } cases[] = {
        {0, 4}, {1, 4}, {3, 4}, {4, 8}, {8, 12}, {33, 36}, {7927, 7928},
    };
    for (auto c : cases) EXPECT_EQ(ChunkBytes(c.request), c.chunk) << c.request;
}

TEST_F(PoolTest, CarvesFromTheEndOfAFreshBlock) {
    PoolRef a, b;
    PoolGetMem(a, 33);
    PoolGetMem(b, 33);
    EXPECT_EQ(Offset(a), 7896u);
    EXPECT_EQ(Offset(b), 7860u);
    EXPECT_EQ(PoolSlotUsed(Slot(a)), 72);
    EXPECT_EQ(PoolFreeCounter(), uint32_t(PoolMaxCapacity) * PoolBlockSize - 72);
}

TEST_F(PoolTest, LargestRequestFillsAFreshBlockAndLargerIsRefused) {
    PoolRef a, b, c;
    PoolGetMem(a, 7927);
    EXPECT_EQ(Offset(a), 4u);
    PoolGetMem(b, 4);
    EXPECT_NE(Slot(b), Slot(a)); // the first block is full
    PoolGetMem(c, 7928);
    EXPECT_EQ(c, 0u);
}

TEST_F(PoolTest, FreeingMergesSoTheBlockIsWholeAgain) {
    std::vector<PoolRef> refs;
    for (int i = 0; i < 50; ++i) {
        PoolRef p;
        PoolGetMem(p, 33);
        refs.push_back(p);
    }
    const int slot = Slot(refs[0]);
    // Free in an order that needs forward and backward merges.
    for (size_t i = 0; i < refs.size(); i += 2) PoolFreeMem(refs[i], 33);
    for (size_t i = 1; i < refs.size(); i += 2) PoolFreeMem(refs[i], 33);
    EXPECT_EQ(PoolSlotUsed(slot), 0);
    EXPECT_EQ(PoolSlotOwner(slot), 0);
    PoolRef big;
    PoolGetMem(big, 7927);
    EXPECT_EQ(Slot(big), slot);
    EXPECT_EQ(Offset(big), 4u);
}

TEST_F(PoolTest, DoubleFreeAndForeignAddressesAreIgnored) {
    PoolRef a, b;
    PoolGetMem(a, 10);
    PoolGetMem(b, 10);
    PoolFreeMem(a, 10);
    const uint32_t counter = PoolFreeCounter();
    PoolFreeMem(a, 10);
    PoolFreeMem(0, 10);
    PoolFreeMem(4000 * PoolBlockSize + 100, 10);
    EXPECT_EQ(PoolFreeCounter(), counter);
    EXPECT_EQ(PoolSlotUsed(Slot(b)), 12);
}

// In the sanitizer build what the pool gave back is poisoned, past the two
// header words its free list keeps, until it is handed out again; so are
// the bytes of a block that are never handed out.
TEST_F(PoolTest, FreeChunksArePoisonedInTheSanitizerBuild) {
#ifndef KRV_TEST_POISONING
    GTEST_SKIP() << "not a sanitizer build";
#else
    auto poisoned = [](PoolRef p, uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i)
            if (!__asan_address_is_poisoned(PoolPtr(p) + i)) return false;
        return true;
    };
    auto addressable = [](PoolRef p, uint32_t n) { return __asan_region_is_poisoned(PoolPtr(p), n) == nullptr; };
    PoolRef a, b, c;
    PoolGetMem(a, 33);
    PoolGetMem(b, 33);
    PoolGetMem(c, 33);
    EXPECT_TRUE(addressable(a, 36) && addressable(b, 36) && addressable(c, 36));
    const PoolRef tail = a - Offset(a) + 7932;
    EXPECT_TRUE(poisoned(tail, 0, PoolBlockSize - 7932));
    PoolFreeMem(b, 33);
    EXPECT_TRUE(addressable(b, 4));
    EXPECT_TRUE(poisoned(b, 4, 36));
    // Merged with its neighbours: the header words of the absorbed chunks too.
    PoolFreeMem(c, 33);
    PoolFreeMem(a, 33);
    EXPECT_TRUE(poisoned(b, 0, 36));
    EXPECT_TRUE(poisoned(a, 0, 36));
    PoolRef again;
    PoolGetMem(again, 33);
    EXPECT_EQ(again, a);
    EXPECT_TRUE(addressable(again, 36));
#endif
}

TEST_F(PoolTest, KeysNeverShareABlock) {
    uint16_t k2, k3;
    NewPoolKey(k2);
    NewPoolKey(k3);
    // A third document takes a block and is released again.
    SetPoolKey(k3);
    PoolRef t;
    PoolGetMem(t, 100);
    ReleasePoolKey(k3);
    std::vector<PoolRef> one, two;
    for (int i = 0; i < 600; ++i) {
        PoolRef p;
        SetPoolKey(key);
        PoolGetMem(p, 33);
        one.push_back(p);
        SetPoolKey(k2);
        PoolGetMem(p, 33);
        two.push_back(p);
    }
    for (PoolRef p : one) EXPECT_EQ(PoolSlotOwner(Slot(p)), key);
    for (PoolRef p : two) EXPECT_EQ(PoolSlotOwner(Slot(p)), k2);
    EXPECT_EQ(PoolKeyBytes(key), 600u * 36);
    EXPECT_EQ(PoolKeyBytes(k2), 600u * 36);
}

TEST_F(PoolTest, EmptiedBlockIsClaimedBeforeANewOneOpens) {
    PoolRef a;
    PoolGetMem(a, 33);
    PoolFreeMem(a, 33);
    EXPECT_EQ(PoolSlotOwner(Slot(a)), 0);
    uint16_t k2;
    NewPoolKey(k2);
    SetPoolKey(k2);
    PoolRef b;
    PoolGetMem(b, 33);
    EXPECT_EQ(Slot(b), Slot(a));
    EXPECT_EQ(PoolHighestBlock(), 0);
}

// A block whose last chunk was freed loses its owner; the same key carving
// from it again must own it, or another key could claim and release it with
// our live data inside.
TEST_F(PoolTest, CarvedBlockAlwaysBelongsToTheCurrentKey) {
    PoolRef a;
    PoolGetMem(a, 33);
    PoolFreeMem(a, 33);
    PoolRef live;
    PoolGetMem(live, 33);
    ASSERT_EQ(Slot(live), Slot(a));
    EXPECT_EQ(PoolSlotOwner(Slot(live)), key);

    uint16_t k2;
    NewPoolKey(k2);
    SetPoolKey(k2);
    PoolRef other;
    PoolGetMem(other, 33);
    EXPECT_NE(Slot(other), Slot(live));
    ReleasePoolKey(k2);
    ASSERT_NE(PoolPtr(live), nullptr);
    EXPECT_EQ(PoolSlotOwner(Slot(live)), key);
}

TEST_F(PoolTest, ReleaseReturnsEveryBlockOfTheKey) {
    for (int i = 0; i < 1000; ++i) {
        PoolRef p;
        PoolGetMem(p, 100);
    }
    const uint32_t before = PoolFreeCounter();
    const uint32_t used = PoolKeyBytes(key);
    EXPECT_EQ(used, 1000u * 104);
    ReleasePoolKey(key);
    EXPECT_EQ(PoolKeyBytes(key), 0u);
    EXPECT_EQ(PoolFreeCounter(), before + used);
    EXPECT_EQ(PoolUsedBytes(), 0u);
}

// A block opened in a slot that an earlier block of it left, after a release
// of its key or a new start of the pool, is as zeroed as a fresh one: the
// bytes of every chunk read 0 before the caller writes them.
TEST_F(PoolTest, BlocksOpenedAgainReadZero) {
    auto fillAll = [](uint8_t byte) {
        std::vector<PoolRef> chunks;
        for (int i = 0; i < 300; ++i) { // some 13 blocks
            PoolRef p;
            PoolGetMem(p, 100);
            EXPECT_NE(p, 0u);
            chunks.push_back(p);
        }
        bool zero = true;
        for (PoolRef p : chunks) {
            zero = zero && std::all_of(PoolPtr(p), PoolPtr(p) + 100, [](uint8_t b) { return b == 0; });
            std::fill(PoolPtr(p), PoolPtr(p) + 100, byte);
        }
        return zero;
    };
    EXPECT_TRUE(fillAll(0xAB));
    const int highest = PoolHighestBlock();
    ReleasePoolKey(key);
    uint16_t other = 0;
    NewPoolKey(other);
    SetPoolKey(other);
    EXPECT_TRUE(fillAll(0xCD)) << "after the release";
    EXPECT_EQ(PoolHighestBlock(), highest) << "the released slots were taken again";
    InitPool(uint64_t(PoolMaxCapacity) * PoolBlockSize);
    NewPoolKey(key);
    SetPoolKey(key);
    EXPECT_TRUE(fillAll(0xEF)) << "after a new start of the pool";
}

TEST_F(PoolTest, RefusesBelowEightThousandFreeBytes) {
    InitPool(PoolBlockSize); // capacity 1: the counter starts at 8192
    SetPoolKey(key);
    PoolRef a, b;
    PoolGetMem(a, 192); // counter 8192 - 196 = 7996
    ASSERT_NE(a, 0u);
    PoolOutOfMemory = 0;
    PoolGetMem(b, 1);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(PoolOutOfMemory, 1);
}

// A long run wraps the 16-bit key counter: 0 stands for "no owner", and a
// key handed out again while its holder lives would let one release free
// the other's memory.
TEST_F(PoolTest, WrappedKeyCounterSkipsZeroAndKeysInUse) {
    PoolRef mine, kept = 0;
    PoolGetMem(mine, 33);
    uint16_t keptKey = 0;
    for (int i = 0; i < 70000; ++i) {
        uint16_t k;
        NewPoolKey(k);
        ASSERT_NE(k, 0) << i;
        ASSERT_NE(k, key) << i;
        ASSERT_NE(k, keptKey) << i;
        SetPoolKey(k);
        PoolRef p;
        PoolGetMem(p, 33);
        ASSERT_NE(p, 0u) << i;
        if (i == 10) {
            keptKey = k;
            kept = p;
        } else {
            ReleasePoolKey(k);
        }
    }
    EXPECT_EQ(PoolSlotOwner(Slot(mine)), key);
    EXPECT_EQ(PoolSlotOwner(Slot(kept)), keptKey);
    EXPECT_EQ(PoolKeyBytes(key), 36u);
    EXPECT_EQ(PoolKeyBytes(keptKey), 36u);
}

// Once every block was searched in vain, requests as large are refused at
// once until something is given back; smaller ones and other keys still
// get a search of their own.
TEST_F(PoolTest, FullPoolIsRememberedUntilSomethingIsFreed) {
    InitPool(100 * PoolBlockSize); // the blocks run out before the counter does
    SetPoolKey(key);
    std::vector<PoolRef> cells;
    for (PoolRef p;;) {
        PoolGetMem(p, 33);
        if (!p) break;
        cells.push_back(p);
    }
    ASSERT_GT(PoolFreeCounter(), PoolRefuseBelow);
    const uint32_t refusals = PoolRefusalCount();
    PoolRef p;
    PoolGetMem(p, 33);
    EXPECT_EQ(p, 0u);
    PoolGetMem(p, 200);
    EXPECT_EQ(p, 0u);
    EXPECT_EQ(PoolRefusalCount(), refusals + 2);
    PoolGetMem(p, 1); // the 8 bytes left in each block
    EXPECT_NE(p, 0u);

    PoolFreeMem(cells[5], 33);
    PoolGetMem(p, 33);
    EXPECT_EQ(p, cells[5]);
    PoolGetMem(p, 33);
    EXPECT_EQ(p, 0u);
    ReleasePoolKey(key);
    PoolGetMem(p, 33);
    EXPECT_NE(p, 0u);
}

// The pool's search written plainly: every slot in turn, every free list
// from its rover, the sums counted afresh. The pool keeps figures and
// remembered places to search less; it must still hand out exactly the
// chunks this plain search finds.
class PlainPool {
public:
    explicit PlainPool(int capacity) : capacity_(capacity), free_(uint32_t(capacity) * PoolBlockSize) {}

    PoolRef Get(uint16_t key, uint32_t size) {
        const uint16_t c = uint16_t(ChunkBytes(size));
        if (size > PoolLargestRequest || free_ < PoolRefuseBelow) return 0;
        if (cachedKey_ == key && slots_[keyBlock_].owner != key) {
            if (slots_[keyBlock_].owner == 0)
                slots_[keyBlock_].owner = key;
            else
                cachedKey_ = 0;
        }
        if (cachedKey_ != key) {
            int found = -1;
            for (int i = 0; i <= capacity_ && found < 0; ++i)
                if (slots_[i].owner == key || slots_[i].owner == 0) found = i;
            if (found < 0) return 0;
            slots_[found].owner = key;
            cachedKey_ = key;
            keyBlock_ = found;
        }
        for (;;) {
            Open(keyBlock_, key);
            if (int off = Carve(keyBlock_, c)) return PoolRef(keyBlock_) * PoolBlockSize + PoolRef(off);
            for (int i = 0; i <= highest_; ++i) {
                if (i == keyBlock_ || slots_[i].owner != key || !slots_[i].open) continue;
                if (int off = Carve(i, c)) {
                    keyBlock_ = i;
                    return PoolRef(i) * PoolBlockSize + PoolRef(off);
                }
            }
            int next = -1;
            for (int i = 0; i <= capacity_ && next < 0; ++i)
                if (slots_[i].owner == 0) next = i;
            if (next < 0) return 0;
            keyBlock_ = next;
            slots_[next].owner = key;
        }
    }

    void Free(PoolRef p, uint32_t size) {
        Slot& s = slots_[p / PoolBlockSize];
        const int o = int(p % PoolBlockSize), c = int(ChunkBytes(size));
        auto h = std::prev(s.chunks.lower_bound(o)); // the sentinel at 0 is below every chunk
        auto g = std::next(h);
        int size0 = c;
        if (g != s.chunks.end() && o + c == g->first) {
            size0 += g->second;
            s.chunks.erase(g);
        }
        if (h->first != 0 && h->first + h->second == o) {
            h->second += size0;
        } else {
            s.chunks[o] = size0;
        }
        s.rover = h->first;
        s.used -= c;
        if (s.used == 0) s.owner = 0;
        free_ += uint32_t(c);
    }

    void Release(uint16_t key) {
        for (Slot& s : slots_) {
            if (s.owner != key) continue;
            free_ += uint32_t(s.used);
            s = Slot{};
        }
        cachedKey_ = 0;
        keyBlock_ = 0;
    }

    uint32_t Used() const {
        uint32_t n = 0;
        for (const Slot& s : slots_) n += s.owner ? uint32_t(s.used) : 0;
        return n;
    }
    uint32_t FreeCounter() const { return free_; }
    int Highest() const { return highest_; }
    uint16_t Owner(int i) const { return slots_[i].owner; }

private:
    struct Slot {
        bool open = false;
        uint16_t owner = 0;
        int used = 0;
        int rover = 0;
        std::map<int, int> chunks; // free chunks by offset; 0 is the sentinel
    };

    void Open(int i, uint16_t key) {
        Slot& s = slots_[i];
        s.owner = key;
        if (s.open) return;
        s.open = true;
        s.chunks = {{0, 0}, {4, 7928}};
        s.rover = 0;
        s.used = 0;
        highest_ = std::max(highest_, i);
    }

    // Next fit from the rover round the circular list.
    int Carve(int i, int c) {
        Slot& s = slots_[i];
        auto next = [&](std::map<int, int>::iterator it) {
            return ++it == s.chunks.end() ? s.chunks.begin() : it;
        };
        auto prev = s.chunks.find(s.rover);
        const auto start = prev;
        auto cur = next(prev);
        for (;;) {
            if (cur->second >= c) {
                int out = cur->first;
                if (cur->second == c)
                    s.chunks.erase(cur);
                else
                    out = cur->first + (cur->second -= c);
                s.rover = prev->first;
                s.used += c;
                free_ -= uint32_t(c);
                return out;
            }
            if (cur == start) return 0;
            prev = cur;
            cur = next(cur);
        }
    }

    int capacity_;
    uint32_t free_;
    std::array<Slot, PoolSlotCount> slots_{};
    uint16_t cachedKey_ = 0;
    int keyBlock_ = 0;
    int highest_ = -1;
};

// The chunks the documents of a random test hold, given back and released
// in the pool and in the plain model alike.
struct TLiveChunks {
    struct Live { PoolRef p; uint32_t size; uint16_t key; };
    PlainPool& plain;
    std::vector<Live> live;
    void Add(PoolRef p, uint32_t size, uint16_t key) {
        if (p) live.push_back({p, size, key});
    }
    void Free(size_t i) {
        PoolFreeMem(live[i].p, live[i].size);
        plain.Free(live[i].p, live[i].size);
        live[i] = live.back();
        live.pop_back();
    }
    // The document of key k goes, and a new one takes its place.
    void Replace(uint16_t& k) {
        ReleasePoolKey(k);
        plain.Release(k);
        std::erase_if(live, [&](const Live& l) { return l.key == k; });
        NewPoolKey(k);
    }
    void ExpectSameSlots(int capacity) const {
        EXPECT_EQ(PoolHighestBlock(), plain.Highest());
        for (int i = 0; i <= capacity; ++i) EXPECT_EQ(PoolSlotOwner(i), plain.Owner(i)) << "slot " << i;
    }
};

// Three documents take and give back chunks of every size in a pool small
// enough to run full (in runs of requests alone, then mixed), and one is released and replaced now and then: every
// request gets the chunk the plain search gives, and the figures agree.
TEST_F(PoolTest, HandsOutWhatThePlainSearchFinds) {
    constexpr int capacity = 300; // more than four groups of searched slots
    InitPool(uint64_t(capacity) * PoolBlockSize);
    PlainPool plain(capacity);
    std::mt19937 random(27);
    TLiveChunks chunks{plain, {}};
    uint16_t keys[3];
    for (uint16_t& k : keys) NewPoolKey(k);
    const uint32_t sizes[] = {0, 1, 7, 8, 11, 33, 33, 33, 100, 250, 1000, 4096, 7927};
    for (int step = 0; step < 40000; ++step) {
        // Runs of requests alone fill blocks to their last bytes.
        const int what = step % 10000 < 2000 ? 0 : int(random() % 100);
        if (what < 55 || chunks.live.empty()) {
            const uint16_t k = keys[random() % 3];
            const uint32_t size = sizes[random() % std::size(sizes)];
            SetPoolKey(k);
            PoolRef p;
            PoolGetMem(p, size);
            ASSERT_EQ(p, plain.Get(k, size)) << "step " << step << ", " << size << " bytes";
            chunks.Add(p, size, k);
        } else if (what < 99) {
            chunks.Free(random() % chunks.live.size());
        } else {
            chunks.Replace(keys[random() % 3]);
        }
        ASSERT_EQ(PoolUsedBytes(), plain.Used()) << "step " << step;
        ASSERT_EQ(PoolFreeCounter(), plain.FreeCounter()) << "step " << step;
    }
    chunks.ExpectSameSlots(capacity);
    EXPECT_GT(PoolRefusalCount(), 0u); // the pool did run full
}

// Runs of requests of every length, cells and short texts as a file's
// records ask for them, and the requests a run left over asked for one by
// one, with chunks given back and documents replaced between them, in
// pools that run full (the larger out of blocks, the smaller below the
// counter's mark too): each gets the chunk the plain search gives, and the
// figures agree.
TEST_F(PoolTest, RunsTakeWhatTheirRequestsOneByOneTake) {
    for (const int capacity : {120, 24}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        InitPool(uint64_t(capacity) * PoolBlockSize);
        PlainPool plain(capacity);
        std::mt19937 random(61);
        TLiveChunks chunks{plain, {}};
        uint16_t keys[2];
        for (uint16_t& k : keys) NewPoolKey(k);
        const uint32_t sizes[] = {33, 33, 33, 33, 33, 33, 33, 1, 7, 12, 33, 241, 33, 1000, 7927, 7928};
        int carved = 0, shortRuns = 0;
        for (int step = 0; step < 6000; ++step) {
            const int what = int(random() % 100);
            if (what < 60 || chunks.live.empty()) {
                const uint16_t k = keys[random() % 2];
                SetPoolKey(k);
                uint32_t run[64];
                PoolRef got[64];
                const int n = int(random() % 65);
                for (int i = 0; i < n; ++i) run[i] = sizes[random() % std::size(sizes)];
                const int k0 = PoolGetRun(run, n, got);
                ASSERT_GE(k0, 0);
                ASSERT_LE(k0, n);
                carved += k0;
                shortRuns += k0 < n;
                for (int i = 0; i < n; ++i) {
                    if (i >= k0) PoolGetMem(got[i], run[i]);
                    ASSERT_EQ(got[i], plain.Get(k, run[i])) << "step " << step << ", request " << i << " of " << n
                                                            << ", " << (i < k0 ? "carved" : "alone");
                    chunks.Add(got[i], run[i], k);
                }
            } else if (what < 98) {
                for (int j = int(random() % 40); j >= 0 && !chunks.live.empty(); --j)
                    chunks.Free(random() % chunks.live.size());
            } else {
                chunks.Replace(keys[random() % 2]);
            }
            ASSERT_EQ(PoolUsedBytes(), plain.Used()) << "step " << step;
            ASSERT_EQ(PoolFreeCounter(), plain.FreeCounter()) << "step " << step;
        }
        chunks.ExpectSameSlots(capacity);
        EXPECT_GT(carved, 2000);
        EXPECT_GT(shortRuns, 100);
        EXPECT_GT(PoolRefusalCount(), 0u);
    }
}

TEST_F(PoolTest, FiguresUseTheFixedTotal) {
    PoolRef p;
    PoolGetMem(p, 33);
    EXPECT_EQ(PoolCapacity(), 66842640u);
    EXPECT_EQ(PoolTotal(), 66842640u);
    EXPECT_EQ(PoolUsedBytes(), 36u);
    EXPECT_EQ(PoolFreeBytes(), 66842640u - 36);
    EXPECT_TRUE(HasFreeMemory());
}

TEST_F(PoolTest, HeapStrings) {
    PoolRef s = NewHeapString("hello");
    EXPECT_EQ(HeapString(s), "hello");
    EXPECT_EQ(PoolKeyBytes(key), ChunkBytes(6));
    AssignHeapString(s, "world"); // same length: same chunk
    EXPECT_EQ(HeapString(s), "world");
    AssignHeapString(s, "a longer text");
    EXPECT_EQ(HeapString(s), "a longer text");
    EXPECT_EQ(PoolKeyBytes(key), ChunkBytes(14));
    FreeHeapString(s);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(PoolKeyBytes(key), 0u);
    FreeHeapString(s); // nil is fine
    EXPECT_EQ(HeapString(NewHeapString(std::string(300, 'x'))).size(), 240u);
}

} // namespace
} // namespace krv
