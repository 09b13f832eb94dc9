// The game's part of start-up that the runner calls: registering the game's component and asset
// types and declaring its run settings. Each subsystem adds its own calls here.
#pragma once

namespace game {

// Registers every component and asset type of the game with the engine's type registry.
void RegisterGameTypes();
// Declares the game's run settings (those `--set` may override).
void DeclareGameSettings();

}  // namespace game
