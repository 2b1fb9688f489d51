#pragma once
// A glowing level marker whose transparency pulses.

#include "platform/component.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// Pulses the alpha of its object's MeshRenderer colour.
class _boost : public Component {
public:
    /// Pulse phase; swings between about 1 and 4.9 at 10 units per second.
    float FadeTime = 2.0f;
    /// `FadeTime` as it was at start; the alpha follows `FadeTime` / `FadeMax`.
    float FadeMax = 0.0f;
    /// True while `FadeTime` falls.
    bool fadein = true;
    /// Ratio `FadeTime` / `FadeMax` at which the marker is fully opaque.
    float Timerepeat = 0.0f;

    void start() override;
    void update() override;
    /// Writes the alpha for the current phase, then advances the phase by one frame.
    void fadeIn();
    /// Reads `FadeTime` and `Timerepeat` from a scene file.
    void load(FieldReader& r);
};

}  // namespace mr::game
