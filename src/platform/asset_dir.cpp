/*
 * Probes three places relative to an executable for the data folder, and keeps the result for the
 * running process in a function-local static.
 */
#include "platform/asset_dir.h"

#include <array>
#include <system_error>

namespace mr {

std::filesystem::path asset_dir_for(const std::filesystem::path& executable) {
    const std::filesystem::path dir = executable.parent_path();
    const std::array<std::filesystem::path, 3> candidates{
        dir / ".." / "share" / "morning-route" / "assets", dir / "assets", dir / ".." / "assets"};
    for (const auto& candidate : candidates) {
        std::error_code ec;
        // With an error_code, a candidate that cannot be examined counts as no match instead of
        // throwing.
        if (std::filesystem::is_directory(candidate / "scenes", ec))
            return candidate.lexically_normal();
    }
    return (dir / "assets").lexically_normal();
}

const std::filesystem::path& default_asset_dir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        // asset_dir_for() drops the last path part, so the working directory needs a file name
        // added.
        return asset_dir_for(ec ? std::filesystem::current_path(ec) / "morning-route" : self);
    }();
    return dir;
}

}  // namespace mr
