#pragma once
// A bus door leaf that opens and closes: the leaf slides by `open_offset` (in the door's
// axes) while the door's animator is enabled (a stop enables it) and back shut once the
// animator's "OpenDoor" is 1 (the boarding end writes it). The bus model's door nodes
// (`nodes` of the model on `body`) swing open and shut with it.

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"

namespace mr {
class Animator;
class FieldReader;
class GameObject;
class MeshRenderer;
}  // namespace mr

namespace mr::game {

class BusDoorLeaf : public Component {
public:
    /// The moving leaf (a child of the door).
    Ref<GameObject> leaf;
    /// Where the open leaf stands, from its closed place.
    Vec3 open_offset{0, 0, -0.85f};
    /// Metres per second.
    float speed = 1.2f;
    /// The bus model whose door nodes open with the leaf, those nodes, and their turns
    /// when open (degrees about the bus's up axis).
    Ref<MeshRenderer> body;
    std::vector<std::string> nodes;
    std::vector<float> node_angles;

    void awake() override;
    void update() override;
    /// True while the door is asked to stand open.
    bool wants_open() const;
    /// How far open the leaf is (0 shut, 1 open).
    float openness() const { return open_; }

    void load(FieldReader& r);

private:
    Ref<Animator> anim_;
    Vec3 closed_{0, 0, 0};
    float open_ = 0.0f;
    bool posed_ = false;  // the door nodes have their pose
};

}  // namespace mr::game
