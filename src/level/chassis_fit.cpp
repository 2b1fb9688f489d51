/*
 * Fits a bus model to the dimensions of its physics chassis. ride_height works out how far the
 * chassis centre stands above the ground at rest; awake lifts the object by that much, then scales
 * and lowers the body and places the cockpit marker to match. load has to run first, as awake uses
 * the model size, drop and eye position it reads.
 */
#include "level/chassis_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/component_types.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/vehicle_controller.h"

namespace mr::game {

float ride_height(const physics::VehicleDef& def) {
    const auto wheels = physics::effective_wheels(def);
    if (wheels.empty()) return def.chassis_half_extents.y;
    // Weight shared equally by the wheels; the spring gives by load over stiffness, at most by its
    // travel.
    const float load = def.mass * 9.81f / static_cast<float>(wheels.size());
    const float sag = def.suspension_stiffness > 0
                          ? std::min(load / def.suspension_stiffness, def.suspension_travel)
                          : 0;
    float h = 0;
    // The wheel reaching lowest decides. Mounted at y -0.3 with rest length 0.4, sag 0.1 and
    // radius 0.5, it gives 0.3 + 0.4 - 0.1 + 0.5 = 1.1.
    for (const auto& w : wheels)
        h = std::max(h, -w.position.y + def.suspension_rest_length - sag + w.radius);
    return h;
}

void ChassisFit::awake() {
    const auto* vehicle = game_object().get_component<VehicleController>();
    if (!vehicle) {
        log().errorf("ChassisFit on \"{}\": the object has no vehicle to fit",
                     game_object().name());
        return;
    }
    const physics::VehicleDef& def = vehicle->physics().def;
    const Vec3 h = def.chassis_half_extents;
    const float ride = ride_height(def);
    transform().set_local_position(transform().local_position() + Vec3(0, ride + drop, 0));
    // Height runs from the ground to the chassis top: ride 1.1 and half height 1.3 scale a model 3
    // high by 2.4 / 3 = 0.8.
    const Vec3 scale{2 * h.x / model_size.x, (ride + h.y) / model_size.y, 2 * h.z / model_size.z};
    if (GameObject* b = body.get()) {
        b->transform().set_local_position({0, -ride, 0});
        b->transform().set_local_scale(scale);
    }
    // The model's +X is the bus's -X (the driver's side is the left).
    if (GameObject* seat = cockpit.get(); seat && driver_eye) {
        const Vec3 e = *driver_eye;
        seat->transform().set_local_position({-e.x * scale.x, e.y * scale.y - ride, e.z * scale.z});
    }
}

void ChassisFit::load(FieldReader& r) {
    r.ref("body", body);
    Vec3 size = model_size;
    r.read("model_size", size);
    // These sizes are divisors in awake, so zero is refused and the earlier size stays.
    if (size.x > 0 && size.y > 0 && size.z > 0)
        model_size = size;
    else
        r.error("model_size", "must be three positive numbers");
    r.read("drop", drop);
    r.ref("cockpit", cockpit);
    if (r.has("driver_eye")) {
        // A value that does not read (logged by the reader) leaves the marker where it is.
        Vec3 eye{std::numeric_limits<float>::quiet_NaN()};
        r.read("driver_eye", eye);
        if (std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)) driver_eye = eye;
    }
}

}  // namespace mr::game
