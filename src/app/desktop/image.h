#pragma once
// RGBA8 images in memory: PNG/JPEG decoding and PNG writing (stb_image, stb_image_write).
// Supports: PNG, JPEG, BMP, TGA reading (any channel count, expanded to RGBA); PNG writing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace mr::desktop {

/// An RGBA image, 8 bits per channel, rows top to bottom.
struct Image {
    int width = 0;                     ///< pixels
    int height = 0;                    ///< pixels
    std::vector<std::uint8_t> pixels;  ///< width * height * 4 bytes, RGBA, top row first

    /// RGBA of pixel (x, y), y from the top; not bounds-checked.
    const std::uint8_t* at(int x, int y) const {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

/// Decodes an image file to RGBA; nullopt if it is missing or not a readable image.
std::optional<Image> load_image(const std::filesystem::path& path);
/// Decodes an image file that is outside input (a download): refused (nullopt) when the file
/// is longer than `max_bytes`, declares more than `max_side` pixels on a side (checked
/// before decoding), or does not decode.
std::optional<Image> load_image_bounded(const std::filesystem::path& path, std::size_t max_bytes,
                                        int max_side);
/// Writes an image as PNG; false on failure (folder missing, disk full).
bool write_png(const std::filesystem::path& path, const Image& image);
/// Mirrors an image top to bottom (GL read-back rows start at the bottom).
void flip_rows(Image& image);

}  // namespace mr::desktop
