#pragma once
// The saved-game record `GameData`: one flag about the player, kept apart from the
// key-value store in "GameData.dat" in the data folder, and handed around as JSON text.
//
// The file is one object in the published binary object-serialisation format (MS-NRBF),
// written and read by our own code, and only in one shape: a serialization header
// (root id 1, header id -1, version 1.0), one library record (id 2, kGameDataLibrary),
// one class record with its member types (object id 1, class "GameData", the single
// member "isRated" of the primitive type Boolean, library 2) with its value byte (0 or 1),
// and the end-of-message record: 124 bytes. A file of any other shape holds no record:
// the reader never builds other types from it, and reads at most kMaxGameDataFileBytes.
//
// Writes replace the file whole and atomically: a temporary file in the same folder is
// written, flushed to the disk, and renamed over the old one, so a crash mid-write leaves
// the old record or the new one, never a cut one.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mr {
class Log;
}

namespace mr::game {

struct GameData {
    /// The player has closed the star-rating panel.
    bool isRated = false;
    friend bool operator==(const GameData&, const GameData&) = default;
};

/// The library name the class record names (67 bytes).
inline constexpr std::string_view kGameDataLibrary =
    "MorningRoute, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
/// The name of the file in the data folder.
inline constexpr std::string_view kGameDataFileName = "GameData.dat";
/// Larger files are refused before they are read.
inline constexpr std::size_t kMaxGameDataFileBytes = 4096;

/// The record's bytes in MS-NRBF (124 bytes).
std::string encode_game_data(const GameData& data);
/// The record in `bytes`, or nullopt with `why` set when they are not exactly the shape
/// encode_game_data writes (the value byte 0 or 1 aside).
std::optional<GameData> decode_game_data(std::string_view bytes, std::string& why);

/// The JSON text of the record: {"isRated":false}.
std::string game_data_json(const GameData& data);
/// The record in a JSON text; keys it does not declare are ignored, an "isRated" that is
/// not a flag keeps false (error logged). Nullopt (error logged) when the text is not a
/// JSON object.
std::optional<GameData> parse_game_data_json(std::string_view text, Log& log);

/// Reads the record in the file at `path`. Nullopt when there is no file (nothing logged)
/// or when the file holds no record (error logged: too large, unreadable, not a record).
/// `exists` tells the two apart.
std::optional<GameData> read_game_data_file(const std::filesystem::path& path, Log& log,
                                            bool* exists = nullptr);
/// Replaces the file at `path` with `data` (temporary file, flush, rename). False, with an
/// error logged and the old file left as it was, when it cannot be written.
bool write_game_data_file(const std::filesystem::path& path, const GameData& data, Log& log);

}  // namespace mr::game
