// Model files: binary glTF read with checks (broken files are refused with a reason, never
// read out of bounds), the shipped models load with the nodes and paint the game relies
// on, and the library keeps its built-in model when a file is missing or broken.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/desktop/gltf_model.h"
#include "app/desktop/models.h"
#include "passengers/child_look.h"
#include "platform/asset_dir.h"
#include "platform/log.h"

namespace mr::desktop {
namespace {

using nlohmann::json;

// A .glb of `doc` with `bin` as its binary chunk.
std::vector<std::uint8_t> glb(const json& doc, const std::vector<std::uint8_t>& bin) {
    // Both chunks are padded to a multiple of four bytes before any length is written, so the
    // lengths count the padding. Text is padded with spaces, which JSON ignores, and binary data
    // with zeros. The 42 bytes of Triangle become 44, the byteLength its buffer declares.
    std::string text = doc.dump();
    while (text.size() % 4) text += ' ';
    std::vector<std::uint8_t> b = bin;
    while (b.size() % 4) b.push_back(0);
    std::vector<std::uint8_t> out;
    // Writes the lowest byte first whatever the host's byte order, as glTF requires: 12 goes out
    // as 12, 0, 0, 0.
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    u32(2);
    // The total covers the 12-byte file header, the 8-byte JSON chunk header and its text, and
    // another 8 bytes plus data when there is a binary chunk. It has to equal the size of the
    // returned vector, or even an unspoiled file would contradict itself.
    u32(static_cast<std::uint32_t>(12 + 8 + text.size() + (b.empty() ? 0 : 8 + b.size())));
    u32(static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), text.begin(), text.end());
    // An empty `bin` leaves the chunk out altogether instead of writing one of length zero; the
    // total above makes the same choice.
    if (!b.empty()) {
        u32(static_cast<std::uint32_t>(b.size()));
        out.insert(out.end(), {'B', 'I', 'N', 0});
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// One triangle: positions (36 bytes) then three 16-bit indices, in node "door_front"
// moved 2 m up, with a roof-paint material and an unlit one.
struct Triangle {
    // Kept as editable JSON and raw bytes so that a test can spoil one detail before the file is
    // put together.
    json doc;
    std::vector<std::uint8_t> bin;
    Triangle() {
        const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const std::uint16_t idx[3] = {0, 1, 2};
        // 36 bytes of positions and 6 of indices, 42 in all. The offsets in the bufferViews below
        // follow this layout, so a change to either array means changing them too.
        bin.resize(sizeof pos + sizeof idx);
        std::memcpy(bin.data(), pos, sizeof pos);
        std::memcpy(bin.data() + sizeof pos, idx, sizeof idx);
        doc = json::parse(R"({
          "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
          "nodes": [{"name": "door_front", "mesh": 0, "translation": [0, 2, 0]}],
          "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1,
                                      "material": 0, "mode": 4}]}],
          "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0, 1]},
                         "extras": {"paint_group": 1}},
                        {"extensions": {"KHR_materials_unlit": {}}}],
          "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
             "min": [0, 0, 0], "max": [1, 1, 0]},
            {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
          "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                          {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
          "buffers": [{"byteLength": 44}]
        })");
    }
    // Builds the file anew on each call, so edits made to `doc` or `bin` after construction are in
    // the result.
    std::vector<std::uint8_t> bytes() const { return glb(doc, bin); }
};

TEST(GltfModel, TriangleKeepsNodeNameTransformPaintAndComputedNormals) {
    std::string error;
    const auto model = parse_glb(Triangle().bytes(), error);
    ASSERT_TRUE(model) << error;
    ASSERT_EQ(model->parts.size(), 1u);
    ASSERT_EQ(model->meshes.size(), 1u);
    const GltfPart& part = model->parts[0];
    EXPECT_EQ(part.node, "door_front");
    // Column 3 of the matrix is its translation, so this is the node's 2 m lift.
    EXPECT_FLOAT_EQ(part.local[3].y, 2.0f);
    EXPECT_TRUE(part.paintable);
    EXPECT_EQ(part.paint_group, 1);
    EXPECT_FALSE(part.unlit);
    EXPECT_FLOAT_EQ(part.colour.g, 0.5f);
    // No NORMAL in the file: the face's normal, +Z for a counter-clockwise triangle in XY.
    for (const MeshVertex& v : model->meshes[0].vertices) EXPECT_NEAR(v.normal.z, 1.0f, 1e-5f);
}

