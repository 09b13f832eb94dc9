// SoundConfig: the data asset that says which clip each game sound uses and how loud the three
// groups of players are. Read once by SoundManager.Init; clips are shared with the resource cache.
#pragma once

#include <memory>

#include "engine/assets/config_asset.h"
#include "engine/assets/reflection.h"
#include "engine/audio/audio_clip.h"

namespace game {

// A player volume from 0 (silent) to 1 (full); the loader refuses anything else.
struct Volume {
    float value = 1.0f;
    constexpr operator float() const { return value; }
};

class SoundConfig : public engine::ConfigAsset {
  public:
    std::shared_ptr<engine::AudioClip> winSound;         // the last object of a level is cleared
    std::shared_ptr<engine::AudioClip> winSound2;        // the result panel appears
    std::shared_ptr<engine::AudioClip> failSound;        // not wired to any event
    std::shared_ptr<engine::AudioClip> UISound;          // every button click
    std::shared_ptr<engine::AudioClip> stepWonSound;     // an object is cleared and others remain
    std::shared_ptr<engine::AudioClip> nextLevelSound;   // the player moves on to the next level
    std::shared_ptr<engine::AudioClip> backgroundMusic;  // looped while music is on
    Volume soundsVolume;                                 // the game-sounds player
    Volume uiVolume;                                     // the UI-sounds player
    Volume musicVolume;                                  // the music player
    // Looped on the drawing player while a press rubs out an object (volume follows the stroke).
    std::shared_ptr<engine::AudioClip> drawingSound;
};

}  // namespace game

template <>
struct engine::FieldCodec<game::Volume> {
    static void Read(const nlohmann::json& j, game::Volume& out, ReadContext& ctx) {
        if (!j.is_number())
            ctx.Fail(fmt::format("expected a volume from 0 to 1, got {}", JsonKind(j)));
        const double v = j.get<double>();
        if (!(v >= 0 && v <= 1)) ctx.Fail(fmt::format("the volume {} is outside 0 to 1", j.dump()));
        out.value = static_cast<float>(v);
    }
};
