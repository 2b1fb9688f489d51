// The common configuration document as downloaded: parsed by type, with the packaged copy
// and the built-in record behind it.

#include "fuzz_support.h"
#include "services/server_data_handler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mr::Game game(mr::fuzz::quiet_game());
    auto& handler =
        game.create_object("PluginManager").add_component<mr::game::ServerDataHandler>();
    game.flush();
    handler.AcceptCommonData(std::string(reinterpret_cast<const char*>(data), size));
    if (!handler.CommonData) std::abort();
    // What was read writes out and reads back the same.
    const std::string text = mr::game::to_json(*handler.CommonData);
    if (mr::game::parse_common_data(text, game.log(), "fuzz") != handler.CommonData) std::abort();
    return 0;
}
