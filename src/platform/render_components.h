#pragma once
// What a front end draws in 3D: meshes with a material, cameras and the sun light.
// Pure data; the headless game never draws.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace mr {

class FieldReader;

/// Built-in shapes; `model` names a composite built from them by the renderer
/// ("school_bus", "child", "tree", ...).
enum class MeshKind { none, box, cylinder, sphere, capsule, plane, model };

/// A named node of a model moved away from where the model file has it: turned by
/// `rotation` about the node's pivot (its origin in the model), then moved by `offset`.
/// Both are in the object's own axes (+X right, +Y up, +Z forward), metres. An empty
/// `node` moves the whole model (after its nodes' own poses).
struct NodePose {
    std::string node;
    Quat rotation{1, 0, 0, 0};
    Vec3 offset{0, 0, 0};
};

/// A visible mesh on an object, sized by the object's scale.
class MeshRenderer : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    MeshKind mesh = MeshKind::box;
    std::string model;  ///< composite model name when mesh is MeshKind::model
    /// Drawn instead of `model` when no model of that name is known (its file missing or
    /// broken and no built-in of the name): a child's pose model when its file is absent.
    std::string fallback_model;
    /// Moving parts of `model` (doors, limbs), set by the game's animating components;
    /// nodes the model does not have are left alone. `fallback_model` is drawn as built.
    std::vector<NodePose> node_poses;
    /// Sets (or adds) the pose of `node`.
    void set_node_pose(std::string_view node, const Quat& rotation, const Vec3& offset = {});
    /// The pose of `node`, or null when it has none.
    const NodePose* node_pose(std::string_view node) const;
    /// Multiplies the whole mesh (a composite model: every part, windows and tyres too).
    Color color{1, 1, 1, 1};
    /// Picture under assets/, "" for plain colour. On a composite model it covers the
    /// paintable parts (a bus's body), which then show the picture instead of their paint.
    std::string texture;
    /// Composite models: the colour of the paintable parts (a bus's paint). Alpha 0 keeps
    /// the model's own paint.
    Color paint{0, 0, 0, 0};
    /// Composite models: the picture of the second paintable group (a bus's roof);
    /// "" lets that group follow `texture`.
    std::string second_texture;
    bool cast_shadows = true;
};

/// A camera; the enabled, active camera with the highest depth is the one drawn from.
class Camera : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    float field_of_view = 60.0f;  ///< vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000.0f;
    int depth = 0;
    Color background{0.55f, 0.75f, 0.95f, 1};

    /// The camera the game is drawn from: enabled, on an active object, highest depth.
    static Camera* main(Game& game);
    /// Where a world point appears in the 1280 x 800 reference screen (top-left origin);
    /// nullopt when it lies behind the camera.
    std::optional<Vec2> world_to_reference(const Vec3& world) const;
    /// The ray from the camera through a reference-screen point: origin and unit direction.
    std::pair<Vec3, Vec3> reference_to_ray(const Vec2& reference) const;

private:
    float aspect() const;
};

/// The directional light (the sun): shines along the object's +Z.
class Light : public Component {
public:
    /// Reads its scene-file fields.
    void load(FieldReader& r);
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1.0f;
    Color ambient{0.35f, 0.38f, 0.45f, 1};
};

}  // namespace mr
