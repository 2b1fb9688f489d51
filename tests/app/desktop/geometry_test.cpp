// Geometry tests: the unit primitives are closed, wind outward and have the documented
// sizes; composite models have the proportions they are built for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>

#include <nlohmann/json.hpp>

#include <glm/gtc/matrix_transform.hpp>

#include "app/desktop/frame_description.h"
#include "app/desktop/meshes.h"
#include "app/desktop/models.h"
#include "platform/log.h"
#include "platform/vehicle_controller.h"

namespace mr::desktop {
namespace {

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
    glm::vec3 lo(1e9f);
    glm::vec3 hi(-1e9f);
    for (const MeshVertex& v : mesh.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(hi[axis], c.half_extent[axis], 1e-4f) << c.name << " axis " << axis;
        EXPECT_NEAR(lo[axis], c.half_extent[axis] == 0.0f ? 0.0f : -c.half_extent[axis], 1e-4f);
    }
    // Counter-clockwise seen from outside: each face normal agrees with its vertices'
    // normals. Back-face culling would hide the mesh if this were flipped.
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[i]];
        const MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
        const MeshVertex& d = mesh.vertices[mesh.indices[i + 2]];
        const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
        ASSERT_GT(glm::length(face), 0.0f) << c.name << " degenerate triangle " << i / 3;
        EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0.0f)
            << c.name << " triangle " << i / 3;
    }
}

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
        // (The city bus's air-conditioner stands 0.4 m above its roof.)
        EXPECT_NEAR(size.y, shape.height + (shape.roof_unit ? 0.4f : 0.0f), 0.15f)
            << "type " << type;
        EXPECT_NEAR(size.x, shape.width, 0.6f) << "type " << type;
        EXPECT_NEAR(lo.y, 0.0f, 0.01f) << "wheels stand on the ground, type " << type;
        EXPECT_NEAR(lo.z + hi.z, 0.0f, 0.4f) << "centred along its length, type " << type;
    }
    EXPECT_NE(bus_shape(1).length, bus_shape(2).length);
}

// Each drawn bus agrees with the tuning it drives on: its size is the chassis's (so it is
// not stretched), its wheels stand where the tuning's wheels are, and its prefab says where
// its driver's eyes are for the cockpit view.
TEST(BusModel, EachBusIsDrawnAsItsTuningDrives) {
    Log log(false);
    VehicleCatalog tunings;
    const std::filesystem::path assets(MR_DEFAULT_ASSET_DIR);
    ASSERT_TRUE(tunings.load_file(assets / "vehicles/bus_types.json", "bus_types", log));
    auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        return nlohmann::json::parse(in);
    };
    // The bus prefab's own values, which a bus's overrides replace.
    const auto base = read(assets / "prefabs/bus.json")["objects"][0];
    nlohmann::json fit, controller, body;
    for (const auto& c : base["components"]) {
        if (c["type"] == "ChassisFit") fit = c;
        if (c["type"] == "BusController") controller = c;
    }
    for (const auto& child : base["children"])
        if (child["name"] == "Body") body = child["components"][0];
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(::testing::Message() << "bus " << n);
        const auto overrides = read(assets / ("prefabs/buses/bus" + std::to_string(n) +
                                              ".json"))["objects"][0]["overrides"];
        auto field = [&](const char* path, const nlohmann::json& fallback) {
            return overrides.contains(path) ? overrides[path] : fallback;
        };
        const auto* tuning =
            tunings.find(field("BusController/tuning", controller["tuning"]).get<std::string>());
        ASSERT_NE(tuning, nullptr);
        const BusShape shape = bus_shape(n);
        const glm::vec3 h = tuning->def.chassis_half_extents;
        EXPECT_NEAR(shape.width, 2 * h.x, 1e-3f);
        EXPECT_NEAR(shape.length, 2 * h.z, 1e-3f);
        EXPECT_EQ(field("Body/MeshRenderer/model", body["model"]).get<std::string>(),
                  "school_bus_" + std::to_string(n));
        const auto size =
            field("ChassisFit/model_size", fit["model_size"]).get<std::vector<float>>();
        EXPECT_NEAR(size.at(0), shape.width, 1e-3f);
        EXPECT_NEAR(size.at(1), shape.height, 1e-3f);
        EXPECT_NEAR(size.at(2), shape.length, 1e-3f);
        // Axles where the tuning's wheels are, as many as it has.
        std::vector<float> tuning_axles;
        for (const auto& w : tuning->def.wheels) {
            if (std::none_of(tuning_axles.begin(), tuning_axles.end(),
                             [&](float z) { return std::abs(z - w.position.z) < 0.05f; }))
                tuning_axles.push_back(w.position.z);
        }
        std::vector<float> tyres;  // z of each drawn tyre
        for (const ModelPart& p : make_school_bus(shape)) {
            if (p.primitive == Primitive::cylinder && p.colour == glm::vec4(0.08f, 0.08f, 0.08f, 1))
                tyres.push_back(p.local[3].z);
        }
        EXPECT_EQ(tyres.size(), tuning_axles.size() * 2);
        for (float z : tuning_axles) {
            EXPECT_EQ(std::count_if(tyres.begin(), tyres.end(),
                                    [&](float t) { return std::abs(t - z) < 0.05f; }),
                      2)
                << "no pair of tyres at z = " << z;
        }
        const auto eye =
            field("ChassisFit/driver_eye", fit["driver_eye"]).get<std::vector<float>>();
        EXPECT_NEAR(eye.at(0), shape.driver_eye.x, 0.01f);
        EXPECT_NEAR(eye.at(1), shape.driver_eye.y, 0.01f);
        EXPECT_NEAR(eye.at(2), shape.driver_eye.z, 0.01f);
    }
}

