// The game's part of start-up that the runner (and the tests and tools) call: registering the
// game's component and asset types, declaring its run settings, and what runs when the
// application starts. It names every subsystem, so it sits at the top of the game, in app/; each
// subsystem adds its own calls here.
#pragma once

namespace game {

// Registers every component and asset type of the game with the engine's type registry.
void RegisterGameTypes();
// Declares the game's run settings (those `--set` may override).
void DeclareGameSettings();
// Runs once when the application starts, before the first scene loads.
void OnApplicationStart();

}  // namespace game
