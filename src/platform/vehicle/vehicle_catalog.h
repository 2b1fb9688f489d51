#pragma once
// Vehicle tunings by name, read from a JSON list.

#include <filesystem>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/physics/vehicle.h"

namespace mr {

class Log;

/// Vehicle tunings read from a JSON file: {"<list>": [VehicleDef, ...]}. Each entry keeps
/// its whole JSON object so that a game can read its own extra fields.
class VehicleCatalog {
public:
    /// One entry: the physics tuning and the JSON it came from.
    struct Entry {
        physics::VehicleDef def;
        nlohmann::json data;
    };

    /// Reads the list `list_key` of `file`; false (and logged) when the file is missing,
    /// not JSON or an entry is unusable (wrong types, values that cannot be driven). Unusable
    /// entries are skipped; the others are read.
    bool load_file(const std::filesystem::path& file, std::string_view list_key, Log& log);
    /// The entry whose "name" is `name`, or null.
    const Entry* find(std::string_view name) const;
    /// All entries in file order.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

}  // namespace mr
