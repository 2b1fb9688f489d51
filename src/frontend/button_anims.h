#pragma once
// Animated buttons: a button or picture that breathes, bobs, sways, rocks, hops or pops
// so that it draws the eye. Each instance is set up in the scene file (animation type,
// time, amplitude, pause between repeats, target) and does its moving with the engine's
// tweens; the component only decides what moves, by how much and when.
//
//   {"type": "ButtonAnims", "TargetAnim": 0, "TargetTime": 1, "Amount": 0.08,
//    "WaitTimeToLoop": 1.5, "IsDefault": true}
//
// A chain of repeats runs while the object is shown: it starts defaultWaitTime after the
// object is shown (with IsDefault), ends when the object is hidden (which puts the target
// back at rest), and starts again when it is shown again.

#include <cstdint>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/sequence.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// What a ButtonAnims does (numbers as scene files give them).
enum class AnimType : std::int32_t {
    ZOOMINOUT = 0,          ///< shrinks by Amount (a fraction) and grows back
    UPDOWN = 1,             ///< up by Amount and back down
    LEFTRIGHT = 2,          ///< right by Amount and back
    BOUNCE = 3,             ///< a punch of the height by Amount that settles back
    ROTATE = 4,             ///< rocks by Amount degrees about z and back
    LEFTRIGHTORUPDOWN = 5,  ///< UPDOWN or LEFTRIGHT, drawn at random for each repeat
    POPUPEFFECT = 6,        ///< an elastic squash of its own object (never TargetObj)
};

class ButtonAnims final : public Component {
public:
    /// What moves; empty: the component's own object.
    Ref<GameObject> TargetObj;
    AnimType TargetAnim = AnimType::ZOOMINOUT;
    /// ROTATE's start angle: the z Euler angle in degrees (true) or the z component of the
    /// rotation quaternion (false).
    bool RotateEulerAngles = false;
    /// Seconds of one whole animation; each half of a there-and-back move takes half.
    float TargetTime = 1.0f;
    /// Seconds of pause before the next repeat.
    float WaitTimeToLoop = 1.0f;
    /// The amplitude: a fraction of the scale (ZOOMINOUT, POPUPEFFECT), local units
    /// (moves, BOUNCE) or degrees (ROTATE).
    float Amount = 0.1f;
    /// Seconds before the first repeat when the chain starts by itself.
    float defaultWaitTime = 0.3f;
    /// Starts by itself when shown.
    bool IsDefault = false;
    /// Plays one repeat, then stops.
    bool SingleShot = false;
    /// Each pause is drawn between WaitTimeToLoop and ten times that.
    bool LoopAtRandom = false;

    /// The target's local scale at start.
    Vec3 scaleOfObj{0};
    /// Set by StopAnim(): the next repeat does not run.
    bool shouldStopAnim = false;
    /// The current rocking angle.
    float rotateZ = 0;
    /// The current bob height.
    float posY = 0;

    ButtonAnims();
    void load(FieldReader& r);
    /// Takes the start values from the target.
    void awake() override;
    /// With IsDefault, starts the chain defaultWaitTime later.
    void on_enable() override;
    /// Ends the chain and puts the target back at rest.
    void on_disable() override;

    /// Runs one repeat after `waitTime` seconds (and the repeats after it).
    void StartAnim(float waitTime);
    /// Stops the tweens on the own object and on the target; the next repeat does not run.
    void StopAnim();
    /// Right by Amount and back from where the target stands.
    Sequence leftRightMove();
    /// Up by Amount and back from the stored posY.
    Sequence upDownMove();

private:
    Sequence chain(float wait);
    /// One repeat; returns the seconds until the next one before the pause.
    Sequence repeat(float& next_after);
    GameObject& target() const;
    float half() const { return TargetTime * 0.5f; }
    float pause();

    // Rest pose, for putting the target (and the own object) back when hidden.
    Vec3 rest_position_{0};
    Quat rest_rotation_{1, 0, 0, 0};
    Vec3 own_rest_scale_{1};
    float rest_rotate_z_ = 0, rest_pos_y_ = 0;
    bool recorded_ = false;
    int chains_ = 0;  // chains running
};

}  // namespace mr::game
