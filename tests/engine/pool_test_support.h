#pragma once
// For tests that need the pool full or in small holes.
#include <vector>

#include "engine/store/memory_pool.h"

namespace krv {

// Every chunk the pool still gives to the smallest request, until it refuses:
// freeing a pattern of them leaves holes of a chosen size.
inline std::vector<PoolRef> TakeEveryChunk() {
    std::vector<PoolRef> chunks;
    for (PoolRef p;;) {
        PoolGetMem(p, 1);
        if (!p) return chunks;
        chunks.push_back(p);
    }
}

} // namespace krv