TEST(GltfModel, UnlitMaterialAndSharedMeshStoredOnce) {
    Triangle t;
    t.doc["meshes"][0]["primitives"][0]["material"] = 1;
    // Replaces the whole node list, so "door_front" and its lift are gone. Nodes 0 and 1 both draw
    // mesh 0 and are reached only through their parent, node 2.
    t.doc["nodes"] = json::parse(R"([{"name": "a", "mesh": 0}, {"name": "b", "mesh": 0},
                                     {"name": "root", "children": [0, 1]}])");
    // The braces make a one-element JSON array, [2], not the number 2.
    t.doc["scenes"][0]["nodes"] = {2};
    std::string error;
    const auto model = parse_glb(t.bytes(), error);
    ASSERT_TRUE(model) << error;
    ASSERT_EQ(model->parts.size(), 2u);
    // Two parts but one mesh: each node gets a part of its own, and both refer to the same stored
    // vertices.
    EXPECT_EQ(model->meshes.size(), 1u);
    EXPECT_TRUE(model->parts[0].unlit);
    // Material 1 has no paint_group in its extras, unlike material 0, which the other test finds
    // paintable.
    EXPECT_FALSE(model->parts[0].paintable);
}

// One way to spoil a good Triangle. `spoil` is a plain function pointer, so the lambdas in the
// table may not capture anything.
struct BrokenCase {
    const char* name;
    void (*spoil)(Triangle&);
    const char* reason;  // part of the error
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// BrokenCase; without it a failure would print the struct's raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenGltf : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenGltf, IsRefusedWithItsReason) {
    // Each case starts from a fresh, valid triangle, so the one change made by `spoil` is what
    // gets the file refused.
    Triangle t;
    GetParam().spoil(t);
    std::string error;
    const auto model = parse_glb(t.bytes(), error);
    EXPECT_FALSE(model);
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// Some of the numbers: byte 36 + 4 is the low byte of the third index, which becomes 7 with only 3
// vertices. Four positions of 12 bytes need 48, but the view has 36. A view of 36 bytes moved to
// offset 40 ends at 76, past the buffer's 44. The huge count times 12 bytes is 48 thousand
// million, which would wrap in 32-bit arithmetic. The node loop is node 0 listed as its own child.
// The last case is dumped as a quoted string, valid JSON text that is not an object.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenGltf,
    ::testing::Values(
        BrokenCase{"IndexPastTheVertices", [](Triangle& t) { t.bin[36 + 4] = 7; },
                   "past the 3 vertices"},
        BrokenCase{"AccessorPastItsView", [](Triangle& t) { t.doc["accessors"][0]["count"] = 4; },
                   "reaches past its buffer"},
        BrokenCase{"ViewPastTheBuffer",
                   [](Triangle& t) { t.doc["bufferViews"][0]["byteOffset"] = 40; }, ""},
        BrokenCase{"HugeCount", [](Triangle& t) { t.doc["accessors"][0]["count"] = 4000000000u; },
                   ""},
        BrokenCase{"IntegerPositions",
                   [](Triangle& t) { t.doc["accessors"][0]["componentType"] = 5125; },
                   "wrong component type"},
        BrokenCase{
            "MissingAccessor",
            [](Triangle& t) { t.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 9; },
            ""},
        BrokenCase{"NodeLoop", [](Triangle& t) { t.doc["nodes"][0]["children"] = {0}; }, "loop"},
        BrokenCase{"MissingMaterial",
                   [](Triangle& t) { t.doc["meshes"][0]["primitives"][0]["material"] = 5; }, ""},
        BrokenCase{"Lines", [](Triangle& t) { t.doc["meshes"][0]["primitives"][0]["mode"] = 1; },
                   "triangle"},
        BrokenCase{"NothingToDraw",
                   [](Triangle& t) { t.doc["scenes"][0]["nodes"] = json::array(); },
                   "draws nothing"},
        BrokenCase{"OutsideBufferFile",
                   [](Triangle& t) { t.doc["buffers"][0]["uri"] = "../../secret.bin"; }, ""},
        BrokenCase{"NotJson", [](Triangle& t) { t.doc = "not a model"; }, ""}));

