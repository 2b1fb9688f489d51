// The bus garage: what a fresh player sees, browsing and its limits, buying colours and
// buses at their price (and not twice), the colours kept across visits and worn in the
// level, "Play" on a locked bus, damaged stored values, and the back key.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/bus_selection.h"
#include "frontend/garage_data.h"
#include "frontend_fixture.h"
#include "platform/render_components.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;

// Plays the garage through its buttons and checks three things against each other: the stored
// values, the labels and the look of the bus models. Each test, or each case of a table, makes its
// own FrontEnd, writes the stored values it needs and only then opens the scene, so that the scene
// starts from them. Browsing and purchases then go through the on-screen buttons, or straight to
// the BusSelection methods where a limit must hold without a button. The last test boots a level
// instead and checks that its bus wears the stored colour.
void open_garage(FrontEnd& fe) {
    fe.boot(scene_names::kBusSelection);
    fe.frames(1);
}

// Nothing is checked before the dereference, so this works only while the garage scene is loaded.
// Fetch the reference again after a scene change.
BusSelection& garage(FrontEnd& fe) {
    return *fe.game().find("BusSelection")->get_component<BusSelection>();
}

// Browses with the on-screen arrows (each acts 0.5 s after the press).
void browse(FrontEnd& fe, const char* arrow, int times = 1) {
    for (int i = 0; i < times; ++i) {
        fe.press(arrow);
        // Just past the 0.5 s delay, so one step has taken effect before the next press.
        fe.run_for(0.55);
    }
}

// Also used for buses that are not the one on show, so a test can compare all eight models at any
// time.
MeshRenderer& garage_model(FrontEnd& fe, int bus) {
    return *fe.component<MeshRenderer>("Body" + std::to_string(bus));
}

// Bus 3 in colour 2 gives "vehicles/liveries/bus3_color2.png".
std::string livery(int bus, int color) {
    return "vehicles/liveries/bus" + std::to_string(bus) + "_color" + std::to_string(color) +
           ".png";
}

// The garage data's colour `color` of tinted bus `bus`.
Color tint(FrontEnd& fe, int bus, int color) {
    // Buses and colours count from 1 and the table from 0: colour 3 of bus 2 is colors[1][2].
    return garage_data(fe.game())
        .colors[static_cast<std::size_t>(bus - 1)][static_cast<std::size_t>(color - 1)];
}

// The colour the model of `bus` shows: its paint (tinted buses) or its livery's number.
void expect_wears(FrontEnd& fe, int bus, int color) {
    SCOPED_TRACE("bus " + std::to_string(bus) + " in colour " + std::to_string(color));
    const MeshRenderer& m = garage_model(fe, bus);
    // A tinted bus carries its colour in the material's paint, the others in the choice of texture
    // file, so only the one that matters is compared.
    if (paint_method(bus) == PaintMethod::tint) {
        EXPECT_EQ(m.paint, tint(fe, bus, color));
    } else {
        EXPECT_EQ(m.texture, livery(bus, color));
    }
}

TEST(BusSelectionTest, AFreshPlayerOwnsBusOneAndSeesThePricesOfTheOthers) {
    FrontEnd fe;
    open_garage(fe);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins, -1), 0);
    EXPECT_EQ(fe.prefs().get_int(keys::bus(1)), 1);
    EXPECT_TRUE(fe.shown("GarageBus1"));
    EXPECT_EQ(fe.text("PriceText"), "Available");
    EXPECT_FALSE(fe.shown("BusLock"));
    EXPECT_FALSE(fe.shown("Buy"));
    EXPECT_FALSE(fe.shown("Left"));
    EXPECT_TRUE(fe.shown("Right"));
    EXPECT_EQ(fe.text("CoinsText"), "0");

    const std::vector<std::string> prices{"4000",  "8000",  "12000", "18000",
                                          "25000", "32000", "40000"};
    for (int bus = 2; bus <= 8; ++bus) {
        SCOPED_TRACE(bus);
        browse(fe, "Right");
        EXPECT_TRUE(fe.shown("GarageBus" + std::to_string(bus)));
        EXPECT_FALSE(fe.shown("GarageBus" + std::to_string(bus - 1)));
        EXPECT_TRUE(fe.shown("ColorPatch" + std::to_string(bus)));
        // The list starts at bus 2, so bus 2 reads prices[0], "4000", and bus 8 reads prices[6],
        // "40000".
        EXPECT_EQ(fe.text("PriceText"), prices[static_cast<std::size_t>(bus - 2)]);
        EXPECT_TRUE(fe.shown("BusLock"));
        EXPECT_TRUE(fe.shown("Left"));
    }
    // Bus 8 is the last: no right arrow, and no wrapping round.
    EXPECT_FALSE(fe.shown("Right"));
    // The arrow is hidden here, so the method is called directly: the limit must hold in Right()
    // itself. The same goes for Left() on bus 1 below.
    garage(fe).Right();
    EXPECT_EQ(garage(fe).bus(), 8);
    browse(fe, "Left", 7);
    garage(fe).Left();
    EXPECT_EQ(garage(fe).bus(), 1);
    EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
}

