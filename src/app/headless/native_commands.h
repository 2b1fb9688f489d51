#pragma once
// The runner and the native bridge: every call into the native library is traced (kind
// `native`, with `method` and `arguments`), and scripts check and answer it:
//
//   expect-native METHOD [ARG...]  a call of METHOD whose first arguments are ARG...
//                                  happened since the previous expect-native (or the start)
//   dialog yes|no                  the open alert is answered as its button would
//   webview TEXT                   the shown exit panel answers TEXT, as the exit page
//                                  would ("close", "no", "rateit", a store identifier, ...)
//
// The answers reach "PluginManager" on the next frame, which these commands run.

namespace mr::headless {

class Runner;

/// Adds the trace of native calls and the three commands to `runner`.
void register_native_commands(Runner& runner);

}  // namespace mr::headless