TEST(GltfModel, TruncatedAndOversizedFilesAreRefused) {
    const std::vector<std::uint8_t> whole = Triangle().bytes();
    std::string error;
    // Nothing at all, the 12-byte file header alone, a cut halfway, and a file short of just its
    // last four bytes, which hold the third index and the padding. The length in the header still
    // states the full size in each cut that keeps it.
    for (std::size_t n : {std::size_t{0}, std::size_t{12}, whole.size() / 2, whole.size() - 4}) {
        EXPECT_FALSE(parse_glb(std::span(whole.data(), n), error)) << n << " bytes";
        EXPECT_FALSE(error.empty());
    }
    GltfLimits small;
    // One byte under the real size, so the file is refused for the cap alone; the same bytes pass
    // under the default limits.
    small.max_file_bytes = whole.size() - 1;
    EXPECT_FALSE(parse_glb(whole, error, small));
    EXPECT_NE(error.find("over the cap"), std::string::npos) << error;
    GltfLimits few;
    // The triangle has three vertices, one more than allowed.
    few.max_vertices = 2;
    EXPECT_FALSE(parse_glb(whole, error, few));
    EXPECT_NE(error.find("vertices"), std::string::npos) << error;
}

// ---- the shipped models -----------------------------------------------------------------

std::filesystem::path models_dir() {
    return default_asset_dir() / "models";
}

TEST(ShippedModels, EveryExpectedFileLoadsWithoutErrors) {
    ModelLibrary library;
    Log log;
    library.load_directory(models_dir(), log);
    // Only error lines fail the test; lines of other levels may appear.
    for (const LogLine& line : log.lines()) EXPECT_NE(line.level, LogLevel::error) << line.text;
    // Asks where the model came from, because a name with a built-in model can be found even when
    // its file did not load.
    for (const std::string& name : kFileModels) EXPECT_TRUE(library.from_file(name)) << name;
    for (const char* extra :
         {"school", "fence", "car", "tree_pine", "house_2", "road_marking_crossing"}) {
        EXPECT_TRUE(library.from_file(extra)) << extra;
    }
}

TEST(ShippedModels, BusesHaveTheirShapesSizeMovingPartsAndPaint) {
    ModelLibrary library;
    Log log;
    library.load_directory(models_dir(), log);
    for (int type = 1; type <= 8; ++type) {
        const std::string name = "school_bus_" + std::to_string(type);
        const CompositeModel* m = library.find(name);
        // Stops the test here on failure, since `m` is dereferenced below. The from_file check
        // keeps a built-in bus from standing in for a file that did not load.
        ASSERT_TRUE(m && library.from_file(name)) << name;
        const BusShape shape = bus_shape(type);
        const auto [lo, hi] = model_bounds(*m);
        EXPECT_NEAR(hi.z - lo.z, shape.length, 0.4f) << name;  // bumpers stand out a little
        EXPECT_NEAR(hi.y, shape.height, 0.45f) << name;        // roof units and lamps on top
        EXPECT_NEAR(lo.y, 0.0f, 0.02f) << name;                // stands on the ground
        EXPECT_LT(hi.x - lo.x, shape.width + 0.8f) << name;    // mirrors included
        EXPECT_NEAR(hi.z + lo.z, 0.0f, 0.4f) << name;          // centred
        int paint = 0, roof = 0, doors = 0, wheels = 0;
        for (const ModelPart& p : m->parts) {
            // Group 1 is the roof paint and is counted apart, so a bus with only its roof
            // paintable would still fail the body paint check.
            if (p.paintable) ++(p.paint_group == 1 ? roof : paint);
            if (p.node == "door_front") ++doors;
            // rfind with position 0 matches only at the start of the name, so this is a prefix
            // test.
            if (p.node.rfind("wheel_", 0) == 0) ++wheels;
        }
        EXPECT_GT(paint, 0) << name;
        EXPECT_GT(doors, 0) << name;
        // Counts parts, not wheels: a bus with two axles needs 8 and one with three needs 12.
        EXPECT_EQ(wheels, shape.axles * 2 * 2) << name;  // tyre and hub per wheel
    }
}

TEST(ShippedModels, ChildHasLimbsOfItsOwnAndAPaintableShirt) {
    ModelLibrary library;
    Log log;
    // Loads this one file under the name "child", without reading the rest of the directory.
    ASSERT_TRUE(library.load_file("child", models_dir() / "child.glb", log));
    std::vector<std::string> nodes;
    bool shirt = false;
    for (const ModelPart& p : library.find("child")->parts) {
        nodes.push_back(p.node);
        shirt = shirt || p.paintable;
    }
    for (const char* limb :
         {"body", "head", "hair", "backpack", "arm_left", "arm_right", "leg_left", "leg_right"}) {
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), limb), nodes.end()) << limb;
    }
    EXPECT_TRUE(shirt);
    const auto [lo, hi] = model_bounds(*library.find("child"));
    EXPECT_NEAR(hi.y, 1.2f, 0.1f);
}

