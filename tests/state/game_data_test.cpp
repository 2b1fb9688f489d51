/*
 * Checks the stored isRated record as bytes, as a file, as JSON text and through the
 * GameDataHandler component that loads and saves it inside a Game. The byte image kGolden anchors
 * the rest: encoding must reproduce it, damaged variants are made by changing it, and files on
 * disk are compared with it. File tests also count log lines, so a refused file has to be
 * reported. The handler fixture can call start() again to act as a restart over the same folder.
 */
#include "state/game_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/game.h"
#include "services/services_fixture.h"
#include "state/game_data_handler.h"

namespace mr::game {
namespace {

using services_test::errors_containing;
using services_test::ScratchDir;

// Stops the echo but still collects lines, which the tests count.
struct QuietLog : Log {
    QuietLog() { set_echo(false); }
};

// The file as written for isRated = true, byte by byte.
const std::string kGolden = std::string(
    // SerializationHeader: record type 0, root id 1, header id -1, version 1.0
    "\x00"
    "\x01\x00\x00\x00"
    "\xff\xff\xff\xff"
    "\x01\x00\x00\x00"
    "\x00\x00\x00\x00"
    // BinaryLibrary: record type 12, library id 2, name of 67 bytes
    "\x0c"
    "\x02\x00\x00\x00"
    "\x43"
    "MorningRoute, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null"
    // ClassWithMembersAndTypes: record type 5, object id 1, "GameData", one member
    "\x05"
    "\x01\x00\x00\x00"
    "\x08"
    "GameData"
    "\x01\x00\x00\x00"
    "\x07"
    "isRated"
    // member type Primitive, primitive type Boolean, library id 2, the value
    "\x00"
    "\x01"
    "\x02\x00\x00\x00"
    "\x01"
    // MessageEnd
    "\x0b",
    124);

// Offsets into kGolden, counted from 0. The header fills 0 to 16, the library record type and id
// 17 to 21, and the name's length is at 22. The 67 name bytes end at 89, so the class record
// starts at 90. A library name of another length would move the other four offsets.
constexpr std::size_t kClassRecord = 90, kClassName = 96, kPrimitiveType = 117, kValue = 122,
                      kLibraryNameLength = 22;

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, flushed and closed at the end of the statement, so a reader called
// next sees the whole content.
void write_all(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(GameDataFile, GoldenBytesAndReadBack) {
    ASSERT_EQ(kGolden.size(), 124u);
    EXPECT_EQ(encode_game_data(GameData{true}), kGolden);
    std::string off = kGolden;
    off[kValue] = 0;
    EXPECT_EQ(encode_game_data(GameData{false}), off);
    for (bool rated : {false, true}) {
        std::string why;
        const auto back = decode_game_data(encode_game_data(GameData{rated}), why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(back->isRated, rated);
    }
}

// Every shape other than the one record is no record, and never a crash.
TEST(GameDataFile, DamagedFilesHoldNoRecord) {
    auto with = [](std::function<void(std::string&)> change) {
        std::string b = kGolden;
        change(b);
        return b;
    };
    // The why text ties each refusal to its own cause. Cutting at 60 leaves 37 of the 67 name
    // bytes. A prefix of 0x7f asks for 127 bytes where 101 follow. Five prefix bytes at 7 bits
    // each, ending in 0x7f, need more than 32 bits. The last case has 124 + 4000 = 4124 bytes,
    // over the limit of 4096.
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "ends in the first record type"},
        {"another record type", with([](std::string& b) { b[kClassRecord] = 4; }),
         "third record type is 4"},
        {"class not GameData", with([](std::string& b) { b[kClassName + 7] = 'X'; }),
         "class name is not"},
        {"member not Boolean", with([](std::string& b) { b[kPrimitiveType] = 8; }),
         "primitive type is 8"},
        {"member a string", with([](std::string& b) { b[kPrimitiveType - 1] = 1; }),
         "binary type is 1"},
        {"value byte 2", with([](std::string& b) { b[kValue] = 2; }), "isRated is 2"},
        {"truncated in the library name", kGolden.substr(0, 60), "length prefix (67) runs past"},
        {"truncated before the end record", kGolden.substr(0, 123), "ends in the last record type"},
        {"trailing byte", kGolden + '\0', "bytes follow"},
        {"oversized length prefix", with([](std::string& b) { b[kLibraryNameLength] = 0x7f; }),
         "runs past the end"},
        {"five-byte length prefix",
         with([](std::string& b) { b.replace(kLibraryNameLength, 1, "\xff\xff\xff\xff\x7f"); }),
         "length prefix is malformed"},
        {"RootId mismatch", with([](std::string& b) { b[1] = 2; }), "root id is 2"},
        {"HeaderId mismatch", with([](std::string& b) { b[5] = 0; }), "header id"},
        {"version 2.0", with([](std::string& b) { b[9] = 2; }), "major version is 2"},
        {"another library", with([](std::string& b) { b[23] = 'W'; }), "library name is not"},
        {"object id 2", with([](std::string& b) { b[kClassRecord + 1] = 2; }), "object id is 2"},
        {"over 4 KiB", kGolden + std::string(4000, '\0'), "more than the 4096"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(decode_game_data(c.bytes, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;

        const auto file = dir.path() / "GameData.dat";
        write_all(file, c.bytes);
        QuietLog log;
        // Starts as the opposite of the expected answer, so the check below proves that the reader
        // set it. A damaged file still counts as existing.
        bool exists = false;
        EXPECT_FALSE(read_game_data_file(file, log, &exists));
        EXPECT_TRUE(exists);
        EXPECT_EQ(errors_containing(log, "GameData: "), 1) << why;
    }
}

TEST(GameDataFile, MissingFilesAndOtherKindsOfEntry) {
    ScratchDir dir;
    QuietLog log;
    // Starts true so that the missing file has to turn it false. A missing file is no fault and
    // logs nothing.
    bool exists = true;
    EXPECT_FALSE(read_game_data_file(dir.path() / "GameData.dat", log, &exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(log.lines().empty());

    std::filesystem::create_directory(dir.path() / "folder");
    EXPECT_FALSE(read_game_data_file(dir.path() / "folder", log, &exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(errors_containing(log, "not a plain file"), 1);

    // A link is not followed: the record lives in the data folder itself.
    write_all(dir.path() / "elsewhere", kGolden);
    // The target is a valid record, so the refusal can only come from the link itself.
    std::filesystem::create_symlink(dir.path() / "elsewhere", dir.path() / "link");
    EXPECT_FALSE(read_game_data_file(dir.path() / "link", log, &exists));
}

TEST(GameDataFile, ReplacedByRenameNotRewrittenInPlace) {
    ScratchDir dir;
    const auto file = dir.path() / "GameData.dat";
    QuietLog log;
    ASSERT_TRUE(write_game_data_file(file, GameData{false}, log));
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_TRUE(write_game_data_file(file, GameData{true}, log));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A new file took the old one's name: a reader holding the old one never sees it cut.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(read_all(file), kGolden);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "GameData.dat.tmp"));

    // A write that cannot go ahead leaves the old file as it was.
    std::filesystem::create_directory(dir.path() / "GameData.dat.tmp");
    // The folder made above occupies the temporary name, so the new bytes have nowhere to go and
    // the record is not replaced.
    EXPECT_FALSE(write_game_data_file(file, GameData{false}, log));
    EXPECT_EQ(read_all(file), kGolden);
    EXPECT_EQ(errors_containing(log, "cannot be written"), 1);
}

// A process killed at any moment of a write leaves a whole record behind.
TEST(GameDataFile, AKillMidWriteLeavesTheOldRecordOrTheNew) {
    ScratchDir dir;
    const auto file = dir.path() / "GameData.dat";
    QuietLog quiet;
    ASSERT_TRUE(write_game_data_file(file, GameData{false}, quiet));
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        // Must stop the test here: after a failed fork child is -1, and kill(-1, SIGKILL) would
        // reach every process the user may signal.
        ASSERT_GE(child, 0);
        // The child never leaves this loop, so it never runs the rest of the test; only the signal
        // ends it. Flipping v makes successive writes differ.
        if (child == 0) {
            QuietLog log;
            for (bool v = true;; v = !v) write_game_data_file(file, GameData{v}, log);
        }
        // Gives 200 to 3199 microseconds, so that kills fall at different points of a write.
        std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 3000));
        ::kill(child, SIGKILL);
        // waitpid() returns once the child is gone, so nothing is still writing when the file is
        // read.
        int status = 0;
        ::waitpid(child, &status, 0);
        QuietLog log;
        // Either value passes. The file is not reset between rounds, so each child starts from
        // what the last kill left.
        EXPECT_TRUE(read_game_data_file(file, log)) << "round " << round;
    }
}

TEST(GameDataJson, TheRecordAsText) {
    QuietLog log;
    EXPECT_EQ(game_data_json(GameData{}), R"({"isRated":false})");
    // An absent field gives false without an error, one of the wrong type gives false with an
    // error, and an array gives no record at all. Unknown fields such as coins are passed over.
    const struct {
        const char* text;
        std::optional<bool> rated;  // nullopt: no record
        int errors;
    } cases[] = {
        {R"({"isRated":true})", true, 0},
        {R"({"isRated":true,"coins":5})", true, 0},
        {R"({})", false, 0},
        {R"({"isRated":"yes"})", false, 1},
        {R"([true])", std::nullopt, 1},
        {"", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QuietLog l;
        const auto d = parse_game_data_json(c.text, l);
        ASSERT_EQ(d.has_value(), c.rated.has_value());
        if (d) {
            EXPECT_EQ(d->isRated, *c.rated);
        }
        EXPECT_EQ(errors_containing(l, "GameData"), c.errors);
    }
}

// --- the handler on the service object ------------------------------------------------

class GameDataHandlerTest : public ::testing::Test {
protected:
    // Builds a Game over dir_, or restarts it. The old Game is reset first, because assigning
    // alone would construct the new one while the old still existed on the same folder. handler_
    // dangles from the reset until it is set again.
    void start() {
        game_.reset();
        GameConfig c;
        c.echo_log = false;
        c.data_dir = dir_.path();
        game_ = std::make_unique<Game>(std::move(c));
        handler_ = &game_->create_object("PluginManager").add_component<GameDataHandler>();
        game_->flush();
    }
    std::filesystem::path file() const { return dir_.path() / "GameData.dat"; }

    // Declared before game_ so that it is destroyed after it, and kept across start() calls, which
    // is how a file outlives a restart.
    ScratchDir dir_;
    std::unique_ptr<Game> game_;
    GameDataHandler* handler_ = nullptr;
};

TEST_F(GameDataHandlerTest, FirstLaunchMakesTheFileAndARatingSurvivesARestart) {
    start();
    ASSERT_EQ(GameDataHandler::Instance(*game_), handler_);
    EXPECT_EQ(GameConstants_Quillon::LocalGameDataPath(*game_), file());
    EXPECT_EQ(handler_->getLocalGameData(file()), "");
    handler_->NoInternetLoadGameData();
    ASSERT_TRUE(handler_->GameData);
    EXPECT_FALSE(handler_->GameData->isRated);
    EXPECT_EQ(read_all(file()), encode_game_data(GameData{false}));

    // Changing the field touches only memory; the pause writes it out, and the new Game has to get
    // true from the file.
    handler_->GameData->isRated = true;
    game_->set_paused(true);
    start();
    EXPECT_EQ(handler_->getLocalGameData(file()), R"({"isRated":true})");
    handler_->NoInternetLoadGameData();
    EXPECT_TRUE(handler_->GameData->isRated);
}

TEST_F(GameDataHandlerTest, OnlyAPauseWithARecordWrites) {
    start();
    game_->set_paused(true);  // before the first load: nothing to write
    game_->set_paused(false);
    handler_->CheckInItSave();
    handler_->SetLocalData(file(), GameData{true});
    EXPECT_FALSE(std::filesystem::exists(file()));

    handler_->NoInternetLoadGameData();
    // With the file gone, any later write shows as the file coming back.
    std::filesystem::remove(file());
    game_->set_paused(false);  // a resume never writes
    EXPECT_FALSE(std::filesystem::exists(file()));
    game_->set_paused(true);
    EXPECT_TRUE(std::filesystem::exists(file()));
}

TEST_F(GameDataHandlerTest, ADamagedFileIsKeptAsideAndAFreshRecordWritten) {
    std::string damaged = kGolden;
    damaged[kValue] = 2;
    write_all(file(), damaged);
    start();
    handler_->NoInternetLoadGameData();
    ASSERT_TRUE(handler_->GameData);
    EXPECT_FALSE(handler_->GameData->isRated);
    EXPECT_EQ(read_all(file()), encode_game_data(GameData{false}));
    // What is kept aside must be the damaged bytes themselves, value byte 2 included.
    EXPECT_EQ(read_all(dir_.path() / "GameData.dat.damaged"), damaged);
    EXPECT_EQ(errors_containing(game_->log(), "kept as"), 1);
}

// data_dir is left unset, so the path is empty, yet loading still has to give a record and report
// no error.
TEST(GameDataHandlerMemory, WithoutADataFolderTheRecordStaysInMemory) {
    GameConfig c;
    c.echo_log = false;
    Game game(std::move(c));
    auto& h = game.create_object("PluginManager").add_component<GameDataHandler>();
    game.flush();
    EXPECT_TRUE(GameConstants_Quillon::LocalGameDataPath(game).empty());
    h.NoInternetLoadGameData();
    ASSERT_TRUE(h.GameData);
    EXPECT_EQ(errors_containing(game.log(), ""), 0);
}

}  // namespace
}  // namespace mr::game
