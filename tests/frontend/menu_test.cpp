// The main menu: what it writes and shows when it opens, the settings labels by
// language, "Play" by the tutorial state, the click rule, the delays, the control-type
// marks, the music and sound switches across a restart, the back key and the quit
// dialog, and the publisher's games.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frontend/menu.h"
#include "frontend/screen_language.h"
#include "frontend_fixture.h"
#include "platform/app_services.h"
#include "platform/text_table.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;
using frontend_test::TempDir;

// The object's own active flag (objects inside a hidden panel count as on).
bool on(FrontEnd& fe, std::string_view name) {
    // A missing object is recorded as a failure under its name and then reads as off, so
    // `EXPECT_FALSE(on(...))` cannot pass quietly for a misspelt name.
    GameObject* o = fe.game().find_any(name);
    EXPECT_NE(o, nullptr) << name;
    return o && o->active_self();
}

// Adds up the one-shots recorded on the menu's audio source so far. The count does not fall back
// between presses, so later steps compare it with a value taken before, or with the running total.
std::size_t clicks(FrontEnd& fe) {
    std::size_t n = 0;
    for (const OneShot& s : fe.component<AudioSource>("Menu")->one_shots()) n += s.clip == "click";
    return n;
}

// The music is the `clip` of the same source whose one-shots `clicks` counts. The pointer is not
// checked here, so call this only while the menu scene is up.
AudioSource& music(FrontEnd& fe) {
    return *fe.component<AudioSource>("Menu");
}

// Set the prefs a case depends on before calling this: the menu reads them as it starts, in the
// one frame run here after the boot.
void open_menu(FrontEnd& fe) {
    fe.bonus_claimed_today();
    fe.boot(scene_names::kMenu);
    fe.frames(1);
}

// The panel opens half a second after the press, so 0.6 s is just past the delay. The
// `ASSERT_TRUE` ends only this helper; the calling test records the failure and runs on.
void open_settings(FrontEnd& fe) {
    fe.press("SettingsButton");
    fe.run_for(0.6);
    ASSERT_TRUE(fe.shown("SettingsPanel"));
}

TEST(MenuTest, OpeningShowsTheMainPanelAndWritesTheDefaults) {
    FrontEnd fe;
    open_menu(fe);
    EXPECT_TRUE(fe.shown("MenuPanel"));
    EXPECT_FALSE(on(fe, "SettingsPanel"));
    EXPECT_FALSE(on(fe, "QuitObj"));
    EXPECT_TRUE(fe.game().app().keep_screen_on());
    EXPECT_TRUE(music(fe).is_playing());
    EXPECT_EQ(music(fe).clip, "music_menu");
    // The fallback of -99 tells a key that was never written from a stored 0, which matters for
    // `kIntroLevelIsDone`.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string_view, int>>{{keys::kIntroLevelIsDone, 0},
                                                       {keys::kSelectedBusNo, 1},
                                                       {keys::kUnlockedLevels, 1},
                                                       {keys::kInitialPrefs, 1},
                                                       {keys::kControltypeSelected, 1}}) {
        EXPECT_EQ(fe.prefs().get_int(key, -99), value) << key;
    }
    // The first opening stores lower-case "true"; a press of a switch stores "True" or "False".
    // The difference shows which of the two wrote the text last.
    EXPECT_EQ(fe.prefs().get_string(keys::kMusicSwitch), "true");
    EXPECT_EQ(fe.prefs().get_string(keys::kSoundSwitch), "true");
    EXPECT_TRUE(on(fe, "LeftMark"));
    EXPECT_FALSE(on(fe, "RightMark"));
    EXPECT_TRUE(fe.game().log().contains("LeftRight"));
    EXPECT_EQ(fe.errors(), 0u);
}

