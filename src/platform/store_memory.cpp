/*
 * Answers reads from an in-memory map and sends each change down one path: update the map, call
 * the persist hook, then notify listeners. A derived store overrides the hook, so a value that
 * fails to save still reads back.
 */
#include "platform/store_memory.h"

namespace mr {

std::int32_t MemoryStore::get_int(std::string_view key, std::int32_t fallback) const {
    const StoreValue* value = find(key);
    if (value == nullptr) return fallback;
    const auto* number = std::get_if<std::int32_t>(value);
    return number != nullptr ? *number : fallback;
}

void MemoryStore::set_int(std::string_view key, std::int32_t value) {
    put(key, value);
}

std::string MemoryStore::get_string(std::string_view key, std::string_view fallback) const {
    const StoreValue* value = find(key);
    if (value == nullptr) return std::string(fallback);
    const auto* text = std::get_if<std::string>(value);
    return text != nullptr ? *text : std::string(fallback);
}

void MemoryStore::set_string(std::string_view key, std::string_view value) {
    put(key, std::string(value));
}

bool MemoryStore::has_key(std::string_view key) const {
    return find(key) != nullptr;
}

void MemoryStore::delete_key(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    // A missing key is still handed on: the file may hold it (written by another game
    // process), and the listener hears of every call.
    persist(key, nullptr);
    notify(key, std::nullopt);
}

void MemoryStore::persist(std::string_view, const StoreValue*) {}

// The pointer leads into the map: it survives a rehash but dangles once the key is erased.
const StoreValue* MemoryStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it != values_.end() ? &it->second : nullptr;
}

void MemoryStore::put(std::string_view key, StoreValue value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Assigning the variant switches its kind too: setting 7 over a text leaves only the
        // integer.
        it->second = std::move(value);
    } else {
        it = values_.emplace(std::string(key), std::move(value)).first;
    }
    persist(key, &it->second);
    // The value is copied here, so a listener that rewrites or deletes this key cannot alter the
    // change being reported.
    notify(key, it->second);
}

}  // namespace mr
