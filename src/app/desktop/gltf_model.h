#pragma once
// Models from binary glTF 2.0 files (.glb, made by scripts/gen_assets.py into
// assets/models/), read through tinygltf and checked before anything is drawn: the file is
// outside input, so sizes are capped, every accessor is bounds-checked against its buffer
// and every index against its vertices. No GL here: the result is CPU geometry the
// renderer uploads.
//
// What a file carries beyond geometry:
//   - node names (every part keeps the name of its node: "door_front", "arm_left", ...);
//   - material baseColorFactor -> the part's colour (alpha below 1 is translucent glass);
//   - material extras {"paint_group": 0 | 1} -> the part takes the instance's paint or
//     picture (0: Material::texture, a bus's livery; 1: second_texture, its roof);
//   - the KHR_materials_unlit extension -> drawn without light (lamps, lit windows).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/desktop/meshes.h"

namespace mr::desktop {

/// Caps on what one model file may hold.
struct GltfLimits {
    std::size_t max_file_bytes = 4u << 20;  ///< whole file
    std::size_t max_vertices = 100000;      ///< all meshes of the model together
    std::size_t max_indices = 300000;       ///< all meshes together
    std::size_t max_parts = 1024;           ///< drawn mesh primitives after expanding nodes
    int max_node_depth = 32;                ///< node tree depth
};

/// One drawn piece of a loaded model: a mesh placed by its node.
struct GltfPart {
    int mesh = 0;            ///< index into GltfModel::meshes
    glm::mat4 local{1.0f};   ///< node-to-model matrix
    glm::vec4 colour{1.0f};  ///< material colour
    bool paintable = false;  ///< takes the instance's paint
    int paint_group = 0;     ///< 0 livery, 1 roof
    bool unlit = false;      ///< shown as-is
    std::string node;        ///< the node's name
};

/// A model file's content.
struct GltfModel {
    std::vector<MeshData> meshes;  ///< one per glTF mesh primitive used
    std::vector<GltfPart> parts;
};

/// Reads a binary glTF from memory. On failure returns nothing and says why in `error`
/// (never throws, never reads outside the given bytes, never opens another file).
std::optional<GltfModel> parse_glb(std::span<const std::uint8_t> bytes, std::string& error,
                                   const GltfLimits& limits = {});

}  // namespace mr::desktop
