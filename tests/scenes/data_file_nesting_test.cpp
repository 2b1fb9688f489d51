// Data files nested absurdly deep (a damaged or hostile file): every loader refuses them
// with a clear error instead of running out of stack.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include <fmt/format.h>

#include "level/level_builder.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/json_file.h"
#include "platform/vehicle_controller.h"
#include "scenes/game_setup.h"

namespace mr::game {
namespace {

namespace fs = std::filesystem;

// `depth` nested lists inside `outside` at the place of "@".
std::string nested(const std::string& outside, int depth) {
    const std::string inner = std::string(static_cast<std::size_t>(depth), '[') +
                              std::string(static_cast<std::size_t>(depth), ']');
    std::string text = outside;
    text.replace(text.find('@'), 1, inner);
    return text;
}

TEST(JsonNesting, DepthIsBoundedAtParseTime) {
    std::string error;
    EXPECT_TRUE(parse_json(nested("@", kMaxJsonDepth), error)) << error;
    EXPECT_FALSE(parse_json(nested("@", kMaxJsonDepth + 1), error));
    EXPECT_NE(error.find(fmt::format("nested more than {} deep", kMaxJsonDepth)), std::string::npos)
        << error;
    error.clear();
    EXPECT_FALSE(parse_json(nested(R"({"objects": @})", kMaxJsonDepth), error));
    EXPECT_NE(error.find("nested more than"), std::string::npos) << error;

    // Objects count as much as lists, and comments are allowed as in every data file.
    std::string objects;
    for (int i = 0; i <= kMaxJsonDepth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(static_cast<std::size_t>(kMaxJsonDepth) + 1, '}');
    EXPECT_FALSE(parse_json(objects, error));
    EXPECT_TRUE(parse_json("// a comment\n{\"objects\": []}", error)) << error;

    EXPECT_FALSE(parse_json("{\"roads\": [1,\n  2,", error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << "a syntax error says where: " << error;
}

struct LoaderCase {
    const char* name;
    const char* outside;  ///< the file, with "@" where the nesting goes
    std::function<bool(Game&, const fs::path&)> load;
    const char* logged;
};

// 100,000 levels is about 200 KB: small enough for a mod or a damaged download.
TEST(JsonNesting, EveryLoaderRefusesADeeplyNestedFile) {
    std::random_device random;
    const fs::path dir =
        fs::temp_directory_path() / fmt::format("mr-nesting-{}-{:08x}", ::getpid(), random());
    fs::create_directories(dir);
    const LoaderCase cases[] = {
        {"scene file", R"({"objects": [{"name": "Deep", "components": @}]})",
         [](Game& game, const fs::path& file) {
             return SceneFileLoader(game).load_file(file.string());
         },
         "Scene file"},
        {"scene file, nested children", R"({"objects": [{"name": "A", "children": @}]})",
         [](Game& game, const fs::path& file) {
             return SceneFileLoader(game).load_file(file.string());
         },
         "Scene file"},
        {"level file", R"({"objects": [{"name": "Road", "children": @}]})",
         [](Game& game, const fs::path& file) {
             build_level_file(game, file);  // builds an empty level in its place
             return false;
         },
         "Scene file"},
        {"prefab file", R"({"objects": [{"name": "Deep", "children": @}]})",
         [](Game& game, const fs::path& file) {
             fs::copy_file(file, game.asset_dir() / "deep_prefab.json",
                           fs::copy_options::overwrite_existing);
             SceneFileLoader(game).load(
                 nlohmann::json::parse(R"({"objects": [{"prefab": "deep_prefab.json"}]})"),
                 "scene with a deep prefab");
             return game.find("Deep") != nullptr;
         },
         "the prefab deep_prefab.json is not valid JSON"},
        {"vehicle file", R"({"buses": [{"name": "deep", "wheels": @}]})",
         [](Game& game, const fs::path& file) {
             VehicleCatalog catalog;
             return catalog.load_file(file, "buses", game.log());
         },
         "Vehicle file"},
    };
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "deep.json";
        std::ofstream(file) << nested(c.outside, 100000);
        GameConfig config;
        config.echo_log = false;
        config.asset_dir = dir;
        Game game(std::move(config));
        register_game(game);
        // The folder has no text table: that is logged first, and is not this case's line.
        const std::size_t before = game.log().lines().size();
        EXPECT_FALSE(c.load(game, file));
        ASSERT_GT(game.log().lines().size(), before);
        const std::string& line = game.log().lines()[before].text;
        EXPECT_NE(line.find(c.logged), std::string::npos) << line;
        EXPECT_NE(line.find("nested more than"), std::string::npos) << line;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mr::game
