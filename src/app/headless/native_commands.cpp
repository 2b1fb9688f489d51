/*
 * Traces the calls that the native port reports, keeps them for checking, and answers the dialogs
 * and pages of the desktop library. A callback on the port writes the trace and appends to a log
 * shared with expect-native, which searches forward from a mark. The dialog and webview commands
 * go the other way: they hand an answer to the desktop library and run a frame.
 */
#include "app/headless/native_commands.h"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "services/desktop_native_library.h"
#include "services/native_library.h"

namespace mr::headless {

namespace {

// Numbers and booleans keep their JSON type in the trace. The last line takes what is left as a
// bool, so a new alternative in NativeArg needs its own branch before it, or std::get throws.
nlohmann::json arg_json(const game::NativeArg& a) {
    if (const auto* s = std::get_if<std::string>(&a)) return *s;
    if (const auto* i = std::get_if<std::int32_t>(&a)) return *i;
    if (const auto* l = std::get_if<std::int64_t>(&a)) return *l;
    return std::get<bool>(a);
}

// The calls seen so far and where the next expect-native starts looking.
struct NativeLog {
    std::vector<game::NativeCall> calls;
    std::size_t mark = 0;
};

std::string describe(const game::NativeCall& c) {
    std::string s = c.method;
    for (const auto& a : c.args) s += " \"" + game::native_arg_text(a) + "\"";
    return s;
}

// Null when the port's library is of another type; both answering commands test for that.
game::DesktopNativeLibrary* desktop_library(Runner& r) {
    return dynamic_cast<game::DesktopNativeLibrary*>(game::native_port(r.game()).library());
}

}  // namespace

void register_native_commands(Runner& runner) {
    auto seen = std::make_shared<NativeLog>();
    runner.keep(game::native_port(runner.game()).on_call([&runner, seen](game::NativeCall c) {
        runner.trace_event("native", [&](std::string& s) {
            nlohmann::json args = nlohmann::json::array();
            for (const auto& a : c.args) args.push_back(arg_json(a));
            // The method name also goes through the JSON writer, which quotes and escapes it.
            s += ",\"method\":" + nlohmann::json(c.method).dump(
                                      -1, ' ', false, nlohmann::json::error_handler_t::replace);
            s += ",\"arguments\":" +
                 args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        });
        // Moved only after the trace, which reads `c` by reference.
        seen->calls.push_back(std::move(c));
    }));

    runner.add_command("expect-native", shape(1, 16), [seen](Runner&, const Command& cmd) {
        const std::string& method = cmd.args[0];
        for (std::size_t i = seen->mark; i < seen->calls.size(); ++i) {
            const game::NativeCall& c = seen->calls[i];
            // The count includes METHOD itself, so calls with too few arguments are skipped before
            // c.args[a - 1] is read. Extra arguments of the call are ignored.
            if (c.method != method || c.args.size() + 1 < cmd.args.size()) continue;
            bool same = true;
            // Arguments are compared as text: an integer 5 matches the script's "5".
            for (std::size_t a = 1; a < cmd.args.size() && same; ++a)
                same = game::native_arg_text(c.args[a - 1]) == cmd.args[a];
            if (!same) continue;
            // Only a match moves the mark, to just after it; earlier calls that did not match
            // can't be found any more.
            seen->mark = i + 1;
            return Outcome::ok();
        }
        std::string found;
        // Lists at most the first eight calls after the mark, to keep the message short.
        for (std::size_t i = seen->mark; i < seen->calls.size() && i < seen->mark + 8; ++i)
            found += (found.empty() ? "" : "; ") + describe(seen->calls[i]);
        return Outcome::fail(found.empty() ? "no native call since the last check"
                                           : "the native calls since the last check: " + found);
    });

    CommandShape answer = shape(1, 1);
    answer.check = [](const std::vector<std::string>& a) -> std::string {
        return a[0] == "yes" || a[0] == "no" ? "" : "dialog takes yes or no";
    };
    runner.add_command("dialog", answer, [](Runner& r, const Command& cmd) {
        game::DesktopNativeLibrary* lib = desktop_library(r);
        if (!lib) return Outcome::fail("the desktop's native stand-in is not running");
        if (!lib->answer_alert(cmd.args[0])) return Outcome::fail("no alert is open");
        // Reached only when an open alert took the answer, so a failed command runs no frame.
        r.frames(1);
        return Outcome::ok();
    });

    runner.add_command("webview", shape(1, 1), [](Runner& r, const Command& cmd) {
        game::DesktopNativeLibrary* lib = desktop_library(r);
        if (!lib) return Outcome::fail("the desktop's native stand-in is not running");
        if (!lib->answer_page(cmd.args[0])) return Outcome::fail("the exit panel is not shown");
        r.frames(1);
        return Outcome::ok();
    });
}

}  // namespace mr::headless
