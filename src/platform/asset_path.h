#pragma once
// Files named by game data (sound clips, pictures) stay inside the asset folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mr {

/// The file that `reference`, a name from a scene or level file, names inside the asset
/// folder `root`. Empty, with `why` set, when the name would leave the folder or names no
/// file: empty, absolute, with ".." parts that climb out of it, or a NUL byte. Data never
/// reaches other files.
std::optional<std::filesystem::path> asset_file(const std::filesystem::path& root,
                                                std::string_view reference, std::string& why);

}  // namespace mr
