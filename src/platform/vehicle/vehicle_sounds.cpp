/*
 * Drives the vehicle's audio sources from its physics state and applied controls. Engine and wind
 * are loops started and stopped by condition, while gear changes, braking and hits are one-shots.
 * The gear and braking sounds depend on a change since the previous update, so update should run
 * every frame, even when muted.
 */
#include "platform/vehicle/vehicle_sounds.h"

#include <algorithm>

#include "platform/media.h"
#include "platform/physics/vehicle.h"

namespace mr {

namespace {
constexpr float kBraking = 0.5f;         // brake input that counts as braking
constexpr float kAudibleSpeed = 3.0f;    // m/s: wind and brake sounds from here on
constexpr float kSkidSlip = 0.6f;        // wheel slip that skids audibly
constexpr float kSkidSpeed = 2.0f;       // m/s
constexpr float kSoftBumpPerKg = 0.05f;  // impulse per kg below which a hit is silent
}  // namespace

void VehicleSounds::update(const physics::Vehicle& v, const DriverControls& applied,
                           bool engine_running, bool play) {
    // Sounds come before the two assignments because play_sounds compares the current gear and
    // brake with the previous frame's values.
    if (play) play_sounds(v, applied, engine_running);
    last_gear_ = v.gear();
    was_braking_ = applied.brake.input > kBraking;
}

void VehicleSounds::play_sounds(const physics::Vehicle& v, const DriverControls& applied,
                                bool engine_running) {
    const physics::VehicleDef& def = v.def();
    const float speed = v.speed();
    if (AudioSource* a = engine_sound.get()) {
        if (engine_running) {
            if (!a->is_playing()) {
                a->loop = true;
                a->play();
            }
            // The floor of 1 avoids dividing by a zero idle speed. Pitch is 0.4 + 0.6 = 1.0 at
            // idle and 2.2 at three times idle, and reaches its cap of 3.0 at about 4.3 times
            // idle.
            const float idle = std::max(def.idle_rpm, 1.0f);
            a->pitch = std::clamp(0.4f + 0.6f * v.rpm() / idle, 0.5f, 3.0f);
            a->volume = 0.55f + 0.45f * v.effective_throttle();
        } else if (a->is_playing()) {
            a->stop();
        }
    }
    if (AudioSource* a = wind_sound.get()) {
        // At 5 m/s with a top speed of 20 the wind plays at volume 0.25; without a positive top
        // speed the share is 0.
        const float share =
            def.top_speed > 0 ? std::clamp(speed / def.top_speed, 0.0f, 1.0f) : 0.0f;
        if (speed > kAudibleSpeed) {
            if (!a->is_playing()) {
                a->loop = true;
                a->play();
            }
            a->volume = share;
        } else if (a->is_playing()) {
            a->stop();
        }
    }
    if (AudioSource* a = skid_sound.get()) {
        float slip = 0.0f;
        // The worst wheel decides, so a single sliding wheel is enough to skid. A skid already
        // playing is left to run rather than restarted each frame.
        for (std::size_t i = 0; i < v.wheel_count(); ++i) slip = std::max(slip, v.wheel(i).slip);
        if (slip > kSkidSlip && speed > kSkidSpeed && !a->is_playing()) a->play();
    }
    if (AudioSource* a = effects_sound.get()) {
        if (v.gear() != last_gear_) a->play_one_shot(gear_clip, 0.8f);
        // Sounds once as the brake passes 0.5, not for as long as it is held. A press made at 3
        // m/s or slower stays silent even if the vehicle speeds up with the brake still down.
        if (applied.brake.input > kBraking && !was_braking_ && speed > kAudibleSpeed)
            a->play_one_shot(brake_clip, 0.7f);
    }
}

void VehicleSounds::engine_stopped() {
    if (AudioSource* a = engine_sound.get()) a->stop();
}

void VehicleSounds::hit(const physics::Vehicle& v, float impulse) {
    AudioSource* a = effects_sound.get();
    const float mass = v.def().mass;
    // The ground under the wheels is not a collision; a bump this soft makes no sound.
    if (!a || impulse < kSoftBumpPerKg * mass) return;
    // For a mass of 10000 kg, hits below 500 N s are dropped, 500 plays at the minimum volume of
    // 0.3, 10000 at 0.5, and 20000 or more at full volume.
    a->play_one_shot(crash_clip, std::clamp(impulse / (mass * 2.0f), 0.3f, 1.0f));
}

}  // namespace mr
