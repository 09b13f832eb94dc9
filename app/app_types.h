// Registers the application frame's asset and component types with the loader.
#pragma once

namespace game {

void RegisterAppTypes();

}  // namespace game
