/*
 * Decodes image files into tightly packed RGBA buffers, writes them out as PNG and mirrors their
 * rows. Both loaders copy the decoder's buffer into the image's vector and free it before
 * returning, so the caller never owns stb memory. The bounded loader holds the whole encoded file
 * in memory, so the header check and the decode see the same bytes.
 */
#include "app/desktop/image.h"

#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

// The one translation unit that carries the stb implementations.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

namespace mr::desktop {

std::optional<Image> load_image(const std::filesystem::path& path) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The 4 makes stb expand the pixels to RGBA; `channels` still reports the file's own count, so
    // it must not size the copy.
    stbi_uc* data = stbi_load(path.string().c_str(), &width, &height, &channels, 4);
    if (!data) return std::nullopt;
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(data, data + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(data);
    return image;
}

std::optional<Image> load_image_bounded(const std::filesystem::path& path, std::size_t max_bytes,
                                        int max_side) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > max_bytes) return std::nullopt;
    std::vector<stbi_uc> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after it was measured gives a short read, which fails the stream. stb
    // takes the length as an int, hence the second test.
    if (!in || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) || width <= 0 ||
        height <= 0 || width > max_side || height > max_side)
        return std::nullopt;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (!data) return std::nullopt;
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(data, data + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(data);
    return image;
}

bool write_png(const std::filesystem::path& path, const Image& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    // The stride is width * 4, so rows must be unpadded.
    return stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.pixels.data(),
                          image.width * 4) != 0;
}

void flip_rows(Image& image) {
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Stops at the middle: 5 rows swap 0 with 4 and 1 with 3, and row 2 stays.
    for (int y = 0; y < image.height / 2; ++y) {
        std::uint8_t* a = image.pixels.data() + row * y;
        std::uint8_t* b = image.pixels.data() + row * (image.height - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

}  // namespace mr::desktop
