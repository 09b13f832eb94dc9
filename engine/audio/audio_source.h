// AudioSource: an audio player on a scene object. It plays one clip at a time (looping or not),
// keeps its playback position while paused, and can lay fire-and-forget one-shots over it. The
// sound itself is made by the AudioMixer, which advances every live source each frame (on the
// audio device, or on the virtual clock when there is none). Every Play, Stop, Pause, UnPause and
// PlayOneShot writes a "sound" trace record. Disabling the component stops it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Behaviour {
  public:
    AudioSource();
    ~AudioSource() override;

    // ---- editor fields (read live by the mixer, except `clip`, which Play captures) ----
    std::shared_ptr<AudioClip> clip;  // what Play plays; changing it affects the next Play
    float volume = 1;                 // 0..1 (clamped when mixed)
    float pitch = 1;                  // playback rate, 0..3 (clamped; 0 holds the position)
    bool loop = false;                // wrap at the end instead of stopping
    bool playOnAwake = false;         // Play each time the component becomes enabled and active
    bool mute = false;                // silent, but playback still advances

    // ---- playback ----
    // Plays `clip` from the start, or from `time` when that was set while stopped. Writes a
    // "sound" record even when nothing can play (no clip, disabled: a warning goes to the log).
    void Play();
    // Stops the clip and every one-shot; the position goes back to 0.
    void Stop();
    // Holds the clip where it is (only while playing; one-shots go on).
    void Pause();
    // Continues after Pause; does nothing unless paused.
    void UnPause();
    // Plays `shot` once over whatever is playing, at `volumeScale` x volume (and the source's
    // pitch); it is not looped, not paused, not reported by isPlaying, and ends with Stop.
    void PlayOneShot(std::shared_ptr<AudioClip> shot, float volumeScale = 1);

    // The clip is playing (false while paused, after Stop and after a non-looping clip ends).
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    // Playback position of the clip in seconds (0 when stopped unless set).
    double time() const;
    // Moves the playback position (seconds, clamped to the clip's length with a warning).
    void SetTime(double seconds);
    // Playback position in sample frames at kMixerRate.
    double timeSamples() const { return position_; }
    // One-shots still sounding.
    size_t OneShotCount() const { return oneShots_.size(); }

    // ---- used by the mixer ----
    // Adds `frames` stereo frames of this source into `out` and advances it; with `out` null it
    // only advances, to exactly the position (and clip end) that mixing would reach.
    void MixInto(float* out, size_t frames);
    // Every live source, in creation order (main thread).
    static const std::vector<AudioSource*>& Live();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double position = 0;  // frames
        float gain = 1;
        std::unique_ptr<ClipStream> stream;  // a streamed clip's decoder, made as it is first mixed
    };
    // Mixes one voice; returns false when a non-looping voice has reached its end.
    static bool MixVoice(Voice& voice, float gain, double step, bool looping, float* out,
                         size_t frames);
    void Emit(const char* op, const AudioClip* what, bool oneShot = false) const;
    std::string PlayerName() const;
    const AudioClip* CurrentClip() const { return playing_ ? playingClip_.get() : clip.get(); }

    std::shared_ptr<AudioClip> playingClip_;  // captured at Play
    std::unique_ptr<ClipStream> stream_;      // playingClip_'s decoder when it is streamed
    double position_ = 0;                     // frames into the clip
    bool playing_ = false;                    // started and not stopped or ended
    bool paused_ = false;
    std::vector<Voice> oneShots_;
};

// Registers AudioSource with the type registry (idempotent); called by RegisterEngineTypes.
void RegisterAudioTypes();

}  // namespace engine
