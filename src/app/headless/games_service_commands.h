#pragma once
// The runner and the games service: every call into the service is traced (kind `native`,
// method "gamesService", arguments [call, args...]), and scripts check and script it:
//
//   games-service auth ok|fail [MESSAGE]   how the next sign-ins end
//   games-service open ok|fail             how opening a saved game ends
//   games-service read ok|fail [TEXT]      how reading it ends, and the bytes it holds
//   games-service network on|off           whether the service needs the network (on)
//   expect-games-service CALL [ARG...]     a call CALL ("authenticate", "open", "read",
//                                          "commit", "reportScore", "reportProgress",
//                                          "incrementAchievement", "showLeaderboard",
//                                          "showAchievements", "signOut") whose first
//                                          arguments are ARG... happened since the previous
//                                          expect-games-service (or the start)
//
// The first games-service command puts the scripted service in place of the desktop's
// folder service; a run without one keeps the folder service (--cloud-folder DIR).

namespace mr::headless {

class Runner;

void register_games_service_commands(Runner& runner);

}  // namespace mr::headless
