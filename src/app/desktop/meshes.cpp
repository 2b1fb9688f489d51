/*
 * Builds the unit shapes from three blocks: flat quads, rings swept round the Y axis, and disc
 * caps. Each block appends to the mesh it is given and offsets its indices by the vertex count it
 * found, so blocks can be chained in one mesh. Curved shapes are first described as rings from
 * bottom to top, the order the sweep's winding depends on. make_primitive_mesh is the entry point
 * and clamps the segment count before any builder divides by it.
 */
#include "app/desktop/meshes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace mr::desktop {
namespace {

// The axes must not be parallel or zero, or the normal cannot be normalised. Texture v runs from 1
// at the origin to 0 along v_axis, so an image's top row lands on the far edge.
void add_quad(MeshData& mesh, glm::vec3 origin, glm::vec3 u_axis, glm::vec3 v_axis) {
    // Corners origin, +u, +u+v, +v; the normal is u x v, so winding is CCW seen from it.
    const glm::vec3 normal = glm::normalize(glm::cross(u_axis, v_axis));
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({origin, normal, {0.0f, 1.0f}});
    mesh.vertices.push_back({origin + u_axis, normal, {1.0f, 1.0f}});
    mesh.vertices.push_back({origin + u_axis + v_axis, normal, {1.0f, 0.0f}});
    mesh.vertices.push_back({origin + v_axis, normal, {0.0f, 0.0f}});
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Each face has its own four corners, 24 vertices in all, because a shared corner could not hold
// three flat normals. The axes are chosen so that u x v points outward: for +Y, (1,0,0) x (0,0,-1)
// = (0,1,0).
MeshData make_box() {
    MeshData mesh;
    const float h = 0.5f;
    add_quad(mesh, {-h, -h, h}, {1, 0, 0}, {0, 1, 0});   // +Z
    add_quad(mesh, {h, -h, -h}, {-1, 0, 0}, {0, 1, 0});  // -Z
    add_quad(mesh, {h, -h, h}, {0, 0, -1}, {0, 1, 0});   // +X
    add_quad(mesh, {-h, -h, -h}, {0, 0, 1}, {0, 1, 0});  // -X
    add_quad(mesh, {-h, h, h}, {1, 0, 0}, {0, 0, -1});   // +Y
    add_quad(mesh, {-h, -h, -h}, {1, 0, 0}, {0, 0, 1});  // -Y
    return mesh;
}

MeshData make_plane() {
    MeshData mesh;
    add_quad(mesh, {-0.5f, 0.0f, 0.5f}, {1, 0, 0}, {0, 0, -1});
    return mesh;
}

// A surface of revolution about Y: rings of (radius, y, normal in the r-y plane), swept
// through `segments` steps. Shared by the sphere and the capsule.
struct Ring {
    float radius;
    float y;
    glm::vec2 normal;  // (radial, y)
    float v;
};

void add_revolution(MeshData& mesh, const std::vector<Ring>& rings, int segments) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    // The first column is repeated at the end so that u can reach 1 at the seam instead of jumping
    // back to 0; 24 segments give 25 vertices per ring.
    const auto columns = static_cast<std::uint32_t>(segments + 1);
    for (const Ring& ring : rings) {
        for (int s = 0; s <= segments; ++s) {
            const float a =
                glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(a);
            const float sn = std::sin(a);
            mesh.vertices.push_back(
                {{ring.radius * c, ring.y, -ring.radius * sn},
                 glm::normalize(glm::vec3(ring.normal.x * c, ring.normal.y, -ring.normal.x * sn)),
                 {static_cast<float>(s) / static_cast<float>(segments), ring.v}});
        }
    }
    for (std::uint32_t r = 0; r + 1 < rings.size(); ++r) {
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // Ring r is below ring r + 1; angle grows counter-clockwise seen from +Y.
            const std::uint32_t a = base + r * columns + s;
            const std::uint32_t b = a + 1;
            const std::uint32_t c = a + columns;
            const std::uint32_t d = c + 1;
            // At a pole the ring shrinks to a point, so one triangle of each quad has no area and
            // is left out. The test uses a small threshold because the cosine of a float half pi
            // is not exactly 0.
            if (rings[r].radius > 1e-6f) mesh.indices.insert(mesh.indices.end(), {a, b, d});
            if (rings[r + 1].radius > 1e-6f) mesh.indices.insert(mesh.indices.end(), {a, d, c});
        }
    }
}