// With `kInitialPrefs` already 1 the opening must leave the stored values alone. Each one differs
// from what a first opening writes ("False" or "True" against "true", control type 2 against 1),
// so a rewrite would show.
TEST(MenuTest, LaterVisitsKeepWhatTheSwitchesAndSettingsWrote) {
    FrontEnd fe;
    fe.prefs().set_int(keys::kInitialPrefs, 1);
    fe.prefs().set_string(keys::kMusicSwitch, "False");
    fe.prefs().set_string(keys::kSoundSwitch, "True");
    fe.prefs().set_int(keys::kControltypeSelected, 2);
    fe.prefs().set_int(keys::kMusicOn, 1);
    open_menu(fe);
    EXPECT_EQ(fe.prefs().get_string(keys::kMusicSwitch), "False");
    EXPECT_EQ(fe.prefs().get_string(keys::kSoundSwitch), "True");
    EXPECT_FALSE(on(fe, "LeftMark"));
    EXPECT_TRUE(on(fe, "RightMark"));
    EXPECT_FALSE(music(fe).is_playing());
}

TEST(MenuTest, SettingsLabelsFollowTheLanguage) {
    struct Case {
        int language;
        // nullptr / 0: the scene's own text / size
        const char *settings, *game_by, *steering, *sound, *music;
        // Only these three sizes vary by language; the maker caption and the sound label keep the
        // scene's size in every case.
        int settings_size, steering_size, music_size;
        bool japanese_layout, other_language;
    };
    // 0, 11 and -1 expect the same labels as English (1). They part ways further down: 0 is
    // accepted silently, while 11 and -1 are logged as no language number.
    const std::vector<Case> cases{
        {0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, false, false},
        {1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, false, false},
        {2, "إعدادات", "لعبة بواسطة", "وضع القيادة", "صوت", "موسيقى", 0, 0, 0, false, true},
        {3, "設定", "によりゲーム", "操縦モード", "音", "音楽", 0, 0, 0, true, true},
        {4, "Paramètres", "jeu Par", "Mode directeur", "Sonner", "La musique", 55, 30, 25, false,
         true},
        {5, "Asetukset", "peli By", "Ohjaus tila", "Ääni", "musiikki", 0, 0, 0, false, true},
        {6, "Einstellungen", "Spiel durch", "Lenkmodus", "Klingen", "Musik", 50, 0, 0, false, true},
        {7, " impostazioni", "Gioco Di", "Modalità di sterzo", "Suono", "Musica", 50, 0, 0, false,
         true},
        {8, "innstillinger", "Spill Av", "Styre Mode", "Lyd", "Musikk", 50, 0, 0, false, true},
        {9, "inställningar", "Game av", "Styrläge", "Ljud", "Musik", 50, 25, 0, false, true},
        {10, "instellingen", "Game van", "stuurinrichting mode", "Geluid", "Muziek", 50, 25, 0,
         false, true},
        {11, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, false, false},
        {-1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, false, false},
    };
    // The order is shared with `texts`, `sizes` and `before`, which are all read by the same
    // index. "NoticeText" stands last, at index 5, because it is checked apart from the first
    // five.
    const char* const names[] = {"SettingsText", "GameBy", "Steering",
                                 "Sound",        "Music",  "NoticeText"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        FrontEnd fe;
        fe.prefs().set_int(keys::kSelectedLanguage, c.language);
        // Boots without `open_menu`, whose extra frame would let the menu replace the labels
        // before the scene's own texts, sizes and positions are read.
        fe.boot(scene_names::kMenu);
        // What the scene says before the menu starts.
        struct SceneLabel {
            std::string text;
            int font_size;
        };
        std::vector<SceneLabel> before;
        for (const char* name : names) {
            const Label* l = fe.component<Label>(name);
            // Stops the whole test, with the remaining languages, because the next line
            // dereferences the label.
            ASSERT_NE(l, nullptr) << name;
            before.push_back({l->text, l->font_size});
        }
        // Taken before the first frame because the Japanese layout changes x and y but keeps the
        // scene's z.
        const Vec3 sound_at = fe.component<Label>("Sound")->transform().local_position();
        const Vec3 music_at = fe.component<Label>("Music")->transform().local_position();
        fe.frames(1);

        // The maker caption is one line with the studio's name put in, so that the bidi
        // algorithm orders the two in a right-to-left language.
        const std::string game_by =
            c.game_by ? std::string(c.game_by) + " Morning Route Studio" : std::string();
        // Holds plain pointers, so `game_by` has to outlive this array. A null entry means that
        // the scene's text is expected to stay.
        const char* texts[] = {c.settings, c.game_by ? game_by.c_str() : nullptr, c.steering,
                               c.sound, c.music};
        const int sizes[] = {c.settings_size, 0, c.steering_size, 0, c.music_size};
        // Null and 0 fall back to the values read before the start. For language 9 the settings
        // label must be 50 and the steering label 25, while the music size of 0 means whatever the
        // scene had.
        for (int i = 0; i < 5; ++i) {
            const Label* l = fe.component<Label>(names[i]);
            EXPECT_EQ(l->text, texts[i] ? std::string(texts[i]) : before[i].text) << names[i];
            EXPECT_EQ(l->font_size, sizes[i] ? sizes[i] : before[i].font_size) << names[i];
        }
        // The notice texts are indexed from English at 0, so language 3 reads index 2. Only the
        // chosen branch is evaluated, which keeps languages 0 and -1 from turning into a huge
        // index through the unsigned cast.
        EXPECT_EQ(fe.text("NoticeText"),
                  c.other_language ? text_table(fe.game()).text(
                                         "Notice", static_cast<std::size_t>(c.language - 1))
                                   : before[5].text);
        // The English flag is the way back to English: it shows for every value but English.
        EXPECT_EQ(on(fe, "ForOtherLangSettings"), c.language != 1);
        const Vec3 sound_now = fe.component<Label>("Sound")->transform().local_position();
        const Vec3 music_now = fe.component<Label>("Music")->transform().local_position();
        EXPECT_EQ(sound_now, c.japanese_layout ? Vec3(-147, -208, sound_at.z) : sound_at);
        EXPECT_EQ(music_now, c.japanese_layout ? Vec3(75, -208, music_at.z) : music_at);
        EXPECT_EQ(fe.game().log().contains("no language number"),
                  c.language < 0 || c.language > 10);
    }
}

