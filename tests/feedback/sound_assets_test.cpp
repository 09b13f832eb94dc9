// The game's sounds as the build makes them: every clip of tools/synth/clips.h exists in the
// build's asset root in the form it ships as (OGG Vorbis or WAV), decodes (whole and streamed, to
// the same samples), has its length and its channels, starts
// and stops on silence (or, for the looping ones, joins its end to its start without a click); the
// shipped SoundConfig finds them; a volume outside 0..1 is refused naming the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/game_registry.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/reflection.h"
#include "engine/audio/audio_clip.h"
#include "engine/engine_types.h"
#include "feedback/sound_config.h"
#include "tests/support/scratch_dir.h"
#include "tools/synth/clips.h"

namespace game {
namespace {

namespace fs = std::filesystem;

struct Measure {
    float peak = 0;      // loudest sample
    float maxStep = 0;   // largest change between neighbouring samples of one channel
    float seamStep = 0;  // change from the last sample back to the first (per channel, largest)
    float edge = 0;      // loudest of the first and last samples
};

Measure MeasureClip(const engine::AudioClip& clip) {
    const std::vector<float> d = clip.ToStereo();
    const size_t n = clip.samples();
    Measure m;
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < n; ++i) {
            m.peak = std::max(m.peak, std::abs(d[2 * i + c]));
            if (i + 1 < n)
                m.maxStep = std::max(m.maxStep, std::abs(d[2 * (i + 1) + c] - d[2 * i + c]));
        }
        m.seamStep = std::max(m.seamStep, std::abs(d[c] - d[2 * (n - 1) + c]));
        m.edge = std::max({m.edge, std::abs(d[c]), std::abs(d[2 * (n - 1) + c])});
    }
    return m;
}

// Every clip with the file it ships as in the build's asset root (OGG or WAV, as clips.h says).
std::vector<std::pair<synth::ClipSpec, fs::path>> ShippedClips() {
    const fs::path root = RUBOUT_GENERATED_ASSET_DIR;
    std::vector<std::pair<synth::ClipSpec, fs::path>> clips;
    clips.reserve(synth::kClips.size() + synth::kResourceClips.size());
    for (const synth::ClipSpec& spec : synth::kClips)
        clips.emplace_back(spec, root / "audio" / (std::string(spec.name) + spec.Extension()));
    for (const synth::ClipSpec& spec : synth::kResourceClips)
        clips.emplace_back(spec, root / "resources" / (std::string(spec.name) + spec.Extension()));
    return clips;
}

TEST(SynthesisedSoundsTest, EveryClipIsBuiltDecodesAndHasItsLength) {
    for (const auto& [spec, file] : ShippedClips()) {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(fs::is_regular_file(file)) << file << " is made by the build (rubout-synth)";
        std::shared_ptr<engine::AudioClip> clip = engine::AudioClip::LoadFile(file);
        EXPECT_EQ(clip->samples(), static_cast<size_t>(std::lround(spec.seconds * synth::kRate)));
        EXPECT_EQ(clip->channels(), spec.stereo ? 2 : 1) << "kept as one channel unless stereo";
        EXPECT_EQ(clip->streamed(), spec.seconds > engine::ClipOptions{}.streamLongerThan)
            << "the tunes are streamed, the effects decoded whole";
        // Without an audio device the game streams every clip: its pages must tell the decoded
        // length, and its stream the decoded samples.
        auto whole = engine::AudioClip::LoadFile(file, {.streamLongerThan = 1e9});
        auto streamed = engine::AudioClip::LoadFile(file, {.streamLongerThan = 0});
        EXPECT_TRUE(streamed->streamed());
        EXPECT_EQ(streamed->samples(), whole->samples());
        EXPECT_TRUE(streamed->ToStereo() == whole->ToStereo()) << "streamed, the same samples";
        const Measure m = MeasureClip(*clip);
        EXPECT_GT(m.peak, 0.2f) << "audible";
        EXPECT_LT(m.peak, 0.95f) << "headroom left for the mix";
        if (spec.loops) {
            EXPECT_LE(m.seamStep, m.maxStep)
                << "the loop's seam is no bigger a jump than the clip already has";
        } else {
            EXPECT_LT(m.edge, 1e-3f) << "starts and ends on silence";
        }
    }
}

TEST(SynthesisedSoundsTest, TheTuneIsHalfAMinuteOrMoreAndLoopsWithoutAClick) {
    const fs::path file = fs::path(RUBOUT_GENERATED_ASSET_DIR) / "audio/music.ogg";
    ASSERT_TRUE(fs::is_regular_file(file));
    auto clip = engine::AudioClip::LoadFile(file);
    EXPECT_GE(clip->length(), 30.0);
    EXPECT_LE(clip->length(), 40.0);
    const Measure m = MeasureClip(*clip);
    EXPECT_LT(m.seamStep, 0.01f) << "first and last samples are close";
    EXPECT_GT(m.edge, 1e-3f)
        << "the tune is still sounding at the seam: it does not fade out and in";
}

TEST(SynthesisedSoundsTest, TheShippedSoundConfigFindsEveryClip) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    engine::AssetDatabase db(RUBOUT_DEFAULT_ASSET_DIR, RUBOUT_GENERATED_ASSET_DIR);
    auto* config = db.Get<SoundConfig>("SoundConfig");
    struct Case {
        const char* field;
        const std::shared_ptr<engine::AudioClip>& clip;
        const char* name;
    };
    std::set<std::string> checked = {"soundsVolume", "uiVolume", "musicVolume"};
    for (Case c :
         {Case{"winSound", config->winSound, "win"}, Case{"winSound2", config->winSound2, "win2"},
          Case{"failSound", config->failSound, "fail"},
          Case{"UISound", config->UISound, "ui_click"},
          Case{"stepWonSound", config->stepWonSound, "step_won"},
          Case{"nextLevelSound", config->nextLevelSound, "next_level"},
          Case{"backgroundMusic", config->backgroundMusic, "music"},
          Case{"drawingSound", config->drawingSound, "drawing"}}) {
        checked.insert(c.field);
        ASSERT_NE(c.clip, nullptr) << c.name;
        EXPECT_EQ(c.clip->name(), c.name);
    }
    for (float v :
         {config->soundsVolume.value, config->uiVolume.value, config->musicVolume.value}) {
        EXPECT_GT(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    // Every field SoundConfig reads is among those checked above: a clip added to the config and
    // left out of the shipped one fails here instead of passing unseen.
    const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find<SoundConfig>();
    ASSERT_NE(type, nullptr);
    for (const engine::FieldInfo& f : type->fields)
        EXPECT_TRUE(checked.contains(f.name)) << "SoundConfig." << f.name << " is not checked";
}

TEST(SynthesisedSoundsTest, AVolumeOutsideZeroToOneIsRefusedNamingTheField) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    const engine::testsupport::ScratchDir dir("soundconfig");
    fs::create_directories(dir / "data");
    struct Case {
        const char* json;
        const char* field;
        const char* says;
    };
    for (Case c :
         {Case{R"({"type": "SoundConfig", "musicVolume": 1.5})", "/musicVolume", "outside 0 to 1"},
          Case{R"({"type": "SoundConfig", "uiVolume": -0.1})", "/uiVolume", "outside 0 to 1"},
          Case{R"({"type": "SoundConfig", "soundsVolume": "loud"})", "/soundsVolume",
               "expected a volume"}}) {
        std::ofstream(dir / "data/SoundConfig.json") << c.json;
        engine::AssetDatabase db(dir);
        try {
            db.Get<SoundConfig>("SoundConfig");
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const engine::LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace game
