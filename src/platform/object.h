#pragma once
// Identity and weak references for everything that lives in a scene.
//
// Every scene object and component is registered in the game's ObjectTable under a
// generation-checked id. `Ref<T>` holds such an id: once the object is destroyed the
// slot's generation moves on and the reference reads as missing. This is what the
// game's "does it exist" tests are.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/object_pool.h"

namespace mr {

class ObjectTable;

/// Index + generation; index 0 is never used, so a default id is "none".
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(ObjectId, ObjectId) = default;
};

/// Base of scene objects and components: something a `Ref` can point at.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Scene objects and components live in the engine's object pool (object_pool.h).
    static void* operator new(std::size_t size) { return detail::pool_allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::pool_free(p, size); }
    static void* operator new(std::size_t size, std::align_val_t a) {
        return ::operator new(size, a);
    }
    static void operator delete(void* p, std::size_t size, std::align_val_t a) noexcept {
        ::operator delete(p, size, a);
    }

    /// This object's id in its game's table.
    ObjectId id() const { return id_; }
    /// The table this object is registered in (null before registration).
    ObjectTable* table() const { return table_; }

private:
    friend class ObjectTable;
    ObjectId id_{};
    ObjectTable* table_ = nullptr;
};

/// Slot map from ids to live objects. Owned by the running game.
class ObjectTable {
public:
    ObjectTable();
    /// Registers `object` and gives it an id.
    void add(Object& object);
    /// Unregisters `object`; every reference to it reads as missing from now on.
    void remove(Object& object);
    /// The same by id, without touching the object (which unregisters nothing more when
    /// it is destroyed later).
    void release(ObjectId id);
    /// The live object with `id`, or null.
    Object* get(ObjectId id) const {
        if (id.index == 0 || id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    /// Number of live objects.
    std::size_t size() const { return live_; }

private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

/// Weak reference to a scene object or component; reads as null once it is destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    /// References `object` (may be null).
    Ref(T* object) {  // NOLINT(google-explicit-constructor): refs are written like pointers
        if (object) {
            table_ = object->Object::table();
            id_ = object->Object::id();
        }
    }
    Ref(T& object) : Ref(&object) {}
    template <typename U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The object, or null when it was never set or has been destroyed.
    T* get() const { return table_ ? static_cast<T*>(table_->get(id_)) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    /// True while the object exists.
    explicit operator bool() const { return get() != nullptr; }
    /// True when an object was given, even if it has been destroyed since.
    bool was_set() const { return table_ != nullptr; }
    /// Forgets the object.
    void reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    ObjectTable* table_ = nullptr;
    ObjectId id_{};
};

}  // namespace mr