TEST(MenuTest, PlayLeadsOnByTheTutorialState) {
    // One row for each way "Play" can end: a switch to the loading screen, a switch to the level
    // list, or staying in the menu with an error logged and the button usable again.
    struct Case {
        int intro_done;
        bool level_list_built;
        const char* next;
        const char* error;  ///< part of an error line, or nullptr for none
    };
    const std::vector<Case> cases{
        // The loading screen, which then leads to the driver walk-in.
        {0, false, "Loading", nullptr},
        {1, true, "LevelSelection", nullptr},
        // Before the level list is in the game the switch is refused; Play works again.
        {1, false, "Menu", "Scene \"LevelSelection\" is not in the scene list"},
        // A stored value that is neither 0 nor 1 changes no scene; Play works again.
        {2, true, "Menu", "\"IntroLevelIsDone\" holds 2"},
        {-1, true, "Menu", "\"IntroLevelIsDone\" holds -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.intro_done) + (c.level_list_built ? " with" : " without") +
                     " the level list");
        FrontEnd fe;
        if (c.level_list_built) {
            // An empty scene is enough here, since the test looks at the name of the active scene
            // and not at its contents.
            fe.game().scenes().registry().add("LevelSelection", [](Game&) {});
        } else {
            // The game as it was before the level list.
            fe.leave_out_scene("LevelSelection");
        }
        fe.prefs().set_int(keys::kIntroLevelIsDone, c.intro_done);
        open_menu(fe);
        fe.press("Play");
        // The button is switched off as soon as it is pressed, so a second press cannot start
        // another switch while the first is pending.
        EXPECT_FALSE(fe.component<Button>("Play")->interactable);
        fe.run_for(0.15);
        EXPECT_EQ(fe.scene(), "Menu") << "NextPage runs 0.2 s after the press";
        // Brings the total to 0.25 s, just past the 0.2 s delay that the check at 0.15 s was still
        // short of.
        fe.run_for(0.1);
        EXPECT_EQ(fe.scene(), c.next);
        // After a successful switch the menu's button is no longer there to look up, so it is
        // checked only when the menu stayed.
        if (fe.scene() == "Menu") {
            EXPECT_TRUE(fe.component<Button>("Play")->interactable);
        }
        if (c.error) {
            EXPECT_TRUE(fe.game().log().contains(c.error));
        } else {
            EXPECT_EQ(fe.errors(), 0u);
        }
    }
}

