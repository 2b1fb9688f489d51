/*
 * Plays a frame animation while the next scene loads behind it, with one base class driven by a
 * table of switches per screen. start() begins the background load with its activation held back,
 * schedules LoadLevel() and starts the animation sequence. Depending on the switches, the timer,
 * the animation or neither then releases the held scene through allow_switch(). The scene name is
 * kept per class and per game, not per instance.
 */
#include "frontend/loading.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "frontend/screen_language.h"
#include "frontend/screen_music.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "state/keys.h"

namespace mr::game {

namespace {

// Two things can release the scene, whichever comes first: LoadLevel() after 10 s, or frame 200,
// which is due after about 5 s.
constexpr LoadingScreen::Kind kLoadingKind{.writes_launch_defaults = false,
                                           .plays_music = true,
                                           .scene = scene_names::kDriverScene,
                                           .via_levelname = true,
                                           .load_level_allows = true,
                                           .shows_progress = true};
// With no scene to load there is no handle, so this screen has nothing to release and only
// animates.
constexpr LoadingScreen::Kind kLoading1Kind{.writes_launch_defaults = true,
                                            .plays_music = false,
                                            .scene = {},
                                            .via_levelname = false,
                                            .load_level_allows = false,
                                            .shows_progress = false};
// Only the animation releases the scene here, so the length of the frame list decides whether the
// screen ever moves on.
constexpr LoadingScreen::Kind kLoadingNewKind{.writes_launch_defaults = false,
                                              .plays_music = true,
                                              .scene = scene_names::kSelectLanguage,
                                              .via_levelname = false,
                                              .load_level_allows = false,
                                              .shows_progress = true};

// "splash/frame_###.png" with i = 7 gives "splash/frame_007.png".
std::string frame_name(const std::string& pattern, std::size_t i) {
    // Only the first run of '#' is replaced. In the example it starts at 13 and ends before 16, so
    // the width is 3 and "7" is padded to "007". A pattern without '#' names the same picture for
    // every frame.
    const auto first = pattern.find('#');
    if (first == std::string::npos) return pattern;
    const auto last = pattern.find_first_not_of('#', first);
    const std::size_t width = (last == std::string::npos ? pattern.size() : last) - first;
    std::string digits = std::to_string(i);
    // Numbers longer than the run are kept whole: 1234 in a run of 3 stays "1234".
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return pattern.substr(0, first) + digits +
           (last == std::string::npos ? "" : pattern.substr(last));
}

// Far more pictures than any loading screen shows (a minute and a half of animation).
constexpr std::uint64_t kMostFrames = 4000;

void read_frames(FieldReader& r, std::vector<std::string>& out) {
    // A missing field is no error and leaves the list as it was.
    if (!r.has("morphimg")) return;
    const nlohmann::json& j = r.raw()["morphimg"];
    if (j.is_array()) {
        r.read("morphimg", out);
        return;
    }
    // The order matters: j is const, and operator[] on a key it lacks is undefined, so contains()
    // has to come first. is_number_unsigned() turns away negative and fractional counts.
    if (!j.is_object() || !j.contains("pattern") || !j["pattern"].is_string() ||
        !j.contains("count") || !j["count"].is_number_unsigned()) {
        r.error("morphimg", "expected a list of pictures or {\"pattern\": ..., \"count\": N}");
        return;
    }
    const auto pattern = j["pattern"].get<std::string>();
    const auto count = j["count"].get<std::uint64_t>();
    // Checked before the loop, so that a mistyped huge count does not fill memory with names.
    if (count > kMostFrames) {
        r.error("morphimg", "a loading animation has at most " + std::to_string(kMostFrames) +
                                " pictures, not " + std::to_string(count));
        return;
    }
    out.clear();
    // Frames count from 0: a count of 240 gives numbers 0 to 239.
    for (std::size_t i = 0; i < count; ++i) out.push_back(frame_name(pattern, i));
}

// A frame list that names pictures the game does not have shows gaps; say so once.
void check_frames(FieldReader& r, const std::vector<std::string>& frames) {
    const auto& dir = r.owner().game().asset_dir();
    for (const std::string& f : frames) {
        if (!std::filesystem::exists(dir / f)) {
            r.error("morphimg", "picture \"" + f + "\" is missing");
            // Stops at the first missing picture, so a wrong folder gives one message and not
            // hundreds. The list itself stays as read.
            return;
        }
    }
}

}  // namespace

LoadingScreen::LoadingScreen(const Kind& kind) : kind_(kind) {
    bind("LoadLevel", [this] { LoadLevel(); });
}

void LoadingScreen::load(FieldReader& r) {
    r.ref("loading", loading);
    r.ref("per", per);
    r.ref("morph", morph);
    read_frames(r, morphimg);
    check_frames(r, morphimg);
    // Such a screen moves on only at frame 200 of its animation: with fewer frames it stays.
    if (kind_.shows_progress && !kind_.load_level_allows && morphimg.size() <= kSwitchFrame)
        r.error("morphimg", "the animation has " + std::to_string(morphimg.size()) +
                                " pictures; this screen moves on at picture " +
                                std::to_string(kSwitchFrame) + " and will stay until then");
    r.read("tt", tt);
    r.ref("StoreHeaderForLang", StoreHeaderForLang);
    r.ref("LoadingText", LoadingText);
    r.ref("PleaseWait", PleaseWait);
    r.read("ButtonActionSound", ButtonActionSound);
    r.read("BgAudio", BgAudio);
}

void LoadingScreen::start() {
    // Comes first, so that the music and label steps below see preferences that already hold their
    // launch values.
    if (kind_.writes_launch_defaults) write_launch_defaults(prefs());

    Audio = set_up_screen_music(*this, BgAudio, "Loading screen", kind_.plays_music);

    set_labels();

    if (!kind_.scene.empty()) {
        std::string name(kind_.scene);
        // Stores the name in the class-wide string and reads it back, so the load below uses what
        // the other instances see.
        if (kind_.via_levelname) name = levelname() = name;
        AsynObj = game().scenes().load_async(name);
        // Holds the loaded scene back until allow_switch(); without this the load could switch
        // scenes in mid-animation.
        if (AsynObj) AsynObj->allow_scene_activation = false;
    }
    // Scheduled for every kind; LoadLevel() itself does nothing unless the kind lets it release
    // the scene.
    invoke("LoadLevel", kLoadLevelDelay);
    start_sequence(ChangeSprites());
}

void LoadingScreen::set_labels() {
    // The loading screens write their English row too.
    if (const auto n = screen_language(game())) localize_scene(game(), *n, EnglishTexts::table);
}

void LoadingScreen::LoadLevel() {
    if (kind_.load_level_allows) allow_switch();
}

void LoadingScreen::allow_switch() {
    // An unknown scene gave no handle: the screen goes on running.
    if (AsynObj) AsynObj->allow_scene_activation = true;
}

Sequence LoadingScreen::ChangeSprites() {
    for (std::size_t i = 0; i < morphimg.size(); ++i) {
        // The wait comes before the picture, so frame i appears about (i + 1) * 0.025 s after the
        // start.
        co_await wait_seconds(kFrameWait);
        // The references are looked up again for each frame, since their targets can go away while
        // the sequence waits.
        if (Image* m = morph.get()) m->picture = morphimg[i];
        if (!kind_.shows_progress) continue;
        // Single precision on purpose: frame 200 gives exactly 1.
        tt = static_cast<float>(i) * 0.005f;
        // Frames after 200 only show while the next scene is still on its way; the
        // screen keeps saying 100 % for them.
        if (Label* p = per.get()) p->text = std::to_string(std::min<std::size_t>(i / 2, 100)) + "%";
        // tt goes on rising past 1 (frame 240 gives 1.2), so the fill is capped. Frame 50 gives a
        // quarter of the bar and "25%".
        if (Image* bar = loading.get()) bar->fill = std::min(tt, 1.0f);
        // True for frame 200 and each one after it; repeating the call only sets the same flag
        // again.
        if (tt >= 1.0f) allow_switch();
    }
}

Loading::Loading() : LoadingScreen(kLoadingKind) {}
std::string& Loading::levelname() {
    // The class as template argument makes a separate shared type, so the three screens do not
    // overwrite each other's name.
    return game().shared<LoadingShared<Loading>>().levelname;
}

Loading1::Loading1() : LoadingScreen(kLoading1Kind) {}
std::string& Loading1::levelname() {
    return game().shared<LoadingShared<Loading1>>().levelname;
}

LoadingNew::LoadingNew() : LoadingScreen(kLoadingNewKind) {}
std::string& LoadingNew::levelname() {
    return game().shared<LoadingShared<LoadingNew>>().levelname;
}

}  // namespace mr::game
