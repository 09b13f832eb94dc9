/*
 * Finds one rumble device through SDL and plays short pulses on it. Open fills a single static
 * state with a controller or, failing that, a haptic device, so at most one handle is set, and
 * LightFeedback branches on which. Close releases what is held and resets the state, after which
 * Open can run again.
 */
#include "engine/platform/haptics.h"

#include <SDL.h>
#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace engine {
namespace {

constexpr Uint32 kLightMs = 30;
constexpr float kLightStrength = 0.25f;

struct HapticState {
    bool opened = false;
    SDL_GameController* controller = nullptr;
    SDL_Haptic* haptic = nullptr;
};

HapticState& State() {
    static HapticState state;
    return state;
}

SDL_GameController* FindController() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        // The handle goes to the caller still open; a controller without rumble is closed before
        // the next is tried.
        if (c && SDL_GameControllerHasRumble(c)) return c;
        if (c) SDL_GameControllerClose(c);
    }
    return nullptr;
}

SDL_Haptic* FindHaptic() {
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        // SDL needs the rumble initialised before it can be played, so a device that fails this is
        // closed and passed over.
        if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) return h;
        if (h) SDL_HapticClose(h);
    }
    return nullptr;
}

}  // namespace

void Haptics::Open() {
    HapticState& s = State();
    if (s.opened) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) != 0) {
        Log::Info(fmt::format("no haptics ({}); vibration is traced only", SDL_GetError()));
        return;
    }
    // Set even when no device turns up, because Close must still balance the subsystem start.
    s.opened = true;
    s.controller = FindController();
    if (!s.controller) s.haptic = FindHaptic();
}

void Haptics::Close() {
    HapticState& s = State();
    if (s.controller) SDL_GameControllerClose(s.controller);
    if (s.haptic) SDL_HapticClose(s.haptic);
    if (s.opened) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
    s = HapticState{};
}

bool Haptics::HasDevice() {
    return State().controller || State().haptic;
}

void Haptics::LightFeedback() {
    Trace::Emit("haptic", {{"op", "light"}});
    HapticState& s = State();
    if (s.controller) {
        // 0.25 * 65535 is 16383.75, cut to 16383 for both motors.
        const auto strength = static_cast<Uint16>(kLightStrength * 0xFFFF);
        SDL_GameControllerRumble(s.controller, strength, strength, kLightMs);
    } else if (s.haptic) {
        SDL_HapticRumblePlay(s.haptic, kLightStrength, kLightMs);
    }
}

}  // namespace engine