// At time scale 0 neither delay advances, however many frames run. Back at scale 1, 0.3 s is
// enough for the 0.2 s of "Play" but not for the 0.5 s of the settings button, so the scene
// changes first.
TEST(MenuTest, DelaysRunOnScaledTime) {
    FrontEnd fe;
    open_menu(fe);
    fe.game().time().set_time_scale(0);
    fe.press("SettingsButton");
    fe.press("Play");
    fe.run_for(2.0);
    EXPECT_EQ(fe.scene(), "Menu");
    EXPECT_FALSE(on(fe, "SettingsPanel"));
    fe.game().time().set_time_scale(1);
    fe.run_for(0.3);
    EXPECT_EQ(fe.scene(), "Loading");
}

// Each action is checked at 0.4 s and again at 0.6 s after its press, which brackets the
// half-second delay from both sides.
TEST(MenuTest, SettingsPanelAndLanguageButtonActHalfASecondAfterThePress) {
    FrontEnd fe;
    open_menu(fe);
    fe.press("SettingsButton");
    fe.run_for(0.4);
    EXPECT_TRUE(fe.shown("MenuPanel"));
    EXPECT_FALSE(fe.shown("SettingsPanel"));
    fe.run_for(0.2);
    EXPECT_FALSE(fe.shown("MenuPanel"));
    EXPECT_TRUE(fe.shown("SettingsPanel"));

    fe.press("close");
    fe.run_for(0.4);
    EXPECT_TRUE(fe.shown("SettingsPanel"));
    fe.run_for(0.2);
    EXPECT_TRUE(fe.shown("MenuPanel"));
    EXPECT_FALSE(fe.shown("SettingsPanel"));

    open_settings(fe);
    fe.press("SelectLanguage");
    fe.run_for(0.4);
    EXPECT_EQ(fe.scene(), "Menu");
    fe.run_for(0.2);
    // The menu asks for "Selectlanguage"; names match in any letter case.
    EXPECT_EQ(fe.scene(), "SelectLanguage");
}

TEST(MenuTest, ClickPlaysOnlyWhileSoundIsOnAndOnlyForClickingButtons) {
    // `kSoundOn` is inverted: 0 means that sound is on and 1 that it is off. So the clicks are
    // expected for 0.
    for (const int sound_on : {0, 1}) {
        SCOPED_TRACE(sound_on);
        FrontEnd fe;
        fe.prefs().set_int(keys::kSoundOn, sound_on);
        open_menu(fe);
        fe.press("moregames");
        EXPECT_EQ(clicks(fe), 0u) << "moregames has no click";
        open_settings(fe);
        EXPECT_EQ(clicks(fe), sound_on == 0 ? 1u : 0u);
        fe.press("Right");
        fe.press("Left");
        fe.press("close");
        // With sound on the total is four: one from opening the settings, then one each for
        // "Right", "Left" and "close".
        EXPECT_EQ(clicks(fe), sound_on == 0 ? 4u : 0u);
        EXPECT_TRUE(music(fe).is_playing()) << "a click does not stop the music";
    }
}

