/*
 * Drives the main menu and its settings panel. start() completes the stored preferences before
 * anything reads them, then brings the switches, language texts and control-type marks in line
 * with them. Button presses come in by name through MenuMethod() and SettingsMethod(), which click
 * and then act at once or schedule a bound method. The game-wide music() and sound() values are
 * true while silent; a press flips one, and CheckMusic() or CheckSound() carries it to the
 * preferences and images. update() handles the back key for the panels.
 */
#include "frontend/menu.h"

#include <optional>

#include "frontend/screen_language.h"
#include "frontend/screen_music.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "state/keys.h"
#include "state/service_calls.h"

namespace mr::game {

namespace {

// Seconds from a press to its effect, which leave time for the click to be heard before the screen
// changes.
constexpr double kNextPageDelay = 0.2;
constexpr double kPanelDelay = 0.5;

// Shows `silent_image` while the switch is silent, `playing_image` otherwise.
void show_switch(const Ref<GameObject>& silent_image, const Ref<GameObject>& playing_image,
                 bool silent) {
    show(silent_image, silent);
    show(playing_image, !silent);
}

}  // namespace

// Appends the publisher to the base address in percent-encoded form: "A&B c" becomes "A%26B%20c".
std::string more_games_address(std::string_view publisher) {
    std::string out(kMoreGamesAddress);
    constexpr std::string_view kHex = "0123456789ABCDEF";
    for (const char ch : publisher) {
        // char may be signed; without the cast, a byte above 0x7F would turn negative and index
        // outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        // These are the characters a URL may carry unescaped. The ranges are spelled out so that
        // the result does not depend on the locale, as isalnum() would.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            // High half of the byte first, then the low half. Bytes are encoded singly, so a
            // two-byte UTF-8 letter such as C3 A9 gives "%C3%A9".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

Menu::Menu() {
    bind("MenuMethod", [this](const Value& v) { MenuMethod(value_text(v)); });
    bind("SettingsMethod", [this](const Value& v) { SettingsMethod(value_text(v)); });
    // NextPage(), CallSelectLAng() and the two panel methods are also reached by invoke() under
    // these names, so a rename has to change both places.
    bind("NextPage", [this] { NextPage(); });
    bind("CallSelectLAng", [this] { CallSelectLAng(); });
    bind("ShowSettingsPanel", [this] { ShowSettingsPanel(); });
    bind("HideSettingsPanel", [this] { HideSettingsPanel(); });
    bind("CheckModes", [this] { CheckModes(); });
    bind("CheckMusic", [this] { CheckMusic(); });
    bind("CheckSound", [this] { CheckSound(); });
}

void Menu::load(FieldReader& r) {
    r.ref("menupanel", menupanel);
    r.ref("settingspanel", settingspanel);
    r.ref("soundon", soundon);
    r.ref("soundoff", soundoff);
    r.ref("musicon", musicon);
    r.ref("musicoff", musicoff);
    r.read("controlselected", controlselected);
    r.refs("modes", modes);
    if (modes.size() != 2) r.error("modes", "expected the two control-type marks");
    r.ref("ForOtherLangSettings", ForOtherLangSettings);
    r.ref("GameBy", GameBy);
    r.ref("NoticeText", NoticeText);
    r.ref("Steering", Steering);
    r.ref("Sound", Sound);
    r.ref("Music", Music);
    r.ref("SettingsText", SettingsText);
    r.read("ButtonActionSound", ButtonActionSound);
    r.read("BgAudio", BgAudio);
    r.ref("gsignin", gsignin);
    r.ref("gsignout", gsignout);
    r.ref("QuitObj", QuitObj);
    r.ref("menu_playBtn", menu_playBtn);
    r.read("publisher", publisher);
}

bool& Menu::music() {
    return game().shared<MenuShared>().music;
}
bool& Menu::sound() {
    return game().shared<MenuShared>().sound;
}

void Menu::start() {
    show(QuitObj, false);

    Audio = set_up_screen_music(*this, BgAudio, "Menu");

    // Has to run before the reads below, which expect the progress values to exist.
    write_progress_defaults(prefs());
    game().app().set_keep_screen_on(true);
    show(settingspanel, false);

    // Runs once per set of preferences: the flag is turned over here, so later starts keep the
    // switch texts of the last press. It precedes restore_switches(), which parses those texts.
    if (read_value(prefs(), log(), keys::kInitialPrefs) == flag::kNo) {
        prefs().set_int(keys::kInitialPrefs, flag::kYes);
        prefs().set_string(keys::kMusicSwitch, switch_text::kFirstRun);
        prefs().set_string(keys::kSoundSwitch, switch_text::kFirstRun);
    }
    restore_switches();
    set_language_texts();

    // Only a missing key gets the first-run value; a stored choice is left alone. CheckModes()
    // then finds a value to mark.
    if (!prefs().has_key(keys::kControltypeSelected))
        prefs().set_int(keys::kControltypeSelected, keys::kControltypeSelected.first_run);
    CheckModes();
}

void Menu::restore_switches() {
    // The launch screen turns music and sound on at every launch while the stored
    // switch texts keep the last press. The switches follow what actually plays, so
    // that the first press always changes what the player hears.
    for (const std::string_view key : {keys::kMusicSwitch, keys::kSoundSwitch}) {
        const std::string text = prefs().get_string(key);
        // Unreadable text is only reported. It does not affect the switches, which are set from
        // the flags below.
        if (!parse_switch_text(text)) {
            log().errorf(
                "Stored switch \"{}\" reads \"{}\", neither true nor false; the switch "
                "shows what plays",
                key, text);
        }
    }
    music() = flag_says_silent(prefs(), keys::kMusicOn, log());
    sound() = flag_says_silent(prefs(), keys::kSoundOn, log());
    // musicon is the image for the silent state and musicoff the one for the playing state, so the
    // names read the other way round; the sound pair works alike.
    show_switch(musicon, musicoff, music());
    show_switch(soundon, soundoff, sound());
}

void Menu::set_language_texts() {
    // The English flag shows the way back to English in every language but English,
    // including when none has been chosen yet.
    show(ForOtherLangSettings, prefs().get_int(keys::kSelectedLanguage) != language::kEnglish);
    if (const std::optional<int> n = screen_language(game())) localize_scene(game(), *n);
}

void Menu::update() {
    // The checks below run from the topmost screen down, and the first one that is showing decides
    // what the back key does.
    if (!game().input().back_pressed()) return;
    // A games-service screen over the menu takes the back key itself.
    for (const char* screen : {"AchievementsScreen", "LeaderboardScreen"}) {
        if (GameObject* s = game().find(screen); s && s->active_in_hierarchy()) return;
    }
    // While the quit question is open the key is left untaken here, and no second question is
    // raised.
    if (showing(QuitObj)) return;
    if (showing(settingspanel)) {
        game().input().take_back();
        click();
        // Closes by the same delayed call as the "close" button.
        invoke("HideSettingsPanel", kPanelDelay);
        return;
    }
    // On the main panel the back key asks whether to quit.
    if (QuitObj && showing(menupanel)) {
        // Taken only when the question can really be shown; without a QuitObj the key stays
        // available to others.
        game().input().take_back();
        click();
        show(QuitObj, true);
    }
}

void Menu::click() {
    // Reads the stored flag on each click, so a change made by CheckSound() counts from the next
    // click on.
    if (!Audio || flag_says_silent(prefs(), keys::kSoundOn, log())) return;
    Audio->play_one_shot(ButtonActionSound);
}

void Menu::MenuMethod(const std::string& name1) {
    if (name1 == "Play") {
        click();
        // Blocks a second press during the delay and the load. NextPage() gives the button back if
        // no load starts.
        if (menu_playBtn) menu_playBtn->interactable = false;
        invoke("NextPage", kNextPageDelay);
    } else if (name1 == "SettingsButton") {
        click();
        invoke("ShowSettingsPanel", kPanelDelay);
    } else if (name1 == "Yes") {
        game().app().quit();
    } else if (name1 == "No") {
        show(QuitObj, false);
    } else if (name1 == "moregames") {
        game().app().open_url(more_games_address(publisher));
    } else if (name1 == "Achievements" || name1 == "Leaderboard") {
        // The games service's screens, through the service object.
        click();
        call_plugin_manager(game(),
                            name1 == "Achievements" ? "ShowAcheivments" : "ShowLeaderboard");
    } else {
        log().errorf("MenuMethod: no main panel button is called \"{}\"", name1);
    }
}

void Menu::SettingsMethod(const std::string& name1) {
    if (name1 == "SelectLanguage") {
        click();
        invoke("CallSelectLAng", kPanelDelay);
    } else if (name1 == "soundbutton") {
        // Clicks before the flip, while the old flag still holds: the press that turns sound off
        // is heard, the one that turns it on is not.
        click();
        sound() = !sound();
        CheckSound();
    } else if (name1 == "musicbutton") {
        click();
        music() = !music();
        CheckMusic();
    } else if (name1 == "close") {
        click();
        invoke("HideSettingsPanel", kPanelDelay);
    } else if (name1 == "Left") {
        click();
        prefs().set_int(keys::kControltypeSelected, control_type::kButtons);
        // CheckModes() reads the value back from the preferences, so it must be stored first.
        CheckModes();
    } else if (name1 == "Right") {
        click();
        prefs().set_int(keys::kControltypeSelected, control_type::kSteeringWheel);
        CheckModes();
    } else {
        log().errorf("SettingsMethod: no settings button is called \"{}\"", name1);
    }
}

void Menu::NextPage() {
    // Three outcomes: empty for a damaged value, "no" leads to the loading screen, and other valid
    // values lead to the level list.
    const auto done = read(prefs(), log(), keys::kIntroLevelIsDone);
    if (!done) {
        // A damaged progress value (logged): stay on the menu and give the button back so
        // the menu is not left with a dead "Play".
        if (menu_playBtn) menu_playBtn->interactable = true;
        return;
    }
    const std::string_view next =
        *done == flag::kNo ? scene_names::kLoading : scene_names::kLevelSelection;
    AsyncObj = game().scenes().load_async(next);
    // A refused switch leaves the menu running: give the player the button back.
    if (!AsyncObj && menu_playBtn) menu_playBtn->interactable = true;
}

void Menu::CallSelectLAng() {
    game().scenes().load(scene_names::kSelectLanguageFromMenu);
}

void Menu::ShowSettingsPanel() {
    show(settingspanel, true);
    show(menupanel, false);
}

void Menu::HideSettingsPanel() {
    show(settingspanel, false);
    show(menupanel, true);
}

void Menu::CheckModes() {
    log().info(std::to_string(controlselected));
    // Clears the marks first, so that at most one shows afterwards.
    for (const Ref<GameObject>& m : modes) show(m, false);
    // An empty result equals neither control type, so a value that cannot be read leaves both
    // marks hidden.
    const auto type = read(prefs(), log(), keys::kControltypeSelected);
    if (type == control_type::kButtons) {
        if (!modes.empty()) show(modes[0], true);
        log().info("LeftRight");
    } else if (type == control_type::kSteeringWheel) {
        if (modes.size() > 1) show(modes[1], true);
        log().info("Steering");
    }
}

void Menu::CheckMusic() {
    // Written first, because the test further down reads this flag back to decide between playing
    // and stopping. With music() true the flag becomes silent, musicon is shown and the source
    // stops.
    prefs().set_int(keys::kMusicOn, music() ? sound_flag::kSilent : sound_flag::kPlays);
    show_switch(musicon, musicoff, music());
    prefs().set_string(keys::kMusicSwitch, music() ? switch_text::kTrue : switch_text::kFalse);
    if (!Audio) return;
    if (!flag_says_silent(prefs(), keys::kMusicOn, log())) {
        // Music that is already running is left alone, since another play() could start the clip
        // over.
        if (!Audio->is_playing()) Audio->play();
    } else {
        Audio->stop();
    }
}

void Menu::CheckSound() {
    // No source is started or stopped here: click sounds are short and check this flag each time
    // they play.
    prefs().set_int(keys::kSoundOn, sound() ? sound_flag::kSilent : sound_flag::kPlays);
    show_switch(soundon, soundoff, sound());
    prefs().set_string(keys::kSoundSwitch, sound() ? switch_text::kTrue : switch_text::kFalse);
}

}  // namespace mr::game
