#pragma once
// Frame description: everything the desktop back ends draw and play for one frame, as
// plain data (no SDL or GL types). The front end fills one per frame from the scene; the
// renderer and the mixer read it during the call and keep no reference to it.
//
// Sections:
//   1. Conventions and reference layout
//   2. 3D world: camera, lighting, mesh instances
//   3. Interface layer: quads, legacy screen textures, text (drawn in list order)
//   4. Sound: continuing voices and one-shots
//   5. The frame, and helpers (camera matrices, layout conversion)
//
// World conventions: right-handed, +Y up, metres. A camera looks along its local -Z.
// Models and primitives face +Z (the front of the bus is at +Z), origin at their base
// centre for composite models and at their centre for primitives.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace mr::desktop {

// ---- 1. Conventions and reference layout ---------------------------------------------

/// Width of the reference interface layout, in reference pixels.
inline constexpr float kReferenceWidth = 1280.0f;
/// Height of the reference interface layout, in reference pixels.
inline constexpr float kReferenceHeight = 800.0f;

// ---- 2. 3D world --------------------------------------------------------------------

/// The viewer: world pose and lens. The aspect ratio comes from the window.
struct Camera {
    glm::vec3 position{0.0f, 2.0f, 10.0f};       ///< world position, metres
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world rotation; looks along local -Z
    float vertical_fov_degrees = 60.0f;          ///< vertical field of view, degrees
    float near_plane = 0.3f;                     ///< near clip distance, metres
    float far_plane = 1000.0f;                   ///< far clip distance, metres
};

/// The sun: one directional light.
struct DirectionalLight {
    glm::vec3 direction{-0.35f, -1.0f, -0.45f};  ///< direction the light travels, world space
    glm::vec3 colour{1.0f, 0.97f, 0.9f};         ///< linear RGB 0..1
    float intensity = 0.85f;                     ///< multiplier on colour
};

/// Lighting of the 3D view.
struct Lighting {
    DirectionalLight sun;                   ///< the one directional light
    glm::vec3 ambient{0.5f, 0.52f, 0.58f};  ///< ambient RGB added to every lit surface
    bool shadows = true;  ///< sun casts shadows (when the renderer has shadows enabled)
};

/// Built-in unit meshes; `model` means a named composite model.
///   box      1 x 1 x 1, centred
///   cylinder diameter 1, height 1 along Y, centred
///   sphere   diameter 1, centred
///   capsule  diameter 1, height 2 along Y (cylinder 1 + two half spheres), centred
///   plane    1 x 1 in XZ, facing +Y, centred; UV 0..1 across it
enum class Primitive { box, cylinder, sphere, capsule, plane, model };

/// Surface of a mesh instance.
struct Material {
    /// RGBA 0..1. For a primitive: its colour (times the texture). For a composite model:
    /// multiplies every part's colour (white draws the model as built).
    glm::vec4 base_colour{1.0f};
    /// Empty: no texture. Otherwise a path under the asset root ("textures/road.png") or a
    /// generated texture key ("gen:white", "gen:checker", "gen:road", "gen:grass" or one
    /// registered with Renderer::register_texture).
    std::string texture;
    glm::vec2 texture_repeat{1.0f};  ///< UV scale: how often the texture repeats across the mesh
    /// Composite models only: replaces the colour of the model's paintable parts (the bus
    /// body, a child's shirt). Alpha 0 keeps the model's own paint.
    glm::vec4 paint{0.0f};
    /// Composite models only: the picture of the paintable parts of paint group 1 (a bus's
    /// roof); empty lets them follow `texture`. `texture` covers the paintable parts of
    /// group 0 (and of group 1 without a picture of its own).
    std::string second_texture;
    bool casts_shadow = true;  ///< drawn into the shadow map
    bool unlit = false;        ///< colour shown as-is, without light (lamps, signs)
};

