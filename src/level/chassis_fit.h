#pragma once
// Stands a vehicle on its springs and fits its drawn model to the physics chassis, once,
// when the vehicle's object wakes (before the vehicle enters the physics world): the
// object's position is where the wheels touch the ground; the object rises to the
// chassis centre's ride height, and the model is stretched from the ground to the top of
// the chassis, as wide and long as the chassis. The cockpit view's marker goes where the
// fitted model's driver has his eyes.

#include <optional>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"

namespace mr {
class FieldReader;
class GameObject;
namespace physics {
struct VehicleDef;
}
}  // namespace mr

namespace mr::game {

/// Height of the chassis centre above the ground with the vehicle standing on its springs.
float ride_height(const physics::VehicleDef& def);

/// On a bus's root object, before its BusController.
class ChassisFit : public Component {
public:
    /// The drawn model's object (a child of the bus).
    Ref<GameObject> body;
    /// Width, height and length of the drawn model at scale 1 (metres).
    Vec3 model_size{2.5f, 3.0f, 10.0f};
    /// Gap under the wheels when the vehicle is put down (metres).
    float drop = 0.05f;
    /// The cockpit view's marker (a child of the bus), put at the driver's eyes.
    Ref<GameObject> cockpit;
    /// Where the driver's eyes are in the drawn model at scale 1: metres from the model's
    /// centre on the ground, x towards the driver's side (the bus's -X), z forward.
    std::optional<Vec3> driver_eye;

    void awake() override;
    /// Scene fields: "body", "model_size" (three positive numbers), "drop", "cockpit",
    /// "driver_eye".
    void load(FieldReader& r);
};

}  // namespace mr::game
