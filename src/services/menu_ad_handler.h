#pragma once
// MenuAdHandler_Quillon: the component of "BaseScene", the scene the start-up switches to.
// The house menu ad is not in this build yet, so the base scene only loads the saved game
// record and leaves for the service object's NextScene ("Splash" without one).

#include "platform/component.h"

namespace mr::game {

class MenuAdHandler_Quillon final : public Component {
public:
    MenuAdHandler_Quillon();
    void start() override;
    /// Loads PluginManager's NextScene (plain switch).
    void LoadGameScene();
};

/// The start-up screen's words in the player's language, written when it starts.
class StartupScreen final : public Component {
public:
    void start() override;
};

}  // namespace mr::game