TEST(MenuTest, ControlTypeMarks) {
    FrontEnd fe;
    open_menu(fe);
    open_settings(fe);
    fe.press("Right");
    EXPECT_EQ(fe.prefs().get_int(keys::kControltypeSelected), 2);
    EXPECT_FALSE(fe.shown("LeftMark"));
    EXPECT_TRUE(fe.shown("RightMark"));
    EXPECT_TRUE(fe.game().log().contains("Steering"));
    fe.press("Left");
    EXPECT_EQ(fe.prefs().get_int(keys::kControltypeSelected), 1);
    EXPECT_TRUE(fe.shown("LeftMark"));
    EXPECT_FALSE(fe.shown("RightMark"));

    FrontEnd bad;
    // 3 is neither left (1) nor right (2), so neither mark shows and the stored value is named in
    // the log.
    bad.prefs().set_int(keys::kControltypeSelected, 3);
    open_menu(bad);
    EXPECT_FALSE(on(bad, "LeftMark"));
    EXPECT_FALSE(on(bad, "RightMark"));
    EXPECT_TRUE(bad.game().log().contains("\"ControltypeSelected\" holds 3"));
}

// Launch screen, language screen (English), menu: the way a player reaches the menu.
void launch_to_menu(FrontEnd& fe) {
    fe.bonus_claimed_today();
    // Without a scene name the boot begins at the launch screen, which turns music and sound back
    // on. `open_menu` skips that step and so keeps the stored settings.
    fe.boot();
    // The 6 s is an upper limit for reaching the language screen. As in `open_settings`, a failed
    // assertion leaves only this helper.
    ASSERT_TRUE(fe.run_until_scene(scene_names::kSelectLanguage, 6.0));
    fe.frames(1);
    fe.press("USA");
    ASSERT_EQ(fe.scene(), "Menu");
    fe.frames(1);
}

// What the player sees and hears from the switches.
void expect_switches(FrontEnd& fe, bool music_plays, bool sound_plays) {
    // `kMusicOn` and `kSoundOn` hold 0 for on, and the "off" objects are the ones active while
    // something plays. `on` reads an object's own flag, so this also works while the settings
    // panel is hidden. For sound only the pref and the marks are checked.
    EXPECT_EQ(music(fe).is_playing(), music_plays);
    EXPECT_EQ(fe.prefs().get_int(keys::kMusicOn), music_plays ? 0 : 1);
    EXPECT_EQ(on(fe, "musicoff"), music_plays);
    EXPECT_EQ(on(fe, "musicon"), !music_plays);
    EXPECT_EQ(fe.prefs().get_int(keys::kSoundOn), sound_plays ? 0 : 1);
    EXPECT_EQ(on(fe, "soundoff"), sound_plays);
    EXPECT_EQ(on(fe, "soundon"), !sound_plays);
}

TEST(MenuTest, EverySwitchPressChangesWhatIsHeardAlsoAfterARestart) {
    // Declared before `fe` so that the folder outlives the front end that keeps its prefs there;
    // `restart` relies on them being found again.
    TempDir dir;
    FrontEnd fe(dir.path());

    // First run: the stored switch texts start as "true" while music and sound play.
    launch_to_menu(fe);
    EXPECT_EQ(fe.prefs().get_string(keys::kMusicSwitch), "true");
    expect_switches(fe, true, true);
    open_settings(fe);
    fe.press("musicbutton");
    expect_switches(fe, false, true);
    fe.press("soundbutton");
    expect_switches(fe, false, false);
    // The text does not say what is heard: music is now silent and the text is "True". It was
    // "true" while the music still played, so the switch cannot be driven by the text alone.
    EXPECT_EQ(fe.prefs().get_string(keys::kMusicSwitch), "True");
    EXPECT_EQ(fe.prefs().get_string(keys::kSoundSwitch), "True");
    fe.press("Right");

    // The launch turns music and sound back on and resets the control type; the
    // switches show that, and the first press silences again.
    fe.restart();
    launch_to_menu(fe);
    // The text from the first run survives the launch while the music plays again. The first press
    // below must therefore silence the music although the stored text already reads "True".
    EXPECT_EQ(fe.prefs().get_string(keys::kMusicSwitch), "True");
    EXPECT_EQ(fe.prefs().get_int(keys::kControltypeSelected), 1);
    expect_switches(fe, true, true);
    open_settings(fe);
    fe.press("musicbutton");
    expect_switches(fe, false, true);
    fe.press("soundbutton");
    expect_switches(fe, false, false);
    // A second press on the same switch brings the music back and stores "False"; the sound stays
    // off, which shows that the two switches do not affect each other.
    fe.press("musicbutton");
    expect_switches(fe, true, false);
    EXPECT_EQ(fe.prefs().get_string(keys::kMusicSwitch), "False");
    EXPECT_EQ(fe.errors(), 0u);
}

