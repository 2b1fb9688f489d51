/*
 * Fills the two configuration records and keeps the flag that tells when both exist.
 * AcceptCommonData and AcceptBaseData pass their own slot, parser and fallback to one shared
 * routine, accept, which stops at the first source that yields a record; a good download therefore
 * never touches the disk. The component registers itself in awake, and other code then finds it,
 * and the records with it, through Instance.
 */
#include "services/server_data_handler.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/asset_path.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "services/instance.h"

namespace mr::game {

std::string_view config_source_name(ConfigSource source) {
    switch (source) {
        case ConfigSource::downloaded:
            return "downloaded";
        case ConfigSource::packaged:
            return "packaged";
        case ConfigSource::built_in:
            return "built-in";
    }
    return "built-in";
}

game::CommonData built_in_common_data() {
    return default_common_data();
}

game::BaseData built_in_base_data(std::string_view app_version) {
    // Only the two texts and the version pair are replaced below; the remaining fields, such as
    // delays and ad lists, stay as default_base_data set them.
    game::BaseData d = default_base_data();
    d.RatePopUp.message = "Enjoying Morning Route? &#10;  Please rate the school bus!";
    d.SharePopUp.message = "Driving the school bus in Morning Route! &#10;  Share it!";
    // The built-in record ships with this very build, so it names this build's version:
    // without a document the game never asks the player to update.
    d.version.armv7 = std::string(app_version);
    d.version.x86 = std::string(app_version);
    return d;
}

ServerDataHandler* ServerDataHandler::Instance(Game& game) {
    return instance_of<ServerDataHandler>(game);
}

void ServerDataHandler::load(FieldReader& r) {
    r.read("CommomDataFileName", CommomDataFileName);
    r.read("BaseDataFileName", BaseDataFileName);
}

void ServerDataHandler::awake() {
    set_instance(game(), *this);
}

std::optional<std::string> ServerDataHandler::read_packaged(std::string_view name) const {
    std::string why;
    const std::string reference = "services/" + std::string(name) + ".txt";
    const std::optional<std::filesystem::path> file =
        asset_file(game().asset_dir(), reference, why);
    if (!file) {
        log().errorf("ServerData: the packaged document \"{}\" is not read: {}", reference, why);
        return std::nullopt;
    }
    // With an error code passed in, file_size reports failure through it instead of throwing, so
    // accept can still go on to the built-in record.
    std::error_code ec;
    const auto size = std::filesystem::file_size(*file, ec);
    if (ec) {
        log().errorf("ServerData: the packaged document {} cannot be read ({})", reference,
                     ec.message());
        return std::nullopt;
    }
    // Tested before the text is loaded, so an oversized file is never read into memory. The limit
    // itself is allowed: 1048576 bytes pass, 1048577 do not.
    if (size > kMaxServerDocumentBytes) {
        log().errorf(
            "ServerData: the packaged document {} is {} bytes, more than the {} a "
            "document may have; not read",
            reference, size, kMaxServerDocumentBytes);
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without the end bit and stops here,
    // instead of passing for an empty document.
    if (!in.good() && !in.eof()) {
        log().errorf("ServerData: the packaged document {} cannot be read", reference);
        return std::nullopt;
    }
    return text;
}

// The slot is assigned only from a successful parse or from built_in, so it never holds a
// half-read record. A repeated call replaces whatever an earlier one stored.
template <typename Record, typename Parse, typename BuiltIn>
ConfigSource ServerDataHandler::accept(std::optional<Record>& slot, std::string_view record,
                                       const std::string& file_name,
                                       const std::optional<std::string>& downloaded, Parse parse,
                                       BuiltIn built_in) {
    // Tests presence, not content: an empty downloaded text is still parsed and its refusal logged
    // as an error, while nullopt gives only an information line.
    if (downloaded) {
        if (auto parsed = parse(*downloaded, log(), "downloaded " + std::string(record))) {
            slot = std::move(*parsed);
            log().infof("ServerData: {} taken from the downloaded document", record);
            return ConfigSource::downloaded;
        }
        log().errorf("ServerData: the downloaded {} does not parse; trying the packaged copy",
                     record);
    } else {
        log().infof("ServerData: {} was not downloaded; trying the packaged copy", record);
    }
    // A failure of either step needs no message here, because read_packaged and the parser log
    // their own reasons.
    if (auto text = read_packaged(file_name)) {
        if (auto parsed = parse(*text, log(), "packaged " + std::string(record))) {
            slot = std::move(*parsed);
            log().infof("ServerData: {} taken from the packaged copy {}.txt", record, file_name);
            return ConfigSource::packaged;
        }
    }
    slot = built_in();
    log().errorf("ServerData: no packaged {} could be used; using the built-in record", record);
    return ConfigSource::built_in;
}

ConfigSource ServerDataHandler::AcceptCommonData(const std::optional<std::string>& downloaded) {
    const ConfigSource s = accept(
        CommonData, "CommonData", CommomDataFileName, downloaded,
        [](std::string_view t, Log& l, const std::string& src) {
            return parse_common_data(t, l, src);
        },
        [] { return built_in_common_data(); });
    // Both Accept methods recompute this, so the records may arrive in either order; after the
    // first one alone it is false.
    isInitilized = CommonData && BaseData;
    return s;
}

ConfigSource ServerDataHandler::AcceptBaseData(const std::optional<std::string>& downloaded) {
    // The fallback lambda below holds this string by reference, which works because accept calls
    // it before returning.
    const std::string version = game().app().version();
    const ConfigSource s = accept(
        BaseData, "BaseData", BaseDataFileName, downloaded,
        [](std::string_view t, Log& l, const std::string& src) {
            return parse_base_data(t, l, src);
        },
        [&] { return built_in_base_data(version); });
    isInitilized = CommonData && BaseData;
    return s;
}

}  // namespace mr::game
