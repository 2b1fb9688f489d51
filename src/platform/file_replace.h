#pragma once
// Replacing a file without ever leaving half of it: the bytes go to "<file>.tmp" first
// (never through a link), are flushed to the disk, and only then take the file's name. A
// crash or a full disk at any point leaves either the old file or the new one.

#include <filesystem>
#include <string>
#include <string_view>

namespace mr {

struct FileReplaceResult {
    bool ok = false;
    bool opened = false;  ///< the temporary file was made (false: nothing was written)
    std::string why;      ///< the system's reason when not `ok`
};

/// Writes `bytes` as the new content of `path`. On failure the old file is untouched and
/// the temporary file is removed.
FileReplaceResult replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace mr
