#pragma once
// How a child is drawn: which of the child models it wears ("look": clothes, hair,
// backpack) and how it moves, from its animator: walking ("walk" set: legs and arms swing,
// faster with the animator's speed), sitting (after "sit", until it walks again: thighs
// forward along the seat, shins down, hands in the lap) or standing.
//
// The model is "child_<look>" (a model file whose legs, shins and arms are nodes turning at
// the hips, knees and shoulders), moved through the mesh's node poses. Where that file is
// missing the renderer draws the fallback, one of the built-in pose models
// "child_<look>_stand", "child_<look>_sit" and "child_<look>_walk0".."walk7", chosen here
// from the same state.

#include <string>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"

namespace mr {
class Animator;
class FieldReader;
class MeshRenderer;
}  // namespace mr

namespace mr::game {

class ChildLook : public Component {
public:
    /// Looks the model set has (0 to kLooks - 1).
    static constexpr int kLooks = 6;
    /// Steps of the walking stride of the pose models.
    static constexpr int kWalkSteps = 8;
    /// Strides per second at animator speed 1.
    static constexpr float kStridesPerSecond = 1.4f;
    /// Largest swing of a leg while walking, degrees (the arms swing 0.8 of it).
    static constexpr float kLegSwing = 28.0f;
    /// The child model's joints, metres above its feet (the model file is made to these):
    /// hips, knees and shoulders.
    static constexpr float kHipHeight = 0.8f * 1.2f / 1.7f;
    static constexpr float kKneeHeight = kHipHeight * 0.52f;
    /// A seated child's hips stand this high above its origin (the seat).
    static constexpr float kSeatedHipHeight = 0.04f;

    int look = 0;

    void awake() override;
    void update() override;

    /// The pose model name for `look` in a pose: "stand", "sit" or "walk<step>".
    static std::string model_name(int look, const std::string& pose);
    /// The model file's name for `look` ("child_<look>").
    static std::string file_model_name(int look);
    bool sitting() const { return sitting_; }
    /// The place in the stride, 0..1.
    float stride() const { return stride_; }

    void load(FieldReader& r);

private:
    void pose_limbs(MeshRenderer& mesh, bool walking) const;

    Ref<Animator> anim_;
    Ref<MeshRenderer> mesh_;
    bool sitting_ = false;
    float stride_ = 0.0f;
};

}  // namespace mr::game
