#pragma once
// What the fuzz targets share: a scratch folder of the process's own for the input file,
// and a quiet game.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/game.h"

namespace mr::fuzz {

/// A folder of this fuzzing process, removed when it exits.
inline const std::filesystem::path& scratch_dir() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("mr-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch_dir(), ec);
        });
        return made;
    }();
    return dir;
}

/// Writes the input as `name` in the scratch folder, so it is read the way the game reads
/// its files; returns the file's path.
inline std::filesystem::path write_input(const std::filesystem::path& name,
                                         const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = scratch_dir() / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

/// A game that keeps its store in memory and its log to itself.
inline GameConfig quiet_game() {
    GameConfig config;
    config.echo_log = false;
    return config;
}

}  // namespace mr::fuzz
