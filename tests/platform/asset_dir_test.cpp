// Finding the asset folder from the program's own place.

#include "platform/asset_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mr {
namespace {

namespace fs = std::filesystem;

struct Layout {
    const char* name;
    std::vector<const char*> scene_dirs;  // folders made to hold a `scenes` folder
    const char* program;
    const char* expected;
};

class AssetDirTest : public ::testing::TestWithParam<Layout> {};

TEST_P(AssetDirTest, FindsTheAssetsOfEachLayout) {
    const Layout& layout = GetParam();
    const fs::path root = fs::temp_directory_path() / ("mr-asset-dir-" + std::string(layout.name));
    fs::remove_all(root);
    for (const char* dir : layout.scene_dirs) fs::create_directories(root / dir / "scenes");
    fs::create_directories((root / layout.program).parent_path());
    EXPECT_EQ(asset_dir_for(root / layout.program), (root / layout.expected).lexically_normal());
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AssetDirTest,
    ::testing::Values(
        Layout{"installed",
               {"share/morning-route/assets"},
               "bin/morning-route",
               "share/morning-route/assets"},
        // An installed copy wins over a stray assets folder beside the program.
        Layout{"installed_first",
               {"share/morning-route/assets", "bin/assets"},
               "bin/morning-route",
               "share/morning-route/assets"},
        Layout{"build_tree", {"build/assets"}, "build/morning-route", "build/assets"},
        Layout{"test_program", {"build/assets"}, "build/tests/app_tests", "build/assets"},
        // A folder without scenes is no asset folder: the default beside the program.
        Layout{"none", {}, "opt/game/morning-route", "opt/game/assets"}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST(AssetDir, ThisProgramFindsTheSourceAssets) {
    EXPECT_TRUE(fs::equivalent(default_asset_dir(), MR_DEFAULT_ASSET_DIR));
}

}  // namespace
}  // namespace mr
