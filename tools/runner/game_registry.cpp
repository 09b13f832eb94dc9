#include "tools/runner/game_registry.h"

namespace game {

void RegisterGameTypes() {}

void DeclareGameSettings() {}

}  // namespace game
