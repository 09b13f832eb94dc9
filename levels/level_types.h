// Registers the level subsystem's asset and component types with the loader.
#pragma once

namespace game {

void RegisterLevelTypes();

}  // namespace game
