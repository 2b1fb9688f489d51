#pragma once
// The service object's owner of the two configuration records. The start-up sequence hands
// it each document as it was downloaded (or nothing, when the download failed); the
// handler takes the first of these that parses, and logs each step:
//
//   1. the downloaded text;
//   2. the copy packaged with the game, assets/services/<name>.txt;
//   3. the built-in record (the default record with this game's own wording).
//
// So a record is always in place once a document has been handed over, whatever the
// network and the packaged files hold. Readers reach the records through the instance
// and never write them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "services/server_data.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// Where a record came from.
enum class ConfigSource { downloaded, packaged, built_in };

/// The name of a source for the log: "downloaded", "packaged", "built-in".
std::string_view config_source_name(ConfigSource source);

/// The built-in records: the default record with this game's own texts, naming
/// `app_version` as the latest version for both processor families.
game::CommonData built_in_common_data();
game::BaseData built_in_base_data(std::string_view app_version);

class ServerDataHandler final : public Component {
public:
    /// The running game's instance, or null.
    static ServerDataHandler* Instance(Game& game);

    /// The records; absent until a document has been handed over.
    std::optional<game::CommonData> CommonData;
    std::optional<game::BaseData> BaseData;
    /// Set once both records are in place.
    bool isInitilized = false;
    /// Names (without extension) of the packaged documents under assets/services/.
    std::string CommomDataFileName = "CommonData";
    std::string BaseDataFileName = "BaseData";

    void load(FieldReader& r);
    void awake() override;

    /// Takes the common record from `downloaded` (nullopt: the download failed), else
    /// the packaged copy, else the built-in record. Returns which one it took.
    ConfigSource AcceptCommonData(const std::optional<std::string>& downloaded);
    /// The same for the game record; sets isInitilized once both records are in place.
    ConfigSource AcceptBaseData(const std::optional<std::string>& downloaded);

    /// The packaged document `name` (".txt" added), or nullopt (error logged) when it is
    /// missing, unreadable, larger than kMaxServerDocumentBytes or outside the assets.
    std::optional<std::string> read_packaged(std::string_view name) const;

private:
    template <typename Record, typename Parse, typename BuiltIn>
    ConfigSource accept(std::optional<Record>& slot, std::string_view record,
                        const std::string& file_name, const std::optional<std::string>& downloaded,
                        Parse parse, BuiltIn built_in);
};

}  // namespace mr::game
