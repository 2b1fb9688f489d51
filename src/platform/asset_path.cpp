/*
 * Judges a name by its text alone, without looking at the disk, and joins it to the root only once
 * it has passed each check.
 */
#include "platform/asset_path.h"

namespace mr {

std::optional<std::filesystem::path> asset_file(const std::filesystem::path& root,
                                                std::string_view reference, std::string& why) {
    if (reference.empty()) {
        why = "the name is empty";
        return std::nullopt;
    }
    if (reference.find('\0') != std::string_view::npos) {
        why = "the name holds a NUL byte";
        return std::nullopt;
    }
    const std::filesystem::path relative(reference);
    if (relative.is_absolute() || relative.has_root_path()) {
        why = "an absolute path leaves the asset folder";
        return std::nullopt;
    }
    // "p/../p/box.json" stays inside; "ui/../../secret.png" does not.
    const std::filesystem::path inside = relative.lexically_normal();
    // Normalizing leaves a ".." that cannot be cancelled at the front, so testing the first part
    // is enough: "ui/../../secret.png" becomes "../secret.png".
    if (inside.empty() || inside == "." || *inside.begin() == "..") {
        why = "a \"..\" part leaves the asset folder";
        return std::nullopt;
    }
    return root / inside;
}

}  // namespace mr
