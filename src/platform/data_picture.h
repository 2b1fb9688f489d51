#pragma once
// Pictures from the player's data folder. A UI picture named "data:FILE" is the file FILE
// of the data folder (an image the game downloaded and keeps there, such as the house ad),
// not an asset. Such a file is outside input: it is drawn only when it is one plain file of
// the folder, at most kDataPictureMaxBytes long, and declares at most kDataPictureMaxSide
// pixels on each side (checked before decoding).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mr {

inline constexpr std::string_view kDataPicturePrefix = "data:";
inline constexpr std::size_t kDataPictureMaxBytes = 8u << 20;
inline constexpr int kDataPictureMaxSide = 4096;

/// "data:" + `file_name`: the picture name of a file of the data folder.
std::string data_picture(std::string_view file_name);
/// True for a picture name of the data folder ("data:...").
bool is_data_picture(std::string_view picture);

/// The file a "data:FILE" picture names inside `data_dir`: FILE must be one plain file name
/// (no folder part, not "." or "..", no NUL byte) of a regular file of at most
/// kDataPictureMaxBytes. Empty, with `why` set, otherwise (and without a data folder).
std::optional<std::filesystem::path> data_picture_file(const std::filesystem::path& data_dir,
                                                       std::string_view picture, std::string& why);

}  // namespace mr
