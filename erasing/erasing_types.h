// Registers the erasing gameplay's component types with the loader.
#pragma once

namespace game {

void RegisterErasingTypes();

}  // namespace game
