#pragma once
// Labels and the text table: the scene fields a label names its text by, and the one place
// that writes a language's text, size and place into a label.
//
// Scene fields of a Label beside "text" and "font_size":
//   "key": "SettingsText"                      its row in the text table
//   "font_sizes": {"French": 55, "German": 50}  size per language (others keep font_size)
//   "positions": {"Japanese": [-147, -233]}     local x, y per language
//   "values": {"studio": "Morning Route Studio"} put into the text's "{studio}"
//   "min_font_size": 14, "wrap": true           how the text fits its rectangle

#include <cstddef>

namespace mr {

class FieldReader;
class Label;
class TextTable;

/// Reads a label's key, per-language sizes and places, inserted values and fitting fields;
/// the scene's own text gets its values inserted.
void read_label_text(FieldReader& r, Label& label);

/// Writes language `index` (0-based table column) into `label`: the table's text for its
/// key with the label's values inserted (the scene's text stays when the table has none),
/// the language's font size and place where the label lists them. False when the label
/// names a key that has no text in that language.
bool apply_language(Label& label, const TextTable& table, std::size_t index);

}  // namespace mr
