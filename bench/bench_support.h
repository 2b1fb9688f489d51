#pragma once
// What the benchmarks share: a game that keeps its log to itself, so the figures are not
// mixed with log lines.

#include "platform/game.h"

namespace mr::bench {

/// A game configuration that does not echo its log.
inline GameConfig quiet() {
    GameConfig c;
    c.echo_log = false;
    return c;
}

}  // namespace mr::bench
