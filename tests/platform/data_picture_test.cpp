// Pictures of the data folder ("data:FILE"): only one plain file of the folder, and not an
// oversized one, is ever named by such a picture.

#include "platform/data_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace mr {
namespace {

namespace fs = std::filesystem;

TEST(DataPicture, OnlyAPlainFileOfTheDataFolderIsNamed) {
    const fs::path root =
        fs::temp_directory_path() / ("mr_data_picture_" + std::to_string(::getpid()));
    const fs::path data = root / "data";
    fs::remove_all(root);
    fs::create_directories(data / "sub");
    std::ofstream(data / "quillon_ad.jpg") << "image";
    std::ofstream(data / "sub" / "x.png") << "image";
    std::ofstream(root / "outside.png") << "image";
    std::ofstream(data / "empty.png");
    {
        std::ofstream big(data / "big.png", std::ios::binary);
        big.seekp(static_cast<std::streamoff>(kDataPictureMaxBytes));
        big.put('x');
    }
    fs::create_symlink(root / "outside.png", data / "link.png");

    EXPECT_EQ(data_picture("quillon_ad.jpg"), "data:quillon_ad.jpg");
    struct Case {
        const char* picture;
        bool found;
    };
    const Case cases[] = {
        {"data:quillon_ad.jpg", true},
        {"quillon_ad.jpg", false},  // an asset name, not the data folder's
        {"data:", false},
        {"data:..", false},
        {"data:../outside.png", false},
        {"data:sub/x.png", false},
        {"data:/etc/hostname", false},
        {"data:sub\\x.png", false},
        {"data:missing.png", false},
        {"data:sub", false},  // a folder
        {"data:link.png", false},
        {"data:empty.png", false},
        {"data:big.png", false},  // one byte over 8 MiB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        std::string why;
        const auto file = data_picture_file(data, c.picture, why);
        EXPECT_EQ(file.has_value(), c.found) << why;
        if (file) {
            EXPECT_EQ(*file, data / "quillon_ad.jpg");
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    std::string why;
    EXPECT_FALSE(data_picture_file({}, "data:quillon_ad.jpg", why)) << "no data folder";
    fs::remove_all(root);
}

}  // namespace
}  // namespace mr
