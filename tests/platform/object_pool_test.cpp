// The storage of scene objects and components: slots of every size are aligned, never
// overlap, come back for reuse, and a slot may be freed on another thread than the one
// that took it.

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/object_pool.h"

namespace mr::detail {
namespace {

struct Taken {
    unsigned char* p;
    std::size_t size;
};

TEST(ObjectPool, SlotsOfEverySizeAreAlignedApartAndKeepWhatIsWritten) {
    std::vector<Taken> taken;
    for (int round = 0; round < 2; ++round) {  // the second round reuses the first's slots
        for (std::size_t size : {1u, 8u, 16u, 17u, 100u, 512u, 1000u, 1024u, 1025u, 5000u}) {
            for (int i = 0; i < 300; ++i) {
                auto* p = static_cast<unsigned char*>(pool_allocate(size));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
                std::memset(p, static_cast<int>(taken.size() & 0xFF), size);
                taken.push_back({p, size});
            }
        }
        for (std::size_t i = 0; i < taken.size(); ++i) {
            for (std::size_t b = 0; b < taken[i].size; ++b)
                ASSERT_EQ(taken[i].p[b], static_cast<unsigned char>(i & 0xFF)) << "slot " << i;
        }
        for (const Taken& t : taken) pool_free(t.p, t.size);
        taken.clear();
    }
}

TEST(ObjectPool, FreedSlotIsHandedOutAgain) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "sanitizer builds take every object from the heap";
#endif
    void* a = pool_allocate(48);
    pool_free(a, 48);
    void* b = pool_allocate(40);  // the same size class
    EXPECT_EQ(a, b);
    pool_free(b, 40);
}

TEST(ObjectPool, SlotFreedOnAnotherThreadIsUsable) {
    std::vector<void*> slots;
    for (int i = 0; i < 100; ++i) slots.push_back(pool_allocate(64));
    std::thread other([&] {
        for (void* p : slots) pool_free(p, 64);
        // The other thread now hands them out.
        void* p = pool_allocate(64);
        std::memset(p, 1, 64);
        pool_free(p, 64);
    });
    other.join();
    void* mine = pool_allocate(64);
    std::memset(mine, 2, 64);
    pool_free(mine, 64);
}

}  // namespace
}  // namespace mr::detail
