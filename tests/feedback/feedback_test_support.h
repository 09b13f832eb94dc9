// Shared by the sound and vibration tests: FeedbackFixture, a world with the mixer on the virtual
// clock, the game rig (a preference store, the event hub and data store), and a SoundManager and
// VibrationManager wired in code with small clips made in memory (each a constant level, so a mix
// shows which clip sounds).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "app/game_registry.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/engine_types.h"
#include "engine/platform/preferences.h"
#include "feedback/sound_config.h"
#include "feedback/sound_manager.h"
#include "feedback/vibration_manager.h"
#include "tests/engine/core/core_test_support.h"
#include "tests/support/game_rig.h"

namespace game::feedbacktest {

namespace fs = std::filesystem;

// A clip of `seconds` at the constant level `level` on both channels (levels below are whole
// 16-bit steps, so what the mixer makes can be compared closely).
inline std::shared_ptr<engine::AudioClip> Constant(const std::string& name, double seconds,
                                                   float level) {
    const auto frames = static_cast<size_t>(seconds * engine::kMixerRate);
    return std::make_shared<engine::AudioClip>(
        name, std::vector<float>(frames * engine::kMixerChannels, level));
}

class FeedbackFixture : public ::testing::Test, public testsupport::GameRig {
  protected:
    FeedbackFixture() : GameRig("feedback") {}
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        world = std::make_unique<engine::World>();
        mixer = std::make_unique<engine::AudioMixer>(*world);
        config.winSound = Constant("win", 1.0, 0.125f);
        config.winSound2 = Constant("win2", 1.0, 0.25f);
        config.failSound = Constant("fail", 0.5, 0.0625f);
        config.UISound = Constant("ui_click", 0.05, 0.015625f);
        config.stepWonSound = Constant("step_won", 1.0, 0.375f);
        config.nextLevelSound = Constant("next_level", 1.0, 0.5f);
        config.backgroundMusic = Constant("music", 4.0, 0.0078125f);
        config.drawingSound = Constant("drawing", 2.0, 0.03125f);
        config.soundsVolume.value = 0.8f;
        config.uiVolume.value = 0.6f;
        config.musicVolume.value = 0.5f;
        sound.eventManager = &events;
        sound.dataManager = &data;
        sound.sound = &config;
        vibration.eventManager = &events;
        vibration.dataManager = &data;
        engine::Log::SetEcho(false);
    }
    void TearDown() override {
        engine::Log::SetEcho(true);
        mixer.reset();
        world.reset();
    }
    // Both managers initialised, in start-up order.
    void InitManagers() {
        sound.Init();
        vibration.Init();
    }
    // The switches as a player left them, written straight to the store (no events raised).
    void StoreSwitches(bool soundOn, bool musicOn, bool vibroOn) {
        store->SetInt(DataManager::kSound, soundOn ? 1 : 0);
        store->SetInt(DataManager::kMusic, musicOn ? 1 : 0);
        store->SetInt(DataManager::kVibration, vibroOn ? 1 : 0);
    }
    // "player:op:clip" of each sound record (clip "-" when null).
    static std::vector<std::string> Sounds(const engine::coretest::TraceCapture& trace) {
        std::vector<std::string> out;
        for (const auto& r : trace.records)
            out.push_back(r["player"].get<std::string>() + ":" + r["op"].get<std::string>() + ":" +
                          (r["clip"].is_null() ? "-" : r["clip"].get<std::string>()));
        return out;
    }

    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::AudioMixer> mixer;
    SoundConfig config;
    SoundManager sound;
    VibrationManager vibration;
};

}  // namespace game::feedbacktest
