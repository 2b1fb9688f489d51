#pragma once
// The in-memory half of the store: the map every read is answered from. On its own it
// is the memory store; the SQLite store derives from it and adds the file behind it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/store.h"

namespace mr {

/// Hashes keys so the map can be searched with a string_view without building a string.
struct StoreKeyHash {
    using is_transparent = void;
    /// Hash of the key's bytes.
    std::size_t operator()(std::string_view key) const noexcept {
        return std::hash<std::string_view>{}(key);
    }
};

/// Every key with its value.
using StoreValues = std::unordered_map<std::string, StoreValue, StoreKeyHash, std::equal_to<>>;

/// A store kept only in memory; derived stores keep each change elsewhere too.
class MemoryStore : public KeyValueStore {
public:
    /// An empty store.
    MemoryStore() = default;
    /// A store holding `values` (as loaded from a file).
    explicit MemoryStore(StoreValues values) : values_(std::move(values)) {}

    /// The integer under `key` in memory, or `fallback`.
    std::int32_t get_int(std::string_view key, std::int32_t fallback = 0) const override;
    /// Stores an integer in memory, then persists it and tells the listener.
    void set_int(std::string_view key, std::int32_t value) override;
    /// The text under `key` in memory, or `fallback`.
    std::string get_string(std::string_view key, std::string_view fallback = {}) const override;
    /// Stores a text in memory, then persists it and tells the listener.
    void set_string(std::string_view key, std::string_view value) override;
    /// True when `key` is in memory, of either kind.
    bool has_key(std::string_view key) const override;
    /// Removes `key` from memory, then persists the delete and tells the listener.
    void delete_key(std::string_view key) override;

protected:
    /// Keeps one change beyond memory; `value` is null for a delete. Runs after the map has
    /// changed and before the listener hears of it.
    virtual void persist(std::string_view key, const StoreValue* value);
    /// The current value of `key`, or null when missing.
    const StoreValue* find(std::string_view key) const;

private:
    void put(std::string_view key, StoreValue value);

    StoreValues values_;
};

}  // namespace mr
