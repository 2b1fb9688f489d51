/*
 * Copies analytics lines into the runner's trace.
 */
#include "app/headless/analytics_trace.h"

#include <string>

#include "app/headless/runner.h"
#include "services/analytics_handler.h"

namespace mr::headless {

void register_analytics_trace(Runner& runner) {
    runner.keep(game::on_analytics_line(runner.game(), [&runner](const std::string& line) {
        // The line is inserted unquoted, so it must already be valid JSON.
        runner.trace_event("analytics", [&](std::string& s) { s += ",\"event\":" + line; });
    }));
}

}  // namespace mr::headless
