/*
 * Loads the garage's prices, colours and livery pictures from a JSON file and applies them to bus
 * materials. garage_data() reads the file on the first request and keeps the result with the game;
 * entries that fail a check are logged and dropped. paint_method() decides both which list is read
 * for a bus and which material paint_bus() changes, so the two stay in step. Callers get the
 * colour number from stored_bus_color() or elsewhere and pass it to paint_bus() with the matching
 * lists.
 */
#include "frontend/garage_data.h"

#include <fstream>
#include <optional>

#include "platform/asset_path.h"
#include "platform/game.h"
#include "platform/json_file.h"
#include "platform/log.h"
#include "platform/render_components.h"
#include "platform/store.h"

namespace mr::game {

namespace {

// "#RRGGBB" or "#RRGGBBAA": the 8-bit colours the garage file writes.
std::optional<Color> parse_hex_color(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    // Alpha starts at 1 and keeps that value when the text has only six digits.
    float c[4] = {0, 0, 0, 1};
    // Each pass reads the two digits after position i and fills channel i / 2. "#FF8000" gives
    // 255, 128 and 0, so red 1, green about 0.5 and blue 0.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        int v = 0;
        for (std::size_t k = 1; k <= 2; ++k) {
            const char ch = text[i + k];
            int d = -1;
            if (ch >= '0' && ch <= '9') d = ch - '0';
            if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
            if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
            if (d < 0) return std::nullopt;
            v = v * 16 + d;
        }
        c[i / 2] = static_cast<float>(v) / 255.0f;
    }
    return Color{c[0], c[1], c[2], c[3]};
}

// A list of five entries read by `one`; a bad entry is logged and the list left empty,
// so nothing is painted from a half-read list.
template <typename T, typename Read>
std::vector<T> read_five(const nlohmann::json& list, Log& log, const std::string& where, Read one) {
    std::vector<T> out;
    if (!list.is_array() || list.size() != static_cast<std::size_t>(kColorsPerBus)) {
        log.errorf("{}: expected a list of {} entries", where, kColorsPerBus);
        return {};
    }
    for (const nlohmann::json& entry : list) {
        std::optional<T> v = one(entry);
        if (!v) {
            log.errorf("{}: entry {} cannot be used", where, entry.dump());
            // With an empty list, paint_bus() finds no entry for any colour number and leaves the
            // bus as it is.
            return {};
        }
        out.push_back(std::move(*v));
    }
    return out;
}

// An unreadable file, bad JSON or a missing "buses" object ends the reading early with loaded
// still false. A fault in the prices or in a single bus is logged and the rest is still read.
GarageData read_garage_data(Game& game, std::string_view name) {
    GarageData data;
    Log& log = game.log();
    const std::string label = "Garage data " + std::string(name);
    std::string why;
    const std::optional<std::filesystem::path> file = asset_file(game.asset_dir(), name, why);
    std::ifstream in;
    if (file) in.open(*file);
    // Covers both a name that asset_file() turned down, with its reason in why, and a file that
    // was found but would not open.
    if (!file || !in) {
        log.errorf("{} could not be opened ({}); the garage sells and paints nothing", label,
                   file ? "unreadable" : why);
        return data;
    }
    std::string error;
    const std::optional<nlohmann::json> doc = parse_json(in, error);
    if (!doc || !doc->is_object()) {
        log.errorf("{} is not valid JSON ({})", label, doc ? "it is not an object" : error);
        return data;
    }
    // A picture counts only if its name resolves to an asset, so a wrong name shows up in the log
    // at loading and not first when a bus is painted.
    const auto picture = [&](const nlohmann::json& j) -> std::optional<std::string> {
        std::string no_file;
        if (!j.is_string() || !asset_file(game.asset_dir(), j.get<std::string>(), no_file))
            return std::nullopt;
        return j.get<std::string>();
    };
    const auto color = [](const nlohmann::json& j) -> std::optional<Color> {
        return j.is_string() ? parse_hex_color(j.get<std::string>()) : std::nullopt;
    };
    const auto prices = doc->find("prices");
    if (prices == doc->end() || !prices->is_array() ||
        prices->size() != static_cast<std::size_t>(kBusCount)) {
        log.errorf("{}: \"prices\" must list {} prices", label, kBusCount);
    } else {
        for (std::size_t i = 0; i < data.prices.size(); ++i) {
            const nlohmann::json& p = (*prices)[i];
            // The type is tested first because get() throws on a value such as a string. The upper
            // bound keeps the cast to 32 bits from cutting the number; -1, 12.5 and "100" are all
            // refused.
            if (p.is_number_integer() && p.get<std::int64_t>() >= 0 &&
                p.get<std::int64_t>() <= keys::kNoLimit) {
                data.prices[i] = static_cast<std::int32_t>(p.get<std::int64_t>());
            } else {
                // Not for sale rather than free.
                data.prices[i] = keys::kNoLimit;
                log.errorf("{}: the price of bus {} is {}, no whole number of coins", label, i + 1,
                           p.dump());
            }
        }
    }
    const auto buses = doc->find("buses");
    if (buses == doc->end() || !buses->is_object()) {
        log.errorf("{}: no \"buses\" object", label);
        return data;
    }
    for (int n = kFirstBus; n <= kBusCount; ++n) {
        const std::string bus = keys::bus(n);
        const auto entry = buses->find(bus);
        const std::string where = label + ", " + bus;
        if (entry == buses->end() || !entry->is_object()) {
            log.errorf("{}: missing", where);
            continue;
        }
        const auto i = static_cast<std::size_t>(n - kFirstBus);
        // Only the list that the bus's method needs is read; the other one stays empty.
        if (paint_method(n) == PaintMethod::tint) {
            // A missing key yields a null value, which read_five() reports like any other entry
            // that is not a list.
            data.colors[i] = read_five<Color>(entry->value("colors", nlohmann::json()), log,
                                              where + " colors", color);
        } else {
            data.textures[i] = read_five<std::string>(entry->value("textures", nlohmann::json()),
                                                      log, where + " textures", picture);
        }
        if (n == 5) {
            data.bus5_roof_textures =
                read_five<std::string>(entry->value("roof_textures", nlohmann::json()), log,
                                       where + " roof_textures", picture);
        }
    }
    // Set even if single prices or buses were refused above, so it does not promise that every
    // list is filled.
    data.loaded = true;
    return data;
}

// The optional tells "not read yet" from "read and failed". A failed read is kept too, so the file
// is not tried and logged again at each request.
struct GarageDataCache {
    std::optional<GarageData> data;
};

}  // namespace

