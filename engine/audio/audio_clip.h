// AudioClip: a sound decoded once, at load, into the mixer's format (48 kHz, stereo, interleaved
// 32-bit float samples), from a WAV (PCM 8/16/24/32-bit or float) or an OGG Vorbis file. Also the
// resource loader that makes "clip:audio/win" and Resources::Load<AudioClip>("Audio/bgm") find
// assets/audio/win.{ogg,wav} and assets/resources/Audio/bgm.{ogg,wav}, and the field codec for
// clip fields of components and assets. Playback lives in audio_source.h and audio_mixer.h.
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

// The one format every clip and the mixer use.
inline constexpr int kMixerRate = 48000;  // frames per second
inline constexpr int kMixerChannels = 2;  // interleaved left, right

class AudioClip {
  public:
    // A clip from interleaved stereo samples at kMixerRate (size must be even).
    AudioClip(std::string name, std::vector<float> interleavedStereo);

    // Decodes a whole WAV or OGG Vorbis file held in memory (recognised by its first bytes).
    // Throws LoadError naming `fileForMessages` and what is wrong with the data.
    static std::shared_ptr<AudioClip> Decode(std::string name, std::span<const uint8_t> bytes,
                                             const std::string& fileForMessages);
    // Reads and decodes a file; the clip is named after the file without its extension.
    static std::shared_ptr<AudioClip> LoadFile(const std::filesystem::path& file);

    const std::string& name() const { return name_; }
    // Sample frames (one left/right pair each) at kMixerRate.
    size_t samples() const { return data_.size() / kMixerChannels; }
    // Seconds.
    double length() const { return static_cast<double>(samples()) / kMixerRate; }
    // Interleaved stereo samples in -1..1; valid for the clip's life.
    const std::vector<float>& Data() const { return data_; }

  private:
    std::string name_;
    std::vector<float> data_;
};

// Loads the clip of an asset path ("audio/win" -> <root>/audio/win.ogg, else .wav) through the
// database's resource cache. Throws LoadError when neither file exists or the file is bad.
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
