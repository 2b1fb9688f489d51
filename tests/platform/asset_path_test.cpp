// Names of sound clips and pictures in scene data stay inside the asset folder.

#include "platform/asset_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "platform/component_types.h"
#include "platform/game.h"

namespace mr {
namespace {

namespace fs = std::filesystem;

TEST(AssetFile, NamesInsideTheAssetFolderOnly) {
    const fs::path root = "/games/morning-route/assets";
    struct Case {
        std::string name;
        std::string expected;  ///< "" when refused
    };
    // Refusal depends on where the name ends up, not on whether it contains dots.
    // "prefabs/../prefabs/bus.json" comes back inside and is accepted, and "..hidden.png" is an
    // ordinary file name. "ui/../../secret.png" goes down one folder and up two, so it leaves the
    // root, and "ui/.." lands on the root itself, which names no file. The explicit length 20
    // keeps the text behind the NUL: 12 characters, the NUL, then 7 more.
    const Case cases[] = {
        {"ui/pedal_brake.png", "/games/morning-route/assets/ui/pedal_brake.png"},
        {"audio/horn.wav", "/games/morning-route/assets/audio/horn.wav"},
        {"ui/./arrow_left.png", "/games/morning-route/assets/ui/arrow_left.png"},
        {"prefabs/../prefabs/bus.json", "/games/morning-route/assets/prefabs/bus.json"},
        {"ui/..hidden.png", "/games/morning-route/assets/ui/..hidden.png"},
        {"", ""},
        {"../../../etc/passwd", ""},
        {"ui/../../secret.png", ""},
        {"ui/..", ""},
        {"/etc/passwd", ""},
        {"//server/share/picture.png", ""},
        {std::string("ui/pedal.png\0../../x", 20), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const auto file = asset_file(root, c.name, why);
        EXPECT_EQ(file ? file->string() : "", c.expected);
        // The reason must be filled exactly when no path is returned, so a caller can log it
        // without a further check.
        EXPECT_EQ(why.empty(), file.has_value()) << why;
    }
}

// A PCM WAV header saying the clip lasts `seconds` (the data itself is not needed to time it).
void write_wav_header(const fs::path& file, double seconds) {
    const std::uint32_t rate = 8000;
    // At 8000 one-byte mono samples a second, 0.5 seconds gives a data size of 4000 bytes.
    const auto data = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(file, std::ios::binary);
    // The integers are written as they lie in memory, which matches the little-endian order of WAV
    // on a little-endian machine.
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the format chunk,
    // 8 of the data chunk's header, then the samples.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    out.write("data", 4);
    u32(data);
}

TEST(AssetFile, SoundClipsOutsideTheAudioFolderAreNotRead) {
    std::random_device random;
    const fs::path dir =
        fs::temp_directory_path() / fmt::format("mr-asset-path-{}-{:08x}", ::getpid(), random());
    fs::create_directories(dir / "assets" / "audio");
    write_wav_header(dir / "assets" / "audio" / "horn.wav", 0.5);
    write_wav_header(dir / "outside.wav", 2.0);  // a file the game must not reach

    GameConfig config;
    config.asset_dir = dir / "assets";
    config.echo_log = false;
    Game game(std::move(config));
    AudioClips& clips = game.audio_clips();
    // The clip inside the folder must load without a log line first, so that the refusals below
    // cannot come from a broken setup.
    EXPECT_DOUBLE_EQ(clips.length("horn"), 0.5);
    EXPECT_TRUE(game.log().lines().empty());
    // Both names lead to the real outside.wav, one by climbing two levels from the audio folder
    // and one by an absolute path. The file exists and lasts 2.0 seconds, so a length of 1.0 shows
    // that it was not read.
    for (const std::string& name : {std::string("../../outside"), (dir / "outside").string()}) {
        SCOPED_TRACE(name);
        game.log().clear();
        EXPECT_TRUE(clips.path(name).empty());
        EXPECT_DOUBLE_EQ(clips.length(name), 1.0) << "taken as a clip that cannot be read";
        // Both path() and length() were called with this name, yet the refusal is expected in the
        // log just once.
        ASSERT_EQ(game.log().lines().size(), 1u);
        EXPECT_NE(game.log().lines()[0].text.find("is refused"), std::string::npos)
            << game.log().lines()[0].text;
    }
    fs::remove_all(dir);
}

TEST(AssetFile, PrefabsOutsideTheAssetFolderAreNotInstanced) {
    std::random_device random;
    const fs::path dir =
        fs::temp_directory_path() / fmt::format("mr-asset-prefab-{}-{:08x}", ::getpid(), random());
    fs::create_directories(dir / "assets" / "prefabs");
    const std::string prefab = R"({"objects": [{"name": "Outside"}]})";
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the game looks for it.
    std::ofstream(dir / "outside.json") << prefab;  // a file the game must not reach
    std::ofstream(dir / "assets" / "prefabs" / "inside.json") << prefab;

    GameConfig config;
    config.asset_dir = dir / "assets";
    config.echo_log = false;
    Game game(std::move(config));
    for (const std::string& name :
         {std::string("../outside.json"), (dir / "outside.json").string()}) {
        SCOPED_TRACE(name);
        game.log().clear();
        const nlohmann::json scene = {{"objects", {{{"prefab", name}}}}};
        SceneFileLoader(game).load(scene, "level");
        EXPECT_EQ(game.find("Outside"), nullptr);
        ASSERT_FALSE(game.log().lines().empty());
        EXPECT_NE(game.log().lines()[0].text.find("is refused"), std::string::npos)
            << game.log().lines()[0].text;
    }
    // This load comes last because it leaves an object called "Outside" in the game, which would
    // make the earlier nullptr checks fail.
    SceneFileLoader(game).load({{"objects", {{{"prefab", "prefabs/../prefabs/inside.json"}}}}},
                               "level");
    EXPECT_NE(game.find("Outside"), nullptr) << "a name that stays inside is instanced";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace mr
