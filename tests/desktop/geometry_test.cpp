// Geometry tests: the unit primitives are closed, wind outward and have the documented
// sizes; composite models have the proportions they are built for.

#include <gtest/gtest.h>

#include <ostream>

#include <glm/gtc/matrix_transform.hpp>

#include "app/desktop/frame_description.h"
#include "app/desktop/meshes.h"
#include "app/desktop/models.h"

namespace mr::desktop {
namespace {

// Builds meshes, bus models and cameras in memory and checks them as plain numbers, with no state
// shared between tests. The primitive test scans a mesh's vertices for its bounding box, then
// walks its triangles for winding. The bus tests turn a BusShape into parts with make_school_bus
// and judge the result by its bounds or by counting parts. The last two tests cover the projection
// of world points to window pixels and the mapping between the 1280 x 800 reference layout and a
// real window.
struct PrimitiveCase {
    Primitive primitive;
    glm::vec3 half_extent;
    const char* name;
};
// Test output names the case.
void PrintTo(const PrimitiveCase& c, std::ostream* os) {
    *os << c.name;
}

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, SizeNormalsAndWinding) {
    const PrimitiveCase& c = GetParam();
    const MeshData mesh = make_primitive_mesh(c.primitive, 24);
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    // The bounds start inside out, so the first vertex replaces both.
    glm::vec3 lo(1e9f);
    glm::vec3 hi(-1e9f);
    for (const MeshVertex& v : mesh.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(hi[axis], c.half_extent[axis], 1e-4f) << c.name << " axis " << axis;
        // The plane has a half extent of 0 in y, so both of its y bounds must be 0; the others
        // reach equally far to each side of the origin.
        EXPECT_NEAR(lo[axis], c.half_extent[axis] == 0.0f ? 0.0f : -c.half_extent[axis], 1e-4f);
    }
    // Counter-clockwise seen from outside: each face normal agrees with its vertices'
    // normals. Back-face culling would hide the mesh if this were flipped.
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[i]];
        const MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
        const MeshVertex& d = mesh.vertices[mesh.indices[i + 2]];
        // The cross product follows the order a, b, d by the right-hand rule, and its length is
        // twice the triangle's area. A zero length means a collapsed triangle with no direction to
        // compare, hence the ASSERT before the winding check.
        const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
        ASSERT_GT(glm::length(face), 0.0f) << c.name << " degenerate triangle " << i / 3;
        EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0.0f)
            << c.name << " triangle " << i / 3;
    }
}

// The capsule is the one primitive 2 units tall; the others fit a unit cube. The name becomes part
// of the test name, so it must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Unit, PrimitiveTest,
    ::testing::Values(PrimitiveCase{Primitive::box, {0.5f, 0.5f, 0.5f}, "box"},
                      PrimitiveCase{Primitive::cylinder, {0.5f, 0.5f, 0.5f}, "cylinder"},
                      PrimitiveCase{Primitive::sphere, {0.5f, 0.5f, 0.5f}, "sphere"},
                      PrimitiveCase{Primitive::capsule, {0.5f, 1.0f, 0.5f}, "capsule"},
                      PrimitiveCase{Primitive::plane, {0.5f, 0.0f, 0.5f}, "plane"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BusModel, EachTypeHasItsOwnProportions) {
    for (int type = 1; type <= 8; ++type) {
        const BusShape shape = bus_shape(type);
        const auto [lo, hi] = model_bounds(CompositeModel{make_school_bus(shape)});
        const glm::vec3 size = hi - lo;
        // Bumpers, mirrors and the stop arm stick out a little; the body sets the size.
        EXPECT_NEAR(size.z, shape.length, 0.4f) << "type " << type;
        EXPECT_NEAR(size.y, shape.height, 0.15f) << "type " << type;
        EXPECT_NEAR(size.x, shape.width, 0.6f) << "type " << type;
        EXPECT_NEAR(lo.y, 0.0f, 0.01f) << "wheels stand on the ground, type " << type;
        // The sum of the two ends is twice the centre's offset, so 0.4 lets the centre lie up to
        // 0.2 off the origin.
        EXPECT_NEAR(lo.z + hi.z, 0.0f, 0.4f) << "centred along its length, type " << type;
    }
    EXPECT_NE(bus_shape(1).length, bus_shape(2).length);
}

TEST(BusModel, WheelCountFollowsAxlesAndPaintMarksTheBody) {
    for (int axles : {2, 3}) {
        BusShape shape = bus_shape(1);
        shape.axles = axles;
        int tyres = 0;
        int painted = 0;
        for (const ModelPart& p : make_school_bus(shape)) {
            // Tyres are recognised by shape and near-black colour alone, so another dark cylinder
            // on the bus would be counted as one too.
            if (p.primitive == Primitive::cylinder && p.colour.r < 0.1f && p.colour.g < 0.1f)
                ++tyres;
            if (p.paintable) ++painted;
        }
        // Two tyres per axle: 4 for two axles, 6 for three.
        EXPECT_EQ(tyres, axles * 2);
        EXPECT_GT(painted, 0);
    }
    BusShape no_wheels = bus_shape(1);
    no_wheels.wheels = false;
    const auto [lo, hi] = model_bounds(CompositeModel{make_school_bus(no_wheels)});
    EXPECT_GT(lo.y, 0.2f) << "without wheels the body floats at axle height";
}

TEST(Camera, LookingAtPutsTheTargetInTheMiddle) {
    const Camera camera = camera_looking_at({10, 5, 10}, {0, 1, 0});
    const glm::vec3 centre = project_to_window(camera, {0, 1, 0}, {1280, 800});
    EXPECT_NEAR(centre.x, 640.0f, 0.5f);
    EXPECT_NEAR(centre.y, 400.0f, 0.5f);
    // A point higher up appears higher on screen (smaller y), one to the camera's right
    // appears right.
    EXPECT_LT(project_to_window(camera, {0, 3, 0}, {1280, 800}).y, 400.0f);
    // The first vector is the view direction, target minus camera: (0,1,0) - (10,5,10). Crossed
    // with up it gives (10,0,-10), the camera's right.
    const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(-10, -4, -10), glm::vec3(0, 1, 0)));
    EXPECT_GT(project_to_window(camera, glm::vec3(0, 1, 0) + right, {1280, 800}).x, 640.0f);
    // This point lies beyond the camera, away from the target. The sign of z is what tells such
    // points apart, so check it before using x and y.
    EXPECT_LT(project_to_window(camera, {20, 1, 20}, {1280, 800}).z, 0.0f) << "behind the camera";
}

TEST(Layout, ReferenceRectStretchesPerAxis) {
    // The scales differ per axis: 1920 / 1280 = 1.5 and 1080 / 800 = 1.35, so 128 x 80 becomes 192
    // x 108.
    const ReferenceRect r = reference_to_window({640, 400, 128, 80}, {1920, 1080});
    EXPECT_FLOAT_EQ(r.x, 960.0f);
    EXPECT_FLOAT_EQ(r.y, 540.0f);
    EXPECT_FLOAT_EQ(r.width, 192.0f);
    EXPECT_FLOAT_EQ(r.height, 108.0f);
    const glm::vec2 p = window_to_reference({960, 540}, {1920, 1080});
    EXPECT_FLOAT_EQ(p.x, 640.0f);
    EXPECT_FLOAT_EQ(p.y, 400.0f);
}

}  // namespace
}  // namespace mr::desktop
