#pragma once
// Geometry of the built-in unit primitives (box, cylinder, sphere, capsule, plane), built on
// the CPU once and uploaded by the renderer. Sizes and axes: see Primitive in
// frame_description.h. Triangles wind counter-clockwise seen from outside.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "app/desktop/frame_description.h"

namespace mr::desktop {

/// One mesh vertex.
struct MeshVertex {
    glm::vec3 position;  ///< model space, metres
    glm::vec3 normal;    ///< unit outward normal
    glm::vec2 uv;        ///< texture coordinate
};

/// An indexed triangle list.
struct MeshData {
    std::vector<MeshVertex> vertices;    ///< vertex pool
    std::vector<std::uint32_t> indices;  ///< three per triangle, counter-clockwise outside
};

/// Geometry of a built-in primitive; `segments` sets the roundness of curved ones (>= 3).
/// Primitive::model has no geometry of its own and yields an empty mesh.
MeshData make_primitive_mesh(Primitive primitive, int segments = 24);

}  // namespace mr::desktop