/// A moving node of a composite model: its parts turned by `rotation` about the node's
/// pivot (ModelPart::pivot), then moved by `offset`, in the model's own axes (+Z front,
/// metres). An empty `node` moves the whole model, after the nodes' own poses.
struct NodePose {
    std::string node;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 offset{0.0f};
};

/// One thing to draw in the 3D view.
struct MeshInstance {
    Primitive primitive = Primitive::box;  ///< mesh kind
    std::string model;  ///< composite model name, used when primitive is Primitive::model
    /// Drawn (as built, without node poses) when `model` is unknown to the renderer.
    std::string fallback_model;
    glm::mat4 world{1.0f};  ///< local-to-world matrix (scale it to size the unit mesh)
    Material material;      ///< surface
    /// Poses of named nodes of `model` (doors, limbs); nodes it lacks are ignored.
    std::vector<NodePose> node_poses;
};

/// The model-space matrix of a pose about `pivot`: translate(offset) * translate(pivot) *
/// rotate * translate(-pivot).
glm::mat4 node_pose_matrix(const NodePose& pose, glm::vec3 pivot);

// ---- 3. Interface layer ---------------------------------------------------------------

/// A rectangle in the 1280 x 800 reference layout: origin top-left, y down, reference
/// pixels. Scaled alike on both axes into the window's game viewport (see game_viewport).
struct ReferenceRect {
    float x = 0.0f;       ///< left edge
    float y = 0.0f;       ///< top edge
    float width = 0.0f;   ///< width
    float height = 0.0f;  ///< height
};

/// An image or a plain coloured rectangle of the interface.
struct UiQuad {
    ReferenceRect rect;                    ///< where, in reference pixels
    glm::vec4 colour{1.0f};                ///< RGBA tint (times the texture)
    std::string texture;                   ///< empty: plain colour; otherwise as Material::texture
    float fill = 1.0f;                     ///< horizontal image fill from the left, 0..1
    float alpha = 1.0f;                    ///< extra opacity multiplier (group fades), 0..1
    float rotation_degrees = 0.0f;         ///< clockwise on screen about the rect centre
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  ///< texture sub-rectangle u0, v0 (top), u1, v1
};

/// A legacy screen-space texture: placed by a pixel inset in pixels of the game viewport
/// (the whole window when it has the reference shape).
struct ScreenTexture {
    float x = 0.0f;          ///< left edge, pixels from the viewport's left
    float y = 0.0f;          ///< bottom edge, pixels from the viewport's bottom
    float width = 0.0f;      ///< width, pixels
    float height = 0.0f;     ///< height, pixels
    std::string texture;     ///< as Material::texture; empty draws the colour alone
    glm::vec4 colour{1.0f};  ///< RGBA tint (times the texture)
};

/// Horizontal placement of text inside its rectangle.
enum class HorizontalAlign { left, center, right };
/// Vertical placement of text inside its rectangle.
enum class VerticalAlign { top, middle, bottom };
/// Paragraph direction of a text item.
enum class TextDirection { automatic, left_to_right, right_to_left };

/// A text label of the interface.
struct TextItem {
    std::string text;         ///< UTF-8; '\n' breaks lines
    float font_size = 32.0f;  ///< reference pixels (scaled by viewport height / 800)
    /// Box the text is aligned in. With `fit` the text is drawn smaller (down to
    /// `min_font_size`), then on more lines (with `wrap`), until it fits the box.
    ReferenceRect rect;
    bool fit = false;             ///< shrink (and wrap) to stay inside `rect`
    float min_font_size = 12.0f;  ///< smallest size fitting may choose, reference pixels
    bool wrap = false;            ///< may break lines at spaces (and between CJK characters)
    HorizontalAlign align = HorizontalAlign::center;  ///< horizontal placement
    VerticalAlign valign = VerticalAlign::middle;     ///< vertical placement
    glm::vec4 colour{1.0f};                           ///< RGBA
    /// automatic: right-to-left when the first strong letter is Arabic or Hebrew.
    TextDirection direction = TextDirection::automatic;
    bool bold = false;  ///< bold face where the font family has one
};

