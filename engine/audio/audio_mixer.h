// AudioMixer: makes the sound of every live AudioSource. It sums the sources (each scaled by its
// volume, resampled by its pitch) into 48 kHz stereo float and clamps the sum to -1..1.
// With an audio device it keeps the device's queue (SDL_QueueAudio) a little ahead of playback,
// mixing on the main thread at the start of each frame, so no source state is shared with SDL's
// audio thread. Without one (headless, CI, no sound card) it advances the sources by each frame's
// real step on the world's clock, so positions, clip ends and loops behave the same, without
// mixing samples nobody hears. Render() mixes offline for tools and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"

namespace engine {

struct AudioMixerOptions {
    // Try to open the default audio device; when that fails the mixer runs on the virtual clock.
    bool openDevice = false;
    // How far ahead of playback the device queue is kept, in frames (latency of a new sound).
    size_t deviceLeadFrames = 3072;
};

class AudioMixer : public FrameSystem {
  public:
    // Joins `world`'s frame (its platform step) and becomes the current mixer; `world` must
    // outlive the mixer.
    AudioMixer(World& world, AudioMixerOptions options = {});
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    static AudioMixer* CurrentOrNull();

    // True when sound goes to a real device.
    bool HasDevice() const { return device_ != 0; }
    // Mixes `frames` stereo frames of every live source into `out` (2 x frames floats,
    // overwritten) and advances the sources by that much.
    using FrameSystem::Render;
    void Render(float* out, size_t frames);
    // Advances every source by `seconds` of sound, without mixing it.
    void Advance(double seconds);
    // Sample frames mixed so far.
    uint64_t FramesMixed() const { return framesMixed_; }

    // Paused, no source advances and the device plays nothing; unpaused, every source goes on
    // from where it was.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }

    void PlatformEvents() override;

  private:
    void QueueChunked(size_t frames);

    World& world_;
    AudioMixerOptions options_;
    uint32_t device_ = 0;
    bool ownsAudioSubsystem_ = false;
    std::vector<float> scratch_;  // fixed size: an idle frame allocates nothing
    double lastRealTime_ = 0;     // the world's real clock at the last frame
    double secondsAdvanced_ = 0;  // virtual clock: total asked for, so rounding never drifts
    uint64_t framesMixed_ = 0;
    AudioMixer* previous_ = nullptr;
    bool paused_ = false;
};

}  // namespace engine
