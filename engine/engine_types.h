// The registration of the engine's own component types with the asset loader's type registry.
// It sits above the engine's modules (it knows them all), so that none of them has to know the
// others for it; the game registers its types on top (app/game_registry.h).
#pragma once

namespace engine {

// Registers Transform and the rendering, UI and audio components (idempotent).
void RegisterEngineTypes();

}  // namespace engine