// Moving a bus to the other method also needs the matching list, "colors" or "textures", in its
// entry in the garage file.
PaintMethod paint_method(int bus_number) {
    switch (bus_number) {
        case 2:
        case 5:
        case 6:
        case 7:
        case 8:
            return PaintMethod::texture;
        default:
            return PaintMethod::tint;
    }
}

// The file name counts only on the first call for a game; later calls return the stored data
// whatever name they pass. The result is a reference into that cache, not a copy.
const GarageData& garage_data(Game& game, std::string_view file) {
    GarageDataCache& cache = game.shared<GarageDataCache>();
    if (!cache.data) cache.data = read_garage_data(game, file);
    return *cache.data;
}

bool paint_bus(int bus_number, int color, MeshRenderer* tint, const std::vector<Color>& colors,
               MeshRenderer* model, const std::vector<std::string>& textures,
               const std::vector<std::string>* second, Log& log, std::string_view what) {
    // A colour below the first one wraps to a huge index, so the size comparisons below catch
    // numbers that are too low as well as too high. Colour 3 becomes index 2.
    const auto at = static_cast<std::size_t>(color - kFirstColor);
    if (paint_method(bus_number) == PaintMethod::tint) {
        if (!tint || at >= colors.size()) {
            log.errorf("{}: bus {} has {}; colour {} is not painted", what, bus_number,
                       tint ? "fewer colours" : "no tint material", color);
            return false;
        }
        tint->paint = colors[at];
        return true;
    }
    // Both lists are checked before either texture is set, so a bus never ends up with a new body
    // and an old roof. A null second means the bus has no second picture to change.
    if (!model || at >= textures.size() || (second && at >= second->size())) {
        log.errorf("{}: bus {} has {}; colour {} is not painted", what, bus_number,
                   model ? "fewer pictures" : "no model", color);
        return false;
    }
    model->texture = textures[at];
    if (second) model->second_texture = (*second)[at];
    return true;
}

int stored_bus_color(const KeyValueStore& prefs, Log& log, int bus_number) {
    // When read() gives no value, the first colour is used; the store is const here and cannot be
    // corrected.
    return read(prefs, log, keys::kBusColor, keys::bus_color(bus_number)).value_or(kFirstColor);
}

}  // namespace mr::game
