#pragma once
// How a child is drawn: which of the child models it wears ("look": clothes, hair,
// backpack) and which pose of it, from its animator: walking ("walk" set, eight steps of
// the stride, faster with the animator's speed), sitting (after "sit", until it walks
// again) or standing. The renderer's model set holds "child_<look>_stand",
// "child_<look>_sit" and "child_<look>_walk0".."walk7".

#include <string>

#include "platform/component.h"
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
    /// Steps of the walking stride.
    static constexpr int kWalkSteps = 8;
    /// Strides per second at animator speed 1.
    static constexpr float kStridesPerSecond = 1.4f;

    int look = 0;

    void awake() override;
    void update() override;

    /// The model name for `look` in a pose: "stand", "sit" or "walk<step>".
    static std::string model_name(int look, const std::string& pose);
    bool sitting() const { return sitting_; }

    void load(FieldReader& r);

private:
    Ref<Animator> anim_;
    Ref<MeshRenderer> mesh_;
    bool sitting_ = false;
    float stride_ = 0.0f;
};

}  // namespace mr::game
