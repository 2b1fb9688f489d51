#include "level/level_components.h"

#include "level/activatebus.h"
#include "level/arrowrotate.h"
#include "level/bird_ai_contriller.h"
#include "level/boost.h"
#include "level/health_for_bus.h"
#include "level/inst_bus.h"
#include "level/move_char.h"
#include "level/newcamera.h"
#include "level/test_cam.h"
#include "platform/component_types.h"

namespace mr::game {

void register_level_components(ComponentTypes& types) {
    types.add<InstBus>("InstBus");
    types.add<activatebus>("activatebus");
    types.add<HealthForBus>("HealthForBus");
    types.add<_boost>("_boost");
    types.add<arrowrotate>("arrowrotate");
    types.add<Newcamera>("Newcamera");
    types.add<TestCam>("TestCam");
    types.add<BirdAiContriller>("BirdAiContriller");
    types.add<MoveChar>("MoveChar");
}

}  // namespace mr::game
