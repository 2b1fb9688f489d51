#pragma once
// The sounds of a driven vehicle: the engine loop with its pitch from the revs, the wind
// loop with the speed, skids, and one-shots for gear changes, braking and hits.

#include <string>

#include "platform/object.h"
#include "platform/vehicle/controls.h"

namespace mr {

class AudioSource;

namespace physics {
class Vehicle;
}

class VehicleSounds {
public:
    /// Sound sources (set by the scene; any may be empty). Engine and wind loop.
    Ref<AudioSource> engine_sound, wind_sound, skid_sound, effects_sound;
    /// One-shot clips played on `effects_sound`.
    std::string gear_clip = "gear", brake_clip = "brake", crash_clip = "crash";

    /// Follows `vehicle` for one frame with the controls `applied`. With `play` false the
    /// sources are left untouched but the vehicle is still followed, so switching the
    /// sounds on later plays nothing stale.
    void update(const physics::Vehicle& vehicle, const DriverControls& applied, bool engine_running,
                bool play);
    /// The engine was switched off: its loop stops.
    void engine_stopped();
    /// A hit with `impulse` (N s) on the vehicle: a crash one-shot unless the bump is soft.
    void hit(const physics::Vehicle& vehicle, float impulse);

private:
    void play_sounds(const physics::Vehicle& vehicle, const DriverControls& applied,
                     bool engine_running);

    int last_gear_ = 1;
    bool was_braking_ = false;
};

}  // namespace mr
