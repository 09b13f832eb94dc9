// Registers the channel layer's component types (LumoManager, LumoChannel) with the loader.
#pragma once

namespace game {

void RegisterChannelTypes();

}  // namespace game
