#pragma once
// The runner and the page reports: every analytics sink line is traced (kind `analytics`,
// with the line's fields under `event`).

namespace mr::headless {

class Runner;

/// Adds the trace of analytics lines to `runner`.
void register_analytics_trace(Runner& runner);

}  // namespace mr::headless
