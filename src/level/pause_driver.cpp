/*
 * Ties the panel's visibility to the global time scale. The back key and the buttons both go
 * through set_panel, so an open panel stops time and a closed one sets it to 1. PauseObj itself
 * holds the open or closed state; there is no separate flag.
 */
#include "level/pause_driver.h"

#include "level/driver_scene.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "state/keys.h"

namespace mr::game {

PauseDriver::PauseDriver() {
    bind("PuseDriverFun", [this](const Value& v) { PuseDriverFun(value_text(v)); });
}

void PauseDriver::load(FieldReader& r) {
    r.ref("PauseObj", PauseObj);
}

void PauseDriver::start() {
    // Hidden directly, since set_panel(false) would also set the time scale to 1 at level start.
    show(PauseObj, false);
}

void PauseDriver::set_panel(bool open) {
    show(PauseObj, open);
    game().time().set_time_scale(open ? 0.0f : 1.0f);
}

void PauseDriver::late_update() {
    if (!game().input().back_pressed() || game().input().back_taken()) return;
    if (prefs().get_int(std::string(keys::kPauseClick.name)) != flag::kYes) return;
    // Marks the press as used for later readers that check back_taken this frame.
    game().input().take_back();
    set_panel(!showing(PauseObj));
}

void PauseDriver::PuseDriverFun(const std::string& button) {
    log().info(button +
               "venu : " + std::to_string(prefs().get_int(std::string(keys::kPauseClick.name))));
    if (button == "Pause") {
        set_panel(true);
    } else if (button == "Home") {
        set_panel(false);
        game().scenes().load(scene_names::kMenu);
    } else if (button == "Retry") {
        set_panel(false);
        game().scenes().load(std::string(game().scenes().active_scene_name()));
    } else if (button == "Play") {
        set_panel(false);
    }
}

}  // namespace mr::game
