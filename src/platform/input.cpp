#include "platform/input.h"

#include "platform/ui.h"

namespace mr {

float Input::axis(std::string_view name) const {
    auto it = axes_.find(std::string(name));
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::feed_pointer_down(Vec2 p) {
    queue_.push_back({Kind::pointer_down, p, {}});
}
void Input::feed_pointer_move(Vec2 p) {
    queue_.push_back({Kind::pointer_move, p, {}});
}
void Input::feed_pointer_up() {
    // Released where the pointer is when the up is seen (after the moves before it).
    queue_.push_back({Kind::pointer_up, {}, {}});
}
void Input::feed_key_down(std::string_view k) {
    queue_.push_back({Kind::key_down, {}, std::string(k)});
}
void Input::feed_key_up(std::string_view k) {
    queue_.push_back({Kind::key_up, {}, std::string(k)});
}
void Input::set_axis(std::string_view name, float value) {
    axes_[std::string(name)] = value;
}

void Input::feed_touch(int id, Vec2 p) {
    queue_.push_back({Kind::touch, p, {}, id});
}
void Input::feed_touch_up(int id) {
    queue_.push_back({Kind::touch_up, {}, {}, id});
}

bool Input::held_inside(const Rect& r) const {
    if (pointer_held_ && r.contains(pointer_pos_)) return true;
    for (const Vec2& t : extra_touches_) {
        if (r.contains(t)) return true;
    }
    return false;
}

void Input::release_all() {
    queue_.clear();
    if (pointer_held_) queue_.push_back({Kind::pointer_up, {}, {}});
    for (const auto& k : held_) queue_.push_back({Kind::key_up, {}, k});
    axes_.clear();
    touches_.clear();
}

void Input::begin_frame() {
    back_left_over_ = back_pressed() && !back_taken_;
    back_taken_ = false;
    pointer_down_ = pointer_up_ = false;
    down_.clear();
    up_.clear();
    std::unordered_set<int> fingers_down;  // extra fingers that went down this frame
    while (!queue_.empty()) {
        Event& e = queue_.front();
        bool consumed = true;
        switch (e.kind) {
            case Kind::pointer_down:
                if (pointer_up_) {
                    consumed = false;  // up then down in one frame: down next frame
                } else {
                    pointer_down_ = true;
                    pointer_held_ = true;
                    pointer_pos_ = e.pos;
                }
                break;
            case Kind::pointer_move:
                // A move after a down or an up would put that edge somewhere else.
                if (pointer_down_ || pointer_up_)
                    consumed = false;
                else
                    pointer_pos_ = e.pos;
                break;
            case Kind::pointer_up:
                if (pointer_down_) {
                    consumed = false;  // down then up in one frame: up next frame
                } else if (pointer_held_) {
                    pointer_up_ = true;
                    pointer_held_ = false;
                }
                break;
            case Kind::key_down:
                if (up_.contains(e.key)) {
                    consumed = false;
                } else if (!held_.contains(e.key)) {
                    down_.insert(e.key);
                    held_.insert(e.key);
                }
                break;
            case Kind::key_up:
                if (down_.contains(e.key)) {
                    consumed = false;
                } else if (held_.erase(e.key)) {
                    up_.insert(e.key);
                }
                break;
            case Kind::touch:
                // Lifted and put down again within one frame, a finger simply stays held.
                if (touches_.insert_or_assign(e.finger, e.pos).second)
                    fingers_down.insert(e.finger);
                break;
            case Kind::touch_up:
                if (fingers_down.contains(e.finger))
                    consumed = false;  // a tap between two frames is held for one frame
                else
                    touches_.erase(e.finger);
                break;
        }
        if (!consumed) break;
        queue_.pop_front();
    }
    extra_touches_.clear();
    for (const auto& [id, p] : touches_) extra_touches_.push_back(p);
}

}  // namespace mr
