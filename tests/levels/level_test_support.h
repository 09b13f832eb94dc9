// Shared by the level tests: LevelFixture, a world with the addressable loader, a preference
// store, the managers of the level loop wired in code, and an assets folder of small stage
// templates written by the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "app/game_registry.h"
#include "engine/assets/addressables.h"
#include "engine/core/log.h"
#include "engine/engine_types.h"
#include "engine/platform/preferences.h"
#include "engine/render/device.h"
#include "engine/render/render_fields.h"
#include "levels/level_manager.h"
#include "levels/level_sequence.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scratch_prefs.h"

namespace game::leveltest {

namespace fs = std::filesystem;

// A well-formed one-object stage.
inline const char* kSimpleStage = R"({"name": "Stage", "components": [
    {"type": "StageComponent", "arrayOfErasingObjects": ["/Picture/Thing#SpriteRenderer"],
     "disableWhenErased": "/Picture/Before"}],
  "children": [{"name": "Picture", "children": [
    {"name": "Before"},
    {"name": "Thing", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "Answer", "active": false}]}]}]})";

class LevelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        fs::create_directories(dir / "assets/stages");
        Write("assets/addressables.json", R"({"folders": ["stages"], "keys": {
            "Assets/Game Objects Level/AddressablesAnchor.prefab": "stages/anchor"}})");
        Write("assets/stages/anchor.json", R"({"name": "Anchor"})");
        Write("assets/stages/simple.json", kSimpleStage);
        db = std::make_unique<engine::AssetDatabase>(dir / "assets");
        engine::RegisterRenderResources(*db);
        device = engine::GraphicsDevice::CreateNull(540, 960);
        world = std::make_unique<engine::World>();
        loader = std::make_unique<engine::Addressables>(*db, *world);
        events.Init();
        data.eventManager = &events;
        data.levelSequence = &sequence;
        levels.eventManager = &events;
        levels.dataManager = &data;
        levels.serializedLevelSequence = &sequence;
        engine::Log::SetEcho(false);
        logListener = engine::Log::AddListener([this](engine::LogLevel level, std::string_view m) {
            if (level >= engine::LogLevel::Error) errors.emplace_back(m);
        });
        events.erasingEvents->OnLevelLoaded.Add(nullptr, &loadedToken, [this] { ++loaded; });
    }
    void TearDown() override {
        engine::Log::RemoveListener(logListener);
        engine::Log::SetEcho(true);
        loader.reset();
        world.reset();
        device.reset();
        db.reset();
    }
    void Write(const std::string& path, const std::string& text) { dir.Write(path, text); }
    // A sequence of `n` entries, all naming `key`.
    void SetSequence(int n, const std::string& key = "stages/simple") {
        entries.clear();
        sequence.levels.clear();
        for (int i = 0; i < n; ++i) {
            entries.push_back(std::make_unique<LevelObject>());
            entries.back()->level = key;
            sequence.levels.push_back(entries.back().get());
        }
    }
    void Frames(int n) { world->Run(n); }
    // Loads the current level and lets it arrive.
    void LoadAndWait() {
        events.erasingEvents->LoadLevel.Raise();
        Frames(4);
    }

    engine::testsupport::ScratchDir dir{"levels"};
    engine::testsupport::ScratchPrefs store{dir};
    std::unique_ptr<engine::AssetDatabase> db;
    std::unique_ptr<engine::GraphicsDevice> device;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::Addressables> loader;
    EventManager events;
    DataManager data;
    LevelSequence sequence;
    std::vector<std::unique_ptr<LevelObject>> entries;
    LevelManager levels;
    std::vector<std::string> errors;
    engine::Log::ListenerId logListener = 0;
    int loaded = 0;
    int loadedToken = 0;
};

}  // namespace game::leveltest
