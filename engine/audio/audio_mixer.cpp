#include "engine/audio/audio_mixer.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr size_t kChunkFrames = 1024;
constexpr size_t kBytesPerFrame = sizeof(float) * kMixerChannels;

// SDL tries its audio drivers in turn, and alsa-lib writes a screen of errors to stderr when it
// is asked for a device on a machine without a sound card. So alsa (and sndio, which plays through
// it on Linux) is only offered when the kernel has an ALSA playback device (/dev/snd/pcmC*p); the
// other drivers fail quietly. A driver the user chose (SDL_AUDIODRIVER) is left alone.
void ChooseAudioDrivers() {
    if (SDL_getenv("SDL_AUDIODRIVER") || SDL_GetHint(SDL_HINT_AUDIODRIVER)) return;
    bool alsaDevice = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
        const std::string name = entry.path().filename().string();
        alsaDevice |= name.rfind("pcmC", 0) == 0 && name.back() == 'p';
    }
    std::string drivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string name = SDL_GetAudioDriver(i);
        if (((name == "alsa" || name == "sndio") && !alsaDevice) || name == "disk" ||
            name == "dummy")
            continue;
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    // Nothing left to try: an empty list would let SDL try every driver again.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.empty() ? "none" : drivers.c_str());
}

AudioMixer*& CurrentMixer() {
    static AudioMixer* current = nullptr;
    return current;
}

}  // namespace

AudioMixer::AudioMixer(World& world, AudioMixerOptions options)
    : world_(world), options_(options), scratch_(kChunkFrames * kMixerChannels) {
    if (options_.openDevice) {
        ChooseAudioDrivers();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Info("no audio device can be opened; the game runs silent");
        } else {
            ownsAudioSubsystem_ = true;
            SDL_AudioSpec want{}, have{};
            want.freq = kMixerRate;
            want.format = AUDIO_F32SYS;
            want.channels = kMixerChannels;
            want.samples = 512;
            device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if needed
            if (device_ == 0) {
                Log::Info(fmt::format("no audio device can be opened ({}); the game runs silent",
                                      SDL_GetError()));
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                ownsAudioSubsystem_ = false;
            } else {
                SDL_PauseAudioDevice(device_, 0);
            }
        }
    }
    lastRealTime_ = world_.Clock().realTime;
    previous_ = CurrentMixer();
    CurrentMixer() = this;
    world_.AddSystem(this);
}

AudioMixer::~AudioMixer() {
    world_.RemoveSystem(this);
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (CurrentMixer() == this) CurrentMixer() = previous_;
}

AudioMixer* AudioMixer::CurrentOrNull() {
    return CurrentMixer();
}

void AudioMixer::Render(float* out, size_t frames) {
    std::fill(out, out + frames * kMixerChannels, 0.0f);
    for (AudioSource* source : AudioSource::Live()) source->MixInto(out, frames);
    for (size_t i = 0; i < frames * kMixerChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    framesMixed_ += frames;
}

void AudioMixer::QueueChunked(size_t frames) {
    while (frames > 0) {
        size_t n = std::min(frames, kChunkFrames);
        Render(scratch_.data(), n);
        if (SDL_QueueAudio(device_, scratch_.data(), static_cast<Uint32>(n * kBytesPerFrame)) != 0)
            Log::Warning(fmt::format("audio queue refused samples: {}", SDL_GetError()));
        frames -= n;
    }
}

void AudioMixer::Advance(double seconds) {
    if (!(seconds > 0)) return;
    // Frames due in total so far, minus those already mixed: fractions carry over exactly.
    const uint64_t before = static_cast<uint64_t>(std::llround(secondsAdvanced_ * kMixerRate));
    secondsAdvanced_ += seconds;
    const uint64_t after = static_cast<uint64_t>(std::llround(secondsAdvanced_ * kMixerRate));
    // Nobody hears these samples: the sources only move on, as mixing would move them.
    const size_t frames = static_cast<size_t>(after - before);
    for (AudioSource* source : AudioSource::Live()) source->MixInto(nullptr, frames);
    framesMixed_ += frames;
}

void AudioMixer::SetPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    // The time spent paused is not played afterwards.
    if (!paused) lastRealTime_ = world_.Clock().realTime;
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioMixer::PlatformEvents() {
    if (paused_) return;
    if (device_ == 0) {
        // The real step of this frame, from the clock's double total (exact on the virtual clock).
        const double now = world_.Clock().realTime;
        Advance(now - lastRealTime_);
        lastRealTime_ = now;
        return;
    }
    // Top the device queue up to the lead: playback positions follow what the device consumed.
    const size_t queued = SDL_GetQueuedAudioSize(device_) / kBytesPerFrame;
    if (queued < options_.deviceLeadFrames) QueueChunked(options_.deviceLeadFrames - queued);
}

}  // namespace engine
