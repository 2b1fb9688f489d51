/*
 * Turns a "data:FILE" picture name into a path inside the data folder, checking the name before it
 * touches the disk and then the file's kind and size; the first check that fails sets the reason
 * and ends the call.
 */
#include "platform/data_picture.h"

#include <system_error>

namespace mr {

std::string data_picture(std::string_view file_name) {
    return std::string(kDataPicturePrefix) + std::string(file_name);
}

bool is_data_picture(std::string_view picture) {
    // substr shortens the count for a name under five characters, so such a name just compares
    // unequal.
    return picture.substr(0, kDataPicturePrefix.size()) == kDataPicturePrefix;
}

std::optional<std::filesystem::path> data_picture_file(const std::filesystem::path& data_dir,
                                                       std::string_view picture, std::string& why) {
    if (!is_data_picture(picture)) {
        why = "not a picture of the data folder";
        return std::nullopt;
    }
    const std::string_view name = picture.substr(kDataPicturePrefix.size());
    if (data_dir.empty()) {
        why = "there is no data folder";
        return std::nullopt;
    }
    // The explicit length 3 keeps the NUL in the searched set. For "data:a/b.png" the name is
    // "a/b.png", refused for its slash.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        why = "\"" + std::string(name) + "\" is not a plain file name";
        return std::nullopt;
    }
    const std::filesystem::path file = data_dir / std::filesystem::path(std::string(name));
    std::error_code ec;
    // Looks at the entry itself, so a link is refused even when it leads to a regular file.
    const auto status = std::filesystem::symlink_status(file, ec);
    if (ec || !std::filesystem::is_regular_file(status)) {
        why = "no file " + std::string(name) + " in the data folder";
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size == 0 || size > kDataPictureMaxBytes) {
        why = std::string(name) + " is empty or larger than 8 MiB";
        return std::nullopt;
    }
    return file;
}

}  // namespace mr
