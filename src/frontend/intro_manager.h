#pragma once
// Hides a set of scene objects when its scene starts.

#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// Hides every object of `SceneObj` when it starts.
class IntroManager final : public Component {
public:
    /// Not used by the component.
    Ref<GameObject> IntroDriverObj;
    /// The objects hidden at start.
    std::vector<Ref<GameObject>> SceneObj;

    /// Reads the scene fields.
    void load(FieldReader& r);
    /// Hides the objects.
    void start() override;
};

}  // namespace mr::game
