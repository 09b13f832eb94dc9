// The mixer and audio players, rendered offline (no device): sums and clamping, volume, pitch,
// pause and resume, looping, stop, the end of a clip on the virtual clock, one-shots, the
// "sound" trace records and the fall-back to the virtual clock when no device opens.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/platform/app_lifecycle.h"
#include "tests/engine/core/core_test_support.h"

namespace engine {
namespace {

using coretest::CoreTest;
using coretest::TraceCapture;

// Clips keep 16-bit samples: the levels the tests use are whole steps of them (multiples of
// 1/32768), so the mixer's output can be compared exactly.

// A clip whose every frame is `value` on both channels.
std::shared_ptr<AudioClip> Constant(float value, size_t frames, std::string name = "constant") {
    return std::make_shared<AudioClip>(std::move(name), std::vector<float>(frames * 2, value));
}

// The level of a ramp's frame `i` (a fraction between frames interpolates).
float At(double i) {
    return static_cast<float>(i / 1024);
}

// A clip whose frame i is At(i mod 1024) (left) and -At(i mod 1024) (right): the output tells the
// position (in its first 1024 frames).
std::shared_ptr<AudioClip> Ramp(size_t frames, std::string name = "ramp") {
    std::vector<int16_t> data;
    for (size_t i = 0; i < frames; ++i) {
        data.push_back(static_cast<int16_t>(i % 1024 * 32));
        data.push_back(static_cast<int16_t>(-static_cast<int>(i % 1024 * 32)));
    }
    return std::make_shared<AudioClip>(std::move(name), 2, std::move(data));
}

class MixerTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        mixer = std::make_unique<AudioMixer>(*world);
    }
    void TearDown() override {
        mixer.reset();
        CoreTest::TearDown();
    }

    // A new world and mixer (for tables of cases).
    void Fresh() {
        mixer.reset();
        Restart();
        mixer = std::make_unique<AudioMixer>(*world);
    }
    AudioSource* Source(const std::string& name, std::shared_ptr<AudioClip> clip) {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        return s;
    }
    // Renders `frames` frames; returns the interleaved output.
    std::vector<float> Render(size_t frames) {
        std::vector<float> out(frames * 2, 99.0f);  // the mixer must overwrite, not add
        mixer->Render(out.data(), frames);
        return out;
    }

    std::unique_ptr<AudioMixer> mixer;
};

