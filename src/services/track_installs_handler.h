#pragma once
// TrackInstallsHandler: counts this install once on the studio's counting server. The
// count is asked for at every start until a request succeeds; then "CountIncreasedOnInstall"
// holds "Increased" and no start asks again. A transport error, a time-out or a status of
// 400 and above (a 500 among them) is a failure, retried at the next start.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// `text` with every byte but letters, digits and "-._~" written as %XX (a query value).
std::string percent_encode_query(std::string_view text);

class TrackInstallsHandler final : public Component {
public:
    static TrackInstallsHandler* Instance(Game& game);

    bool isInitialized = false;
    /// Path of the counter on the services host (scene-set).
    std::string TrackServer = "/gdgbk/installcount.php";

    void load(FieldReader& r);
    void awake() override;
    void update() override;

    void Initialize();

private:
    bool wait_frame_ = false;
    std::uint64_t resume_frame_ = 0;
};

}  // namespace mr::game
