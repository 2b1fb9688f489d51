// Calls on the service object by operation name: the call reaches the operation with its
// argument, and the two ways it cannot happen are told apart in the log.

#include <gtest/gtest.h>

#include <string>

#include "platform/component.h"
#include "platform/game.h"
#include "state/service_calls.h"

namespace mr::game {
namespace {

// The constructor binds one operation, and its handler keeps the argument's text in `got`, so a
// test can see that the operation ran and what it was given. The handler captures this, so it must
// not run once the component is gone.
class Services final : public Component {
public:
    Services() {
        bind("RateUS", [this](const Value& v) { got = value_text(v); });
    }
    // Differs from the argument the tests pass, so an operation that never ran cannot look like
    // one that received it.
    std::string got = "(not called)";
};

// Each row gets a Game of its own, so a log line left by one row cannot satisfy the search in
// another.
TEST(ServiceCalls, ReachesTheOperationOrSaysWhyNot) {
    struct Case {
        const char* name;
        bool object;
        const char* operation;
        ServiceCall result;
        const char* logged;  // "" for nothing
        LogLevel level = LogLevel::info;
    };
    const Case cases[] = {
        {"the operation runs", true, "RateUS", ServiceCall::done, ""},
        {"no service object", false, "RateUS", ServiceCall::no_service_object,
         "No service object; RateUS skipped", LogLevel::info},
        {"no such operation", true, "MoreGames", ServiceCall::no_operation,
         "The service object has no operation \"MoreGames\"; skipped", LogLevel::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        if (c.object) game.create_object("PluginManager").add_component<Services>();
        EXPECT_EQ(call_service(game, c.operation, std::string("five stars")), c.result);
        // A second call on the same game: the bool form has to be true for `done` alone and false
        // for both failures.
        EXPECT_EQ(call_plugin_manager(game, c.operation), c.result == ServiceCall::done);
        EXPECT_EQ(service_object_exists(game), c.object);
        // Text and level must match on the same line; a right message at the wrong level fails the
        // row.
        if (*c.logged) {
            bool found = false;
            for (const LogLine& line : game.log().lines())
                found = found || (line.text == c.logged && line.level == c.level);
            EXPECT_TRUE(found) << c.logged;
        } else {
            // Both failure messages contain "skipped", so its absence shows that neither was
            // logged.
            EXPECT_FALSE(game.log().contains("skipped"));
        }
    }
}

TEST(ServiceCalls, TheArgumentArrives) {
    Game game;
    auto& services = game.create_object("PluginManager").add_component<Services>();
    EXPECT_EQ(call_service(game, "RateUS", std::string("five stars")), ServiceCall::done);
    EXPECT_EQ(services.got, "five stars");
}

}  // namespace
}  // namespace mr::game
