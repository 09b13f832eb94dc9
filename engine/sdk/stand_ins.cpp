/*
 * Makes the newest set of SDKs the current one, remembers the set it replaced, and ticks
 * publishing and channel from the world's frames once attached. Sets must be destroyed in reverse
 * order of creation, since each destructor puts back the set that was current before it.
 */
#include "engine/sdk/stand_ins.h"

#include "engine/core/object.h"
#include "engine/sdk/recorder.h"

namespace engine::sdk {
namespace {

StandIns* g_current = nullptr;

}  // namespace

StandIns::StandIns(TextTables texts, const std::filesystem::path& outbox)
    : publishing_(std::move(texts)), previous_(g_current) {
    Recorder::ForgetQueries();
    if (!outbox.empty()) Recorder::OpenOutbox(outbox);
    // Done last, so that when opening the outbox throws, the earlier set stays current.
    g_current = this;
}

StandIns::~StandIns() {
    // The world may already be gone, so its pointer is compared with the current world before it
    // is used.
    if (world_ && World::CurrentOrNull() == world_) world_->RemoveSystem(this);
    Recorder::CloseOutbox();
    Recorder::ForgetQueries();
    g_current = previous_;
}

StandIns& StandIns::Current() {
    if (!g_current) throw MissingReferenceError("StandIns");
    return *g_current;
}

StandIns* StandIns::CurrentOrNull() {
    return g_current;
}

void StandIns::Attach(World& world) {
    // Leaves the earlier world first, so that one set is not ticked by two worlds.
    if (world_ && World::CurrentOrNull() == world_) world_->RemoveSystem(this);
    world_ = &world;
    world.AddSystem(this);
}

void StandIns::Loads() {
    if (!world_) return;
    const FrameClock& clock = world_->Clock();
    publishing_.Tick(clock.frame, clock.realTime);
    channel_.Tick(clock.frame, clock.realTime);
}

}  // namespace engine::sdk
