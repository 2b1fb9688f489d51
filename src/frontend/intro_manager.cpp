/*
 * Switches off the objects listed in the scene's SceneObj field when the component starts, passing
 * over empty references.
 */
#include "frontend/intro_manager.h"

#include "platform/component_types.h"

namespace mr::game {

void IntroManager::load(FieldReader& r) {
    r.ref("IntroDriverObj", IntroDriverObj);
    r.refs("SceneObj", SceneObj);
}

void IntroManager::start() {
    for (const Ref<GameObject>& o : SceneObj) {
        if (o) o->set_active(false);
    }
}

}  // namespace mr::game
