#pragma once
// Storage for scene objects and components: fixed-size slots carved from large blocks,
// one free list per size (16-byte steps up to 1 KiB; larger ones come from the heap).
//
// A scene of tens of thousands of objects is then laid out in creation order, so that
// walking it (to tell it is going, and to free it) reads memory in sequence, and freeing
// a slot is putting it on its list: leaving a scene costs in proportion to its size,
// where the general heap's bookkeeping for so many small pieces did not. Slots are
// reused by later objects of the same size; blocks stay with the process. Free lists are
// per thread, so no lock is taken; a slot freed by another thread than the one that took
// it simply joins that thread's list.
//
// Builds with AddressSanitizer take every object from the heap, so that use after free
// is still caught.

#include <cstddef>

namespace mr::detail {

void* pool_allocate(std::size_t size);
void pool_free(void* p, std::size_t size) noexcept;

/// Allocator for the small lists every object holds (its components, its children), so
/// that they lie with the objects rather than scattered over the heap.
template <typename T>
struct PoolAllocator {
    static_assert(alignof(T) <= 16, "pool slots are 16-byte aligned");
    using value_type = T;
    PoolAllocator() = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
    T* allocate(std::size_t n) { return static_cast<T*>(pool_allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool_free(p, n * sizeof(T)); }
    template <typename U>
    friend bool operator==(const PoolAllocator&, const PoolAllocator<U>&) {
        return true;
    }
};

}  // namespace mr::detail
