/*
 * Moves the app between running and suspended, and handles memory shortage and GPU context loss.
 * The world's suspended flag is the only record of the state: each transition returns early when
 * the flag already says it was made, so repeated notifications are harmless. On the way back the
 * graphics device is restored before the world resumes, and sound is unpaused last.
 */
#include "engine/platform/app_lifecycle.h"

#include <fmt/format.h>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/platform/preferences.h"
#include "engine/render/device.h"
#include "engine/render/texture_cache.h"

namespace engine {

void AppLifecycle::EnterBackground(World& world) {
    if (world.Suspended()) return;
    // A mobile system may end a background app without further notice, so progress is saved before
    // anything else.
    PlayerPrefs::Commit();
    InputState& input = world.GetInput();
    // The finger is gone when the app comes back: the first frame there sees the press end.
    if (input.PointerHeld()) input.QueuePointer(0, PointerPhase::Up, input.PointerPosition());
    if (AudioMixer* mixer = AudioMixer::CurrentOrNull()) mixer->SetPaused(true);
    if (GraphicsDevice* device = GraphicsDevice::Current()) device->PrepareForContextLoss();
    world.Suspend();
    Log::Info("app: background");
    Trace::Emit("app", {{"op", "background"}});
}

void AppLifecycle::EnterForeground(World& world) {
    if (!world.Suspended()) return;
    if (GraphicsDevice* device = GraphicsDevice::Current()) device->ResumeAfterBackground();
    world.Resume();
    if (AudioMixer* mixer = AudioMixer::CurrentOrNull()) mixer->SetPaused(false);
    Log::Info("app: foreground");
    Trace::Emit("app", {{"op", "foreground"}});
}

void AppLifecycle::LowMemory() {
    size_t dropped = 0;
    // With no asset database the count stays 0 and the art is still dropped.
    if (AssetDatabase* assets = AssetDatabase::CurrentOrNull()) dropped = assets->UnloadUnused();
    // Art decoded (or uploaded) for a load that has not come yet is decoded again when it does.
    const size_t art = TextureCache::Instance().DropUnclaimed();
    // The art size is in bytes: 1572864 / 1048576 is logged as 1.5 MB, while the trace keeps the
    // raw count.
    Log::Info(
        fmt::format("app: low memory, dropped {} cached assets and {:.1f} MB of art decoded "
                    "ahead",
                    dropped, static_cast<double>(art) / (1 << 20)));
    Trace::Emit("app", {{"op", "low-memory"}, {"dropped", dropped}, {"art", art}});
}

void AppLifecycle::LoseGpuContext() {
    if (GraphicsDevice* device = GraphicsDevice::Current()) device->LoseContext();
    Log::Info("app: the GL context was lost and made again");
    Trace::Emit("app", {{"op", "lose-context"}});
}

}  // namespace engine
