#pragma once
// Composite models: named lists of primitives with local matrices and colours, drawn as one
// mesh instance. Built-ins: "school_bus" and "school_bus_1" .. "school_bus_8" (eight bus
// types of different length, width, height and axles), "wheel", "child", the children
// "child_<look>_stand" / "_sit" / "_walk0".."_walk7" (six looks), "driver" (its limbs and
// the child's are named nodes, so MeshInstance::node_poses swing them), "bird",
// "tree", "house", "bus_stop", "cone". Models face +Z, stand on y = 0, centred in X and Z.
//
// Model files: load_directory() reads every `<name>.glb` of a folder (assets/models/, made
// by scripts/gen_assets.py) and replaces the built-in of that name, or adds a new model
// (the school, fences, parked cars, more kinds of trees and houses). A built-in whose file
// is missing or broken stays as it is; each such file is logged once with its reason.
// `<name>_far.glb` is the far version of `<name>` (CompositeModel::far).

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <filesystem>

#include <glm/glm.hpp>

#include "app/desktop/frame_description.h"
#include "app/desktop/meshes.h"

namespace mr {
class Log;
}

namespace mr::desktop {

/// One primitive of a composite model.
struct ModelPart {
    Primitive primitive = Primitive::box;  ///< mesh kind (not Primitive::model)
    glm::mat4 local{1.0f};                 ///< part-to-model matrix
    glm::vec4 colour{1.0f};                ///< RGBA of the part
    bool paintable = false;  ///< takes Material::paint of the instance when that is set
    /// Which picture of the instance a paintable part shows: 0 Material::texture, 1
    /// Material::second_texture (a bus's roof).
    int paint_group = 0;
    bool unlit = false;  ///< shown as-is, without light (lamps)
    /// A loaded mesh (ModelLibrary::mesh) drawn instead of `primitive`, or -1.
    int mesh = -1;
    glm::vec3 mesh_min{0.0f};  ///< that mesh's bounds in its own space
    glm::vec3 mesh_max{0.0f};
    /// Name of the node the part belongs to ("door_front", "arm_left"): the model file's
    /// node, or for a built-in the moving piece it is; empty for a part that never moves.
    std::string node;
    /// Where the node turns (its origin in the model: a hinge, a shoulder), model space.
    glm::vec3 pivot{0.0f};
};

/// A named composite model.
struct CompositeModel {
    std::vector<ModelPart> parts;  ///< drawn in any order
    /// The few-polygon version drawn beyond `far_distance` metres from the camera (a model
    /// file `<name>_far.glb` beside `<name>.glb`), or null.
    const CompositeModel* far = nullptr;
    float far_distance = 0.0f;
};

/// Proportions of a school bus, metres.
struct BusShape {
    float length = 10.0f;  ///< bumper to bumper
    float width = 2.5f;    ///< side to side, without mirrors
    float height = 3.0f;   ///< ground to roof
    float nose = 1.6f;     ///< engine hood length in front of the windscreen; 0 = flat front
    int axles = 2;         ///< 2 (four wheels) or 3 (six wheels)
    /// Axle positions along the bus (metres, + forward), front first; all 0 places them
    /// from the proportions. The built-in buses take their tuning's.
    std::array<float, 3> axle_z{0.0f, 0.0f, 0.0f};
    bool wheels = true;  ///< include wheels (false when the game spins separate ones)
    glm::vec4 body_colour{1.0f, 0.78f, 0.05f, 1.0f};  ///< paint (school-bus yellow)
    // What tells the eight apart at a glance, beyond their proportions:
    int stripes = 2;             ///< black rub rails along the sides (0 to 3)
    bool white_roof = false;     ///< a white roof cap instead of the body colour
    float window_height = 1.0f;  ///< window band height, times the usual (city bus: taller)
    /// Cutaway van: the cab behind the hood is this much lower than the box body (metres).
    float cab_drop = 0.0f;
    bool roof_unit = false;     ///< air-conditioning box on the roof
    bool crossing_arm = false;  ///< crossing gate folded on the front bumper
    bool roof_hatches = false;  ///< two emergency roof hatches
    bool rear_engine = false;   ///< engine grille across the back, no rear window
    /// Where the driver's eyes are, metres in model space (x towards the driver's side,
    /// the bus's +X; z forward), filled in by bus_shape() from the proportions.
    glm::vec3 driver_eye{0.0f};
};

/// Proportions of bus type 1 .. 8 (types outside the range give type 1): sizes and axles
/// as the bus's tuning in assets/vehicles has them, so the drawn bus is not stretched.
BusShape bus_shape(int bus_type);
/// Where the shape's axles are along the bus (metres, + forward), front first.
std::vector<float> bus_axles(const BusShape& shape);
/// Parts of a school bus of the given proportions.
std::vector<ModelPart> make_school_bus(const BusShape& shape);
/// Axis-aligned bounds of a model's parts in model space (min, max).
std::pair<glm::vec3, glm::vec3> model_bounds(const CompositeModel& model);

/// Named composite models, with the built-ins already registered.
class ModelLibrary {
public:
    /// A library holding the built-in models.
    ModelLibrary();

    /// Adds or replaces a model.
    void add(std::string name, CompositeModel model);
    /// The model of that name, or nullptr.
    const CompositeModel* find(std::string_view name) const;
    /// Names of all models, sorted (those whose file is still to be read included).
    std::vector<std::string> names() const;

    /// Reads one model file (binary glTF) as model `name`. On failure the model of that
    /// name stays as it was and the reason is logged; returns whether it loaded.
    bool load_file(const std::string& name, const std::filesystem::path& path, Log& log);
    /// Loads every `*.glb` of `folder` (its stem is the model's name). Built-ins meant to
    /// come from a file (kFileModels) whose file is absent are logged once. Returns the
    /// number loaded.
    int load_directory(const std::filesystem::path& folder, Log& log);
    /// As load_directory(), but each file is read the first time use() asks for its model
    /// (a window showing only menus reads none). `log` must outlive the library's use.
    void load_directory_on_use(const std::filesystem::path& folder, Log& log);
    /// The model of that name, read from its file first if that is still waiting.
    const CompositeModel* use(std::string_view name);
    /// Whether model `name` came from a file.
    bool from_file(std::string_view name) const;

    /// Stores a mesh; its index is what ModelPart::mesh names. A mesh equal to one stored
    /// already (the same limbs in another child's file) gets that one's index, so their
    /// instances batch together.
    int add_mesh(MeshData mesh);
    /// Loaded meshes, in the order they were added (never removed).
    const std::vector<MeshData>& meshes() const { return meshes_; }
    /// Radius round the origin of mesh `index`'s vertices.
    float mesh_radius(int index) const;

private:
    std::map<std::string, CompositeModel, std::less<>> models_;
    std::map<std::string, bool, std::less<>> from_file_;
    std::map<std::string, std::filesystem::path, std::less<>> waiting_;  // read on use()
    Log* waiting_log_ = nullptr;
    void link_far_versions(const std::string& name);
    std::vector<std::filesystem::path> list_files(const std::filesystem::path& folder,
                                                  Log& log) const;
    std::vector<MeshData> meshes_;
    std::vector<float> mesh_radii_;
    std::unordered_multimap<std::size_t, int> mesh_by_hash_;  // content hash -> index
};

/// Built-in models the game expects as files under assets/models/ (a missing one is
/// logged, and the built-in drawn).
extern const std::vector<std::string> kFileModels;

}  // namespace mr::desktop
