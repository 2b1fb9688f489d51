/*
 * Hands out slots with generations so that stale ids stop matching. A registered object
 * unregisters itself on destruction, so its table must still exist then.
 */
#include "platform/object.h"

namespace mr {

Object::~Object() {
    if (table_) table_->remove(*this);
}

ObjectTable::ObjectTable() {
    slots_.resize(1);
}

void ObjectTable::add(Object& object) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].object = &object;
    object.id_ = ObjectId{index, slots_[index].generation};
    object.table_ = this;
    ++live_;
}

void ObjectTable::remove(Object& object) {
    if (object.table_ != this) return;
    Slot& s = slots_[object.id_.index];
    if (s.object == &object) {
        s.object = nullptr;
        // With slot 5 at generation 1, removal makes it 2, so an old id {5, 1} fails even after
        // the slot is reused.
        ++s.generation;
        free_.push_back(object.id_.index);
        --live_;
    }
    object.table_ = nullptr;
}

void ObjectTable::release(ObjectId id) {
    if (id.index == 0 || id.index >= slots_.size()) return;
    Slot& s = slots_[id.index];
    if (s.generation != id.generation || !s.object) return;
    // The object keeps its table pointer; its later remove() finds another occupant or null and
    // frees nothing twice.
    s.object = nullptr;
    ++s.generation;
    free_.push_back(id.index);
    --live_;
}

}  // namespace mr
