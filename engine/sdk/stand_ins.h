// The three stand-in SDKs of a run (publishing, channel, analytics) and the frame system that
// advances them on the world's clocks, so headless runs stay deterministic. The runner makes one
// after loading the SDK configs (sdk_config.h) and the texts (texts.h); tests make their own.
// While it exists it is the current set, which the game's interface headers in publishing/ and
// channel/ reach.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/core/world.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/channel.h"
#include "engine/sdk/publishing.h"
#include "engine/sdk/texts.h"

namespace engine::sdk {

class StandIns : public FrameSystem {
  public:
    // `outbox`: the file every call is appended to (empty: no outbox). Throws
    // std::runtime_error naming the file when it cannot be opened. Becomes the current set.
    StandIns(TextTables texts, const std::filesystem::path& outbox);
    ~StandIns() override;
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    // The current set; throws MissingReferenceError when none exists.
    static StandIns& Current();
    static StandIns* CurrentOrNull();

    // Takes part in `world`'s frames from now on. The world may be destroyed first (the
    // runner's order); otherwise the set leaves it when destroyed.
    void Attach(World& world);

    Publishing& GetPublishing() { return publishing_; }
    Channel& GetChannel() { return channel_; }
    Analytics& GetAnalytics() { return analytics_; }

    // FrameSystem: advances the stand-ins before Start and Update run.
    void Loads() override;

  private:
    Publishing publishing_;
    Channel channel_;
    Analytics analytics_;
    World* world_ = nullptr;
    StandIns* previous_ = nullptr;
};

}  // namespace engine::sdk