/// One interface element; the list is drawn in order, later items on top.
using UiItem = std::variant<UiQuad, ScreenTexture, TextItem>;

// ---- 4. Sound ---------------------------------------------------------------------------

/// A sound that plays across frames (music, engine, ambience). Listed every frame while it
/// exists; a voice missing from a frame's list is stopped and forgotten.
struct SoundVoice {
    std::uint64_t id = 0;  ///< stable across frames; a new id starts from the beginning
    std::string clip;      ///< WAV path under the asset root ("audio/engine.wav")
    float volume = 1.0f;   ///< linear gain, 0..1
    float pitch = 1.0f;    ///< playback-rate factor (2 = an octave up and twice as fast)
    bool loop = false;     ///< wrap at the end instead of stopping
    bool playing = true;   ///< false pauses, keeping the play position
};

/// A fire-and-forget sound started in the frame it is listed (clicks, horn, hits).
struct OneShot {
    std::string clip;     ///< WAV path under the asset root
    float volume = 1.0f;  ///< linear gain, 0..1
    float pitch = 1.0f;   ///< playback-rate factor
};

/// What the mixer should be playing this frame.
struct SoundFrame {
    std::vector<SoundVoice> voices;  ///< every continuing voice, by stable id
    std::vector<OneShot> one_shots;  ///< sounds to start now, each once
    float master_volume = 1.0f;      ///< gain on everything, 0..1
};

// ---- 5. The frame ----------------------------------------------------------------------

/// One frame to draw and play.
struct FrameDescription {
    glm::vec4 clear_colour{0.55f, 0.75f, 0.95f, 1.0f};  ///< background (sky), RGBA
    Camera camera;                                      ///< 3D viewer
    Lighting lighting;                                  ///< sun and ambient
    std::vector<MeshInstance> meshes;                   ///< 3D view; empty draws no world
    std::vector<UiItem> ui;  ///< interface, drawn over the 3D view in order
    SoundFrame sound;        ///< for the mixer
};

/// Rotation that points a camera's -Z along `forward`, keeping `up` upwards.
glm::quat look_rotation(glm::vec3 forward, glm::vec3 up = {0.0f, 1.0f, 0.0f});
/// A camera at `eye` looking at `target`, with the given vertical field of view (degrees).
Camera camera_looking_at(glm::vec3 eye, glm::vec3 target, float vertical_fov_degrees = 60.0f);
/// World-to-view matrix of a camera.
glm::mat4 view_matrix(const Camera& camera);
/// View-to-clip matrix of a camera for a width / height aspect ratio.
glm::mat4 projection_matrix(const Camera& camera, float aspect);
/// The part of a window the game is drawn in, window pixels (origin top-left, y down): the
/// largest rectangle of the reference shape (16:10) centred in it, with bars above and
/// below or left and right when the window has another shape. Round buttons stay round
/// and labels stay in their boxes at any window size.
ReferenceRect game_viewport(glm::ivec2 window_size);
/// Window-pixel position (origin top-left, y down) of a world point, for a window of
/// `window_size` pixels (drawn in its game_viewport); z of the result is the clip-space
/// depth sign (< 0 behind).
glm::vec3 project_to_window(const Camera& camera, glm::vec3 world, glm::ivec2 window_size);
/// A reference-layout rectangle in window pixels (origin top-left, y down): scaled alike
/// on both axes into the window's game_viewport.
ReferenceRect reference_to_window(const ReferenceRect& rect, glm::ivec2 window_size);
/// A window-pixel point (origin top-left, y down) in reference-layout pixels (outside
/// 0..1280 x 0..800 on the bars).
glm::vec2 window_to_reference(glm::vec2 window_point, glm::ivec2 window_size);

}  // namespace mr::desktop
