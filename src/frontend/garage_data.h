#pragma once
// What the garage sells and how each bus is painted: the bus prices, the five colours of
// the tinted buses and the five liveries (pictures) of the others, read from the garage
// data file (vehicles/garage.json) once per game. The garage and the level's bus
// colouring take their colour lists from here, so the two always agree.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "state/keys.h"

namespace mr {
class Game;
class Log;
class MeshRenderer;
}  // namespace mr

namespace mr::game {

/// Where the garage data lives under the asset folder.
inline constexpr std::string_view kGarageDataFile = "vehicles/garage.json";

/// What a colour of a bus costs (colours 2 to 5; colour 1 is free).
inline constexpr std::int32_t kColorPrice = 400;

/// How a bus takes its colour.
enum class PaintMethod {
    tint,     ///< its tint material (the body's paint) gets a colour (buses 1, 3, 4)
    texture,  ///< its model's first material gets a livery picture (buses 2, 5, 6, 7, 8)
};

/// The method of bus `bus_number` (1 to 8; others: tint, as bus 1).
PaintMethod paint_method(int bus_number);

/// The garage data of one game.
struct GarageData {
    /// Price of bus N at entry N - 1.
    std::array<std::int32_t, kBusCount> prices{};
    /// The five colours of each bus (used for the tinted buses).
    std::array<std::vector<Color>, kBusCount> colors;
    /// The five livery pictures of each bus (used for the textured buses).
    std::array<std::vector<std::string>, kBusCount> textures;
    /// Bus 5's second material: the five pictures of its roof.
    std::vector<std::string> bus5_roof_textures;
    /// Whether the file was read.
    bool loaded = false;
};

/// The garage data of `game`, read from `file` under the asset folder the first time it
/// is asked for (a file that cannot be read, or a bad entry, is logged; what is missing
/// stays empty and the garage paints nothing for it).
const GarageData& garage_data(Game& game, std::string_view file = kGarageDataFile);

/// Paints colour `color` (1 to 5) of a bus with the method of its number: a tinted bus's
/// `tint` material gets `colors`[color - 1] as its paint; a textured bus's `model` gets
/// `textures`[color - 1] as its first picture, and bus 5 `second`[color - 1] as its second.
/// A list without that entry or a missing material is logged (naming `what`) and nothing
/// changes. True when the bus was painted.
bool paint_bus(int bus_number, int color, MeshRenderer* tint, const std::vector<Color>& colors,
               MeshRenderer* model, const std::vector<std::string>& textures,
               const std::vector<std::string>* second, Log& log, std::string_view what);

/// The stored colour of bus `bus_number` ("Bus" + N + "Color"); outside 1 to 5 it is a
/// data fault: logged, colour 1 (the stored value stays as it is).
int stored_bus_color(const KeyValueStore& prefs, Log& log, int bus_number);

}  // namespace mr::game