// The children's and the driver's files have the limbs the game's animators turn, with
// the joints where the game expects them (ChildLook's hips and knees), in every look.
TEST(ShippedModels, ChildrenAndTheDriverHaveJointsWhereTheGameTurnsThem) {
    ModelLibrary library;
    Log log;
    library.load_directory(models_dir(), log);
    // Gives the pivot of the first part on that node. A missing node gives NaN, which fails every
    // comparison below, so an absent limb is reported as a failure and cannot pass by chance.
    auto pivot = [](const CompositeModel& m, const std::string& node) {
        for (const ModelPart& p : m.parts)
            if (p.node == node) return p.pivot;
        return glm::vec3(NAN);
    };
    for (int look = 0; look < game::ChildLook::kLooks; ++look) {
        const std::string name = game::ChildLook::file_model_name(look);
        const CompositeModel* m = library.find(name);
        ASSERT_TRUE(m && library.from_file(name)) << name;
        for (const char* side : {"left", "right"}) {
            EXPECT_NEAR(pivot(*m, std::string("leg_") + side).y, game::ChildLook::kHipHeight, 1e-4f)
                << name << " " << side;
            EXPECT_NEAR(pivot(*m, std::string("shin_") + side).y, game::ChildLook::kKneeHeight,
                        1e-4f)
                << name << " " << side;
            EXPECT_GT(pivot(*m, std::string("arm_") + side).y, game::ChildLook::kHipHeight)
                << name << " " << side;
        }
        EXPECT_GT(pivot(*m, "leg_left").x, 0.0f) << "the left leg on the model's +X";
        // model_bounds returns the lowest and highest corners; `second` is the highest, so its y
        // is the model's height above the origin.
        EXPECT_NEAR(model_bounds(*m).second.y, 1.2f, 0.1f) << name;
    }
    const CompositeModel* driver = library.find("driver");
    ASSERT_TRUE(driver && library.from_file("driver"));
    for (const char* limb : {"leg_left", "leg_right", "arm_left", "arm_right"})
        EXPECT_GT(pivot(*driver, limb).y, 0.5f) << limb;
    EXPECT_NEAR(model_bounds(*driver).second.y, 1.78f, 0.1f);
}

