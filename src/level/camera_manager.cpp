/*
 * Turns a mode number into a shown camera. ApplyCameraMode aims the chosen camera at the bus or
 * attaches it there, then UseCamera selects it in the CameraRig beside this component. FindBus
 * caches the bus and its markers, and update repeats the search once that bus is gone or inactive.
 * cameraMode holds the request and shown_ the result; the two differ after a fallback to the chase
 * view.
 */
#include "level/camera_manager.h"

#include "level/bus_controller.h"
#include "level/level_names.h"
#include "platform/camera_rig.h"
#include "platform/component_types.h"
#include "platform/game.h"

namespace mr::game {

CameraManager::CameraManager() {
    bind("ApplyCameraMode", [this] { ApplyCameraMode(); });
    bind("CameraButton", [this] { CameraButton(); });
    bind("SetCameraMode", [this](const Value& v) { SetCameraMode(value_int(v)); });
}

CameraManager* CameraManager::find(Game& game) {
    return game.find_object_of_type<CameraManager>();
}

void CameraManager::start() {
    // References set by the scene win; the lookup by name only fills the empty ones.
    if (!DrivingCamera) DrivingCamera = game().find_any(level_names::kDrivingCamera);
    if (!OrbitCamera) OrbitCamera = game().find_any(level_names::kOrbitCamera);
    if (!CockpitCamera) CockpitCamera = game().find_any(level_names::kCockpitCamera);
    auto* rig = game_object().get_component<CameraRig>();
    if (!rig) rig = &game_object().add_component<CameraRig>();
    rig->views = {DrivingCamera, OrbitCamera, CockpitCamera};
    // Without a bus no view is applied yet; update tries again each frame.
    if (FindBus()) ApplyCameraMode();
}

void CameraManager::update() {
    // The bus is switched on by the level's spawn component when the level starts,
    // possibly after this manager started.
    if (!bus_ || !bus_->active_in_hierarchy()) {
        // Taken before FindBus, which overwrites bus_ even when it finds nothing.
        GameObject* gone = bus_.get();
        if (FindBus())
            ApplyCameraMode();
        else if (gone)
            LetGoOf(*gone);
    }
    if (game().input().key_down("c")) ApplyCameraMode();
}

void CameraManager::LetGoOf(GameObject& bus) {
    // A camera riding on a bus that was switched off would go dark with it: it comes off
    // where it is and the chase view shows until a bus drives again.
    bool riding = false;
    for (GameObject* cam : {DrivingCamera.get(), CockpitCamera.get()}) {
        // Cameras are attached to a marker below the bus, not to the bus itself, so the whole
        // parent chain is searched. A missing camera skips the loop.
        for (GameObject* p = cam ? cam->parent() : nullptr; p; p = p->parent()) {
            if (p == &bus) {
                CameraRig::detach(*cam);
                riding = true;
                break;
            }
        }
    }
    if (!riding) return;
    log().errorf("Camera mode {}: the bus it rides on was switched off; showing the chase view",
                 cameraMode);
    ShowChase();
}

bool CameraManager::FindBus() {
    BusController* bus = BusController::active(game());
    // Also clears bus_ when no active bus exists, which makes update keep searching.
    bus_ = bus ? &bus->game_object() : nullptr;
    if (!bus) return false;
    WheelCam = bus_->find_descendant(level_names::kWheelCamPos);
    PickUpCam = bus_->find_descendant(level_names::kPickUpCamPos);
    DropCam = bus_->find_descendant(level_names::kDropCamPos);
    return true;
}

void CameraManager::SetCameraMode(std::int32_t mode) {
    cameraMode = mode;
    ApplyCameraMode();
}

void CameraManager::CameraButton() {
    cameraMode += 1;
    // The button cycles through 0, 1 and 2 only: from 2 it goes to 0, and from an attached view
    // such as 4 it goes to 5 and then also to 0.
    if (cameraMode >= 3) cameraMode = 0;
    ApplyCameraMode();
}

void CameraManager::UseCamera(GameObject* camera) {
    if (auto* rig = game_object().get_component<CameraRig>()) {
        for (std::size_t i = 0; i < rig->views.size(); ++i) {
            // The rig is addressed by index, so the camera is matched against its views. Callers
            // pass a non-null camera, since null would match an empty view.
            if (rig->views[i].get() == camera) rig->show(i);
        }
    }
    // Only the orbit view moves the orbit camera.
    if (GameObject* o = OrbitCamera.get())
        if (auto* orbit = o->get_component<mr::OrbitCamera>()) orbit->set_enabled(camera == o);
}

void CameraManager::ShowChase() {
    GameObject* cam = DrivingCamera.get();
    if (!cam) {
        log().error("Camera manager: the scene has no driving camera; the view stays as it is");
        return;
    }
    // The camera may still hang on a marker from views 3 to 5; it has to come off before the chase
    // component takes over.
    if (cam->parent()) CameraRig::detach(*cam);
    if (auto* chase = cam->get_component<ChaseCamera>()) {
        chase->target = bus_;
        chase->set_enabled(true);
    }
    UseCamera(cam);
    shown_ = 0;
}

bool CameraManager::ShowAttached(GameObject* marker) {
    GameObject* cam = DrivingCamera.get();
    // Returns before anything is changed, so the caller can still fall back from the previous
    // view.
    if (!cam || !marker) return false;
    // The chase component would otherwise go on moving a camera that now has to hold the marker's
    // pose. ShowChase enables it again.
    if (auto* chase = cam->get_component<ChaseCamera>()) chase->set_enabled(false);
    CameraRig::attach(*cam, *marker);
    UseCamera(cam);
    shown_ = cameraMode;
    return true;
}

void CameraManager::Fallback(const char* why) {
    log().errorf("Camera mode {} cannot be shown ({}); showing the chase view", cameraMode, why);
    ShowChase();
}

void CameraManager::ApplyCameraMode() {
    // Large modes are not wrapped: 7 becomes 0, not 1. The 0 is stored, so the button counts on
    // from there.
    if (cameraMode >= 6) cameraMode = 0;
    if (cameraMode < 0) return;
    // SetCameraMode and the button can arrive before update has noticed a change of bus, so the
    // cache is refreshed here too.
    if (!bus_ || !bus_->active_in_hierarchy()) FindBus();
    switch (cameraMode) {
        case 0:
            ShowChase();
            break;
        case 1: {
            GameObject* cam = OrbitCamera.get();
            auto* orbit = cam ? cam->get_component<mr::OrbitCamera>() : nullptr;
            // Tested before the camera, so the log names the switch even when the orbit camera is
            // missing as well.
            if (!useOrbitCamera) return Fallback("the orbit camera is switched off");
            if (!orbit) return Fallback("no orbit camera");
            orbit->target = bus_;
            UseCamera(cam);
            shown_ = 1;
            break;
        }
        case 2: {
            GameObject* cam = CockpitCamera.get();
            GameObject* seat = bus_ ? bus_->find_descendant(level_names::kCockpitCamPos) : nullptr;
            if (!cam || !seat)
                return Fallback(!cam ? "no cockpit camera" : "the bus has no cockpit marker");
            CameraRig::attach(*cam, *seat);
            UseCamera(cam);
            shown_ = 2;
            break;
        }
        default: {
            // Only 3, 4 and 5 get here, because the checks above removed negative modes and those
            // from 6 up.
            GameObject* marker = cameraMode == 3   ? WheelCam.get()
                                 : cameraMode == 4 ? PickUpCam.get()
                                                   : DropCam.get();
            if (!ShowAttached(marker))
                Fallback(!DrivingCamera ? "no driving camera" : "the bus has no marker for it");
            break;
        }
    }
}

void CameraManager::load(FieldReader& r) {
    r.read("cameraMode", cameraMode);
    r.read("useOrbitCamera", useOrbitCamera);
    r.ref("DrivingCamera", DrivingCamera);
    r.ref("OrbitCamera", OrbitCamera);
    r.ref("CockpitCamera", CockpitCamera);
}

}  // namespace mr::game
