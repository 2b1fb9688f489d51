/*
 * Ties the type strings used in scene files to the component classes that implement them, so that
 * loading a level can create these components by name.
 */
#include "level/level_components.h"

#include "level/activatebus.h"
#include "level/arrowrotate.h"
#include "level/bird_ai_contriller.h"
#include "level/boost.h"
#include "level/bus_controller.h"
#include "level/camera_manager.h"
#include "level/chassis_fit.h"
#include "level/driving_camera.h"
#include "level/health_for_bus.h"
#include "level/inst_bus.h"
#include "level/level_rules.h"
#include "level/move_char.h"
#include "level/newcamera.h"
#include "level/road_network.h"
#include "level/test_cam.h"
#include "platform/component_types.h"

namespace mr::game {

// Must run before a scene that uses these types is loaded. The strings are part of the level file
// format: changing one here means changing the files that mention it, even where the spelling is
// odd, as in "BirdAiContriller" or "_boost".
void register_level_components(ComponentTypes& types) {
    types.add<BusController>("BusController");
    types.add<ChassisFit>("ChassisFit");
    types.add<CameraManager>("CameraManager");
    types.add<DrivingCamera>("DrivingCamera");
    types.add<RoadNetwork>("RoadNetwork");
    types.add<LevelRules>("LevelRules");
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