TEST(MenuTest, UnreadableSwitchTextIsLoggedAndTheSwitchShowsWhatPlays) {
    FrontEnd fe;
    // Makes this a later visit, on which the stored texts are kept, so that "maybe" is still there
    // when the menu reads it. `kMusicOn` and `kSoundOn` are left unset, which counts as on.
    fe.prefs().set_int(keys::kInitialPrefs, 1);
    fe.prefs().set_string(keys::kMusicSwitch, "maybe");
    fe.prefs().set_string(keys::kSoundSwitch, "false");
    open_menu(fe);
    EXPECT_TRUE(fe.game().log().contains("Stored switch \"music\" reads \"maybe\""));
    expect_switches(fe, true, true);
}

TEST(MenuTest, BackKeyClosesSettingsOrAsksToQuit) {
    FrontEnd fe;
    open_menu(fe);

    fe.back();
    EXPECT_TRUE(fe.shown("QuitObj"));
    EXPECT_EQ(clicks(fe), 1u);
    // While the dialog shows the back key changes nothing.
    fe.back();
    // Waits past the half-second delay of the panel changes, so that an action started late by the
    // second back press would show here as well.
    fe.run_for(0.6);
    EXPECT_TRUE(fe.shown("QuitObj"));
    EXPECT_TRUE(fe.shown("MenuPanel"));
    EXPECT_EQ(clicks(fe), 1u);
    fe.press("No");
    EXPECT_FALSE(fe.shown("QuitObj"));
    EXPECT_EQ(clicks(fe), 1u) << "\"No\" has no click";

    open_settings(fe);
    // Opening the settings has clicked too, so the count is taken afresh and the back key must add
    // exactly one.
    const std::size_t before = clicks(fe);
    fe.back();
    EXPECT_EQ(clicks(fe), before + 1);
    EXPECT_FALSE(fe.shown("QuitObj")) << "not over the settings panel";
    // The back key closes the panel with the same half-second delay as the "close" button: still
    // open at 0.4 s, gone at 0.6 s.
    fe.run_for(0.4);
    EXPECT_TRUE(fe.shown("SettingsPanel"));
    fe.run_for(0.2);
    EXPECT_FALSE(fe.shown("SettingsPanel"));
    EXPECT_TRUE(fe.shown("MenuPanel"));

    fe.back();
    ASSERT_TRUE(fe.shown("QuitObj"));
    // Showing the dialog must not ask the game to quit by itself; only "Yes" does.
    EXPECT_FALSE(fe.game().quit_requested());
    fe.press("Yes");
    EXPECT_TRUE(fe.game().quit_requested());
}

