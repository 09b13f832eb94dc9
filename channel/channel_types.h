// Registers the channel layer's component types (LumoManager, LumoChannel, LumoDataManager and
// the channel screens) with the loader.
#pragma once

namespace game {

void RegisterChannelTypes();

}  // namespace game
