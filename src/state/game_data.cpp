/*
 * Turns the one-flag record into bytes, JSON text and a file on disk, and back. Encoding appends a
 * fixed sequence of fields; decoding walks the same sequence with a Cursor and stops at the first
 * field that differs, leaving the reason in a string. The file reader checks what lies at the
 * path, reads a bounded number of bytes and hands them to the decoder; the writer passes the
 * encoded bytes to replace_file. A change to the layout has to be made in the encoder and the
 * decoder together.
 */
#include "state/game_data.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/file_replace.h"
#include "platform/json_file.h"
#include "platform/log.h"

namespace mr::game {

namespace {

// MS-NRBF record types and enumerations used by the record.
constexpr std::uint8_t kSerializedStreamHeader = 0;
constexpr std::uint8_t kClassWithMembersAndTypes = 5;
constexpr std::uint8_t kMessageEnd = 11;
constexpr std::uint8_t kBinaryLibrary = 12;
constexpr std::uint8_t kBinaryTypePrimitive = 0;
constexpr std::uint8_t kPrimitiveBoolean = 1;

// Used twice: as the root id in the header and as the object id of the class record. The two must
// agree, since that is how the header points at the root object.
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kHeaderId = -1;
constexpr std::int32_t kLibraryId = 2;
constexpr std::string_view kClassName = "GameData";
constexpr std::string_view kMemberName = "isRated";

// Writes the low byte first on every machine. Going through unsigned makes the shifts well defined
// for negative values: -1 becomes FF FF FF FF and 2 becomes 02 00 00 00.
void put_i32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

// A length-prefixed string: the length in 7-bit groups, low group first, then the bytes.
void put_string(std::string& out, std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    // The loop body runs at least once, so an empty string still gets its length byte 0. The top
    // bit marks that more groups follow: 67 is the single byte 43 hex, while 300 would be AC 02.
    do {
        std::uint8_t b = n & 0x7f;
        n >>= 7;
        if (n) b |= 0x80;
        out.push_back(static_cast<char>(b));
    } while (n);
    out.append(s);
}

// Reads the fixed shape; every step says what it found when it is not what it expects.
class Cursor {
public:
    // Holds only a view, so the bytes must outlive the cursor and the strings it hands out.
    explicit Cursor(std::string_view bytes) : b_(bytes) {}

    bool byte(std::uint8_t& out, std::string& why, std::string_view what) {
        if (pos_ >= b_.size()) return cut(why, what);
        out = static_cast<std::uint8_t>(b_[pos_++]);
        return true;
    }
    bool i32(std::int32_t& out, std::string& why, std::string_view what) {
        // pos_ never passes the size, so this subtraction can't wrap; comparing what is left also
        // avoids an overflowing sum.
        if (b_.size() - pos_ < 4) return cut(why, what);
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b_[pos_ + i])) << (8 * i);
        pos_ += 4;
        out = static_cast<std::int32_t>(u);
        return true;
    }
    bool string(std::string_view& out, std::string& why, std::string_view what) {
        std::uint64_t n = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = 0;
            if (!byte(b, why, what)) return false;
            // This test ends the otherwise unbounded loop. In the fifth byte only the low three
            // bits may be set, which rules out a continuation bit and keeps the length within 4 *
            // 7 + 3 = 31 bits.
            if (i == 4 && (b & 0xf8)) {
                why = std::string(what) + ": its length prefix is malformed";
                return false;
            }
            n |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) break;
        }
        // Checked before substr, which would quietly shorten a string that runs over the end.
        if (n > b_.size() - pos_) {
            why = std::string(what) + ": its length prefix (" + std::to_string(n) +
                  ") runs past the end of the file";
            return false;
        }
        out = b_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool at_end() const { return pos_ == b_.size(); }
    std::size_t position() const { return pos_; }

private:
    // Returns false so that a reader can set the reason and fail in one statement.
    bool cut(std::string& why, std::string_view what) {
        why = "the file ends in " + std::string(what);
        return false;
    }
    std::string_view b_;
    std::size_t pos_ = 0;
};

