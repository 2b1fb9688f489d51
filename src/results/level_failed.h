#pragma once
// The level failed screen ("LevelFailed"): why the level was lost ("LevelFailCond" 1 the
// time ran out, 2 the bus was wrecked) with its panel and one of two messages drawn from
// the game's random numbers, the title in the player's language, the menu music, the three
// buttons animated in, and Home, Retry ("IntroLevel" while the tutorial is not done),
// "moregames" and the back key. The panel asks for an interstitial (AdstoShowLFandLC).

#include <array>
#include <string>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/sequence.h"

namespace mr {
class AudioSource;
class Button;
class ComponentTypes;
class FieldReader;
class Label;
}  // namespace mr

namespace mr::game {

class LevelFailed final : public Component {
public:
    /// Language prefixes of the message objects, languages 1 to 10 in order.
    static constexpr std::array<const char*, 10> kLanguagePrefixes = {
        "Eng", "Arb", "Jpn", "Frnch", "Fin", "Ger", "Ita", "Nor", "Swe", "Dut"};
    /// Seconds from a press of Home or Retry to the scene switch.
    static constexpr double kPressDelay = 0.5;

    /// The three buttons' pictures, animated in at start.
    Ref<GameObject> home, moregames, retry;
    /// Shown for every language but English; the title label.
    Ref<GameObject> StoreHeaderForLang;
    Ref<Label> StoreText;
    /// The panel of each reason.
    Ref<GameObject> ForTime, ForCrash;
    /// Message objects: [language 0..9][variant 0..1][reason 0..1] ("Eng1Type1" ...).
    std::array<std::array<std::array<Ref<GameObject>, 2>, 2>, 10> messages;
    /// The variant drawn at start (0 or 1).
    int RandomNum = 0;
    std::string ButtonActionSound;
    std::string BgAudio;
    /// The sound source of the screen's object (taken at start).
    AudioSource* Audio = nullptr;
    Ref<Button> btn_home, btn_retry;

    LevelFailed();
    /// Reads the scene fields.
    void load(FieldReader& r);
    void start() override;
    void update() override;

    /// Button handler: "Home", "Retry" or "moregames"; other names do nothing.
    void FailedFunctions(const std::string& name1);
    /// Loads "Menu".
    void HomePage();
    /// Loads the level to play again (see the file comment).
    void RetryPage();
    /// The entry animation of the buttons.
    Sequence ButtonsIn();

    /// The name of message object `language` (1 to 10), `variant` (1, 2), `reason` (1, 2).
    static std::string message_name(int language, int variant, int reason);

private:
    void click();
    void show_reason(int reason);
    Vec3 retry_scale_{1, 1, 1};
};

/// Registers LevelFailed under its class name.
void register_level_failed_components(ComponentTypes& types);

}  // namespace mr::game