TEST_F(MixerTest, SourcesAreSummedScaledByVolumeAndClamped) {
    struct Case {
        const char* label;
        float a, volumeA, b, volumeB;
        bool muteB;
        float expected;
    };
    const Case cases[] = {
        {"sum", 0.25f, 1, 0.125f, 1, false, 0.375f},
        {"volume scales", 0.5f, 0.5f, 0.5f, 0.25f, false, 0.375f},
        {"mute silences one", 0.25f, 1, 0.125f, 1, true, 0.25f},
        {"volume above 1 counts as 1", 0.25f, 4, 0, 1, false, 0.25f},
        {"negative volume counts as 0", 0.25f, -1, 0.125f, 1, false, 0.125f},
        {"clamped above", 0.75f, 1, 0.5f, 1, false, 1.0f},
        {"clamped below", -0.75f, 1, -0.5f, 1, false, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fresh();
        AudioSource* a = Source("A", Constant(c.a, 100));
        AudioSource* b = Source("B", Constant(c.b, 100));
        a->volume = c.volumeA;
        b->volume = c.volumeB;
        b->mute = c.muteB;
        a->Play();
        b->Play();
        std::vector<float> out = Render(10);
        for (float v : out) {
            ASSERT_FLOAT_EQ(v, c.expected);
        }
        if (c.muteB) {
            EXPECT_DOUBLE_EQ(b->timeSamples(), 10) << "a muted source still advances";
        }
    }
}

TEST_F(MixerTest, NothingPlayingRendersSilence) {
    Source("Idle", Constant(0.5f, 100));
    for (float v : Render(64)) {
        ASSERT_EQ(v, 0.0f);
    }
}

TEST_F(MixerTest, PauseHoldsThePositionAndResumeContinuesFromIt) {
    AudioSource* s = Source("Music", Ramp(1000));
    s->Play();
    Render(300);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    for (float v : Render(200)) {
        ASSERT_EQ(v, 0.0f) << "paused sources are silent";
    }
    EXPECT_DOUBLE_EQ(s->timeSamples(), 300);
    EXPECT_DOUBLE_EQ(s->time(), 300.0 / kMixerRate);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    std::vector<float> out = Render(2);
    EXPECT_FLOAT_EQ(out[0], At(300)) << "resumes at frame 300";
    EXPECT_FLOAT_EQ(out[1], -At(300));
    EXPECT_FLOAT_EQ(out[2], At(301));
}

TEST_F(MixerTest, LoopingWrapsToTheStartAndKeepsPlaying) {
    AudioSource* s = Source("Loop", Ramp(100));
    s->loop = true;
    s->Play();
    std::vector<float> out = Render(250);
    EXPECT_FLOAT_EQ(out[size_t{99} * 2], At(99));
    EXPECT_FLOAT_EQ(out[size_t{100} * 2], 0.0f) << "frame 100 is the clip's first frame again";
    EXPECT_FLOAT_EQ(out[size_t{249} * 2], At(49));
    EXPECT_TRUE(s->isPlaying());
    EXPECT_DOUBLE_EQ(s->timeSamples(), 50);

    s->loop = false;  // read live: the clip now ends at its next end
    Render(49);
    EXPECT_TRUE(s->isPlaying());
    Render(1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_DOUBLE_EQ(s->time(), 0) << "an ended clip is back at the start";
}

TEST_F(MixerTest, PitchResamplesLinearly) {
    struct Case {
        float pitch;
        std::vector<float> leftFrames;  // the first output frames, left channel
        double position;                // frames into the clip after 4 output frames
    };
    const Case cases[] = {
        {1.0f, {At(0), At(1), At(2), At(3)}, 4},
        {2.0f, {At(0), At(2), At(4), At(6)}, 8},
        {0.5f, {At(0), At(0.5), At(1), At(1.5)}, 2},
        {9.0f, {At(0), At(3), At(6), At(9)}, 12},  // clamped to 3
        {0.0f, {0, 0, 0, 0}, 0},                   // holds, silently
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        Fresh();
        AudioSource* s = Source("Pitched", Ramp(100));
        s->pitch = c.pitch;
        s->Play();
        std::vector<float> out = Render(4);
        for (size_t f = 0; f < 4; ++f)
            EXPECT_FLOAT_EQ(out[f * 2], c.leftFrames[f]) << "frame " << f;
        EXPECT_DOUBLE_EQ(s->timeSamples(), c.position);
        EXPECT_TRUE(s->isPlaying());
    }
}

TEST_F(MixerTest, StopSilencesAndResetsEverything) {
    AudioSource* s = Source("Sfx", Ramp(1000));
    s->Play();
    s->PlayOneShot(Constant(0.1f, 1000));
    Render(400);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_DOUBLE_EQ(s->time(), 0);
    EXPECT_EQ(s->OneShotCount(), 0u) << "Stop ends one-shots too";
    for (float v : Render(10)) {
        ASSERT_EQ(v, 0.0f);
    }
    s->Play();
    EXPECT_FLOAT_EQ(Render(1)[0], 0.0f) << "plays again from the start";
}

TEST_F(MixerTest, PlayRestartsAndStartsFromATimeSetWhileStopped) {
    AudioSource* s = Source("Music", Ramp(1000));
    s->SetTime(500.0 / kMixerRate);
    s->Play();
    EXPECT_NEAR(Render(1)[0], At(500), 1e-6) << "a time set while stopped is where Play starts";
    Render(99);
    s->Play();
    EXPECT_FLOAT_EQ(Render(1)[0], 0.0f) << "Play while playing restarts";
    s->SetTime(250.0 / kMixerRate);
    EXPECT_NEAR(Render(1)[0], At(250), 1e-6) << "seeking while playing";

    s->SetTime(5.0);
    EXPECT_EQ(Logged(LogLevel::Warning, "time 5 is outside the clip 'ramp'"), 1);
    EXPECT_NEAR(s->timeSamples(), 1000, 1e-6) << "clamped to the end";
    Render(1);
    EXPECT_FALSE(s->isPlaying()) << "a source at its end stops";
}

TEST_F(MixerTest, AClipEndsAtItsLengthOnTheVirtualClock) {
    // Half a second, played before the first frame (whose step is 0); the mixer advances each
    // frame's real step (1/60 s) at the start of the frame, so the clip runs out in the frame
    // where the real clock reaches 0.5 s.
    AudioSource* s = Source("Win", Constant(0.1f, kMixerRate / 2, "win"));
    s->Play();
    world->Step();
    int framesPlaying = 0;
    while (s->isPlaying() && framesPlaying < 100) {
        ++framesPlaying;
        world->Step();
    }
    EXPECT_EQ(framesPlaying, 30);
    EXPECT_NEAR(world->Clock().realTime, 0.5, 1e-9);
    EXPECT_EQ(mixer->FramesMixed(), 24000u);

    // Time scale does not slow sound: it follows the real clock.
    world->SetTimeScale(0);
    s->Play();
    world->Run(6);
    EXPECT_NEAR(s->time(), 0.1, 1e-9);
}

TEST_F(MixerTest, InTheBackgroundSoundHoldsItsPlaceAndGoesOnWhenTheAppReturns) {
    AudioSource* s = Source("Music", Constant(0.1f, size_t{kMixerRate} * 10, "music"));
    s->Play();
    world->Run(7);  // the first frame's step is 0
    ASSERT_NEAR(s->time(), 0.1, 1e-9);

    // A paused mixer holds every source while frames go on (a device would play nothing).
    mixer->SetPaused(true);
    world->Run(12);
    EXPECT_NEAR(s->time(), 0.1, 1e-9);
    mixer->SetPaused(false);
    world->Run(6);
    EXPECT_NEAR(s->time(), 0.2, 1e-9);

    // The app in the background: no frame runs, the mixer is paused, nothing moves; back again,
    // the music goes on from where it was.
    const long long frame = world->Clock().frame;
    AppLifecycle::EnterBackground(*world);
    EXPECT_TRUE(mixer->Paused());
    world->Run(30);
    EXPECT_EQ(world->Clock().frame, frame);
    EXPECT_NEAR(s->time(), 0.2, 1e-9);
    AppLifecycle::EnterForeground(*world);
    EXPECT_FALSE(mixer->Paused());
    world->Run(6);
    EXPECT_NEAR(s->time(), 0.3, 1e-9);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(MixerTest, OneShotsOverlapTheClipAndEachOther) {
    AudioSource* s = Source("Ui", Constant(0.25f, 1000));
    s->volume = 0.5f;
    s->Play();
    s->PlayOneShot(Constant(0.5f, 100, "click"), 0.5f);
    Render(50);
    s->PlayOneShot(Constant(0.5f, 100, "click"));
    EXPECT_EQ(s->OneShotCount(), 2u);
    std::vector<float> out = Render(75);
    EXPECT_FLOAT_EQ(out[0], 0.125f + 0.125f + 0.25f) << "clip, first and second one-shot together";
    EXPECT_FLOAT_EQ(out[size_t{50} * 2], 0.125f + 0.25f) << "the first one-shot has ended";
    EXPECT_EQ(s->OneShotCount(), 1u);
    Render(25);
    EXPECT_EQ(s->OneShotCount(), 0u);
    EXPECT_TRUE(s->isPlaying()) << "one-shots leave the clip alone";

    s->Pause();
    s->PlayOneShot(Constant(0.5f, 100, "click"));
    EXPECT_FLOAT_EQ(Render(1)[0], 0.25f) << "a one-shot sounds while the clip is paused";
}

TEST_F(MixerTest, EveryOperationWritesASoundRecord) {
    TraceCapture trace("sound");
    AudioSource* s = Source("MusicPlayer", Constant(0.1f, 1000, "bgm"));
    s->Play();
    s->Pause();
    s->UnPause();
    s->PlayOneShot(Constant(0.1f, 10, "click"));
    s->Stop();
    s->clip.reset();
    s->Play();  // nothing to play: traced, and a warning
    ASSERT_EQ(trace.records.size(), 6u);
    const char* ops[] = {"play", "pause", "resume", "play", "stop", "play"};
    const char* clips[] = {"bgm", "bgm", "bgm", "click", "bgm", nullptr};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trace.records[i]["player"], "MusicPlayer");
        EXPECT_EQ(trace.records[i]["op"], ops[i]);
        if (clips[i]) {
            EXPECT_EQ(trace.records[i]["clip"], clips[i]);
        } else {
            EXPECT_TRUE(trace.records[i]["clip"].is_null());
        }
    }
    EXPECT_EQ(trace.records[3]["oneShot"], true);
    EXPECT_FALSE(trace.records[0].contains("oneShot"));
    EXPECT_EQ(Logged(LogLevel::Warning, "AudioSource on 'MusicPlayer' has no clip to play"), 1);
}

TEST_F(MixerTest, DisablingAPlayingSourceStopsIt) {
    TraceCapture trace("sound");
    AudioSource* s = Source("Music", Constant(0.1f, 1000, "bgm"));
    s->Play();
    Render(10);
    s->gameObject()->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    ASSERT_EQ(trace.records.size(), 2u);
    EXPECT_EQ(trace.records[1]["op"], "stop");
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Logged(LogLevel::Warning, "cannot play while it is disabled"), 1);
}