// The six looks differ in colours (and hair): their limbs are the same meshes, stored once,
// so the children of a stop batch together whatever they wear.
TEST(ShippedModels, ChildrenOfEveryLookShareTheirLimbMeshes) {
    ModelLibrary library;
    Log log;
    library.load_directory(models_dir(), log);
    // Mesh numbers index the library's one list, shared by its models, so equal numbers mean the
    // same stored mesh. They are sorted because the order of parts within a node does not matter
    // here.
    auto mesh_of = [&library](const std::string& model, const std::string& node) {
        std::vector<int> ids;
        for (const ModelPart& p : library.find(model)->parts)
            if (p.node == node) ids.push_back(p.mesh);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Starts at 1 because look 0 is the one the others are compared with.
    for (int look = 1; look < game::ChildLook::kLooks; ++look) {
        const std::string name = game::ChildLook::file_model_name(look);
        for (const char* node : {"leg_left", "shin_right", "arm_left", "body", "head"})
            EXPECT_EQ(mesh_of(name, node), mesh_of("child_0", node)) << name << " " << node;
    }
    EXPECT_NE(mesh_of("child_1", "hair"), mesh_of("child_0", "hair")) << "long hair";
}

// The passenger door is two leaves, hinged at the doorway's front and rear edges, so each
// swings out from the middle.
TEST(ShippedModels, BusDoorLeavesAreHingedAtTheDoorwaysEdges) {
    ModelLibrary library;
    Log log;
    library.load_directory(models_dir(), log);
    for (int type = 1; type <= 8; ++type) {
        const std::string name = "school_bus_" + std::to_string(type);
        const CompositeModel* m = library.find(name);
        ASSERT_TRUE(m) << name;
        // NaN until a leaf is found: if either leaf is missing, its hinge check fails.
        glm::vec3 front(NAN), rear(NAN);
        // Start inside out, so the first leaf found sets both ends. Both leaves widen the same
        // range, which ends up as the whole doorway.
        float lo = INFINITY, hi = -INFINITY;  // the leaves' extent along the bus
        for (const ModelPart& p : m->parts) {
            if (p.node != "door_front" && p.node != "door_front_2") continue;
            (p.node == "door_front" ? front : rear) = p.pivot;
            // Adds only the part's translation to the mesh's own bounds, which is right as long as
            // the leaves are neither rotated nor scaled in the file.
            lo = std::min(lo, p.local[3].z + p.mesh_min.z);
            hi = std::max(hi, p.local[3].z + p.mesh_max.z);
        }
        // The front of the bus is towards +Z, so the front leaf's hinge belongs at the high end
        // and the rear leaf's at the low end.
        EXPECT_NEAR(front.z, hi, 0.03f) << name << ": the front leaf's hinge at the front edge";
        EXPECT_NEAR(rear.z, lo, 0.03f) << name << ": the rear leaf's hinge at the rear edge";
        EXPECT_LT(front.x, 0.0f) << name << ": on the passenger side";
        EXPECT_FLOAT_EQ(front.x, rear.x) << name;
    }
}

TEST(ShippedModels, TreesAndHousesHaveLighterFarVersionsLinked) {
    ModelLibrary library;
    Log log;
    // Here the models are read when first asked for, so the test goes through use() instead of
    // find().
    library.load_directory_on_use(models_dir(), log);
    // Adds up the vertices part by part, so a mesh used by two parts counts twice, as it does when
    // drawn.
    auto vertices = [&library](const CompositeModel& m) {
        std::size_t n = 0;
        for (const ModelPart& p : m.parts) {
            n += library.meshes()[static_cast<std::size_t>(p.mesh)].vertices.size();
        }
        return n;
    };
    for (const char* name : {"tree", "tree_pine", "tree_birch", "house", "house_2", "house_3"}) {
        const CompositeModel* near = library.use(name);  // reads its far version too
        ASSERT_TRUE(near && near->far) << name;
        EXPECT_LT(vertices(*near->far), vertices(*near)) << name;
        const auto [lo, hi] = model_bounds(*near);
        // The switch must come at more than five times the model's diagonal, where it is small on
        // screen, yet before 200 m. For a diagonal of 10 m that means between 50 and 200 m; at 40
        // m or more no distance could satisfy both.
        EXPECT_GT(near->far_distance, glm::length(hi - lo) * 5.0f) << name;
        EXPECT_LT(near->far_distance, 200.0f) << name;
    }
    EXPECT_EQ(library.use("school_bus_1")->far, nullptr);  // the player's bus stays whole
}

// ---- fallback -----------------------------------------------------------------------------

TEST(ModelFiles, BrokenOrMissingFileKeepsTheBuiltInAndIsLoggedOnce) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("mr_models_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    {
        // Starts with the right four letters, so looking at those alone would not be enough to
        // refuse it. The temporary stream closes at the end of the statement, so the file is
        // complete before the library reads it.
        std::ofstream(dir / "tree.glb", std::ios::binary) << "glTF broken beyond repair....";
        // A valid file beside the broken one shows that one failure does not stop the others from
        // loading. It needs no likeness to a house.
        const auto good = Triangle().bytes();
        std::ofstream(dir / "house.glb", std::ios::binary)
            .write(reinterpret_cast<const char*>(good.data()),
                   static_cast<std::streamsize>(good.size()));
    }
    ModelLibrary library;
    // Taken before loading, while the tree is still the built-in one, to compare with afterwards.
    const std::size_t built_in_tree = library.find("tree")->parts.size();
    Log log;
    library.load_directory(dir, log);
    // Removed before the checks, so nothing is left behind if one of them fails.
    std::filesystem::remove_all(dir);

    EXPECT_FALSE(library.from_file("tree"));
    EXPECT_EQ(library.find("tree")->parts.size(), built_in_tree);
    EXPECT_TRUE(library.from_file("house"));
    int broken = 0, missing = 0;
    for (const LogLine& line : log.lines()) {
        if (line.text.find("tree.glb is broken") != std::string::npos) ++broken;
        // Missing files share a single line that names them, so it must list a bus that is not in
        // the directory and leave out the house that is.
        if (line.text.find("missing") != std::string::npos) {
            ++missing;
            EXPECT_NE(line.text.find("school_bus_3.glb"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("house.glb"), std::string::npos) << line.text;
        }
    }
    EXPECT_EQ(broken, 1);
    // One line for all the missing files together, not one for each.
    EXPECT_EQ(missing, 1);
}

}  // namespace
}  // namespace mr::desktop
