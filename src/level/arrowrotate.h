#pragma once
// A spinning level marker.

#include "platform/component.h"

namespace mr::game {

/// Turns its object 5 degrees a frame about its own y axis (300 degrees/s at 60 frames/s).
class arrowrotate : public Component {
public:
    void update() override;
};

}  // namespace mr::game