// The rim gets its own vertices, since the side's normals point outwards and the cap's along Y.
// The winding flips for the lower cap so that it also faces out.
void add_cap(MeshData& mesh, float y, float radius, bool up, int segments) {
    const glm::vec3 normal{0.0f, up ? 1.0f : -1.0f, 0.0f};
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({{0.0f, y, 0.0f}, normal, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
        const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
        const float c = std::cos(a);
        const float sn = std::sin(a);
        mesh.vertices.push_back(
            {{radius * c, y, -radius * sn}, normal, {0.5f + 0.5f * c, 0.5f - 0.5f * sn}});
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
        const std::uint32_t a = centre + 1 + s;
        if (up) {
            mesh.indices.insert(mesh.indices.end(), {centre, a, a + 1});
        } else {
            mesh.indices.insert(mesh.indices.end(), {centre, a + 1, a});
        }
    }
}

MeshData make_cylinder(int segments) {
    MeshData mesh;
    add_revolution(mesh, {{0.5f, -0.5f, {1, 0}, 1.0f}, {0.5f, 0.5f, {1, 0}, 0.0f}}, segments);
    add_cap(mesh, 0.5f, 0.5f, true, segments);
    add_cap(mesh, -0.5f, 0.5f, false, segments);
    return mesh;
}

// Rings of a half sphere of radius r centred at y = centre_y, from its equator to its pole.
void half_sphere_rings(std::vector<Ring>& rings, float centre_y, float r, bool upper, int steps,
                       float v0, float v1) {
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        // Latitude goes from 0 to plus or minus 90 degrees. With 6 steps, i = 3 gives 45 degrees,
        // so a radius of 0.5 yields a ring of about 0.354.
        const float lat = t * glm::half_pi<float>() * (upper ? 1.0f : -1.0f);
        const glm::vec2 n{std::cos(lat), std::sin(lat)};
        rings.push_back({r * n.x, centre_y + r * n.y, n, v0 + (v1 - v0) * t});
    }
}

MeshData make_sphere(int segments) {
    // A quarter of the segments per half keeps the angular steps alike: 24 segments give 6 steps
    // of 15 degrees. The minimum of 2 also prevents a division by zero when segments is 3.
    const int steps = std::max(2, segments / 4);
    std::vector<Ring> lower;
    half_sphere_rings(lower, 0.0f, 0.5f, false, steps, 0.5f, 1.0f);
    // Rings come equator first, so the lower half is reversed to run from pole to equator.
    std::vector<Ring> rings(lower.rbegin(), lower.rend());
    half_sphere_rings(rings, 0.0f, 0.5f, true, steps, 0.5f, 0.0f);
    // With 6 steps the lower half fills 0 to 6, so index 6 is its equator; keeping it would add a
    // band of no height.
    rings.erase(rings.begin() + steps);  // the equator appears twice
    MeshData mesh;
    add_revolution(mesh, rings, segments);
    return mesh;
}

MeshData make_capsule(int segments) {
    const int steps = std::max(2, segments / 4);
    std::vector<Ring> lower;
    half_sphere_rings(lower, -0.5f, 0.5f, false, steps, 0.75f, 1.0f);
    std::vector<Ring> rings(lower.rbegin(), lower.rend());
    // Both equators stay here: the band between y = -0.5 and 0.5 is the straight side, and the
    // poles reach -1 and 1.
    half_sphere_rings(rings, 0.5f, 0.5f, true, steps, 0.25f, 0.0f);
    MeshData mesh;
    add_revolution(mesh, rings, segments);
    return mesh;
}

}  // namespace

MeshData make_primitive_mesh(Primitive primitive, int segments) {
    segments = std::max(segments, 3);
    switch (primitive) {
        case Primitive::box:
            return make_box();
        case Primitive::cylinder:
            return make_cylinder(segments);
        case Primitive::sphere:
            return make_sphere(segments);
        case Primitive::capsule:
            return make_capsule(segments);
        case Primitive::plane:
            return make_plane();
        case Primitive::model:
            break;
    }
    return {};
}

}  // namespace mr::desktop