TEST(BusSelectionTest, AColourAndABusBoughtAtExactlyTheirPriceLeaveNoCoins) {
    FrontEnd fe;
    // Exactly one colour plus bus 2 at 4000, so a price check that demanded more than the price
    // would fail both purchases.
    fe.prefs().set_int(keys::kTotalCoins, kColorPrice + 4000);
    open_garage(fe);
    browse(fe, "Right");  // bus 2, not owned: its colours can be bought all the same
    fe.press("Three");
    EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins), 4000);
    EXPECT_EQ(fe.prefs().get_int(keys::bus_color_bought(2, 3)), 1);
    EXPECT_EQ(fe.prefs().get_int(keys::bus_color(2)), 3);
    expect_wears(fe, 2, 3);
    fe.frames(1);
    EXPECT_FALSE(fe.shown("Bus2Color3Price"));
    EXPECT_TRUE(fe.shown("Bus2Color4Price"));
    EXPECT_EQ(fe.text("CoinsText"), "4000");

    // The bus purchase sees the lowered balance, and costs all of it.
    fe.press("Buy");
    EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins), 0);
    EXPECT_EQ(fe.prefs().get_int(keys::bus(2)), 1);
    EXPECT_FALSE(fe.shown("BusLock"));
    EXPECT_FALSE(fe.shown("Buy"));
    EXPECT_EQ(fe.text("CoinsText"), "0");

    // Back to a bought colour: free. A colour without the coins for it: nothing happens.
    fe.press("One");
    fe.press("Three");
    // Colour 1 was chosen in between, so a 3 here proves that the second press on "Three" took
    // effect, with a balance of 0 to pay from.
    EXPECT_EQ(fe.prefs().get_int(keys::bus_color(2)), 3);
    fe.press("Four");
    // The key must be absent, not merely 0: a refused purchase writes nothing.
    EXPECT_FALSE(fe.prefs().has_key(keys::bus_color_bought(2, 4)));
    EXPECT_EQ(fe.prefs().get_int(keys::bus_color(2)), 3);
    expect_wears(fe, 2, 3);
    EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins), 0);
}

TEST(BusSelectionTest, AnOwnedBusIsNeverChargedAgain) {
    FrontEnd fe;
    // More than bus 2's price of 4000, so a second charge would show as 5000. It also covers bus 3
    // at 8000, which is why the refusal below is tried on bus 4.
    fe.prefs().set_int(keys::kTotalCoins, 9000);
    fe.prefs().set_int(keys::bus(2), 1);
    fe.prefs().set_int(keys::kSelectedBusNo, 2);
    open_garage(fe);
    // Called directly because the "Buy" button is hidden for an owned bus.
    garage(fe).Buy();
    EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins), 9000);
    // Not enough coins: nothing is bought and the lock stays.
    browse(fe, "Right");
    browse(fe, "Right");  // bus 4, 12000
    garage(fe).Buy();
    EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins), 9000);
    EXPECT_FALSE(fe.prefs().has_key(keys::bus(4)));
    EXPECT_TRUE(fe.shown("BusLock"));
}

