/*
 * Paints one bus at level start from the saved preferences. `load` fills the colour and livery
 * lists from the garage data and then lets the scene fields replace them. `start` later makes sure
 * bus 1 has a stored colour, reads which bus is selected and hands that bus's own list and
 * renderer to `paint_bus`.
 */
#include "frontend/bus_color_changing.h"

#include "frontend/garage_data.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "state/keys.h"

namespace mr::game {

void BusColorChanging::load(FieldReader& r) {
    std::string file(kGarageDataFile);
    r.read("garage_data", file);
    const GarageData& data = garage_data(r.owner().game(), file);
    // Entry N - 1 of the garage data belongs to bus N, so `colors[2]` is bus 3. These defaults
    // must be set before the reads below, or they would overwrite what the scene gives.
    Bus1Colors = data.colors[0], Bus3Colors = data.colors[2], Bus4Colors = data.colors[3];
    Bus2MatColors = data.textures[1], Bus5MatColors = data.textures[4],
    Bus6MatColors = data.textures[5], Bus7MatColors = data.textures[6],
    Bus8MatColors = data.textures[7];
    Bus5MatColors1 = data.bus5_roof_textures;

    r.read("Bus1Colors", Bus1Colors);
    r.ref("bus1material", bus1material);
    r.read("Bus2MatColors", Bus2MatColors);
    r.ref("Bus2Obj", Bus2Obj);
    r.read("Bus3Colors", Bus3Colors);
    r.ref("bus3material", bus3material);
    r.read("Bus4Colors", Bus4Colors);
    r.ref("bus4material", bus4material);
    r.read("Bus5MatColors", Bus5MatColors);
    r.read("Bus5MatColors1", Bus5MatColors1);
    r.ref("Bus5Obj", Bus5Obj);
    r.read("Bus6MatColors", Bus6MatColors);
    r.ref("Bus6Obj", Bus6Obj);
    r.read("Bus7MatColors", Bus7MatColors);
    r.ref("Bus7Obj", Bus7Obj);
    r.read("Bus8MatColors", Bus8MatColors);
    r.ref("Bus8Obj", Bus8Obj);
}

void BusColorChanging::start() {
    // Bus 1 gets its first-run colour written if none is stored yet; an existing value is written
    // back unchanged. This comes before the colour lookup below, so a first run with bus 1
    // selected finds a value.
    const std::string first = keys::bus_color(kFirstBus);
    const std::int32_t kept =
        prefs().has_key(first) ? prefs().get_int(first) : keys::kBusColor.first_run;
    prefs().set_int(first, kept);
    log().info(std::to_string(kept) + " this is wt check");

    const int n = selected_bus(prefs(), log());
    const int v = stored_bus_color(prefs(), log(), n);
    constexpr std::string_view kWhat = "BusColorChanging";
    // Buses 1, 3 and 4 are tinted through a material and a colour list; the others take a livery
    // picture on their model. Bus 5 alone passes a second list, for its roof. A number outside 1
    // to 8 paints nothing.
    switch (n) {
        case 1:
            paint_bus(1, v, bus1material.get(), Bus1Colors, nullptr, {}, nullptr, log(), kWhat);
            break;
        case 2:
            paint_bus(2, v, nullptr, {}, Bus2Obj.get(), Bus2MatColors, nullptr, log(), kWhat);
            break;
        case 3:
            paint_bus(3, v, bus3material.get(), Bus3Colors, nullptr, {}, nullptr, log(), kWhat);
            break;
        case 4:
            paint_bus(4, v, bus4material.get(), Bus4Colors, nullptr, {}, nullptr, log(), kWhat);
            break;
        case 5:
            paint_bus(5, v, nullptr, {}, Bus5Obj.get(), Bus5MatColors, &Bus5MatColors1, log(),
                      kWhat);
            break;
        case 6:
            paint_bus(6, v, nullptr, {}, Bus6Obj.get(), Bus6MatColors, nullptr, log(), kWhat);
            break;
        case 7:
            paint_bus(7, v, nullptr, {}, Bus7Obj.get(), Bus7MatColors, nullptr, log(), kWhat);
            break;
        case 8:
            paint_bus(8, v, nullptr, {}, Bus8Obj.get(), Bus8MatColors, nullptr, log(), kWhat);
            break;
        default:
            break;
    }
}

}  // namespace mr::game
