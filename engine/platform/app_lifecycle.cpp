#include "engine/platform/app_lifecycle.h"

#include <fmt/format.h>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/platform/preferences.h"

namespace engine {

void AppLifecycle::EnterBackground(World& world) {
    if (world.Suspended()) return;
    PlayerPrefs::Commit();
    InputState& input = world.GetInput();
    if (input.PointerHeld()) {
        input.QueuePointer(0, PointerPhase::Up, input.PointerPosition());
        input.BeginFrame();
    }
    if (AudioMixer* mixer = AudioMixer::CurrentOrNull()) mixer->SetPaused(true);
    world.Suspend();
    Log::Info("app: background");
    Trace::Emit("app", {{"op", "background"}});
}

void AppLifecycle::EnterForeground(World& world) {
    if (!world.Suspended()) return;
    world.Resume();
    if (AudioMixer* mixer = AudioMixer::CurrentOrNull()) mixer->SetPaused(false);
    Log::Info("app: foreground");
    Trace::Emit("app", {{"op", "foreground"}});
}

void AppLifecycle::LowMemory() {
    size_t dropped = 0;
    if (AssetDatabase* assets = AssetDatabase::CurrentOrNull()) dropped = assets->UnloadUnused();
    Log::Info(fmt::format("app: low memory, dropped {} cached assets", dropped));
    Trace::Emit("app", {{"op", "low-memory"}, {"dropped", dropped}});
}

}  // namespace engine