// Two failures are told apart: when the bytes run out, the reason set by the cursor stands; when a
// value was read but differs, the text gives both numbers. The other expect functions follow the
// same pattern.
bool expect_byte(Cursor& c, std::uint8_t want, std::string& why, std::string_view what) {
    std::uint8_t got = 0;
    if (!c.byte(got, why, what)) return false;
    if (got == want) return true;
    why = std::string(what) + " is " + std::to_string(got) + ", not " + std::to_string(want);
    return false;
}

bool expect_i32(Cursor& c, std::int32_t want, std::string& why, std::string_view what) {
    std::int32_t got = 0;
    if (!c.i32(got, why, what)) return false;
    if (got == want) return true;
    why = std::string(what) + " is " + std::to_string(got) + ", not " + std::to_string(want);
    return false;
}

bool expect_string(Cursor& c, std::string_view want, std::string& why, std::string_view what) {
    std::string_view got;
    if (!c.string(got, why, what)) return false;
    if (got == want) return true;
    why = std::string(what) + " is not \"" + std::string(want) + "\"";
    return false;
}

}  // namespace

std::string encode_game_data(const GameData& data) {
    std::string out;
    // The sum of the parts: 17 for the header, 73 for the library record (1 + 4 + 1 + 67), 33 for
    // the class record with its value, and 1 for the end.
    out.reserve(124);
    out.push_back(static_cast<char>(kSerializedStreamHeader));
    put_i32(out, kRootId);
    put_i32(out, kHeaderId);
    put_i32(out, 1);  // major version
    put_i32(out, 0);  // minor version
    out.push_back(static_cast<char>(kBinaryLibrary));
    put_i32(out, kLibraryId);
    put_string(out, kGameDataLibrary);
    out.push_back(static_cast<char>(kClassWithMembersAndTypes));
    put_i32(out, kRootId);  // the object id: the root object
    put_string(out, kClassName);
    put_i32(out, 1);  // member count
    put_string(out, kMemberName);
    out.push_back(static_cast<char>(kBinaryTypePrimitive));
    out.push_back(static_cast<char>(kPrimitiveBoolean));
    put_i32(out, kLibraryId);
    out.push_back(data.isRated ? 1 : 0);
    out.push_back(static_cast<char>(kMessageEnd));
    return out;
}

std::optional<GameData> decode_game_data(std::string_view bytes, std::string& why) {
    // Applies to callers with bytes from elsewhere too, and catches the extra byte the file reader
    // may pass in.
    if (bytes.size() > kMaxGameDataFileBytes) {
        why = "it is " + std::to_string(bytes.size()) + " bytes, more than the " +
              std::to_string(kMaxGameDataFileBytes) + " a record may have";
        return std::nullopt;
    }
    Cursor c(bytes);
    std::uint8_t value = 0;
    // The chain stops at the first false, so later fields are never read from a wrong position and
    // the reason describes the first mismatch.
    const bool ok = expect_byte(c, kSerializedStreamHeader, why, "the first record type") &&
                    expect_i32(c, kRootId, why, "the header's root id") &&
                    expect_i32(c, kHeaderId, why, "the header's header id") &&
                    expect_i32(c, 1, why, "the header's major version") &&
                    expect_i32(c, 0, why, "the header's minor version") &&
                    expect_byte(c, kBinaryLibrary, why, "the second record type") &&
                    expect_i32(c, kLibraryId, why, "the library id") &&
                    expect_string(c, kGameDataLibrary, why, "the library name") &&
                    expect_byte(c, kClassWithMembersAndTypes, why, "the third record type") &&
                    expect_i32(c, kRootId, why, "the class record's object id") &&
                    expect_string(c, kClassName, why, "the class name") &&
                    expect_i32(c, 1, why, "the member count") &&
                    expect_string(c, kMemberName, why, "the member name") &&
                    expect_byte(c, kBinaryTypePrimitive, why, "the member's binary type") &&
                    expect_byte(c, kPrimitiveBoolean, why, "the member's primitive type") &&
                    expect_i32(c, kLibraryId, why, "the class record's library id") &&
                    c.byte(value, why, "the value of isRated");
    if (!ok) return std::nullopt;
    // A bool is made only from 0 or 1; a 2 is refused, not taken as true.
    if (value > 1) {
        why = "the value of isRated is " + std::to_string(value) + ", not 0 or 1";
        return std::nullopt;
    }
    if (!expect_byte(c, kMessageEnd, why, "the last record type")) return std::nullopt;
    if (!c.at_end()) {
        why = "bytes follow the end of the record";
        return std::nullopt;
    }
    return GameData{value == 1};
}

