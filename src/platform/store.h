#pragma once
// The persistent key-value store: integers and texts by key, kept across launches.
//
// A key holds either an integer or a text. Reading it as the other kind reads as
// missing (0, or the text default), exactly as a key that was never written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/listeners.h"

namespace mr {

class Log;

/// A stored value: an integer or a text.
using StoreValue = std::variant<std::int32_t, std::string>;

/// Reported for every write or delete (the headless trace, the HUD and the cloud save listen).
struct StoreChange {
    std::string key;
    std::optional<StoreValue> value;  ///< empty when the key was deleted
};

/// The store's operations; every write is visible to every later read at once.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    /// The integer under `key`, or `fallback` when missing or stored as text.
    virtual std::int32_t get_int(std::string_view key, std::int32_t fallback = 0) const = 0;
    /// Stores an integer under `key` (replacing a text there).
    virtual void set_int(std::string_view key, std::int32_t value) = 0;
    /// The text under `key`, or `fallback` when missing or stored as an integer.
    virtual std::string get_string(std::string_view key, std::string_view fallback = {}) const = 0;
    /// Stores a text under `key` (replacing an integer there).
    virtual void set_string(std::string_view key, std::string_view value) = 0;
    /// True when `key` holds a value of either kind.
    virtual bool has_key(std::string_view key) const = 0;
    /// Removes `key`; nothing happens when it is missing.
    virtual void delete_key(std::string_view key) = 0;

    /// Calls `listener` after every write and delete until the subscription ends. Any
    /// number may listen; see platform/listeners.h for changes during a notification.
    Subscription subscribe(std::function<void(const StoreChange&)> listener) {
        return listeners_.subscribe(std::move(listener));
    }

protected:
    void notify(std::string_view key, std::optional<StoreValue> value) {
        if (listeners_.empty()) return;
        const StoreChange change{std::string(key), std::move(value)};
        listeners_.notify(change);
    }

private:
    Listeners<const StoreChange&> listeners_;
};

/// Opens the game's store in `data_dir` (created when missing). Never fails: a file that
/// cannot be opened or is damaged is logged, kept under a new name, and a fresh store used.
std::unique_ptr<KeyValueStore> open_store(const std::filesystem::path& data_dir, Log& log);

/// A store that lives only in memory (for tools and tests that must not touch disk).
std::unique_ptr<KeyValueStore> make_memory_store();

}  // namespace mr
