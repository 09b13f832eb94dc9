// Shared by the level tests: LevelFixture, a world with the addressable loader, the game rig (a
// preference store, the hub, data and sequence), the level manager wired to it in code, and an
// assets folder of small stage templates written by the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/game_registry.h"
#include "engine/assets/addressables.h"
#include "engine/engine_types.h"
#include "engine/render/device.h"
#include "engine/render/render_fields.h"
#include "levels/level_manager.h"
#include "levels/level_sequence.h"
#include "tests/support/game_rig.h"
#include "tests/support/log_capture.h"

namespace game::leveltest {

namespace fs = std::filesystem;

// A well-formed one-object stage.
inline const char* kSimpleStage = R"({"name": "Stage", "components": [
    {"type": "StageComponent", "arrayOfErasingObjects": ["/Picture/Thing#SpriteRenderer"],
     "disableWhenErased": "/Picture/Before"}],
  "children": [{"name": "Picture", "children": [
    {"name": "Before"},
    {"name": "Thing", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "Answer", "active": false}]}]}]})";

class LevelFixture : public ::testing::Test, public testsupport::GameRig {
  protected:
    LevelFixture() : GameRig("levels") {}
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
        levels.eventManager = &events;
        levels.dataManager = &data;
        levels.serializedLevelSequence = &sequence;
        events.erasingEvents->OnLevelLoaded.Add(nullptr, &loadedToken, [this] { ++loaded; });
    }
    void TearDown() override {
        loader.reset();
        world.reset();
        device.reset();
        db.reset();
    }
    void Write(const std::string& path, const std::string& text) { dir.Write(path, text); }
    // A sequence of `n` entries, all naming `key`.
    void SetSequence(int n, const std::string& key = "stages/simple") { SetLevels(n, key); }
    void Frames(int n) { world->Run(n); }
    // Loads the current level and lets it arrive.
    void LoadAndWait() {
        events.erasingEvents->LoadLevel.Raise();
        Frames(4);
    }

    engine::testsupport::LogCapture logs;
    std::unique_ptr<engine::AssetDatabase> db;
    std::unique_ptr<engine::GraphicsDevice> device;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::Addressables> loader;
    LevelManager levels;
    int loaded = 0;
    int loadedToken = 0;
};

}  // namespace game::leveltest
