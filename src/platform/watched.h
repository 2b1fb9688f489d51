#pragma once
// A component field that tells its owner when it changes, so that a system can keep a
// copy of it in sync by handling only the fields that changed instead of comparing every
// field of every component on every step. It reads and assigns like the plain value:
//
//   box.size = {2, 1, 1};         // the owner's field_changed() runs (only when different)
//   Vec3 s = box.size;            // reads the value
//   box.size->x, box.size.get()   // member access, or the value for templates (glm)

namespace mr {

template <typename T, typename Owner>
class Watched {
public:
    Watched(Owner* owner, T value) : owner_(owner), value_(value) {}
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

    Watched& operator=(const T& value) {
        if (!(value_ == value)) {
            value_ = value;
            owner_->field_changed();
        }
        return *this;
    }
    operator const T&() const { return value_; }  // NOLINT(google-explicit-constructor)
    const T& get() const { return value_; }
    const T* operator->() const { return &value_; }

    friend bool operator==(const Watched& a, const T& b) { return a.value_ == b; }

private:
    Owner* owner_;
    T value_;
};

}  // namespace mr
