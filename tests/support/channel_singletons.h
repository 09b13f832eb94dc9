// The channel singletons (LumoManager, LumoChannel) forgotten for one test: a new run of the game
// in the same process when it is made, and again when it goes out of scope, so that the next
// test finds neither a stale instance nor the quitting flag a destroyed world left behind; and
// Restart, a new run within a test (for tables of cases).
#pragma once

#include <memory>

#include "channel/lumo_channel.h"
#include "channel/lumo_manager.h"
#include "engine/core/world.h"
#include "engine/sdk/stand_ins.h"

namespace game::testsupport {

class FreshChannelSingletons {
  public:
    // Forgets both singletons.
    FreshChannelSingletons() { Forget(); }
    // Forgets both singletons; the world they lived in should be gone by then.
    ~FreshChannelSingletons() { Forget(); }
    FreshChannelSingletons(const FreshChannelSingletons&) = delete;
    FreshChannelSingletons& operator=(const FreshChannelSingletons&) = delete;

    // Forgets both singletons now: after one world is destroyed and before the next one asks.
    static void Forget() {
        LumoManager::ResetForNewRun();
        LumoChannel::ResetForNewRun();
    }
    // A new run of the game: `world` destroyed, both singletons forgotten, then a new world (the
    // current one) in its place with `sdk` attached to it.
    static void Restart(std::unique_ptr<engine::World>& world, engine::sdk::StandIns& sdk) {
        world.reset();
        Forget();
        world = std::make_unique<engine::World>();
        sdk.Attach(*world);
    }
};

}  // namespace game::testsupport