TEST(BusModel, WheelCountFollowsAxlesAndPaintMarksTheBody) {
    for (int axles : {2, 3}) {
        BusShape shape = bus_shape(1);
        shape.axles = axles;
        int tyres = 0;
        int painted = 0;
        for (const ModelPart& p : make_school_bus(shape)) {
            if (p.primitive == Primitive::cylinder && p.colour.r < 0.1f && p.colour.g < 0.1f)
                ++tyres;
            if (p.paintable) ++painted;
        }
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
    const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(-10, -4, -10), glm::vec3(0, 1, 0)));
    EXPECT_GT(project_to_window(camera, glm::vec3(0, 1, 0) + right, {1280, 800}).x, 640.0f);
    EXPECT_LT(project_to_window(camera, {20, 1, 20}, {1280, 800}).z, 0.0f) << "behind the camera";
}

TEST(Layout, ReferenceRectScalesAlikeOnBothAxesIntoTheGameViewport) {
    struct Case {
        glm::ivec2 window;
        ReferenceRect viewport;
    };
    // The reference shape fills its window; a wider one gets bars left and right, a
    // taller one above and below.
    for (const Case& c :
         {Case{{1280, 800}, {0, 0, 1280, 800}}, Case{{1920, 1080}, {96, 0, 1728, 1080}},
          Case{{700, 700}, {0, 131, 700, 438}}}) {
        SCOPED_TRACE(::testing::Message() << c.window.x << " x " << c.window.y);
        const ReferenceRect vp = game_viewport(c.window);
        EXPECT_FLOAT_EQ(vp.x, c.viewport.x);
        EXPECT_FLOAT_EQ(vp.y, c.viewport.y);
        EXPECT_FLOAT_EQ(vp.width, c.viewport.width);
        EXPECT_FLOAT_EQ(vp.height, c.viewport.height);
        // A square stays a square, and the point maps back where it came from.
        const ReferenceRect r = reference_to_window({640, 400, 128, 128}, c.window);
        EXPECT_FLOAT_EQ(r.width, r.height);
        EXPECT_NEAR(r.x, vp.x + vp.width / 2, 1e-3f);
        EXPECT_NEAR(r.y, vp.y + vp.height / 2, 0.5f);
        const glm::vec2 p = window_to_reference({r.x, r.y}, c.window);
        EXPECT_NEAR(p.x, 640.0f, 1e-3f);
        EXPECT_NEAR(p.y, 400.0f, 1e-3f);
    }
}

}  // namespace
}  // namespace mr::desktop
