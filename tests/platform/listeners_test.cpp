// Listeners and subscriptions, on their own and as the store and the log offer them: any
// number of listeners, each ended by its subscription, and changes to the listening while
// a notification runs.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/listeners.h"
#include "platform/log.h"
#include "platform/store.h"

namespace mr {
namespace {

TEST(Listeners, EveryListenerHearsInOrderUntilItsSubscriptionEnds) {
    Listeners<int> source;
    std::vector<std::string> heard;
    Subscription a = source.subscribe([&](int n) { heard.push_back("a" + std::to_string(n)); });
    std::optional<Subscription> b =
        source.subscribe([&](int n) { heard.push_back("b" + std::to_string(n)); });
    Subscription c = source.subscribe([&](int n) { heard.push_back("c" + std::to_string(n)); });
    source.notify(1);
    b.reset();  // destroyed
    source.notify(2);
    a.reset();  // ended by hand
    Subscription moved = std::move(c);
    source.notify(3);
    c.reset();  // the moved-from handle no longer holds anything
    source.notify(4);
    moved.reset();
    source.notify(5);
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2", "c3", "c4"}));
    EXPECT_TRUE(source.empty());
}

// What a listener does to the listening while it is being called, and who hears the
// current event and the next one.
TEST(Listeners, ChangesDuringANotificationAreSafe) {
    struct Case {
        const char* name;
        // Runs inside listener "b" during the first event; `subs` holds a, b, c.
        std::function<void(std::vector<Subscription>& subs, Listeners<int>& source,
                           std::vector<std::string>& heard)>
            act;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"a listener ends its own subscription",
         [](auto& subs, auto&, auto&) { subs[1].reset(); },
         {"a1", "b1", "c1", "a2", "c2"}},
        {"a listener ends a later one's: that one is not called even now",
         [](auto& subs, auto&, auto&) { subs[2].reset(); },
         {"a1", "b1", "a2", "b2"}},
        {"a listener ends an earlier one's",
         [](auto& subs, auto&, auto&) { subs[0].reset(); },
         {"a1", "b1", "c1", "b2", "c2"}},
        {"a listener adds one: it hears from the next event on",
         [](auto& subs, auto& source, auto& heard) {
             subs.push_back(
                 source.subscribe([&heard](int n) { heard.push_back("d" + std::to_string(n)); }));
         },
         {"a1", "b1", "c1", "a2", "b2", "c2", "d2"}},
        {"a listener raises an event: everybody hears it after the current one",
         [](auto&, auto& source, auto&) { source.notify(9); },
         {"a1", "b1", "c1", "a9", "b9", "c9", "a2", "b2", "c2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listeners<int> source;
        std::vector<std::string> heard;
        std::vector<Subscription> subs;
        subs.reserve(8);
        bool first = true;
        auto say = [&heard](const char* who, int n) { heard.push_back(who + std::to_string(n)); };
        subs.push_back(source.subscribe([&](int n) { say("a", n); }));
        subs.push_back(source.subscribe([&](int n) {
            say("b", n);
            if (first) {
                first = false;
                c.act(subs, source, heard);
            }
        }));
        subs.push_back(source.subscribe([&](int n) { say("c", n); }));
        source.notify(1);
        source.notify(2);
        EXPECT_EQ(heard, c.want);
    }
}

TEST(Listeners, ASubscriptionMayOutliveItsSource) {
    Subscription kept;
    {
        Listeners<int> source;
        kept = source.subscribe([](int) {});
    }
    kept.reset();  // the source is gone: nothing to do, nothing to crash on
    EXPECT_FALSE(kept);
}

TEST(Listeners, TheStoreAndTheLogTakeAnyNumberOfListeners) {
    auto store = make_memory_store();
    Log log(false);
    std::vector<std::string> heard;
    Subscription trace = store->subscribe([&](const StoreChange& c) {
        heard.push_back("trace " + c.key);
        // The trace's own log line while the store notifies.
        log.info("wrote " + c.key);
    });
    Subscription hud =
        store->subscribe([&](const StoreChange& c) { heard.push_back("hud " + c.key); });
    Subscription log_a = log.subscribe([&](const LogLine& l) {
        heard.push_back("log a: " + l.text);
        if (l.text == "wrote TotalCoins") log.info("echo");  // a listener that logs
    });
    Subscription log_b =
        log.subscribe([&](const LogLine& l) { heard.push_back("log b: " + l.text); });
    store->set_int("TotalCoins", 5);
    hud.reset();
    log_b.reset();
    store->delete_key("TotalCoins");
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "trace TotalCoins", "log a: wrote TotalCoins", "log b: wrote TotalCoins",
                         "log a: echo", "log b: echo", "hud TotalCoins",  //
                         "trace TotalCoins", "log a: wrote TotalCoins", "log a: echo"}));
    // Every line was recorded, in the order written.
    ASSERT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(log.lines()[1].text, "echo");
}

}  // namespace
}  // namespace mr
