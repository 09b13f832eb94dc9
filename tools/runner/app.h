// The `rubout` program: parses the command line, starts the engine and the game, runs frames
// (windowed, or headless on virtual clocks with an optional script and trace), and returns the
// exit status documented in docs/runner.md.
#pragma once

#include <functional>

#include "tools/runner/auto_player.h"

namespace runner {

// 0 finished, 1 the game failed to start, 2 bad command line or script, 3 an `until` timed out,
// 4 a level a solve (or --autoplay) played was not won within its frames.
// `onLevel`, when set, receives each level --autoplay plays instead of its printed line.
int RunRubout(int argc, char** argv, const std::function<void(const LevelReport&)>& onLevel = {});

}  // namespace runner
