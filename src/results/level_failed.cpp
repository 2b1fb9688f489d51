/*
 * Shows why a level was lost and offers the ways on. start() draws a message variant, shows the
 * reason in the player's language and starts the button animation. Presses arrive by name in
 * FailedFunctions(), which schedules the scene change for Home and Retry, while the back key loads
 * the level list at once. RandomNum has to be drawn before show_reason() and retry_scale_ saved
 * before ButtonsIn(), since each is read there.
 */
#include "results/level_failed.h"

#include "frontend/screen_language.h"
#include "frontend/screen_music.h"
#include "level/driver_scene.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "state/keys.h"
#include "state/service_calls.h"

namespace mr::game {

namespace {
// The service object's operations the screen calls.
constexpr std::string_view kMoreGames = "MoreGames";

constexpr float kGrow = 0.3f;
constexpr float kRetryFrom = 5.0f;
}  // namespace

LevelFailed::LevelFailed() {
    // "HomePage" and "RetryPage" below have to match the strings FailedFunctions() passes to
    // invoke().
    bind("FailedFunctions", [this](const Value& v) { FailedFunctions(value_text(v)); });
    bind("HomePage", [this] { HomePage(); });
    bind("RetryPage", [this] { RetryPage(); });
}

// Builds the field name of one message. All three numbers count from 1: variant 2 with reason 1
// gives the language's prefix followed by "2Type1". A language outside the prefix table makes at()
// throw.
std::string LevelFailed::message_name(int language, int variant, int reason) {
    return std::string(kLanguagePrefixes.at(static_cast<std::size_t>(language - 1))) +
           std::to_string(variant) + "Type" + std::to_string(reason);
}

void LevelFailed::load(FieldReader& r) {
    r.ref("home", home);
    r.ref("moregames", moregames);
    r.ref("retry", retry);
    r.ref("StoreHeaderForLang", StoreHeaderForLang);
    r.ref("StoreText", StoreText);
    r.ref("ForTime", ForTime);
    r.ref("ForCrash", ForCrash);
    // Fills the table by the same naming rule; names count from 1 and array indexes from 0, hence
    // the subtractions.
    for (int lang = 1; lang <= language::kCount; ++lang) {
        for (int variant = 1; variant <= 2; ++variant) {
            for (int reason = 1; reason <= 2; ++reason) {
                r.ref(message_name(lang, variant, reason),
                      messages[static_cast<std::size_t>(lang - 1)][variant - 1][reason - 1]);
            }
        }
    }
    r.read("ButtonActionSound", ButtonActionSound);
    r.read("BgAudio", BgAudio);
    r.ref("btn_home", btn_home);
    r.ref("btn_retry", btn_retry);
}

void LevelFailed::start() {
    Audio = set_up_screen_music(*this, BgAudio, "Level failed screen");
    // Used as a zero-based index, so 0 picks the messages whose names carry variant 1.
    RandomNum = game().random().range(0, 2);

    // The messages and the title speak the player's language (English as authored).
    const auto lang = screen_language(game());
    if (lang) localize_scene(game(), *lang);

    const std::string reason_key(keys::kLevelFailCond.name);
    // With no stored reason, or one that read() does not accept, ForTime and ForCrash are left as
    // authored and no message is shown.
    if (!prefs().has_key(reason_key)) {
        log().info("Level failed: no \"LevelFailCond\" stored; the page shows no reason");
    } else if (const auto reason = read(prefs(), log(), keys::kLevelFailCond)) {
        log().info(*reason == fail_reason::kTimeRanOut ? "Time" : "Crash");
        show(ForTime, *reason == fail_reason::kTimeRanOut);
        show(ForCrash, *reason == fail_reason::kBusWrecked);
        show_reason(*reason);
    }

    const int stored_language = prefs().get_int(std::string(keys::kSelectedLanguage.name));
    show(StoreHeaderForLang, stored_language != language::kEnglish);
    // Taken before the animation overwrites the button's scale with 5, as this is the size it
    // shrinks back to.
    if (retry) retry_scale_ = retry->transform().local_scale();
    start_sequence(ButtonsIn());
}

void LevelFailed::show_reason(int reason) {
    const auto lang = selected_language(prefs(), log());
    // Without a usable language only the message is left out; the time or crash page is already
    // showing.
    if (!lang || *lang < 1 || *lang > language::kCount) return;
    // Language 2, RandomNum 1 and reason 2 pick messages[1][1][1]. The reason must be 1 or 2 to
    // stay inside the table.
    show(messages[static_cast<std::size_t>(*lang - 1)][RandomNum][reason - 1], true);
}

void LevelFailed::update() {
    if (game().input().back_pressed()) {
        game().input().take_back();
        game().scenes().load(scene_names::kLevelSelection);
    }
}

// Home scales from 0 to 0.3 s, the more games button from 0.3 to 0.6 s, then retry appears at
// scale 5 and shrinks to its saved size by 0.9 s.
Sequence LevelFailed::ButtonsIn() {
    show(retry, false);
    Tweens& tw = game().tweens();
    if (GameObject* h = home.get()) {
        const Vec3 s = h->transform().local_scale();
        tw.scale_to(*h, {1, 1, s.z}, kGrow);
    }
    if (GameObject* m = moregames.get()) {
        const Vec3 s = m->transform().local_scale();
        // The delay equals the home tween's length, so this one begins as that one ends.
        tw.scale_to(*m, {1, 1, s.z}, kGrow).delay = kGrow;
    }
    co_await wait_seconds(2 * kGrow);
    if (GameObject* rt = retry.get()) {
        rt->set_active(true);
        rt->transform().set_local_scale({kRetryFrom, kRetryFrom, retry_scale_.z});
        tw.scale_to(*rt, retry_scale_, kGrow);
    }
    co_await wait_seconds(kGrow / 2);
}

void LevelFailed::click() {
    // A missing source or muted sound only silences the press; the caller still carries on with
    // its action.
    if (!Audio || flag_says_silent(prefs(), keys::kSoundOn, log())) return;
    Audio->play_one_shot(ButtonActionSound);
}

void LevelFailed::FailedFunctions(const std::string& name1) {
    if (name1 == "Home") {
        // Turned off at once, since the scene changes only after kPressDelay and another press in
        // that time would schedule the change again.
        if (btn_home) btn_home->interactable = false;
        click();
        log().info("Home");
        invoke("HomePage", kPressDelay);
    } else if (name1 == "Retry") {
        if (btn_retry) btn_retry->interactable = false;
        click();
        invoke("RetryPage", kPressDelay);
    } else if (name1 == "moregames") {
        // Stays on this screen, so no button is switched off and nothing is scheduled.
        call_plugin_manager(game(), kMoreGames);
    }
}

void LevelFailed::HomePage() {
    game().scenes().load(scene_names::kMenu);
}

void LevelFailed::RetryPage() {
    // The tutorial is played again until it is done: nothing chose a level before it.
    const std::string scene = playable_level(game(), level_after_driver(game()));
    if (!game().scenes().load(scene)) {
        // Never a dead page: the button can be pressed again.
        if (btn_retry) btn_retry->interactable = true;
    }
}

void register_level_failed_components(ComponentTypes& types) {
    types.add<LevelFailed>("LevelFailed");
}

}  // namespace mr::game