TEST(BusSelectionTest, OpeningAndBrowsingShowTheStoredColoursAndWriteNothing) {
    FrontEnd fe;
    // Colour 1, the fallback, is left out and neighbouring buses differ, so a model that ignored
    // its stored value or took the next bus's would be noticed.
    const std::vector<int> stored{4, 2, 5, 3, 2, 4, 5, 3};
    for (int bus = 1; bus <= 8; ++bus) {
        fe.prefs().set_int(keys::bus_color(bus), stored[static_cast<std::size_t>(bus - 1)]);
        fe.prefs().set_int(keys::bus(bus), 1);
    }
    // With coins, selected bus, colours and ownership all stored beforehand, a write during the
    // visit cannot be the filling in of a missing value.
    fe.prefs().set_int(keys::kTotalCoins, 5000);
    fe.prefs().set_int(keys::kSelectedBusNo, 1);

    // Two visits: the first browses to bus 3 and leaves; the second opens on bus 1.
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        std::vector<std::string> writes;
        // Subscribed after the values above are stored and before the scene opens, so only the
        // visit's own writes are recorded. The list is declared first and therefore outlives the
        // subscription that refers to it.
        const Subscription listening =
            fe.prefs().subscribe([&](const StoreChange& ch) { writes.push_back(ch.key); });
        open_garage(fe);
        // front() needs a non-empty list; the message is evaluated only when the check fails, and
        // then there is an entry.
        EXPECT_TRUE(writes.empty()) << writes.front();
        for (int bus = 1; bus <= 8; ++bus)
            expect_wears(fe, bus, stored[static_cast<std::size_t>(bus - 1)]);
        browse(fe, "Right", 2);
        // All eight models are checked again, not just bus 3, because browsing must not repaint a
        // bus it passes or never reaches.
        for (int bus = 1; bus <= 8; ++bus)
            expect_wears(fe, bus, stored[static_cast<std::size_t>(bus - 1)]);
        EXPECT_TRUE(writes.empty()) << writes.front();
        fe.back();
        EXPECT_EQ(fe.scene(), "LevelSelection");
    }
    EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins), 5000);
}

TEST(BusSelectionTest, PlayOnALockedBusGivesThePlayButtonBack) {
    FrontEnd fe;
    open_garage(fe);
    browse(fe, "Right");
    fe.press("Play");
    // The press disables the button at once; the lock is only acted on when the delayed step runs,
    // so 0.6 s later it must be usable again.
    EXPECT_FALSE(fe.component<Button>("Play")->interactable);
    fe.run_for(0.6);
    EXPECT_EQ(fe.scene(), "BusSelection");
    EXPECT_TRUE(fe.component<Button>("Play")->interactable);
    // A refused bus must not be remembered as the selected one.
    EXPECT_FALSE(fe.prefs().has_key(keys::kSelectedBusNo));

    browse(fe, "Left");
    fe.press("Play");
    fe.run_for(0.45);
    EXPECT_EQ(fe.scene(), "BusSelection") << "NextPage runs 0.5 s after the press";
    EXPECT_TRUE(fe.run_until_scene("Loading", 1.0));
    EXPECT_EQ(fe.prefs().get_int(keys::kSelectedBusNo), 1);
}

TEST(BusSelectionTest, DamagedStoredValuesShowBusOneAndColourOne) {
    struct Case {
        const char* name;
        const char* key;
        int value;
        int shown_bus;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"colour past the list", "Bus1Color", 9, 1, "\"Bus1Color\" holds 9"},
        {"colour 0", "Bus1Color", 0, 1, "\"Bus1Color\" holds 0"},
        {"bus past the garage", "SelectedBusNo", 12, 1, "\"SelectedBusNo\" holds 12"},
        {"bus 0", "SelectedBusNo", 0, 1, "\"SelectedBusNo\" holds 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrontEnd fe;
        // Bus 1 starts in colour 2. The two colour cases overwrite that on the next line and must
        // fall back to colour 1; the two bus cases leave it, so bus 1 must still wear colour 2.
        fe.prefs().set_int(keys::bus_color(1), 2);
        fe.prefs().set_int(c.key, c.value);
        open_garage(fe);
        EXPECT_EQ(garage(fe).bus(), c.shown_bus);
        EXPECT_TRUE(fe.shown("GarageBus1"));
        // The conversion to std::string makes this compare the text; two const char* would compare
        // addresses.
        expect_wears(fe, 1, c.key == std::string("Bus1Color") ? 1 : 2);
        EXPECT_TRUE(fe.game().log().contains(c.logged)) << fe.error_lines();
        EXPECT_EQ(fe.prefs().get_int(c.key), c.value) << "the stored value stays";
    }
}