std::string game_data_json(const GameData& data) {
    nlohmann::ordered_json j;
    j["isRated"] = data.isRated;
    return j.dump();
}

std::optional<GameData> parse_game_data_json(std::string_view text, Log& log) {
    std::string error;
    const auto doc = parse_json(text, error);
    // Two cases end here: text that doesn't parse, where the parser's message is added, and valid
    // JSON such as [1], where there may be no message to add.
    if (!doc || !doc->is_object()) {
        log.errorf("GameData: the text is not a JSON object{}{}", error.empty() ? "" : ": ", error);
        return std::nullopt;
    }
    GameData d;
    // A missing key is no error: the flag keeps its default false and nothing is logged.
    if (auto it = doc->find("isRated"); it != doc->end()) {
        if (it->is_boolean())
            d.isRated = it->get<bool>();
        else
            log.error("GameData: \"isRated\" is not a flag; it keeps false");
    }
    return d;
}

std::optional<GameData> read_game_data_file(const std::filesystem::path& path, Log& log,
                                            bool* exists) {
    // Cleared first, so the ENOENT return just below is the only way out that leaves it false.
    if (exists) *exists = false;
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link fails the plain-file test below even when
    // it points at a good record.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        // The path couldn't be examined, which doesn't prove it is empty, so the caller is told
        // that something is there.
        if (exists) *exists = true;
        log.errorf("GameData: {} cannot be looked at ({}); no record read", path.string(),
                   std::strerror(errno));
        return std::nullopt;
    }
    if (exists) *exists = true;
    // Tested before opening, because opening a named pipe for reading could block until a writer
    // appears.
    if (!S_ISREG(st.st_mode)) {
        log.errorf("GameData: {} is not a plain file; no record read", path.string());
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxGameDataFileBytes) {
        log.errorf("GameData: {} is {} bytes, more than the {} a record may have; no record read",
                   path.string(), static_cast<std::uint64_t>(st.st_size), kMaxGameDataFileBytes);
        return std::nullopt;
    }
    // O_NOFOLLOW covers the time between the lstat and this open: a link put there meanwhile makes
    // the open fail. O_CLOEXEC keeps the descriptor out of programs the process starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        log.errorf("GameData: {} cannot be read ({}); no record read", path.string(),
                   std::strerror(errno));
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew since it was looked at.
    std::string bytes(kMaxGameDataFileBytes + 1, '\0');
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the buffer is full,
    // the file ends or an error occurs. An interrupted read is tried again. Other errors aren't
    // logged here: the bytes read so far go to the decoder, which refuses a cut record.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    std::string why;
    auto record = decode_game_data(bytes, why);
    if (!record) log.errorf("GameData: {} holds no saved-game record: {}", path.string(), why);
    return record;
}

bool write_game_data_file(const std::filesystem::path& path, const GameData& data, Log& log) {
    const FileReplaceResult written = replace_file(path, encode_game_data(data));
    if (written.ok) return true;
    // Tells the stage of the failure: the temporary file could not be opened, or a later step
    // failed.
    if (!written.opened) {
        log.errorf("GameData: {}.tmp cannot be written ({}); the saved-game record is not saved",
                   path.string(), written.why);
    } else {
        log.errorf("GameData: {} could not be replaced ({}); the old file is left as it was",
                   path.string(), written.why);
    }
    return false;
}

}  // namespace mr::game
