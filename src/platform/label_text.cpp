/*
 * Fills a label from its scene fields and later rewrites it for a chosen language. read_label_text
 * stores the key, the inserted values and the sizes and places per language in the label;
 * apply_language then combines them with a column of the text table. A malformed field or entry is
 * reported through the reader and skipped, while the valid ones beside it are kept.
 */
#include "platform/label_text.h"

#include "platform/component_types.h"
#include "platform/game_object.h"
#include "platform/text_table.h"
#include "platform/ui.h"

namespace mr {

void read_label_text(FieldReader& r, Label& label) {
    r.read("key", label.key);
    r.read("min_font_size", label.min_font_size);
    if (label.min_font_size < 0) {
        r.error("min_font_size", "expected a size of 0 or more");
        label.min_font_size = 0;
    }
    r.read("wrap", label.wrap);
    const nlohmann::json& j = r.raw();
    if (j.contains("font_sizes")) {
        const auto& sizes = j["font_sizes"];
        if (!sizes.is_object()) {
            r.error("font_sizes", "expected {\"Language\": size, ...}");
        } else {
            for (const auto& [name, v] : sizes.items()) {
                // Checked as long long before it is narrowed to int. The type test comes first, so
                // 55.5 or "55" is refused without being converted.
                if (!v.is_number_integer() || v.get<long long>() <= 0 ||
                    v.get<long long>() > 1000) {
                    r.error("font_sizes", "the size for " + name + " is no whole number 1 to 1000");
                    continue;
                }
                // Stored under language_name_key(name), because apply_language looks sizes and
                // places up by the table's own language name.
                label.font_sizes[language_name_key(name)] = v.get<int>();
            }
        }
    }
    if (j.contains("positions")) {
        const auto& places = j["positions"];
        if (!places.is_object()) {
            r.error("positions", "expected {\"Language\": [x, y], ...}");
        } else {
            for (const auto& [name, v] : places.items()) {
                Vec2 p{};
                if (!detail::read_vec(v, &p[0], 2)) {
                    r.error("positions", "the place for " + name + " is no [x, y]");
                    continue;
                }
                label.positions[language_name_key(name)] = p;
            }
        }
    }
    if (j.contains("values")) {
        const auto& values = j["values"];
        if (!values.is_object()) {
            r.error("values", "expected {\"name\": \"text\", ...}");
        } else {
            for (const auto& [name, v] : values.items()) {
                if (!v.is_string()) {
                    r.error("values", "the value " + name + " is no text");
                    continue;
                }
                label.values[name] = v.get<std::string>();
            }
        }
    }
    // Comes last because it needs the values read above; label.text must already hold the scene's
    // text.
    if (!label.values.empty()) label.text = insert_values(label.text, label.values);
}

// The result speaks only of the text: size and place are applied even when it is false, and a
// label without a key gives true.
bool apply_language(Label& label, const TextTable& table, std::size_t index) {
    bool found = true;
    if (!label.key.empty()) {
        if (const std::string* t = table.find(label.key, index))
            label.text = insert_values(*t, label.values);
        else
            found = false;
    }
    const std::string& name = table.language_name(index);
    if (auto it = label.font_sizes.find(name); it != label.font_sizes.end())
        label.font_size = it->second;
    if (auto it = label.positions.find(name); it != label.positions.end()) {
        Transform& t = label.transform();
        // Only x and y are set per language; z is kept as it is.
        t.set_local_position({it->second.x, it->second.y, t.local_position().z});
    }
    return found;
}

}  // namespace mr
