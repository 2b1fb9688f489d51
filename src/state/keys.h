#pragma once
// The persistent keys every screen and level component reads and writes, the numbering
// constants the keys and scene names are built from, and the default writers that each
// screen runs when it opens. Every component names its keys through this header, never
// through a literal of its own.

#include <optional>
#include <string>
#include <string_view>

namespace mr {
class KeyValueStore;
class Log;
}  // namespace mr

namespace mr::game {

// --- numbering constants ---------------------------------------------------------

/// Language numbers as stored in "SelectedLanguage"; 0 means never chosen.
namespace language {
inline constexpr int kEnglish = 1;
inline constexpr int kArabic = 2;
inline constexpr int kJapanese = 3;
inline constexpr int kFrench = 4;
inline constexpr int kFinnish = 5;
inline constexpr int kGerman = 6;
inline constexpr int kItalian = 7;
inline constexpr int kNorwegian = 8;
inline constexpr int kSwedish = 9;
inline constexpr int kDutch = 10;
/// Number of languages the game speaks (numbers 1 to kCount).
inline constexpr int kCount = 10;
}  // namespace language

/// Buses are numbered 1 to kBusCount.
inline constexpr int kBusCount = 8;
/// Colours of a bus are numbered 1 to kColorsPerBus; colour 1 is always available.
inline constexpr int kColorsPerBus = 5;
/// The first level number; level N is the scene level_scene(N).
inline constexpr int kFirstLevel = 1;

/// Control types stored in "ControltypeSelected".
namespace control_type {
inline constexpr int kButtons = 1;
inline constexpr int kSteeringWheel = 2;
}  // namespace control_type

/// Values of the inverted flags "MusicOn" and "SoundOn".
namespace sound_flag {
inline constexpr int kPlays = 0;
inline constexpr int kSilent = 1;
}  // namespace sound_flag

/// Values of "RenderScale": how large the 3D view is drawn, in percent of the window
/// (the interface is always drawn at full size); kAutomatic lets the window choose from
/// its measured frame time.
namespace render_scale {
inline constexpr int kAutomatic = 0;
inline constexpr int kSmallest = 25;
inline constexpr int kFull = 100;
/// The settings panel's choices, in the order a press steps through them.
inline constexpr int kChoices[] = {kAutomatic, 100, 75, 50};
}  // namespace render_scale

/// Texts of the menu's stored switch states "music" and "sound".
namespace switch_text {
inline constexpr std::string_view kTrue = "True";
inline constexpr std::string_view kFalse = "False";
/// What the first menu visit writes.
inline constexpr std::string_view kFirstRun = "true";
}  // namespace switch_text

// --- key names ---------------------------------------------------------------------

namespace keys {
// settings and progress
inline constexpr std::string_view kSelectedLanguage = "SelectedLanguage";
inline constexpr std::string_view kMusicOn = "MusicOn";
inline constexpr std::string_view kSoundOn = "SoundOn";
inline constexpr std::string_view kMusicSwitch = "music";
inline constexpr std::string_view kSoundSwitch = "sound";
inline constexpr std::string_view kInitialPrefs = "InitialPrefs";
inline constexpr std::string_view kControltypeSelected = "ControltypeSelected";
inline constexpr std::string_view kIntroLevelIsDone = "IntroLevelIsDone";
inline constexpr std::string_view kUnlockedLevels = "UnlockedLevels";
inline constexpr std::string_view kSelectedLevel = "SelectedLevel";
inline constexpr std::string_view kSelectedBusNo = "SelectedBusNo";
inline constexpr std::string_view kTotalCoins = "TotalCoins";
inline constexpr std::string_view kRenderScale = "RenderScale";  ///< settings panel; percent

// daily bonus
inline constexpr std::string_view kTotalDays = "TotalDays";
inline constexpr std::string_view kDifferentDate = "DifferentDate";
inline constexpr std::string_view kPreviousvalue = "Previousvalue";
inline constexpr std::string_view kCurrentDayCount = "CurrentDayCount";
inline constexpr std::string_view kCallTheDailyBonus = "CallTheDailyBonus";

// per level
inline constexpr std::string_view kTimePopup = "TimePopup";
inline constexpr std::string_view kTaskPref = "TaskPref";
inline constexpr std::string_view kCameraPopUp = "CameraPopUp";
inline constexpr std::string_view kFirstTimePickedUp = "FirstTimePickedUp";
inline constexpr std::string_view kCanClickPause = "CanClickPause";
inline constexpr std::string_view kCanLevelFail = "CanLevelFail";
inline constexpr std::string_view kLevelFailCond = "LevelFailCond";
inline constexpr std::string_view kCanShowSteeringWheel = "CanShowSteeringWheel";
inline constexpr std::string_view kDriveMode = "DriveMode";
inline constexpr std::string_view kPauseClick = "PauseClick";
inline constexpr std::string_view kCanCallLevelComp = "CanCallLevelComp";
inline constexpr std::string_view kCanFitThePuzzle = "CanFitThePuzzle";

// other game keys
inline constexpr std::string_view kCountForPuzzle = "CountForPuzzle";
inline constexpr std::string_view kDeerPuzzleCount = "DeerPuzzleCount";
inline constexpr std::string_view kLanguageIndex = "LanguageIndex";

// service layer
inline constexpr std::string_view kPlayerName = "player_name";
inline constexpr std::string_view kLoginPageAutheticationType = "login_page_authetication_type";
inline constexpr std::string_view kPreviousPkg = "previous_pkg";
inline constexpr std::string_view kLastDownloadTime = "last_download_time";
inline constexpr std::string_view kNotificationIds = "NotificationIds";
inline constexpr std::string_view kCountIncreasedOnInstall = "CountIncreasedOnInstall";

/// "Bus" + N: bus N is owned (1).
std::string bus(int bus_number);
/// "Bus" + N + "Color": the colour chosen for bus N.
std::string bus_color(int bus_number);
/// "Bus" + N + "Color" + M: colour M (2 to 5) has been bought for bus N.
std::string bus_color_bought(int bus_number, int color_number);
}  // namespace keys

// --- scene names -------------------------------------------------------------------

namespace scene_names {
/// The launch screen: writes the launch defaults, then leads to the language screen.
inline constexpr std::string_view kSplash = "Splash";
inline constexpr std::string_view kBaseScene = "BaseScene";
inline constexpr std::string_view kSelectLanguage = "SelectLanguage";
/// How the menu asks for the language screen (names match in any letter case).
inline constexpr std::string_view kSelectLanguageFromMenu = "Selectlanguage";
inline constexpr std::string_view kMenu = "Menu";
inline constexpr std::string_view kLoading = "Loading";
inline constexpr std::string_view kDriverScene = "DriverScene";
inline constexpr std::string_view kIntroLevel = "IntroLevel";
inline constexpr std::string_view kLevelComplete = "LevelComplete";
inline constexpr std::string_view kLevelFailed = "LevelFailed";
inline constexpr std::string_view kLevelSelection = "LevelSelection";
inline constexpr std::string_view kBusSelection = "BusSelection";
}  // namespace scene_names

/// "Level" + N: the scene of level N.
std::string level_scene(int level_number);

// --- reading -----------------------------------------------------------------------

/// "SelectedLanguage" as a language number 1 to 10, or nullopt when no language applies
/// (0, never chosen; any other value is a data fault and is logged).
std::optional<int> selected_language(const KeyValueStore& prefs, Log& log);

/// "SelectedBusNo" as a bus number 1 to 8. Any other value is a data fault: it is logged
/// and bus 1 is driven (the stored value is left as it is).
int selected_bus(const KeyValueStore& prefs, Log& log);

/// "RenderScale" as render_scale::kAutomatic or a percentage from kSmallest to kFull.
/// A missing key is automatic; any other value is a data fault: logged, and automatic.
int stored_render_scale(const KeyValueStore& prefs, Log& log);

/// True when the inverted flag `key` ("MusicOn" or "SoundOn") asks for silence. Values
/// other than 0 and 1 are logged and count as silent, as no screen plays for them.
bool flag_says_silent(const KeyValueStore& prefs, std::string_view key, Log& log);

/// A stored switch text read as a truth value ("true" or "false" in any letter case);
/// nullopt for anything else.
std::optional<bool> parse_switch_text(std::string_view text);

// --- default writers (each write guarded by a test for the key, unless "always") -----

/// Launch screen, every launch: always "MusicOn" = 0, "SoundOn" = 0,
/// "ControltypeSelected" = 1; then the progress and bus colour defaults.
void write_launch_defaults(KeyValueStore& prefs);
/// If missing: "IntroLevelIsDone" = 0, "SelectedBusNo" = 1, "UnlockedLevels" = 1.
void write_progress_defaults(KeyValueStore& prefs);
/// If "Bus1Color" is missing: "Bus1Color" to "Bus8Color" = 1.
void write_bus_color_defaults(KeyValueStore& prefs);
/// Bus garage, each time it opens: if missing "TotalCoins" = 0 and "Bus1" = 1; then the
/// bus colour defaults.
void write_garage_defaults(KeyValueStore& prefs);
/// Level list, each time it opens: if missing "SelectedLevel" = 1 and
/// "UnlockedLevels" = 1; then always "SelectedLevel" = "UnlockedLevels".
void write_level_list_defaults(KeyValueStore& prefs);

}  // namespace mr::game