TEST_F(MixerTest, PlayOnAwakePlaysWhenEnabled) {
    GameObject* go = GameObject::Create("Ambience");
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = Constant(0.1f, 1000);
    s->playOnAwake = true;
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(MixerTest, WithoutADeviceTheMixerRunsOnTheVirtualClock) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    mixer.reset();
    mixer = std::make_unique<AudioMixer>(*world, AudioMixerOptions{.openDevice = true});
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(mixer->HasDevice());
    EXPECT_EQ(Logged(LogLevel::Log, "the game runs silent"), 1);
    AudioSource* s = Source("Music", Constant(0.1f, kMixerRate));
    s->Play();
    world->Run(7);  // the first frame's step is 0
    EXPECT_NEAR(s->time(), 0.1, 1e-9);
}

// Without a device nothing is mixed, but every source must land where mixing would put it:
// positions (any pitch, looping or not, from any start), the end of a clip (also exactly at
// its last step) and one-shots that run out.
TEST_F(MixerTest, AdvancingWithoutMixingMovesSourcesExactlyAsMixingDoes) {
    struct Case {
        float pitch;
        bool loop;
        size_t frames;
        size_t length = 1000;
        double start = 0;  // seconds
    };
    for (const Case c :
         {Case{1.0f, false, 700}, Case{1.37f, true, 5000}, Case{0.61f, false, 900},
          Case{2.9f, true, 48000}, Case{1.0f, false, 1000}, Case{1.0f, false, 999},
          Case{0.5f, false, 1998, 999}, Case{3.0f, true, 4801, 1}, Case{3.0f, true, 4801, 2},
          Case{1.0f, true, 200000, 48000, 0.5}, Case{0.9f, true, 30000, 1000, 0.001},
          Case{1.0f, true, 7000, 1000, 0.0123457}, Case{1.1f, false, 900, 1000, 0.0123457}}) {
        SCOPED_TRACE(testing::Message()
                     << "pitch " << c.pitch << (c.loop ? " looping" : "") << ", " << c.frames
                     << " of " << c.length << " from " << c.start << " s");
        double position[2];
        bool playing[2];
        size_t shots[2];
        for (int advance = 0; advance < 2; ++advance) {
            Fresh();
            AudioSource* s = Source("S", Ramp(c.length));
            s->pitch = c.pitch;
            s->loop = c.loop;
            if (c.start > 0) s->SetTime(c.start);
            s->Play();
            s->PlayOneShot(Ramp(333, "shot"));
            if (advance) {
                mixer->Advance(static_cast<double>(c.frames) / kMixerRate);
            } else {
                Render(c.frames);
            }
            position[advance] = s->timeSamples();
            playing[advance] = s->isPlaying();
            shots[advance] = s->OneShotCount();
        }
        EXPECT_EQ(position[1], position[0]);
        EXPECT_EQ(playing[1], playing[0]);
        EXPECT_EQ(shots[1], shots[0]);
    }
}

}  // namespace
}  // namespace engine