TEST(MenuTest, MoreGamesOpensThePublishersGames) {
    FrontEnd fe;
    open_menu(fe);
    fe.press("moregames");
    // A cast to a reference throws if the game runs with another kind of app services, so the test
    // fails here instead of reading a wrong object.
    const auto& app = dynamic_cast<LocalAppServices&>(fe.game().app());
    ASSERT_EQ(app.opened_urls().size(), 1u);
    EXPECT_EQ(app.opened_urls()[0], "market://search?q=pub:Morning%20Route%20Studio");

    // Letters, digits, "_", "-" and "." stay as they are. Everything else in these names is
    // escaped byte by byte: a space gives %20, "&" gives %26, and "Ö" gives two escapes because it
    // is two bytes in UTF-8.
    EXPECT_EQ(more_games_address("Acme_Games-2.0"), "market://search?q=pub:Acme_Games-2.0");
    EXPECT_EQ(more_games_address("A&B Ö"), "market://search?q=pub:A%26B%20%C3%96");
}

// The render scale button steps automatic, 100 %, 75 %, 50 % and round again, storing
// each choice and showing it; a stored value that is not a choice steps to automatic.
TEST(MenuTest, RenderScaleButtonStepsThroughTheChoices) {
    struct Case {
        std::optional<int> stored;
        std::vector<std::pair<int, std::string>> presses;  // stored value and label after each
        std::string shown_first;
    };
    // The first row goes once round and one step further, to show that 0 leads to 100 again. 60 is
    // no choice but is still shown as "60%" before it steps to automatic, whereas 500 is treated
    // as automatic from the start: it shows "Auto" and steps to 100.
    const std::vector<Case> cases{
        {std::nullopt,
         {{100, "100%"}, {75, "75%"}, {50, "50%"}, {0, "Auto"}, {100, "100%"}},
         "Auto"},
        {75, {{50, "50%"}, {0, "Auto"}}, "75%"},
        {60, {{0, "Auto"}}, "60%"},
        {500, {{100, "100%"}}, "Auto"},
    };
    for (const Case& c : cases) {
        // -1 only labels the row without a stored value; it is not written to the prefs.
        SCOPED_TRACE(c.stored.value_or(-1));
        FrontEnd fe;
        if (c.stored) fe.prefs().set_int(keys::kRenderScale, *c.stored);
        open_menu(fe);
        open_settings(fe);
        EXPECT_EQ(fe.text("RenderScaleValue"), c.shown_first);
        const std::size_t clicks_before = clicks(fe);
        for (const auto& [value, label] : c.presses) {
            fe.press("RenderScaleButton");
            EXPECT_EQ(fe.prefs().get_int(keys::kRenderScale), value);
            EXPECT_EQ(fe.text("RenderScaleValue"), label);
        }
        // Compared with the count after the settings opened, so that click is left out. The first
        // row, for example, must add five.
        EXPECT_EQ(clicks(fe), clicks_before + c.presses.size()) << "each press clicks";
    }
}

TEST(MenuTest, RenderScaleTextsFollowTheLanguage) {
    // 0 and 11 fall back to the English texts.
    const std::vector<std::tuple<int, std::string, std::string>> cases{
        {0, "Render scale", "Auto"}, {1, "Render scale", "Auto"},     {2, "دقة العرض", "تلقائي"},
        {3, "描画解像度", "自動"},   {6, "Renderskalierung", "Auto"}, {11, "Render scale", "Auto"},
    };
    for (const auto& [language, caption, automatic] : cases) {
        SCOPED_TRACE(language);
        FrontEnd fe;
        fe.prefs().set_int(keys::kSelectedLanguage, language);
        // 50 is the last choice before automatic, so a single press reaches the translated word,
        // while the percentage before it reads the same in every language.
        fe.prefs().set_int(keys::kRenderScale, 50);
        open_menu(fe);
        open_settings(fe);
        EXPECT_EQ(fe.text("RenderScaleText"), caption);
        EXPECT_EQ(fe.text("RenderScaleValue"), "50%");
        fe.press("RenderScaleButton");
        EXPECT_EQ(fe.text("RenderScaleValue"), automatic) << "50 % steps round to automatic";
    }
}

}  // namespace
}  // namespace mr::game
