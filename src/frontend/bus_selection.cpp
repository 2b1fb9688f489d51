/*
 * Runs the garage screen: browsing the buses, buying them and their colours, and leaving for the
 * level. Button presses enter through `BusFunctions`, which runs colour choices at once and delays
 * browsing and Play through `invoke`, using the names bound in the constructor. The shown bus
 * number lives in a value shared across the game, and `CheckBusNo`, `OpenPatch` and
 * `CheckColorsLocks` read it, so it must be changed before they run. Ownership, colours and coins
 * are kept in the preferences, with `tcoins` as a working copy that both kinds of purchase keep in
 * step.
 */
#include "frontend/bus_selection.h"

#include <cstddef>
#include <optional>

#include "frontend/garage_data.h"
#include "frontend/screen_language.h"
#include "frontend/screen_music.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/text_table.h"
#include "state/keys.h"
#include "state/service_calls.h"

namespace mr::game {

namespace {

constexpr double kButtonDelay = 0.5;
// The key of the word shown instead of the price of an owned bus.
constexpr std::string_view kAvailableKey = "Available";
// The colour buttons by name, colour 1 first.
constexpr std::string_view kColorButtons[] = {"One", "Two", "Three", "Four", "Five"};

// Finds the entry for a bus, or null when the list is too short or the entry is empty. A number
// below the first bus turns into a huge unsigned index and fails the same size test, so one
// comparison covers both ends.
GameObject* at(const std::vector<Ref<GameObject>>& list, int bus_number) {
    const auto i = static_cast<std::size_t>(bus_number - kFirstBus);
    return i < list.size() ? list[i].get() : nullptr;
}

}  // namespace

// `invoke` reaches "NextPage", "Left" and "Right" by these strings, so a name changed here must
// change in `BusFunctions` too.
BusSelection::BusSelection() {
    bind("BusFunctions", [this](const Value& v) { BusFunctions(value_text(v)); });
    bind("Buy", [this] { Buy(); });
    bind("Left", [this] { Left(); });
    bind("Right", [this] { Right(); });
    bind("NextPage", [this] { NextPage(); });
    bind("CheckBusNo", [this] { CheckBusNo(); });
    bind("CheckLocks", [this] { CheckLocks(); });
    bind("OpenPatch", [this] { OpenPatch(); });
    bind("CheckColorsLocks", [this] { CheckColorsLocks(); });
    bind("Init", [this] { Init(); });
    bind("SetUIResolution", [this] { SetUIResolution(); });
}

void BusSelection::load(FieldReader& r) {
    std::string file(kGarageDataFile);
    r.read("garage_data", file);
    const GarageData& data = garage_data(r.owner().game(), file);
    // The garage data goes in first so that the scene reads below can replace it; in the other
    // order the scene's own lists would be lost.
    Bus1Colors = data.colors[0], Bus2Colors = data.colors[1], Bus3Colors = data.colors[2],
    Bus4Colors = data.colors[3], Bus5Colors = data.colors[4], Bus6Colors = data.colors[5],
    Bus7Colors = data.colors[6], Bus8Colors = data.colors[7];
    Bus2MatColors = data.textures[1], Bus5MatColors = data.textures[4],
    Bus6MatColors = data.textures[5], Bus7MatColors = data.textures[6],
    Bus8MatColors = data.textures[7];
    Bus5MatColors1 = data.bus5_roof_textures;
    busprices.assign(data.prices.begin(), data.prices.end());

    r.refs("colorpatch", colorpatch);
    r.read("Bus1Colors", Bus1Colors);
    r.read("Bus3Colors", Bus3Colors);
    r.read("Bus4Colors", Bus4Colors);
    r.read("Bus2MatColors", Bus2MatColors);
    r.ref("Bus2Obj", Bus2Obj);
    r.read("Bus5MatColors", Bus5MatColors);
    r.read("Bus5MatColors1", Bus5MatColors1);
    r.ref("Bus5Obj", Bus5Obj);
    r.read("Bus6MatColors", Bus6MatColors);
    r.ref("Bus6Obj", Bus6Obj);
    r.read("Bus7MatColors", Bus7MatColors);
    r.ref("Bus7Obj", Bus7Obj);
    r.read("Bus8MatColors", Bus8MatColors);
    r.ref("Bus8Obj", Bus8Obj);
    r.ref("buyimg", buyimg);
    r.ref("pricetext", pricetext);
    r.refs("buses", buses);
    r.read("busprices", busprices);
    r.refs("busmaterial", busmaterial);
    r.ref("totcoinstext", totcoinstext);
    r.ref("lockimg", lockimg);
    r.read("ScreenWidth", ScreenWidth);
    r.read("ScreenHeight", ScreenHeight);
    r.ref("Customize", Customize);
    r.ref("CutomizeText", CutomizeText);
    r.ref("SelectBusText", SelectBusText);
    r.ref("LeftBtn", LeftBtn);
    r.ref("RightBtn", RightBtn);
    r.read("ButtonActionSound", ButtonActionSound);
    r.read("BgAudio", BgAudio);
    for (int n = kFirstBus; n <= kBusCount; ++n) {
        const std::string key = keys::bus(n) + "ColorPrices";
        r.refs(key, *color_prices(n));
    }
    r.ref("btn_play", btn_play);
    // A wrong count is reported but loading goes on. The later lookups check their index, so a
    // short list leaves a bus without a model or price instead of reading past the end.
    if (buses.size() != static_cast<std::size_t>(kBusCount))
        r.error("buses", "expected the eight garage buses");
    if (busprices.size() != static_cast<std::size_t>(kBusCount))
        r.error("busprices", "expected the prices of the eight buses");
    // A zero reference size would make the divisor in `SetUIResolution` zero and the scaled
    // coordinates infinite.
    if (ScreenWidth <= 0 || ScreenHeight <= 0) {
        r.error("ScreenWidth", "the reference screen needs a size; taking 1280 x 800");
        ScreenWidth = 1280, ScreenHeight = 800;
    }
}

int& BusSelection::bus() {
    return game().shared<BusSelectionShared>().bus;
}

// `load` and `update` dereference the result without a null test, so every number from `kFirstBus`
// to `kBusCount` needs a case here.
std::vector<Ref<GameObject>>* BusSelection::color_prices(int bus_number) {
    switch (bus_number) {
        case 1:
            return &Bus1ColorPrices;
        case 2:
            return &Bus2ColorPrices;
        case 3:
            return &Bus3ColorPrices;
        case 4:
            return &Bus4ColorPrices;
        case 5:
            return &Bus5ColorPrices;
        case 6:
            return &Bus6ColorPrices;
        case 7:
            return &Bus7ColorPrices;
        case 8:
            return &Bus8ColorPrices;
        default:
            return nullptr;
    }
}

void BusSelection::start() {
    Audio = set_up_screen_music(*this, BgAudio, "BusSelection");
    show(Customize, prefs().get_int(keys::kSelectedLanguage) != language::kEnglish);
    if (const std::optional<int> n = screen_language(game())) localize_scene(game(), *n);
    // The word is taken after the scene is localized and before `CheckBusNo`, because `show_price`
    // overwrites the label with a figure for a locked bus and needs the word again for an owned
    // one.
    if (pricetext && pricetext->key == kAvailableKey) available_text_ = pricetext->text;
    // `Init` writes the garage defaults, so it comes before the coins, colours and selected bus
    // are read.
    Init();
    tcoins = read_value(prefs(), log(), keys::kTotalCoins);
    // Every model wears the colour stored for it; opening the garage chooses and buys
    // nothing.
    ShowStoredColors();
    // Both calls below work on the shared number, so the saved selection has to be in place first.
    bus() = selected_bus(prefs(), log());
    CheckBusNo();
    OpenPatch();
}

void BusSelection::Init() {
    write_garage_defaults(prefs());
    allTextures.clear();
    // The list is rebuilt on each call, so no texture is scaled twice in one pass. The `true`
    // argument takes in inactive children as well.
    for (ScreenTexture* t : game_object().get_components_in_children<ScreenTexture>(true))
        allTextures.emplace_back(t);
    SetUIResolution();
    colorpressed = "Color1";
}

// The result replaces the texture's own inset, so each call starts from the current values and not
// from the original layout. For example, x = 128 on a 1280 wide reference gives a divisor of 10,
// and a 1920 wide screen then gives x = 192.
void BusSelection::SetUIResolution() {
    const Vec2 screen = game().ui().screen_size();
    for (const Ref<ScreenTexture>& ref : allTextures) {
        ScreenTexture* t = ref.get();
        if (!t) continue;
        Rect& r = t->pixel_inset;
        // Each coordinate in proportion to the screen; 0 stays 0 (no division by it).
        const auto scale = [](float v, float reference, float actual, float& divide) {
            if (v == 0) return 0.0f;
            divide = reference / v;
            return actual / divide;
        };
        r = {scale(r.x, ScreenWidth, screen.x, DivideX),
             scale(r.y, ScreenHeight, screen.y, DivideY),
             scale(r.w, ScreenWidth, screen.x, DivideWidth),
             scale(r.h, ScreenHeight, screen.y, DivideHeight)};
    }
}

void BusSelection::update() {
    // The label follows the stored balance every frame, not `tcoins`, so a purchase must reach the
    // preferences to stay visible.
    if (totcoinstext)
        totcoinstext->text = std::to_string(read_value(prefs(), log(), keys::kTotalCoins));
    for (int n = kFirstBus; n <= kBusCount; ++n) {
        const std::vector<Ref<GameObject>>& tags = *color_prices(n);
        for (int m = kFirstColor + 1; m <= kColorsPerBus; ++m) {
            // Colour 1 is free and has no tag, so the tag list starts at colour 2: colour 2 is
            // entry 0 and colour 5 is entry 3. Tags are only ever hidden here, once the colour is
            // bought.
            const auto i = static_cast<std::size_t>(m - kFirstColor - 1);
            if (i < tags.size() && prefs().get_int(keys::bus_color_bought(n, m)) == flag::kYes)
                show(tags[i], false);
        }
    }
    if (game().input().back_pressed()) {
        // The press is consumed before the scene change, so it is not left for other code to
        // handle again.
        game().input().take_back();
        game().scenes().load(scene_names::kLevelSelection);
        return;
    }
    // The arrow that would lead past either end of the row is hidden.
    show(LeftBtn, bus() > kFirstBus);
    show(RightBtn, bus() < kBusCount);
}

void BusSelection::click() {
    if (!Audio || flag_says_silent(prefs(), keys::kSoundOn, log())) return;
    Audio->play_one_shot(ButtonActionSound);
}

void BusSelection::BusFunctions(const std::string& name1) {
    if (name1 == "Play") {
        click();
        // Play is disabled during the delay so that a second press cannot queue another departure.
        // `NextPage` enables it again when the player has to stay.
        if (btn_play) btn_play->interactable = false;
        invoke("NextPage", kButtonDelay);
        return;
    }
    if (name1 == "Left" || name1 == "Right") {
        click();
        invoke(name1, kButtonDelay);
        return;
    }
    // The button's place in `kColorButtons` gives the colour, so "Three" becomes colour 3 and
    // `colorpressed` becomes "Color3", the form `CheckColorsLocks` compares against.
    for (int m = kFirstColor; m <= kColorsPerBus; ++m) {
        if (name1 != kColorButtons[m - kFirstColor]) continue;
        click();
        colorpressed = "Color" + std::to_string(m);
        CheckColorsLocks();
        return;
    }
    log().errorf("BusFunctions: no garage button is called \"{}\"", name1);
}

bool BusSelection::paint(int bus_number, int color) {
    // Looks up the tint renderer only for the buses that use one; a short list gives null.
    const auto tint = [&]() -> MeshRenderer* {
        const auto i = static_cast<std::size_t>(bus_number - kFirstBus);
        return i < busmaterial.size() ? busmaterial[i].get() : nullptr;
    };
    switch (bus_number) {
        case 1:
            return paint_bus(1, color, tint(), Bus1Colors, nullptr, {}, nullptr, log(), "Garage");
        case 3:
            return paint_bus(3, color, tint(), Bus3Colors, nullptr, {}, nullptr, log(), "Garage");
        case 4:
            return paint_bus(4, color, tint(), Bus4Colors, nullptr, {}, nullptr, log(), "Garage");
        case 2:
            return paint_bus(2, color, nullptr, {}, Bus2Obj.get(), Bus2MatColors, nullptr, log(),
                             "Garage");
        case 5:
            return paint_bus(5, color, nullptr, {}, Bus5Obj.get(), Bus5MatColors, &Bus5MatColors1,
                             log(), "Garage");
        case 6:
            return paint_bus(6, color, nullptr, {}, Bus6Obj.get(), Bus6MatColors, nullptr, log(),
                             "Garage");
        case 7:
            return paint_bus(7, color, nullptr, {}, Bus7Obj.get(), Bus7MatColors, nullptr, log(),
                             "Garage");
        case 8:
            return paint_bus(8, color, nullptr, {}, Bus8Obj.get(), Bus8MatColors, nullptr, log(),
                             "Garage");
        default:
            return false;
    }
}

void BusSelection::ShowStoredColors() {
    for (int n = kFirstBus; n <= kBusCount; ++n) paint(n, stored_bus_color(prefs(), log(), n));
}

void BusSelection::CheckBusNo() {
    for (const Ref<GameObject>& b : buses) show(b, false);
    if (GameObject* model = at(buses, bus())) model->set_active(true);
    // `CheckLocks` must run first, because the price line decides between price and "Available"
    // from whether the lock is showing.
    CheckLocks();
    show_price(!showing(lockimg));
    if (totcoinstext) totcoinstext->text = std::to_string(tcoins);
}

void BusSelection::show_price(bool available) {
    if (!pricetext) return;
    if (available) {
        pricetext->key = std::string(kAvailableKey);
        pricetext->text = available_text_;
        return;
    }
    // A price is a figure, the same in every language.
    pricetext->key.clear();
    const auto i = static_cast<std::size_t>(bus() - kFirstBus);
    pricetext->text = i < busprices.size() ? std::to_string(busprices[i]) : "";
}

void BusSelection::CheckLocks() {
    // A missing ownership entry counts as not owned. The lock set here is also what `NextPage`
    // tests before it lets the bus leave.
    const bool owned =
        read(prefs(), log(), keys::kBusOwned, keys::bus(bus())).value_or(flag::kNo) == flag::kYes;
    show(lockimg, !owned);
    show(buyimg, !owned);
}

void BusSelection::OpenPatch() {
    for (const Ref<GameObject>& p : colorpatch) show(p, false);
    if (GameObject* patch = at(colorpatch, bus())) patch->set_active(true);
}

// The range test is needed even though the end arrows are hidden, since the step arrives after a
// delay. Two quick Left presses on bus 2 go to bus 1, and the second then asks for bus 0 and is
// dropped.
void BusSelection::browse(int step) {
    const int next = bus() + step;
    if (next < kFirstBus || next > kBusCount) return;
    bus() = next;
    CheckBusNo();
    OpenPatch();
    // Each model keeps showing the colour stored for it.
    ShowStoredColors();
}

void BusSelection::Left() {
    browse(-1);
}

void BusSelection::Right() {
    browse(+1);
}

void BusSelection::Buy() {
    const std::string owned_key = keys::bus(bus());
    if (read(prefs(), log(), keys::kBusOwned, owned_key).value_or(flag::kNo) == flag::kYes) {
        log().info("Buy: bus " + std::to_string(bus()) + " is owned already");
        return;
    }
    const auto i = static_cast<std::size_t>(bus() - kFirstBus);
    if (i >= busprices.size()) return;
    const std::int32_t price = busprices[i];
    // A balance equal to the price is enough: 5000 coins buy a bus costing 5000 and leave 0. With
    // too few coins nothing is written.
    if (tcoins < price) return;
    tcoins -= price;
    // The new balance and the ownership flag are both stored before `CheckLocks` runs, as it reads
    // the flag back to hide the lock and the buy button.
    prefs().set_int(keys::kTotalCoins, tcoins);
    prefs().set_int(owned_key, flag::kYes);
    // The games service's achievement, by name through the service object.
    call_plugin_manager(game(), "UnlockAchievment", Value(std::string("FirstBusBought")));
    show(lockimg, false);
    if (totcoinstext) totcoinstext->text = std::to_string(tcoins);
    CheckLocks();
}

// Pressing a colour that is not yet bought buys it straight away when the coins allow. With a
// price of 400, a balance of 1000 drops to 600 and the colour is marked bought for this bus only.
// With 399 coins the method returns early, leaving the paint and the stored colour as they were.
void BusSelection::CheckColorsLocks() {
    int m = kFirstColor;
    for (int c = kFirstColor; c <= kColorsPerBus; ++c) {
        if (colorpressed == "Color" + std::to_string(c)) m = c;
    }
    const int n = bus();
    bool available = m == kFirstColor;
    if (!available) {
        const std::string bought = keys::bus_color_bought(n, m);
        if (read(prefs(), log(), keys::kBusColorBought, bought).value_or(flag::kNo) == flag::kYes) {
            available = true;
        } else {
            // The balance is read afresh from the preferences, and `tcoins` takes the reduced
            // value so that a later `Buy` does not work with coins already spent.
            const std::int32_t coins = read_value(prefs(), log(), keys::kTotalCoins);
            if (coins >= kColorPrice) {
                tcoins = coins - kColorPrice;
                prefs().set_int(keys::kTotalCoins, tcoins);
                prefs().set_int(bought, flag::kYes);
                available = true;
            }
        }
    }
    if (!available) return;
    paint(n, m);
    // The stored number is what `ShowStoredColors` paints after the next browse step, and what the
    // level uses for this bus.
    prefs().set_int(keys::bus_color(n), m);
}

void BusSelection::NextPage() {
    // A bus that is not owned cannot be driven; the player keeps the Play button.
    if (showing(lockimg)) {
        if (btn_play) btn_play->interactable = true;
        return;
    }
    // The selection is saved before loading begins, because the level picks its bus from this key.
    // Browsing alone does not save it.
    prefs().set_int(keys::kSelectedBusNo, bus());
    AsyncObj = game().scenes().load_async(scene_names::kLoading);
    // No handle means the load did not start, so Play is given back to the player.
    if (!AsyncObj && btn_play) btn_play->interactable = true;
}

void RotateBus::update() {
    // The step is per frame and not scaled by time, so the speed follows the frame rate. At -0.35
    // degrees a full turn takes about 1029 frames, roughly 17 seconds at 60 frames per second.
    transform().rotate({0, kDegreesPerFrame, 0});
}

}  // namespace mr::game
