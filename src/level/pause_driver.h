#pragma once
// The pause panel of the driver walk-in: the back key opens and closes it while
// "PauseClick" is 1 (a back key that closed one of the scene's pop-ups in the same frame
// is not also a pause toggle); its buttons "Pause", "Home", "Retry" and "Play".

#include <string>

#include "platform/component.h"
#include "platform/game_object.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

class PauseDriver final : public Component {
public:
    /// The pause panel.
    Ref<GameObject> PauseObj;

    PauseDriver();
    /// Reads the scene fields.
    void load(FieldReader& r);
    void start() override;
    /// The back key, after the pop-ups have seen it this frame.
    void late_update() override;
    /// Button handler: "Pause", "Home", "Retry" or "Play"; other names do nothing.
    void PuseDriverFun(const std::string& button);

private:
    void set_panel(bool open);
};

}  // namespace mr::game
