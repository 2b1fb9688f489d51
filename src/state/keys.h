#pragma once
// The persistent keys every screen and level component reads and writes, each declared
// once with its type, the values it may hold, what readers do with any other value, what
// the game writes when it is missing and who writes it; the numbering constants and named
// values the keys and scene names are built from; the readers that check a stored value;
// and the default writers that each screen runs when it opens. Every component names its
// keys and their values through this header, never through a literal of its own.

#include <array>
#include <cstdint>
#include <limits>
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

/// Buses are numbered kFirstBus to kBusCount.
inline constexpr int kFirstBus = 1;
inline constexpr int kBusCount = 8;
/// Colours of a bus are numbered kFirstColor to kColorsPerBus; colour 1 is always available.
inline constexpr int kFirstColor = 1;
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

// --- how a key is declared ------------------------------------------------------------

/// An integer key, declared once: its name, the stored values with a meaning, what readers
/// take for any other value, what the game writes when it is missing, and who writes it.
struct IntKey {
    std::string_view name;
    /// The stored values with a meaning: lo to hi.
    std::int32_t lo = 0, hi = 1;
    /// What a reader takes for a stored value outside lo to hi; nullopt: the reader keeps
    /// what it has (a screen its scene texts, a bus its direction).
    std::optional<std::int32_t> fallback;
    /// What the default writers write when the key is missing (a missing key reads 0).
    std::int32_t first_run = 0;
    /// What the values are, for the log ("bus number (1 to 8)").
    std::string_view values;
    /// What the readers do with a value outside lo to hi, for the log.
    std::string_view otherwise;
    /// Who writes it.
    std::string_view written_by;

    constexpr operator std::string_view() const { return name; }
    constexpr bool holds(std::int32_t v) const { return v >= lo && v <= hi; }
};

/// A text key, declared once.
struct TextKey {
    std::string_view name;
    /// What the default writers write when it is missing (a missing key reads "").
    std::string_view first_run;
    /// What the texts are.
    std::string_view values;
    /// Who writes it.
    std::string_view written_by;

    constexpr operator std::string_view() const { return name; }
};

/// Remembers the faulty value a reader logged last for one key, so that a reader that
/// reads every frame logs a fault once (and again when the value changes).
struct FaultMemo {
    std::optional<std::int32_t> logged;
};

// --- values with a meaning -----------------------------------------------------------

/// Plain flags (0 or 1): "CanClickPause", "CanShowSteeringWheel", "IntroLevelIsDone", ...
namespace flag {
inline constexpr std::int32_t kNo = 0;
inline constexpr std::int32_t kYes = 1;
}  // namespace flag

/// "DriveMode": the direction the accelerator drives the bus.
namespace drive_mode {
inline constexpr std::int32_t kReverse = 0;
inline constexpr std::int32_t kDrive = 1;
}  // namespace drive_mode

/// "LevelFailCond": why the last level failed.
namespace fail_reason {
inline constexpr std::int32_t kTimeRanOut = 1;
inline constexpr std::int32_t kBusWrecked = 2;
}  // namespace fail_reason

/// "CanLevelFail".
namespace level_fail {
inline constexpr std::int32_t kMayFail = 0;
inline constexpr std::int32_t kCompleting = 1;
}  // namespace level_fail

/// The tutorial pop-up states "TimePopup", "TaskPref", "CameraPopUp".
namespace popup_state {
inline constexpr std::int32_t kArmed = 1;
inline constexpr std::int32_t kRequested = 2;
inline constexpr std::int32_t kDone = 3;
}  // namespace popup_state

/// "FirstTimePickedUp": the tutorial pop-up after the first pick-up.
namespace first_pick_up {
inline constexpr std::int32_t kArmed = 1;
inline constexpr std::int32_t kFirstChildSeated = 2;
inline constexpr std::int32_t kDismissed = 3;
inline constexpr std::int32_t kTutorialEnded = 4;
}  // namespace first_pick_up

/// The puzzle counters "CountForPuzzle" and "DeerPuzzleCount" run 1 to 4.
inline constexpr std::int32_t kPuzzleVariants = 4;

// --- the keys --------------------------------------------------------------------------