TEST(BusSelectionTest, TheHeadersSpeakTheSelectedLanguage) {
    // The font sizes belong to the translation: the same header is 50 in language 1 and 35 in
    // language 4, so text and size are checked together.
    struct Case {
        int language;
        const char* select;
        int select_size;
        const char* customize;
        int customize_size;
        const char* available;
    };
    const std::vector<Case> cases{
        {1, "Select bus", 50, "Customize bus", 34, "Available"},
        {2, "اختر حافلة", 55, "تخصيص حافلات", 35, "متاحة"},
        {4, "Sélectionnez Bus", 35, "Personnaliser Bus", 30, "Disponible"},
        {9, "Välj Bus", 45, "skräddarsy Bus", 35, "Tillgänglig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        FrontEnd fe;
        fe.prefs().set_int(keys::kSelectedLanguage, c.language);
        open_garage(fe);
        EXPECT_EQ(fe.text("SelectBusText"), c.select);
        EXPECT_EQ(fe.component<Label>("SelectBusText")->font_size, c.select_size);
        // "CutomizeText" is the object's name as the scene spells it.
        EXPECT_EQ(fe.text("CutomizeText"), c.customize);
        EXPECT_EQ(fe.component<Label>("CutomizeText")->font_size, c.customize_size);
        // The "Customize" object is shown in the tested languages except 1.
        EXPECT_EQ(fe.shown("Customize"), c.language != 1);
        EXPECT_EQ(fe.text("PriceText"), c.available);
        // A price is a figure in every language, and "Available" comes back in it.
        browse(fe, "Right");
        EXPECT_EQ(fe.text("PriceText"), "4000");
        browse(fe, "Left");
        EXPECT_EQ(fe.text("PriceText"), c.available);
    }
}

// ---- in the level ------------------------------------------------------------------

TEST(BusColorChangingTest, TheLevelsBusWearsItsStoredColour) {
    // stored is what the store holds and worn is what the bus must show. They differ only for the
    // values outside the list, 7 and -1, which fall back to colour 1 and are logged.
    struct Case {
        int bus;
        int stored;  ///< "Bus" + N + "Color"
        int worn;
        const char* logged;  ///< part of an error line, or nullptr
    };
    const std::vector<Case> cases{
        {1, 3, 3, nullptr}, {4, 5, 5, nullptr},   {2, 4, 4, nullptr},     {5, 2, 2, nullptr},
        {8, 5, 5, nullptr}, {3, 7, 1, "holds 7"}, {6, -1, 1, "holds -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bus " + std::to_string(c.bus));
        FrontEnd fe;
        // The defaults go in first, so the values set after them are the ones that stand. For bus
        // 1 the case's colour likewise replaces the 2 set just below.
        write_launch_defaults(fe.prefs());
        fe.prefs().set_int(keys::bus_color(1), 2);
        fe.prefs().set_int(keys::kSelectedBusNo, c.bus);
        fe.prefs().set_int(keys::bus_color(c.bus), c.stored);
        fe.boot("TestLevel");
        fe.frames(2);
        const GameObject* root = fe.game().find("Bus" + std::to_string(c.bus));
        ASSERT_NE(root, nullptr);
        const MeshRenderer& body = *root->find_child("Body")->get_component<MeshRenderer>();
        const auto i = static_cast<std::size_t>(c.worn - 1);
        if (paint_method(c.bus) == PaintMethod::tint) {
            EXPECT_EQ(body.paint, tint(fe, c.bus, c.worn));
        } else {
            EXPECT_EQ(body.texture, livery(c.bus, c.worn));
            // Among the buses with a livery only bus 5 has a second texture, for its roof, and it
            // must follow the same colour number: colour 2 reads index 1.
            EXPECT_EQ(body.second_texture,
                      c.bus == 5 ? garage_data(fe.game()).bus5_roof_textures[i] : "");
        }
        // This line reports bus 1's stored colour whichever bus is selected: 3 in the bus 1 case
        // and the 2 set above in the others.
        EXPECT_TRUE(fe.game().log().contains(
            c.bus == 1 ? std::to_string(c.stored) + " this is wt check" : "2 this is wt check"));
        if (c.logged) {
            EXPECT_TRUE(fe.game().log().contains(c.logged));
        }
        // The other buses stay as built.
        const GameObject* other = fe.game().find_any(c.bus == 7 ? "Bus6" : "Bus7");
        EXPECT_TRUE(other->find_child("Body")->get_component<MeshRenderer>()->texture.empty());
    }
}

}  // namespace
}  // namespace mr::game
