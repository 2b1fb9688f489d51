#pragma once
// Where the game's data files are, found from the running program's own place, so an
// installed or moved copy of the game needs no path baked in at build time.

#include <filesystem>

namespace mr {

/// The asset folder for a program at `executable`: the first of
///   <dir>/../share/morning-route/assets   (installed: bin/ beside share/)
///   <dir>/assets                          (the build tree: a link to the source assets)
///   <dir>/../assets                       (test and benchmark programs one folder down)
/// that holds a `scenes` folder; `<dir>/assets` when none does (and loading then logs
/// what is missing).
std::filesystem::path asset_dir_for(const std::filesystem::path& executable);

/// asset_dir_for() of this process (/proc/self/exe), worked out once.
const std::filesystem::path& default_asset_dir();

}  // namespace mr
