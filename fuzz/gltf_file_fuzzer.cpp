// Model files (models/*.glb): the binary glTF reader with its size caps and checked
// accessors, on any bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "app/desktop/gltf_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    mr::desktop::GltfLimits limits;
    limits.max_vertices = 20000;  // keeps each run short; the checks are the same
    limits.max_indices = 60000;
    (void)mr::desktop::parse_glb(std::span(data, size), error, limits);
    return 0;
}
