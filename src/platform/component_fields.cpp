// The engine's component types as scene files name them, and the fields each reads.
// Every type reads its own fields in `load(FieldReader&)`; the game's types do the same
// and are registered by the game (src/scenes/game_setup.cpp).

#include "platform/camera_rig.h"
#include "platform/component_types.h"
#include "platform/label_text.h"
#include "platform/media.h"
#include "platform/physics_components.h"
#include "platform/render_components.h"
#include "platform/ui.h"

namespace mr {

namespace {
// An empty word, as when the read stores nothing, keeps the fallback without a message; an unknown
// word keeps it too but is reported. Callers pass the field's present value, so a default is
// written down in one place only.
TextAlign read_align(const FieldReader& r, TextAlign fallback) {
    std::string a;
    r.read("align", a);
    if (a == "left") return TextAlign::left;
    if (a == "right") return TextAlign::right;
    if (a == "center") return TextAlign::center;
    if (!a.empty()) r.error("align", "expected \"left\", \"center\" or \"right\"");
    return fallback;
}

// Presence is tested first here, so unlike in read_align() an empty word that is present gets
// reported. Names must match exactly, case included, and a new mesh kind needs its own line before
// a scene file can use it.
MeshKind read_mesh(const FieldReader& r, MeshKind fallback) {
    if (!r.has("mesh")) return fallback;
    std::string m;
    r.read("mesh", m);
    if (m == "box") return MeshKind::box;
    if (m == "cylinder") return MeshKind::cylinder;
    if (m == "sphere") return MeshKind::sphere;
    if (m == "capsule") return MeshKind::capsule;
    if (m == "plane") return MeshKind::plane;
    if (m == "model") return MeshKind::model;
    if (m == "none") return MeshKind::none;
    r.error("mesh", "unknown mesh kind \"" + m + "\"");
    return fallback;
}
}  // namespace

// --- interface ------------------------------------------------------------------------

void Canvas::load(FieldReader& r) {
    r.read("sort_order", sort_order);
}

void UiElement::load(FieldReader& r) {
    // Label, Image and Dropdown call this before reading their own fields, so a key added here
    // becomes readable for all three.
    r.read("size", size);
    r.read("color", color);
    r.read("raycast_target", raycast_target);
}

void Label::load(FieldReader& r) {
    UiElement::load(r);
    r.read("text", text);
    r.read("font_size", font_size);
    r.read("bold", bold);
    // The present alignment goes in as the fallback, so a missing or wrong word leaves it as it
    // was.
    align = read_align(r, align);
    // Comes after the plain fields, so it is handed a label that already has them.
    read_label_text(r, *this);
}

void Image::load(FieldReader& r) {
    UiElement::load(r);
    r.read("picture", picture);
    r.read("fill", fill);
}

void Button::load(FieldReader& r) {
    r.read("interactable", interactable);
    r.read("operation", operation);
    r.read("then", then);
    // Without the key the button keeps the argument it already has; assigning unconditionally
    // would replace that with an empty text.
    if (r.has("argument")) {
        std::string a;
        r.read("argument", a);
        argument = a;
    }
    // The handler is an operation of a component on the "target" object, found when the
    // button is pressed.
    r.ref("target", target_object);
}

void Dropdown::load(FieldReader& r) {
    UiElement::load(r);
    r.read("options", options);
    r.read("operation", operation);
    // The caption object may be listed later in the file, so this only queues a lookup. The field
    // is not yet filled in when load() returns.
    r.ref("caption", caption);
}

void ScreenTexture::load(FieldReader& r) {
    r.read("picture", picture);
    r.read("pixel_inset", pixel_inset);
    r.read("color", color);
    r.read("depth", depth);
}

void ScreenText::load(FieldReader& r) {
    r.read("text", text);
    r.read("viewport_position", viewport_position);
    r.read("pixel_offset", pixel_offset);
    r.read("font_size", font_size);
    r.read("color", color);
    r.read("depth", depth);
    // Uses the same words and the same fallback rule as Label.
    align = read_align(r, align);
    r.read("box_width", box_width);
}

// --- media ----------------------------------------------------------------------------

void AudioSource::load(FieldReader& r) {
    r.read("clip", clip);
    r.read("loop", loop);
    r.read("volume", volume);
    r.read("pitch", pitch);
    r.read("play_on_awake", play_on_awake);
}

void Animator::load(FieldReader& r) {
    r.read("controller", controller);
    r.read("speed", speed);
}

// --- rendering ------------------------------------------------------------------------

void MeshRenderer::load(FieldReader& r) {
    // The fields below are read whatever kind comes out, so load() itself does not tie the model
    // names to the "model" kind.
    mesh = read_mesh(r, mesh);
    r.read("model", model);
    r.read("fallback_model", fallback_model);
    r.read("color", color);
    r.read("texture", texture);
    r.read("paint", paint);
    r.read("second_texture", second_texture);
    r.read("cast_shadows", cast_shadows);
}

void Camera::load(FieldReader& r) {
    r.read("field_of_view", field_of_view);
    r.read("near_clip", near_clip);
    r.read("far_clip", far_clip);
    r.read("depth", depth);
    r.read("background", background);
}

void Light::load(FieldReader& r) {
    r.read("color", color);
    r.read("intensity", intensity);
    r.read("ambient", ambient);
}

// --- physics --------------------------------------------------------------------------

void Collider::load(FieldReader& r) {
    // Shared by the box, sphere and capsule shapes, which call this first and then read their own
    // dimensions.
    r.read("is_trigger", is_trigger);
    r.read("center", center);
}

void BoxCollider::load(FieldReader& r) {
    Collider::load(r);
    r.read("size", size);
}

void SphereCollider::load(FieldReader& r) {
    Collider::load(r);
    r.read("radius", radius);
}

void CapsuleCollider::load(FieldReader& r) {
    Collider::load(r);
    r.read("radius", radius);
    r.read("height", height);
}

void Rigidbody::load(FieldReader& r) {
    r.read("mass", mass);
    r.read("is_kinematic", is_kinematic);
    r.read("use_gravity", use_gravity);
    r.read("drag", drag);
    r.read("angular_drag", angular_drag);
    r.read("center_of_mass", center_of_mass);
}

void CharacterController::load(FieldReader& r) {
    // Does not go through Collider::load(), so "center" is read here directly and "is_trigger" is
    // not read at all.
    r.read("radius", radius);
    r.read("height", height);
    r.read("center", center);
}

void BoxCollider2D::load(FieldReader& r) {
    // The shift from the object's origin is called "offset" here; the "center" key of the 3D
    // shapes is not read.
    r.read("size", size);
    r.read("offset", offset);
}

// --- camera rigs ----------------------------------------------------------------------

void ChaseCamera::load(FieldReader& r) {
    // Set only after the whole scene is built, while the numbers below are set at once. Code that
    // runs during loading must therefore expect an empty target.
    r.ref("target", target);
    r.read("distance", distance);
    r.read("height", height);
    r.read("look_height", look_height);
    r.read("position_damping", position_damping);
    r.read("heading_damping", heading_damping);
}

void OrbitCamera::load(FieldReader& r) {
    // A scene file can set these five fields only; the pitch limits, drag speed and look height
    // keep the values given by the class or by code.
    r.ref("target", target);
    r.read("distance", distance);
    r.read("yaw", yaw);
    r.read("pitch", pitch);
}

void CameraRig::load(FieldReader& r) {
    // Positions in the list are kept: a null or unknown name leaves an empty entry at its index,
    // so the indexes given to CameraRig::show() still match the file.
    r.refs("views", views);
}

// --- registration ---------------------------------------------------------------------

void register_engine_components(ComponentTypes& types) {
    // Each text is the "type" a component entry in a scene file must carry, so changing one breaks
    // the files that use it. A name that is not registered when a scene loads is logged by
    // ComponentTypes::create() and its component left out, so this has to run first. UiElement and
    // Collider are not listed: their fields are read through the types built on them.
    types.add<Canvas>("Canvas");
    types.add<Label>("Label");
    types.add<Image>("Image");
    types.add<Button>("Button");
    types.add<Dropdown>("Dropdown");
    types.add<ScreenTexture>("ScreenTexture");
    types.add<ScreenText>("ScreenText");
    types.add<AudioSource>("AudioSource");
    types.add<Animator>("Animator");
    types.add<MeshRenderer>("MeshRenderer");
    types.add<Camera>("Camera");
    types.add<Light>("Light");
    types.add<BoxCollider>("BoxCollider");
    types.add<SphereCollider>("SphereCollider");
    types.add<CapsuleCollider>("CapsuleCollider");
    types.add<Rigidbody>("Rigidbody");
    types.add<CharacterController>("CharacterController");
    types.add<BoxCollider2D>("BoxCollider2D");
    types.add<ChaseCamera>("ChaseCamera");
    types.add<OrbitCamera>("OrbitCamera");
    types.add<CameraRig>("CameraRig");
}

}  // namespace mr
