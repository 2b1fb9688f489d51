/*
 * Loads vehicle tunings from a named array in a JSON file and looks them up by name. A file that
 * fails to open or parse, or lacks the array, adds nothing, whereas a bad entry costs only itself.
 * Loading appends to entries_, so several files can build one catalog, but pointers returned by
 * find may dangle after a later load.
 */
#include "platform/vehicle/vehicle_catalog.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/json_file.h"
#include "platform/log.h"

namespace mr {

bool VehicleCatalog::load_file(const std::filesystem::path& file, std::string_view list_key,
                               Log& log) {
    std::ifstream in(file);
    if (!in) {
        log.errorf("Vehicle file {} could not be opened", file.string());
        return false;
    }
    std::string error;
    const std::optional<nlohmann::json> parsed = parse_json(in, error);
    if (!parsed || !parsed->is_object()) {
        log.errorf("Vehicle file {} is not valid JSON ({})", file.string(),
                   parsed ? "it is not an object" : error);
        return false;
    }
    const nlohmann::json& doc = *parsed;
    const auto list = doc.find(list_key);
    if (list == doc.end() || !list->is_array()) {
        log.errorf("Vehicle file {} has no \"{}\" list", file.string(), list_key);
        return false;
    }
    bool all_good = true;
    for (std::size_t i = 0; i < list->size(); ++i) {
        // A bad entry is skipped; the ones after it are still read.
        try {
            auto def = (*list)[i].get<physics::VehicleDef>();
            // check reports a problem as text, empty meaning usable. Throwing it sends bad values
            // down the same path as the exceptions get raises for wrong types.
            if (const std::string why = physics::check(def); !why.empty())
                throw std::runtime_error(why);
            entries_.push_back(Entry{std::move(def), (*list)[i]});
        } catch (const std::exception& e) {
            log.errorf("Vehicle file {}: entry {} is skipped: {}", file.string(), i, e.what());
            all_good = false;
        }
    }
    return all_good;
}

const VehicleCatalog::Entry* VehicleCatalog::find(std::string_view name) const {
    for (const Entry& e : entries_) {
        // With duplicate names the entry loaded first wins.
        if (e.def.name == name) return &e;
    }
    return nullptr;
}

}  // namespace mr
