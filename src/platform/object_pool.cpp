/*
 * Serves small allocations from per-thread free lists, then from the unused tail of the current
 * block, and takes a new block under a lock only when both run out. Sizes outside the pooled range
 * go to the global heap. Freeing repeats the size test to find the origin, so callers must pass
 * the size they allocated with.
 */
#include "platform/object_pool.h"

#include <array>
#include <mutex>
#include <new>
#include <vector>

namespace mr::detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = true;
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kStep = 16;
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kClasses = kLargest / kStep;
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr std::align_val_t kLine{64};

// Blocks live as long as the process (slots of one thread may be freed on another).
struct Blocks {
    std::mutex mutex;
    std::vector<std::byte*> all;
    std::byte* take() {
        std::lock_guard lock(mutex);
        all.push_back(static_cast<std::byte*>(::operator new(kBlockBytes, kLine)));
        return all.back();
    }
};
Blocks& blocks() {
    static Blocks* b = new Blocks;  // never destroyed: objects may outlive static destructors
    return *b;
}

// Written over the freed object's own bytes, so the lists need no extra memory; the smallest slot,
// 16 bytes, has room for the pointer.
struct FreeSlot {
    FreeSlot* next;
};

struct ThreadPools {
    std::array<FreeSlot*, kClasses> free{};
    std::array<std::byte*, kClasses> cursor{};
    std::array<std::byte*, kClasses> end{};
};
thread_local ThreadPools pools;

std::size_t class_of(std::size_t size) {
    // Sizes 1 to 16 map to class 0, 17 to class 1 and 1024 to class 63. Zero would wrap around, so
    // callers exclude it first.
    return (size + kStep - 1) / kStep - 1;
}

}  // namespace

void* pool_allocate(std::size_t size) {
    if (!kPooled || size == 0 || size > kLargest) return ::operator new(size);
    const std::size_t k = class_of(size);
    if (FreeSlot* s = pools.free[k]) {
        pools.free[k] = s->next;
        return s;
    }
    const std::size_t slot = (k + 1) * kStep;
    if (pools.cursor[k] == nullptr ||
        pools.end[k] - pools.cursor[k] < static_cast<std::ptrdiff_t>(slot)) {
        pools.cursor[k] = blocks().take();
        // Rounded down to whole slots: 48-byte slots fill 262128 of 262144 bytes, leaving 16
        // unused.
        pools.end[k] = pools.cursor[k] + (kBlockBytes / slot) * slot;
    }
    void* p = pools.cursor[k];
    pools.cursor[k] += slot;
    return p;
}

void pool_free(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (!kPooled || size == 0 || size > kLargest) {
        ::operator delete(p);
        return;
    }
    const std::size_t k = class_of(size);
    auto* s = static_cast<FreeSlot*>(p);
    // The last slot freed is the first one reused.
    s->next = pools.free[k];
    pools.free[k] = s;
}

}  // namespace mr::detail
