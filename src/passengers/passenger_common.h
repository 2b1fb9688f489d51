#pragma once
// What the stops, the children and the drop-off zones share: the level's number and the
// deliveries it needs, the door objects of the eight buses, the three on-screen control
// groups, and the boarding move that follows its target.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"

namespace mr {
class FieldReader;
class Game;
class GameObject;
class Animator;
}  // namespace mr

namespace mr::game {

/// Names the passenger components look up and the prefabs give.
namespace passenger_names {
inline constexpr std::string_view kBusDoorPoint = "bustrigger";
/// Queue point i (from 1) is "stop" + i.
inline constexpr std::string_view kQueuePointPrefix = "stop";
inline constexpr std::string_view kBus2DoorByName = "BusM5Door";
inline constexpr std::string_view kButtons = "Buttons";
inline constexpr std::string_view kButtons1 = "Buttons1";
inline constexpr std::string_view kButtons2 = "Buttons2";
/// Animator parameters of children and doors.
inline constexpr std::string_view kWalk = "walk";
inline constexpr std::string_view kSit = "sit";
inline constexpr std::string_view kOpenDoor = "OpenDoor";
inline constexpr std::string_view kToGoAnim = "ToGoAnim";
/// By-name messages.
inline constexpr std::string_view kMoveTowardsBus = "MoveTowardsBus";
inline constexpr std::string_view kEnterIntoBus = "EnterIntoBus";
}  // namespace passenger_names

/// Queue points a bus carries ("stop1".."stop5"); the tutorial bus's queue uses four.
inline constexpr int kQueuePoints = 5;
inline constexpr int kTutorialQueuePoints = 4;

/// Camera modes the passenger components ask for.
namespace camera_mode {
inline constexpr int kChase = 0;
inline constexpr int kWheel = 3;
inline constexpr int kPickUp = 4;
inline constexpr int kDropOff = 5;
/// A mode the camera manager ignores (the view stays as it is).
inline constexpr int kKeep = -1;
}  // namespace camera_mode

/// The number of the level being played: the level scene's `LevelRules` level when it
/// names one (above 0), else "SelectedLevel" (test scenes play as that number).
int level_number(Game& game);
/// Deliveries that win level `level`: 1 for 1-15, 3 for 25 and 30, 2 for the other
/// levels up to 30; 0 (no rule) outside 1-30.
int deliveries_needed(int level);

/// The door objects of the eight buses, as a stop and a child name them.
struct BusDoors {
    Ref<GameObject> BusDoor1, Bus2Door1, Bus2Door2, Bus3Door1, Bus3Door2, Bus4Door1, Bus4Door2,
        Bus5Door1, Bus5Door2, Bus6Door1, Bus7Door1, Bus7Door2, Bus8Door1, Bus8Door2;

    /// Reads the fourteen door fields.
    void load(FieldReader& r);
    /// The doors of bus `bus` (1 to 8; none for another number). Bus 2 has one door
    /// (`Bus2Door2` is not used), bus 6 one. A door the scene left empty is the active
    /// object of its bus's door name ("BusDoor1"; "BusM5Door"; "Bus6Door1"; "Bus"N"Door1",
    /// "Bus"N"Door2"), so shared prefabs need not name the doors of every bus.
    std::vector<GameObject*> of_bus(Game& game, int bus) const;
    /// `Bus2Door1` found as the active "BusM5Door" while empty.
    void late_lookup(Game& game);
};

/// Shows or hides each set object of `objects`.
void set_shown(std::initializer_list<GameObject*> objects, bool shown);

/// Gives the bus back to the player: the control groups shown (looked up by name where
/// `groups` leaves them empty), "CanShowSteeringWheel" 1, the chase view, drive permission.
void give_bus_back(Game& game, std::array<GameObject*, 3> groups);

/// The camera manager shows `mode` (when the level has one).
void show_camera_mode(Game& game, int mode);
/// Sets the drive permission of the player's bus (when there is one).
void set_drive_permission(Game& game, bool allowed);

/// Moves `who` from its pose now to the pose of `target` in `seconds` (scaled time), the
/// first step in this frame, the last exactly on the target's pose. The move follows the
/// target: it blends in the target's frame, so a target riding on the bus carries the
/// move along and the child ends on the target wherever the bus has gone meanwhile.
/// With `face_back` the end orientation is the target's turned 180 degrees about the
/// vertical. Ends early when either object goes away.
Sequence follow_move(Game& game, Ref<GameObject> who, Ref<GameObject> target, double seconds,
                     bool face_back = false);

}  // namespace mr::game
