// Registers the publishing glue's component types (OvrinProgressBar) with the loader.
#pragma once

namespace game {

void RegisterPublishingTypes();

}  // namespace game
