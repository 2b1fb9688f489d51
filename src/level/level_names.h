#pragma once
// Object names and tags that the level scenes share: the prefabs give them, the level's
// components look them up (HUD, stops, drop-off zones, the camera manager).

#include <string>
#include <string_view>

namespace mr::game::level_names {

/// Tag of the bus's root object.
inline constexpr std::string_view kPlayerTag = "Player";
/// Tag of the bus's front collider (drop-off zones count only this one).
inline constexpr std::string_view kFrontCheckTag = "FrontCheck";
/// Tag of obstacles whose hits damage the bus.
inline constexpr std::string_view kEnemyTag = "Enemy";

/// The driving camera: carries DrivingCamera (the level's sound material), its audio
/// source and the chase follower.
inline constexpr std::string_view kDrivingCamera = "MainCamera";
/// The object of the camera manager.
inline constexpr std::string_view kCameraManager = "CameraManager";
inline constexpr std::string_view kOrbitCamera = "OrbitCamera";
inline constexpr std::string_view kCockpitCamera = "CockpitCamera";
/// The level's manager object (the bus spawn component sits here).
inline constexpr std::string_view kGameManager = "GameManager";

/// Markers every bus carries (children of its root): the camera poses of views 2 to 5.
inline constexpr std::string_view kCockpitCamPos = "CockpitCamPos";
inline constexpr std::string_view kWheelCamPos = "WheelCamPos";
inline constexpr std::string_view kPickUpCamPos = "PickUpCamPos";
inline constexpr std::string_view kDropCamPos = "DropCamPos";
/// The bus's front collider object.
inline constexpr std::string_view kFrontCheck = "FrontCheck";

/// On-screen driving controls read by the bus controller.
inline constexpr std::string_view kAccelPedal = "AccelPedal";
inline constexpr std::string_view kBrakePedal = "BrakePedal";
inline constexpr std::string_view kLeftArrow = "LeftArrow";
inline constexpr std::string_view kRightArrow = "RightArrow";
inline constexpr std::string_view kSteeringWheel = "SteeringWheel";
inline constexpr std::string_view kHandbrake = "Handbrake";
/// The on-screen camera button (calls the camera manager's "CameraButton").
inline constexpr std::string_view kCameraButton = "CameraButton";

/// Name of bus N's root object ("Bus" + N).
inline std::string bus(int n) {
    return "Bus" + std::to_string(n);
}

}  // namespace mr::game::level_names
