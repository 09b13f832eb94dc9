// SoundManager: the four players under "Sounds And Music", effects and music following the event
// hub and the two switches (as the trace's "sound" records show them), adverts pausing and
// resuming the music, a new effect cutting off the one playing, and the drawing sound with its
// speed-to-volume mapping.
#include <cmath>
#include <limits>

#include "tests/feedback/feedback_test_support.h"

namespace game::feedbacktest {
namespace {

using engine::coretest::TraceCapture;
using Strings = std::vector<std::string>;

class SoundManagerTest : public FeedbackFixture {};

// ---- players ------------------------------------------------------------------------------------

TEST_F(SoundManagerTest, InitMakesFourSilentPlayersUnderOneHolder) {
    TraceCapture trace("sound");
    InitManagers();
    engine::GameObject* holder = world->Scenes().ActiveScene().Find("/Sounds And Music");
    ASSERT_NE(holder, nullptr) << "the holder is a root object of the active scene";
    EXPECT_EQ(sound.soundMusicHolder.Get(), holder);

    struct Case {
        const char* name;
        engine::AudioSource* player;
        float volume;
        bool loop;
        const char* clip;
    };
    const Case cases[] = {
        {"Game Sounds", sound.audioSource.Get(), 0.8f, false, nullptr},
        {"UISounds", sound.audioSourceForUi.Get(), 0.6f, false, nullptr},
        {"DrawingSounds", sound.audioSourceForDrawing.Get(), 1.0f, true, "drawing"},
        {"MusicSource", sound.audioSourceForMusic.Get(), 0.5f, true, nullptr},
    };
    const auto& children = holder->transform()->Children();
    ASSERT_EQ(children.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(children[i]->gameObject()->Name(), c.name) << "players are made in this order";
        ASSERT_NE(c.player, nullptr);
        EXPECT_EQ(c.player->gameObject(), children[i]->gameObject());
        EXPECT_FLOAT_EQ(c.player->volume, c.volume);
        EXPECT_EQ(c.player->loop, c.loop);
        EXPECT_EQ(c.player->clip ? c.player->clip->name() : std::string("-"), c.clip ? c.clip : "-")
            << "only the drawing player has a clip from the start";
        EXPECT_FALSE(c.player->isPlaying());
    }
    EXPECT_TRUE(trace.records.empty()) << "nothing plays at Init";
    EXPECT_EQ(sound.hintClip, nullptr) << "the hint sound has no clip";
    EXPECT_EQ(sound.winClip, config.winSound);
}

// Before Init and once the game scene is gone, every operation does nothing.
TEST_F(SoundManagerTest, WithoutPlayersEveryOperationDoesNothing) {
    TraceCapture trace("sound");
    auto everything = [this] {
        sound.WinSound(), sound.WinSound2(), sound.StepWonSound(), sound.NextLevelSound();
        sound.FailSound(), sound.HintSound(), sound.UiSound(), sound.BackgroundMusic();
        sound.MusicStateChanged(), sound.PauseMusic(), sound.DrawingSound();
        sound.ChangedDrawingVolume(5), sound.StopDrawingSound();
    };
    everything();
    EXPECT_TRUE(trace.records.empty()) << "before Init";

    InitManagers();
    world->Destroy(sound.soundMusicHolder.Get());
    world->Run(1);
    ASSERT_FALSE(sound.audioSourceForMusic) << "the players went with their holder";
    trace.records.clear();
    everything();
    events.erasingEvents->OnLevelWon.Raise();
    events.OnUiClickedSound.Raise();
    EXPECT_TRUE(trace.records.empty())
        << "after the holder is gone: " << ::testing::PrintToString(Sounds(trace));
}

// ---- music --------------------------------------------------------------------------------------

TEST_F(SoundManagerTest, MusicStartsAtStartUpAndEachStageStartButOnlyOnce) {
    InitManagers();
    TraceCapture trace("sound");
    events.OnGameLoaded.Raise();
    events.erasingEvents->OnLevelStarted.Raise();
    events.adEvents->OnInterstitialFinished.Raise();
    events.adEvents->OnRewardedReturnedTrue.Raise();
    EXPECT_EQ(Sounds(trace), Strings{"MusicSource:play:music"}) << "later calls find it playing";
    EXPECT_TRUE(sound.audioSourceForMusic->isPlaying());
}

TEST_F(SoundManagerTest, MusicOffInThePreferencesIsSilentUntilSwitchedOn) {
    StoreSwitches(true, false, true);
    InitManagers();
    TraceCapture trace("sound");
    events.OnGameLoaded.Raise();
    events.erasingEvents->OnLevelStarted.Raise();
    events.adEvents->OnInterstitialFinished.Raise();
    EXPECT_TRUE(trace.records.empty()) << "no music at start-up, stage start or after an advert";

    data.SetIsMusicOn(true);
    EXPECT_EQ(Sounds(trace), Strings{"MusicSource:play:music"}) << "switching on starts it at once";
}

// The settings toggle raises MusicStateChanged once more right after setting the switch.
TEST_F(SoundManagerTest, TheToggleSecondRaiseChangesNothing) {
    InitManagers();
    events.OnGameLoaded.Raise();
    struct Case {
        bool on;
        const char* expected;
        bool playing;
    };
    for (Case c : {Case{false, "MusicSource:stop:music", false},
                   Case{true, "MusicSource:play:music", true}}) {
        SCOPED_TRACE(c.on ? "switched on" : "switched off");
        TraceCapture trace("sound");
        data.SetIsMusicOn(c.on);
        events.settingsEvents->MusicStateChanged.Raise();
        EXPECT_EQ(Sounds(trace), Strings{c.expected});
        EXPECT_EQ(sound.audioSourceForMusic->isPlaying(), c.playing);
    }
}

TEST_F(SoundManagerTest, AdvertsPauseTheMusicAndItsEndResumesIt) {
    struct Case {
        const char* name;
        CallbackList AdEvents::*start;
        CallbackList AdEvents::*end;
    };
    const Case cases[] = {
        {"interstitial", &AdEvents::OnInterstitialStarted, &AdEvents::OnInterstitialFinished},
        {"rewarded, granted", &AdEvents::OnRewardVideoStarted, &AdEvents::OnRewardedReturnedTrue},
        {"rewarded, not granted", &AdEvents::OnRewardVideoStarted,
         &AdEvents::OnRewardedReturnedFalse},
        {"channel advert", &AdEvents::OnChannelAdvertOpened, &AdEvents::OnChannelAdvertClosed},
    };
    InitManagers();
    events.OnGameLoaded.Raise();
    engine::AudioSource& music = *sound.audioSourceForMusic;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mixer->Advance(0.5);
        const double before = music.time();
        TraceCapture trace("sound");
        ((*events.adEvents).*c.start).Raise();
        EXPECT_TRUE(music.isPaused());
        mixer->Advance(1.0);
        EXPECT_DOUBLE_EQ(music.time(), before) << "held while the advert shows";
        ((*events.adEvents).*c.end).Raise();
        EXPECT_TRUE(music.isPlaying());
        EXPECT_DOUBLE_EQ(music.time(), before) << "goes on where it was held";
        EXPECT_EQ(Sounds(trace), (Strings{"MusicSource:pause:music", "MusicSource:resume:music"}));
    }
}

TEST_F(SoundManagerTest, AnAdvertHoldsTheScratchAndALiftUnderItEndsIt) {
    InitManagers();
    engine::AudioSource& drawing = *sound.audioSourceForDrawing;
    for (bool liftDuringAdvert : {false, true}) {
        SCOPED_TRACE(liftDuringAdvert ? "lifted under the advert" : "held through the advert");
        sound.DrawingSound();
        mixer->Advance(0.5);
        const double before = drawing.time();
        events.adEvents->OnChannelAdvertOpened.Raise();
        EXPECT_TRUE(drawing.isPaused());
        mixer->Advance(1.0);
        EXPECT_DOUBLE_EQ(drawing.time(), before) << "silent while the advert shows";
        if (liftDuringAdvert) sound.StopDrawingSound();
        events.adEvents->OnChannelAdvertClosed.Raise();
        EXPECT_EQ(drawing.isPlaying(), !liftDuringAdvert)
            << "the scratch comes back only for a finger still down";
        EXPECT_FALSE(drawing.isPaused());
        sound.StopDrawingSound();
    }
}

TEST_F(SoundManagerTest, AnAdvertPausesTheMusicWhateverTheSwitchesSay) {
    InitManagers();
    events.OnGameLoaded.Raise();
    store->SetInt(DataManager::kMusic, 0);  // off without the event: the music still plays
    store->SetInt(DataManager::kSound, 0);
    events.adEvents->OnInterstitialStarted.Raise();
    EXPECT_TRUE(sound.audioSourceForMusic->isPaused());
    events.adEvents->OnInterstitialFinished.Raise();
    EXPECT_TRUE(sound.audioSourceForMusic->isPaused()) << "music is off now: it is not resumed";
}

// ---- effects ------------------------------------------------------------------------------------

struct EffectCase {
    const char* name;
    std::function<CallbackList&(EventManager&)> list;
    const char* record;  // what it plays with effects on
};

const EffectCase kEffects[] = {
    {"OnLevelWon", [](EventManager& e) -> CallbackList& { return e.erasingEvents->OnLevelWon; },
     "Game Sounds:play:win"},
    {"OnLevelWon2", [](EventManager& e) -> CallbackList& { return e.erasingEvents->OnLevelWon2; },
     "Game Sounds:play:win2"},
    {"OnStepWon", [](EventManager& e) -> CallbackList& { return e.erasingEvents->OnStepWon; },
     "Game Sounds:play:step_won"},
    {"OnLevelFinished",
     [](EventManager& e) -> CallbackList& { return e.erasingEvents->OnLevelFinished; },
     "Game Sounds:play:next_level"},
    {"OnUiClickedSound", [](EventManager& e) -> CallbackList& { return e.OnUiClickedSound; },
     "UISounds:play:ui_click"},
};

TEST_F(SoundManagerTest, EachEffectFollowsItsEventWhenEffectsAreOn) {
    InitManagers();
    for (const EffectCase& c : kEffects) {
        TraceCapture trace("sound");
        c.list(events).Raise();
        EXPECT_EQ(Sounds(trace), Strings{c.record}) << c.name;
    }
}

TEST_F(SoundManagerTest, EffectsOffSilencesEveryEffectButNotTheMusic) {
    StoreSwitches(false, true, true);
    InitManagers();
    TraceCapture trace("sound");
    for (const EffectCase& c : kEffects) c.list(events).Raise();
    sound.FailSound();
    EXPECT_TRUE(trace.records.empty()) << ::testing::PrintToString(Sounds(trace));
    events.erasingEvents->OnLevelStarted.Raise();
    EXPECT_EQ(Sounds(trace), Strings{"MusicSource:play:music"});
}

TEST_F(SoundManagerTest, SwitchingEffectsOffLetsThePlayingOneFinish) {
    InitManagers();
    events.erasingEvents->OnLevelWon.Raise();
    data.SetIsSoundOn(false);
    EXPECT_TRUE(sound.audioSource->isPlaying());
    events.erasingEvents->OnLevelWon2.Raise();
    EXPECT_EQ(sound.audioSource->clip, config.winSound) << "the new effect was not played";
}

// Both wins in one frame: the game-sounds player plays one clip, so only the second is heard.
TEST_F(SoundManagerTest, TwoEffectsInOneFrameOnlyTheSecondIsHeard) {
    InitManagers();
    events.erasingEvents->OnStepWon.Raise();   // step_won, level 0.375
    events.erasingEvents->OnLevelWon.Raise();  // win, level 0.125
    std::vector<float> out(size_t{2} * 256);
    mixer->Render(out.data(), 256);
    EXPECT_NEAR(out[0], 0.125f * 0.8f, 1e-6)
        << "win at the game-sounds volume, and nothing of step_won";
    EXPECT_NEAR(out[511], 0.125f * 0.8f, 1e-6);
}

TEST_F(SoundManagerTest, TheClickHasItsOwnPlayerAndNeverCutsAGameEffect) {
    InitManagers();
    events.erasingEvents->OnLevelWon.Raise();
    events.OnUiClickedSound.Raise();
    std::vector<float> out(size_t{2} * 64);
    mixer->Render(out.data(), 64);
    EXPECT_NEAR(out[0], 0.125f * 0.8f + 0.015625f * 0.6f, 1e-6) << "win and click together";
}

// ---- drawing sound ------------------------------------------------------------------------------

TEST_F(SoundManagerTest, TheDrawingSoundResumesWhereItStopped) {
    InitManagers();
    engine::AudioSource& drawing = *sound.audioSourceForDrawing;
    TraceCapture trace("sound");
    sound.DrawingSound();
    sound.DrawingSound();  // already playing: nothing
    mixer->Advance(0.75);
    sound.StopDrawingSound();
    EXPECT_NEAR(sound.drawingClipTime, 0.75, 1e-3);
    EXPECT_FALSE(drawing.isPlaying());
    sound.StopDrawingSound();  // not playing: nothing
    sound.DrawingSound();
    EXPECT_NEAR(drawing.time(), 0.75, 1e-3) << "the scratch goes on where the last press left it";
    mixer->Advance(1.5);  // past the end of the 2 s clip: it loops
    EXPECT_NEAR(drawing.time(), 0.25, 1e-3);
    EXPECT_EQ(Sounds(trace), (Strings{"DrawingSounds:play:drawing", "DrawingSounds:stop:drawing",
                                      "DrawingSounds:play:drawing"}));
}

// The stroke drives the scratch through the erasing events alone: started, followed at the
// volume the stroke asks for, stopped.
TEST_F(SoundManagerTest, TheStrokesErasingEventsDriveTheDrawingSound) {
    InitManagers();
    engine::AudioSource& drawing = *sound.audioSourceForDrawing;
    ErasingEvents& erasing = *events.erasingEvents;
    TraceCapture trace("sound");
    erasing.OnDrawingStarted.Raise();
    EXPECT_TRUE(drawing.isPlaying());
    erasing.drawingVolume = 0.25f;
    erasing.OnDrawingVolumeChanged.Raise();
    EXPECT_FLOAT_EQ(drawing.volume, 1.0f + (0.25f - 1.0f) * SoundManager::kDrawingVolumeSmoothing);
    erasing.OnDrawingStopped.Raise();
    EXPECT_FALSE(drawing.isPlaying());
    EXPECT_EQ(Sounds(trace), (Strings{"DrawingSounds:play:drawing", "DrawingSounds:stop:drawing"}));
}

TEST_F(SoundManagerTest, TheDrawingSoundNeedsEffectsOn) {
    StoreSwitches(false, true, true);
    InitManagers();
    TraceCapture trace("sound");
    sound.DrawingSound();
    sound.ChangedDrawingVolume(100);
    EXPECT_TRUE(trace.records.empty());
    EXPECT_FLOAT_EQ(sound.audioSourceForDrawing->volume, 1.0f);
}

TEST_F(SoundManagerTest, TheDrawingVolumeMovesPartWayToItsTargetEachFrame) {
    InitManagers();
    engine::AudioSource& drawing = *sound.audioSourceForDrawing;
    sound.ChangedDrawingVolume(0);
    EXPECT_FLOAT_EQ(drawing.volume, 1.0f) << "only while the scratch plays";
    sound.DrawingSound();
    sound.ChangedDrawingVolume(0);
    EXPECT_FLOAT_EQ(drawing.volume, 0.6f);
    sound.ChangedDrawingVolume(0);
    EXPECT_FLOAT_EQ(drawing.volume, 0.36f);
    for (int i = 0; i < 40; ++i) sound.ChangedDrawingVolume(0.25f);
    EXPECT_NEAR(drawing.volume, 0.25f, 1e-4) << "the argument is the target, taken as it is";
    sound.drawingMaxVolume = 0.5f;
    for (int i = 0; i < 40; ++i) sound.ChangedDrawingVolume(50);
    EXPECT_NEAR(drawing.volume, 0.5f, 1e-4) << "a target above drawingMaxVolume is capped";
    for (int i = 0; i < 40; ++i) sound.ChangedDrawingVolume(-2);
    EXPECT_NEAR(drawing.volume, 0.0f, 1e-4) << "a target below 0 is 0";
}

}  // namespace
}  // namespace game::feedbacktest