namespace keys {
inline constexpr std::int32_t kNoLimit = std::numeric_limits<std::int32_t>::max();

// settings and progress
inline constexpr IntKey kSelectedLanguage{
    .name = "SelectedLanguage",
    .lo = 0,
    .hi = language::kCount,
    .fallback = 0,
    .first_run = 0,
    .values = "language number (1 to 10, 0 before one is chosen)",
    .otherwise = "keeping the scene texts",
    .written_by = "language screen: English when it opens, then the language chosen"};
inline constexpr IntKey kMusicOn{
    .name = "MusicOn",
    .lo = sound_flag::kPlays,
    .hi = sound_flag::kSilent,
    .fallback = sound_flag::kSilent,
    .first_run = sound_flag::kPlays,
    .values = "music flag (0 plays, 1 silent)",
    .otherwise = "taking it as silent",
    .written_by = "launch screen (0 at every launch), the menu's music switch"};
inline constexpr IntKey kSoundOn{
    .name = "SoundOn",
    .lo = sound_flag::kPlays,
    .hi = sound_flag::kSilent,
    .fallback = sound_flag::kSilent,
    .first_run = sound_flag::kPlays,
    .values = "sound flag (0 plays, 1 silent)",
    .otherwise = "taking it as silent",
    .written_by = "launch screen (0 at every launch), the menu's sound switch"};
inline constexpr TextKey kMusicSwitch{
    .name = "music",
    .first_run = switch_text::kFirstRun,
    .values = "the menu's music switch, \"True\" or \"False\"",
    .written_by = "menu: \"true\" on its first visit, then the music switch"};
inline constexpr TextKey kSoundSwitch{
    .name = "sound",
    .first_run = switch_text::kFirstRun,
    .values = "the menu's sound switch, \"True\" or \"False\"",
    .written_by = "menu: \"true\" on its first visit, then the sound switch"};
inline constexpr IntKey kInitialPrefs{
    .name = "InitialPrefs",
    .lo = flag::kNo,
    .hi = flag::kYes,
    .fallback = flag::kYes,
    .first_run = flag::kYes,
    .values = "first-visit flag (1 once the menu wrote its switches)",
    .otherwise = "taking the switches as written, so they are not written again",
    .written_by = "menu, on its first visit"};
inline constexpr IntKey kControltypeSelected{
    .name = "ControltypeSelected",
    .lo = control_type::kButtons,
    .hi = control_type::kSteeringWheel,
    .fallback = std::nullopt,
    .first_run = control_type::kButtons,
    .values = "control type (1 buttons, 2 steering wheel)",
    .otherwise = "the settings mark no control type and a bus keeps its scene's steering",
    .written_by = "launch screen (1 at every launch), menu (1 when missing), settings"};
inline constexpr IntKey kIntroLevelIsDone{
    .name = "IntroLevelIsDone",
    .lo = flag::kNo,
    .hi = flag::kYes,
    .fallback = std::nullopt,
    .first_run = flag::kNo,
    .values = "tutorial flag (0 or 1)",
    .otherwise = "\"Play\" stays on the menu",
    .written_by = "launch screen and menu (0 when missing), level complete (1)"};
inline constexpr IntKey kUnlockedLevels{
    .name = "UnlockedLevels",
    .lo = kFirstLevel,
    .hi = kNoLimit,
    .fallback = kFirstLevel,
    .first_run = kFirstLevel,
    .values = "level number (1 or more)",
    .otherwise = "taking level 1",
    .written_by = "launch screen, menu and level list (1 when missing), level complete (+1)"};
inline constexpr IntKey kSelectedLevel{
    .name = "SelectedLevel",
    .lo = kFirstLevel,
    .hi = kNoLimit,
    .fallback = kFirstLevel,
    .first_run = kFirstLevel,
    .values = "level number (1 or more)",
    .otherwise = "taking level 1",
    .written_by = "level list (1 when missing, then \"UnlockedLevels\" each time it opens)"};
inline constexpr IntKey kSelectedBusNo{
    .name = "SelectedBusNo",
    .lo = kFirstBus,
    .hi = kBusCount,
    .fallback = kFirstBus,
    .first_run = kFirstBus,
    .values = "bus number (1 to 8)",
    .otherwise = "driving bus 1",
    .written_by = "launch screen and menu (1 when missing), garage (on \"Play\")"};
inline constexpr IntKey kTotalCoins{
    .name = "TotalCoins",
    .lo = 0,
    .hi = kNoLimit,
    .fallback = 0,
    .first_run = 0,
    .values = "coin balance (0 or more)",
    .otherwise = "taking no coins",
    .written_by =
        "garage (0 when missing; purchases), level complete, daily bonus, rewarded "
        "video"};
inline constexpr IntKey kRenderScale{
    .name = "RenderScale",
    .lo = render_scale::kAutomatic,
    .hi = render_scale::kFull,
    .fallback = render_scale::kAutomatic,
    .first_run = render_scale::kAutomatic,
    .values = "render scale (0 automatic, or a percentage from 25 to 100)",
    .otherwise = "choosing automatically",
    .written_by = "the settings panel's render scale button"};

// keys built from bus and colour numbers (names show the pattern; see bus() and the
// builders below)
inline constexpr IntKey kBusOwned{
    .name = "Bus<N>",
    .lo = flag::kNo,
    .hi = flag::kYes,
    .fallback = flag::kNo,
    .first_run = flag::kNo,
    .values = "bus owned flag (0 or 1)",
    .otherwise = "the bus counts as not owned",
    .written_by = "garage (\"Bus1\" = 1 when missing, the others stay missing; purchases)"};
inline constexpr IntKey kBusColor{
    .name = "Bus<N>Color",
    .lo = kFirstColor,
    .hi = kColorsPerBus,
    .fallback = kFirstColor,
    .first_run = kFirstColor,
    .values = "colour number (1 to 5)",
    .otherwise = "painting colour 1",
    .written_by =
        "launch screen and garage (all eight = 1 when \"Bus1Color\" is missing), "
        "garage (choice)"};
inline constexpr IntKey kBusColorBought{.name = "Bus<N>Color<M>",
                                        .lo = flag::kNo,
                                        .hi = flag::kYes,
                                        .fallback = flag::kNo,
                                        .first_run = flag::kNo,
                                        .values = "colour bought flag (0 or 1)",
                                        .otherwise = "the colour counts as not bought",
                                        .written_by = "garage (purchases)"};

// daily bonus
inline constexpr IntKey kTotalDays{
    .name = "TotalDays",
    .lo = 0,
    .hi = kNoLimit,
    .fallback = 0,
    .first_run = 0,
    .values = "day 0 of the bonus calendar, in days since 1970-01-01 UTC",
    .otherwise = "starting the calendar afresh",
    .written_by = "daily bonus"};
inline constexpr IntKey kDifferentDate{
    .name = "DifferentDate",
    .lo = -kNoLimit,
    .hi = kNoLimit,
    .fallback = 0,
    .first_run = 0,
    .values = "day index of the last check (days after \"TotalDays\")",
    .otherwise = "starting the calendar afresh",
    .written_by = "daily bonus"};
inline constexpr IntKey kPreviousvalue{
    .name = "Previousvalue",
    .lo = -kNoLimit,
    .hi = kNoLimit,
    .fallback = 0,
    .first_run = 0,
    .values = "day index at which the next bonus is due (0 before the first claim)",
    .otherwise = "starting the calendar afresh",
    .written_by = "daily bonus"};
inline constexpr IntKey kCurrentDayCount{.name = "CurrentDayCount",
                                         .lo = 0,
                                         .hi = kNoLimit,
                                         .fallback = 0,
                                         .first_run = 0,
                                         .values = "streak day (0 or more)",
                                         .otherwise = "starting a new streak",
                                         .written_by = "daily bonus"};
inline constexpr IntKey kCallTheDailyBonus{.name = "CallTheDailyBonus",
                                           .lo = flag::kNo,
                                           .hi = flag::kYes,
                                           .fallback = flag::kNo,
                                           .first_run = flag::kNo,
                                           .values = "bonus waiting flag (0 or 1)",
                                           .otherwise = "no bonus waits",
                                           .written_by = "daily bonus"};

// per level (written afresh during every level)
inline constexpr IntKey kTimePopup{.name = "TimePopup",
                                   .lo = 0,
                                   .hi = popup_state::kDone,
                                   .fallback = popup_state::kDone,
                                   .first_run = popup_state::kArmed,
                                   .values = "pop-up state (1 armed, 2 requested, 3 done)",
                                   .otherwise = "the pop-up counts as done",
                                   .written_by = "pop-up manager"};
inline constexpr IntKey kTaskPref{.name = "TaskPref",
                                  .lo = 0,
                                  .hi = popup_state::kDone,
                                  .fallback = popup_state::kDone,
                                  .first_run = popup_state::kArmed,
                                  .values = "pop-up state (1 armed, 2 requested, 3 done)",
                                  .otherwise = "the pop-up counts as done",
                                  .written_by = "pop-up manager"};
inline constexpr IntKey kCameraPopUp{.name = "CameraPopUp",
                                     .lo = 0,
                                     .hi = popup_state::kDone,
                                     .fallback = popup_state::kDone,
                                     .first_run = popup_state::kArmed,
                                     .values = "pop-up state (1 armed, 2 requested, 3 done)",
                                     .otherwise = "the pop-up counts as done",
                                     .written_by = "pop-up manager"};
inline constexpr IntKey kFirstTimePickedUp{
    .name = "FirstTimePickedUp",
    .lo = 0,
    .hi = first_pick_up::kTutorialEnded,
    .fallback = first_pick_up::kTutorialEnded,
    .first_run = first_pick_up::kArmed,
    .values = "tutorial pick-up state (1 armed, 2 first child seated, 3 dismissed, 4 ended)",
    .otherwise = "the tutorial counts as ended",
    .written_by = "pop-up manager, the first child seated"};
inline constexpr IntKey kCanClickPause{.name = "CanClickPause",
                                       .lo = flag::kNo,
                                       .hi = flag::kYes,
                                       .fallback = flag::kNo,
                                       .first_run = flag::kNo,
                                       .values = "flag (0 or 1)",
                                       .otherwise = "the back key does not pause",
                                       .written_by = "pop-up manager, the HUD"};
inline constexpr IntKey kCanLevelFail{
    .name = "CanLevelFail",
    .lo = level_fail::kMayFail,
    .hi = level_fail::kCompleting,
    .fallback = level_fail::kMayFail,
    .first_run = level_fail::kMayFail,
    .values = "flag (0 the countdown may fail the level, 1 it is being completed)",
    .otherwise = "the countdown may still fail the level",
    .written_by = "pop-up manager (0 when a level starts), drop-off (1)"};
inline constexpr IntKey kLevelFailCond{.name = "LevelFailCond",
                                       .lo = fail_reason::kTimeRanOut,
                                       .hi = fail_reason::kBusWrecked,
                                       .fallback = std::nullopt,
                                       .first_run = 0,
                                       .values = "failure reason (1 time ran out, 2 bus wrecked)",
                                       .otherwise = "showing no reason",
                                       .written_by = "countdown (1), bus damage (2)"};
inline constexpr IntKey kCanShowSteeringWheel{
    .name = "CanShowSteeringWheel",
    .lo = flag::kNo,
    .hi = flag::kYes,
    .fallback = flag::kNo,
    .first_run = flag::kYes,
    .values = "flag (0 or 1)",
    .otherwise = "no steering wheel is shown",
    .written_by = "level start (1), pop-ups, boarding and delivery"};
inline constexpr IntKey kDriveMode{
    .name = "DriveMode",
    .lo = drive_mode::kReverse,
    .hi = drive_mode::kDrive,
    .fallback = std::nullopt,
    .first_run = drive_mode::kDrive,
    .values = "drive mode (1 drive, 0 reverse)",
    .otherwise = "the bus keeps its direction",
    .written_by = "the HUD: 1 when a level starts, then its drive and reverse buttons"};
inline constexpr IntKey kPauseClick{.name = "PauseClick",
                                    .lo = flag::kNo,
                                    .hi = flag::kYes,
                                    .fallback = flag::kNo,
                                    .first_run = flag::kNo,
                                    .values = "flag (0 or 1)",
                                    .otherwise = "the pause control does not work",
                                    .written_by = "driver walk-in"};
inline constexpr IntKey kCanCallLevelComp{.name = "CanCallLevelComp",
                                          .lo = flag::kNo,
                                          .hi = flag::kYes,
                                          .fallback = flag::kNo,
                                          .first_run = flag::kNo,
                                          .values = "flag (0 or 1)",
                                          .otherwise = "the children have not left yet",
                                          .written_by = "drop-off"};
inline constexpr IntKey kCanFitThePuzzle{.name = "CanFitThePuzzle",
                                         .lo = flag::kNo,
                                         .hi = flag::kYes,
                                         .fallback = flag::kNo,
                                         .first_run = flag::kNo,
                                         .values = "flag (0 or 1)",
                                         .otherwise = "the puzzle accepts no piece",
                                         .written_by = "sequence puzzle"};

// other game keys
inline constexpr IntKey kCountForPuzzle{.name = "CountForPuzzle",
                                        .lo = 1,
                                        .hi = kPuzzleVariants,
                                        .fallback = 1,
                                        .first_run = 1,
                                        .values = "puzzle counter (1 to 4)",
                                        .otherwise = "taking 1",
                                        .written_by = "level complete (\"Next\")"};
inline constexpr IntKey kDeerPuzzleCount{.name = "DeerPuzzleCount",
                                         .lo = 1,
                                         .hi = kPuzzleVariants,
                                         .fallback = 1,
                                         .first_run = 1,
                                         .values = "puzzle variant (1 to 4)",
                                         .otherwise = "taking 1",
                                         .written_by = "sequence puzzle"};
inline constexpr IntKey kLanguageIndex{
    .name = "LanguageIndex",
    .lo = 0,
    .hi = language::kCount - 1,
    .fallback = 0,
    .first_run = 0,
    .values = "text table column (0 to 9)",
    .otherwise = "taking the first column",
    .written_by = "the key-based text system (from the device's language, then the chooser)"};

// service layer
inline constexpr TextKey kPlayerName{.name = "player_name",
                                     .first_run = "",
                                     .values = "the signed-in player's name",
                                     .written_by = "sign-in (deleted at sign-out)"};
inline constexpr IntKey kLoginPageAutheticationType{.name = "login_page_authetication_type",
                                                    .lo = 0,
                                                    .hi = kNoLimit,
                                                    .fallback = std::nullopt,
                                                    .first_run = 0,
                                                    .values = "login type number",
                                                    .otherwise = "taking no sign-in",
                                                    .written_by = "sign-in (deleted at sign-out)"};
inline constexpr TextKey kPreviousPkg{
    .name = "previous_pkg",
    .first_run = "",
    .values = "application identifier of the house ad downloaded last",
    .written_by = "house ad"};
inline constexpr TextKey kLastDownloadTime{.name = "last_download_time",
                                           .first_run = "",
                                           .values = "time of the last house ad download",
                                           .written_by = "house ad"};
inline constexpr TextKey kNotificationIds{
    .name = "NotificationIds",
    .first_run = "",
    .values = "scheduled notification identifiers, each followed by \"#\"",
    .written_by = "local notifications"};
inline constexpr TextKey kCountIncreasedOnInstall{
    .name = "CountIncreasedOnInstall",
    .first_run = "",
    .values = "\"Increased\" once the install was counted",
    .written_by = "start-up"};

// games service: the desktop's achievements and leaderboard (FolderGamesService)
inline constexpr IntKey kGamesAchievement{
    .name = "GamesAchievement<ID>",
    .lo = 0,
    .hi = 100,
    .fallback = 0,
    .first_run = 0,
    .values = "progress of achievement ID in percent (0 to 100; 100 unlocked)",
    .otherwise = "taking no progress",
    .written_by = "the desktop games service (reports from level complete and the garage)"};
inline constexpr TextKey kGamesLeaderboard{
    .name = "GamesLeaderboard<ID>",
    .first_run = "",
    .values = "the best scores of leaderboard ID, \"SCORE@YYYY-MM-DD\" joined by \";\"",
    .written_by = "the desktop games service"};

/// Every integer key, and every text key, declared above.
inline constexpr auto kAllIntKeys = std::to_array<const IntKey*>({&kSelectedLanguage,
                                                                  &kMusicOn,
                                                                  &kSoundOn,
                                                                  &kInitialPrefs,
                                                                  &kControltypeSelected,
                                                                  &kIntroLevelIsDone,
                                                                  &kUnlockedLevels,
                                                                  &kSelectedLevel,
                                                                  &kSelectedBusNo,
                                                                  &kTotalCoins,
                                                                  &kRenderScale,
                                                                  &kBusOwned,
                                                                  &kBusColor,
                                                                  &kBusColorBought,
                                                                  &kTotalDays,
                                                                  &kDifferentDate,
                                                                  &kPreviousvalue,
                                                                  &kCurrentDayCount,
                                                                  &kCallTheDailyBonus,
                                                                  &kTimePopup,
                                                                  &kTaskPref,
                                                                  &kCameraPopUp,
                                                                  &kFirstTimePickedUp,
                                                                  &kCanClickPause,
                                                                  &kCanLevelFail,
                                                                  &kLevelFailCond,
                                                                  &kCanShowSteeringWheel,
                                                                  &kDriveMode,
                                                                  &kPauseClick,
                                                                  &kCanCallLevelComp,
                                                                  &kCanFitThePuzzle,
                                                                  &kCountForPuzzle,
                                                                  &kDeerPuzzleCount,
                                                                  &kLanguageIndex,
                                                                  &kLoginPageAutheticationType,
                                                                  &kGamesAchievement});
inline constexpr auto kAllTextKeys = std::to_array<const TextKey*>(
    {&kMusicSwitch, &kSoundSwitch, &kPlayerName, &kPreviousPkg, &kLastDownloadTime,
     &kNotificationIds, &kCountIncreasedOnInstall, &kGamesLeaderboard});

/// "Bus" + N: bus N is owned (1).
std::string bus(int bus_number);
/// "Bus" + N + "Color": the colour chosen for bus N.
std::string bus_color(int bus_number);
/// "Bus" + N + "Color" + M: colour M (2 to 5) has been bought for bus N.
std::string bus_color_bought(int bus_number, int color_number);
/// "GamesAchievement" + ID: the desktop's progress of achievement ID.
std::string games_achievement(std::string_view id);
/// "GamesLeaderboard" + ID: the desktop's best scores of leaderboard ID.
std::string games_leaderboard(std::string_view id);
}  // namespace keys

