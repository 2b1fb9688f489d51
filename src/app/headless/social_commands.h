#pragma once
// Runner commands that script the social services' stand-in (services/social_sdk.h):
//   social facebook|twitter ok NAME     the next logins succeed as NAME
//   social facebook|twitter fail        the next logins fail
//   push available                      the push service is there (start-ups after this)
// A "native" trace line (method "social") for every call the stand-in receives, and a
// "clipboard" trace line with every text the game puts on the clipboard.

namespace mr::headless {

class Runner;

void register_social_commands(Runner& runner);

}  // namespace mr::headless
