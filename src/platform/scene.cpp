/*
 * Keeps the ordered scene list and carries out switches between scenes. Requests only record what
 * to do; apply_pending performs it later, so the running scene is not torn down in the middle of
 * its own code. A plain switch takes precedence over a background load and cancels it, and both
 * end in switch_to, which tears down the old scene before building the new one.
 */
#include "platform/scene.h"

#include <algorithm>
#include <cctype>

#include "platform/game.h"

namespace mr {

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char can hold, hence
               // the cast.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// --- registry ---------------------------------------------------------------------

void SceneRegistry::add(std::string name, SceneBuilder builder) {
    if (auto i = index_of(name)) {
        // Replacing in place keeps the scene's build index; the new spelling of the name is taken
        // over too.
        entries_[*i] = Entry{std::move(name), std::move(builder)};
        return;
    }
    entries_.push_back(Entry{std::move(name), std::move(builder)});
}

std::optional<std::size_t> SceneRegistry::index_of(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (iequals(entries_[i].name, name)) return i;
    }
    return std::nullopt;
}

void SceneRegistry::move_to(std::string_view name, std::size_t index) {
    auto from = index_of(name);
    if (!from) return;
    Entry e = std::move(entries_[*from]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*from));
    // The index counts positions after the removal and is clamped to the end: with three scenes,
    // moving one to index 9 puts it at index 2.
    index = std::min(index, entries_.size());
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), std::move(e));
}

// --- manager ------------------------------------------------------------------------

bool SceneManager::load(std::string_view name) {
    auto index = registry_.index_of(name);
    if (!index) {
        game_.log().errorf("Scene \"{}\" is not in the scene list; staying in \"{}\"", name,
                           active_name_);
        return false;
    }
    return load(*index);
}

bool SceneManager::load(std::size_t build_index) {
    if (build_index >= registry_.size()) {
        game_.log().errorf("Scene number {} is not in the scene list; staying in \"{}\"",
                           build_index, active_name_);
        return false;
    }
    cancel_async();
    // A second request before the switch overwrites the first, so the last one wins.
    pending_ = build_index;
    return true;
}

std::shared_ptr<AsyncLoad> SceneManager::load_async(std::string_view name) {
    auto index = registry_.index_of(name);
    if (!index) {
        game_.log().errorf("Scene \"{}\" is not in the scene list; staying in \"{}\"", name,
                           active_name_);
        return nullptr;
    }
    // Only one background load runs at a time: a newer one replaces an older one. A plain
    // switch already asked for still happens, and ends this load with the scene that
    // asked for it.
    cancel_async();
    async_ = std::make_shared<AsyncLoad>();
    async_->scene_name_ = registry_.name_at(*index);
    async_->index_ = *index;
    async_->frames_left_ = load_frames_;
    return async_;
}

void SceneManager::cancel_async() {
    if (async_) {
        async_->cancelled_ = true;
        async_.reset();
    }
}

bool SceneManager::apply_pending() {
    if (pending_) {
        const std::size_t index = *pending_;
        // Cleared before switching, so that a load requested while the new scene is being built
        // stays pending for the next call.
        pending_.reset();
        cancel_async();
        switch_to(index);
        return true;
    }
    if (async_) {
        if (async_->frames_left_ > 0) {
            --async_->frames_left_;
            // With load_frames_ at 4, the first call leaves 3 frames and gives 0.9 * (1 - 3/4) =
            // 0.225; the fourth gives 0.9.
            async_->progress_ = 0.9f * (1.0f - static_cast<float>(async_->frames_left_) /
                                                   static_cast<float>(load_frames_));
        }
        if (async_->frames_left_ == 0 && async_->allow_scene_activation) {
            // Taking the load out of async_ first lets the new scene start its own background load
            // without cancelling this one.
            auto load = std::move(async_);
            switch_to(load->index_);
            load->progress_ = 1.0f;
            load->done_ = true;
            return true;
        }
    }
    return false;
}

void SceneManager::switch_to(std::size_t index) {
    if (!active_name_.empty()) {
        for (auto& fn : unloaded_listeners_) fn(active_name_);
    }
    game_.unload_scene_objects();
    // The name and index are set before building, so the builder already sees the new scene as the
    // active one.
    active_name_ = registry_.name_at(index);
    active_index_ = static_cast<int>(index);
    ++switches_;
    game_.build_scene(registry_.builder_at(index), active_name_);
    game_.log().infof("Scene \"{}\" loaded", active_name_);
    for (auto& fn : loaded_listeners_) fn(active_name_);
}

}  // namespace mr