// --- scene names -------------------------------------------------------------------

namespace scene_names {
/// The launch screen: writes the launch defaults, then leads to the language screen.
inline constexpr std::string_view kSplash = "Splash";
/// The start-up scene (build index 0): the service object and the start-up sequence.
inline constexpr std::string_view kSampleScene = "SampleScene";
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

/// The value of integer key `key` (stored under `name`, which differs from key.name only
/// for the built keys "Bus" + N ...). A missing key is no fault: it reads 0 when 0 has a
/// meaning, else the fallback. A stored value outside lo to hi is a data fault: it is
/// logged with the key, the value, the values it may hold and what is done instead (once
/// per value when a `memo` is given), and the key's fallback is returned. The stored
/// value is left as it is.
std::optional<std::int32_t> read(const KeyValueStore& prefs, Log& log, const IntKey& key,
                                 FaultMemo* memo = nullptr);
std::optional<std::int32_t> read(const KeyValueStore& prefs, Log& log, const IntKey& key,
                                 std::string_view name, FaultMemo* memo = nullptr);
/// read() for a key whose fallback is a value: always gives one.
std::int32_t read_value(const KeyValueStore& prefs, Log& log, const IntKey& key,
                        FaultMemo* memo = nullptr);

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
bool flag_says_silent(const KeyValueStore& prefs, const IntKey& key, Log& log,
                      FaultMemo* memo = nullptr);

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
/// "UnlockedLevels" = 1; then always "SelectedLevel" = "UnlockedLevels", at most
/// `level_buttons` (the levels the list shows: after the last level "UnlockedLevels" runs
/// one past it). "UnlockedLevels" itself stays as written; 0 or less counts as 1, logged.
void write_level_list_defaults(KeyValueStore& prefs, Log& log, int level_buttons);

}  // namespace mr::game
