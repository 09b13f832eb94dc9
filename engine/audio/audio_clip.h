// AudioClip: a sound ready for the mixer, from a WAV (PCM 8/16/24/32-bit or float) or an OGG
// Vorbis file. Samples are kept as 16-bit integers at the mixer's rate (48 kHz), one channel when
// the source has one and two otherwise; the mixer turns them into float as it mixes. Short clips
// are decoded whole at load; a long OGG Vorbis clip at the mixer's rate (the tunes) keeps only its
// file and is decoded a little ahead of each voice playing it (ClipStream), so its load reads the
// headers and the pages' positions (its length) but decodes nothing. Without an audio device the
// game's loads stream every clip that can be streamed, so nothing is decoded at all.
// Also the resource loader that makes "clip:audio/win" and Resources::Load<AudioClip>("Audio/bgm")
// find assets/audio/win.{ogg,wav} and assets/resources/Audio/bgm.{ogg,wav}, and the field codec
// for clip fields of components and assets. Playback lives in audio_source.h and audio_mixer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/reflection.h"

namespace engine {

class AssetDatabase;

// The format the mixer makes.
inline constexpr int kMixerRate = 48000;  // frames per second
inline constexpr int kMixerChannels = 2;  // interleaved left, right

// How a file becomes a clip.
struct ClipOptions {
    // An OGG Vorbis file at kMixerRate longer than this (seconds) is streamed; anything shorter,
    // any other rate (resampled at load) and every WAV is decoded whole.
    double streamLongerThan = 5.0;
};

// Frames [first, first + count) of a clip: 16-bit samples interleaved by `channels` (1 or 2).
struct ClipWindow {
    const int16_t* pcm = nullptr;
    size_t first = 0;
    size_t count = 0;
    int channels = 2;

    bool Holds(size_t frame) const { return frame - first < count; }
};

class ClipStream;

class AudioClip {
  public:
    // A clip of 16-bit samples at kMixerRate interleaved by `channels` (1 or 2; the size must be
    // a whole number of frames).
    AudioClip(std::string name, int channels, std::vector<int16_t> samples);
    // A clip from interleaved float stereo in -1..1 (sounds made in code), stored as 16-bit.
    AudioClip(std::string name, const std::vector<float>& interleavedStereo);
    ~AudioClip();

    // Makes a clip of a whole WAV or OGG Vorbis file held in memory (recognised by its first
    // bytes). Throws LoadError naming `fileForMessages` and what is wrong with the data.
    static std::shared_ptr<AudioClip> Decode(std::string name, std::span<const uint8_t> bytes,
                                             const std::string& fileForMessages,
                                             const ClipOptions& options = {});
    // Reads and decodes a file; the clip is named after the file without its extension.
    static std::shared_ptr<AudioClip> LoadFile(const std::filesystem::path& file,
                                               const ClipOptions& options = {});

    const std::string& name() const { return name_; }
    // Sample frames at kMixerRate.
    size_t samples() const { return frames_; }
    // Seconds.
    double length() const { return static_cast<double>(samples()) / kMixerRate; }
    // 1 (mono: both speakers play it) or 2 (left, right).
    int channels() const { return channels_; }
    // Kept compressed and decoded as it plays.
    bool streamed() const { return compressed_ != nullptr; }
    // A decoded clip's samples, interleaved by channels(); empty for a streamed clip.
    const std::vector<int16_t>& Pcm() const { return pcm_; }
    // Every frame as interleaved float stereo, a streamed clip decoded from start to end (for
    // tools and tests; the mixer reads windows).
    std::vector<float> ToStereo() const;
    // The frames around `frame` (below samples()) for mixing: all of a decoded clip; for a
    // streamed one, what `stream` (made here on first use, one per playing voice) has decoded,
    // which it decodes on to reach `frame`. Frames are best asked for in order: going back
    // decodes again from the start.
    ClipWindow WindowAt(size_t frame, std::unique_ptr<ClipStream>& stream) const;

    // A stored sample as the mixer hears it.
    static float ToFloat(int16_t sample) { return static_cast<float>(sample) * (1.0f / 32768.0f); }
    // A sample in -1..1 as stored (rounded, clamped).
    static int16_t FromFloat(float value);

    struct Compressed;  // a streamed clip's file (audio_clip.cpp)

  private:
    AudioClip(std::string name, int channels, size_t frames,
              std::shared_ptr<const Compressed> compressed);

    std::string name_;
    int channels_ = 2;
    size_t frames_ = 0;
    std::vector<int16_t> pcm_;
    std::shared_ptr<const Compressed> compressed_;
};

// The decoder of one voice playing a streamed clip (main thread, like the mixer).
class ClipStream {
  public:
    explicit ClipStream(std::shared_ptr<const AudioClip::Compressed> compressed);
    ~ClipStream();
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;
    // A window holding `frame`; past a fault in the file, silence (the fault is logged once).
    ClipWindow WindowAt(size_t frame);
    // Made for the clip whose file this is.
    bool Plays(const AudioClip::Compressed* compressed) const;

  private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
};

// Loads the clip of an asset path ("audio/win" -> <root>/audio/win.ogg, else .wav) through the
// database's resource cache. Throws LoadError when neither file exists or the file is bad. With
// the current mixer on a device, the default ClipOptions; otherwise every clip that can stream
// does.
std::shared_ptr<AudioClip> LoadAudioClip(AssetDatabase& db, std::string_view assetPath);
// Teaches `db` to load AudioClip resources (idempotent); the runner calls it once.
void RegisterAudioResources(AssetDatabase& db);

// Loads "clip:path" for a field being read; fails through ctx naming the field.
std::shared_ptr<AudioClip> LoadClipForField(ReadContext& ctx, std::string_view assetPath);

// A sound field: "clip:audio/win" (the file assets/audio/win.ogg or .wav); null for none.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
    static void Read(const nlohmann::json& j, std::shared_ptr<AudioClip>& out, ReadContext& ctx) {
        out.reset();
        if (j.is_null()) return;
        if (!j.is_string() || !j.get_ref<const std::string&>().starts_with("clip:"))
            ctx.Fail(fmt::format("expected a sound reference \"clip:path\", got {}", JsonKind(j)));
        out = LoadClipForField(ctx, std::string_view(j.get_ref<const std::string&>()).substr(5));
    }
};

}  // namespace engine
