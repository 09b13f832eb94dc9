// Start-up, as a run of the game shows it in its trace: the boot scene waits for the publishing
// SDK, then loads "Game" exactly once; AppManager.Init runs its managers in order and ends with
// OnGameLoaded. And the promo check of UiManager.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/config_manager.h"
#include "app/data_manager.h"
#include "app/event_manager.h"
#include "app/game_registry.h"
#include "app/ui_manager.h"
#include "engine/assets/asset_database.h"
#include "engine/core/settings.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "levels/level_sequence.h"
#include "tests/support/game_process.h"
#include "tests/support/game_rig.h"
#include "tests/support/scratch_dir.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;

class StartupTest : public ::testing::Test {
  protected:
    // Runs the game headless for `frames` frames; returns the trace records (exit status in
    // `status`).
    std::vector<nlohmann::json> Run(const std::string& args, int frames, int* status = nullptr) {
        // The caller's arguments come last on the command line, after the fixed ones. Data and
        // trace both go into the test's scratch directory.
        GameRun run = RunGameWithTrace(
            dir_ / "data", dir_ / "trace.jsonl",
            "--no-gpu --scene Boot --frames " + std::to_string(frames) + " " + args);
        if (status) *status = run.status;
        // A member of a local variable is not moved implicitly on return, so the move is spelled
        // out to spare a copy of the records.
        return std::move(run.trace);
    }
    // Collects one field from each record of the given kind, in trace order, and appends the
    // operation when there is one: a scene record with name "Game" and op "load" becomes
    // "Game:load".
    static std::vector<std::string> Names(const std::vector<nlohmann::json>& lines,
                                          const std::string& kind,
                                          const std::string& field = "name") {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l["kind"] == kind)
                out.push_back(l[field].get<std::string>() +
                              (l.contains("op") ? ":" + l["op"].get<std::string>() : ""));
        return out;
    }

    // GoogleTest builds a new fixture for each test, so no test sees another's files through this
    // member.
    ScratchDir dir_{"startup"};
};

TEST_F(StartupTest, AFreshRunInitialisesTheManagersInOrderThenRaisesOnGameLoaded) {
    int status = -1;
    auto lines = Run("", 60, &status);
    // Stops here on a failed run, whose trace would only add misleading mismatches.
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Names(lines, "scene"), (std::vector<std::string>{"Boot:load", "Boot:activate",
                                                               "Game:load", "Game:activate"}));
    EXPECT_EQ(Names(lines, "init"),
              (std::vector<std::string>{"EventManager", "DataManager", "LevelManager", "UiManager",
                                        "SoundManager", "VibrationManager", "ConnectionManager",
                                        "RateUsManager", "OvrinController", "AnalyticsManager",
                                        "EventSystem"}));
    // OnGameLoaded comes after the last init line, in the same frame.
    long long lastInit = -1, lastInitFrame = -1, gameLoaded = -1;
    // Each init record overwrites the one before, so the loop ends with the position and frame of
    // the last.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i]["kind"] == "init")
            lastInit = static_cast<long long>(i), lastInitFrame = lines[i]["frame"];
        if (IsEvent(lines[i], "OnGameLoaded")) gameLoaded = static_cast<long long>(i);
    }
    // Must hold before the index is used below: -1 means the event was not found, and cast to
    // size_t it would point far past the end.
    ASSERT_GE(gameLoaded, 0);
    EXPECT_GT(gameLoaded, lastInit);
    EXPECT_EQ(lines[static_cast<size_t>(gameLoaded)]["frame"], lastInitFrame);
}

TEST_F(StartupTest, TheGameSceneLoadStartsOnceWhenTheSdkIsReadyAtOnce) {
    auto lines = Run("--set publishing.init_seconds=0", 120);
    auto scenes = Names(lines, "scene");
    // Counted over the whole run of 120 frames, so a second load started later would show up too.
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "Game:load"), 1);
    for (const auto& l : lines)
        if (l["kind"] == "scene" && l["name"] == "Game" && l["op"] == "load") {
            EXPECT_EQ(l["frame"], 1) << "the SDK is ready on the first frame";
        }
}

TEST_F(StartupTest, AnSdkThatNeverGetsReadyLeavesTheBootSceneUp) {
    auto lines = Run("--set publishing.init_never=true", 300);
    EXPECT_EQ(Names(lines, "scene"), (std::vector<std::string>{"Boot:load", "Boot:activate"}));
    // No manager has been initialised either, since the run never left the boot scene.
    EXPECT_TRUE(Names(lines, "init").empty());
}

TEST_F(StartupTest, ABrokenSdkConfigStopsTheStart) {
    // The test overwrites a configuration file, so it works on a copy and leaves the shared assets
    // alone.
    fs::copy(RUBOUT_DEFAULT_ASSET_DIR, dir_ / "assets", fs::copy_options::recursive);
    // A string where a number of seconds belongs. The temporary stream closes at the end of the
    // statement, so the file is complete before the manifest is written.
    std::ofstream(dir_ / "assets/config/publishing.json") << R"({"init_seconds": "soon"})";
    // Comes after the edit, so that the manifest is made from the changed files.
    WriteAssetManifest(dir_ / "assets");
    int status = -1;
    // The quotes keep a path with spaces together as one argument.
    auto lines = Run("--assets '" + (dir_ / "assets").string() + "'", 10, &status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Names(lines, "scene").empty()) << "nothing starts half-configured";
}

// The promo popup appears only on the last entry of the sequence, and only when switched on;
// there is never more than one.
TEST_F(StartupTest, ThePromoCheckNeedsTheLastLevelAndTheRemoteSwitch) {
    engine::sdk::LoadSdkConfigs(RUBOUT_DEFAULT_ASSET_DIR);
    engine::World world;
    engine::sdk::StandIns sdk({}, {});
    sdk.Attach(world);
    // A minimal template with only a name, which is what the scene count further down looks for.
    std::ofstream(dir_ / "popup.json") << R"({"name": "Promo"})";
    engine::AssetDatabase db(dir_.Path());

    testsupport::GameRig game("startup-promo", 5);
    DataManager& data = game.data;
    EventManager& events = game.events;
    ConfigManager config;
    UiManager ui;
    // No scene is loaded here to fill in the references, so they are set by hand, and before Init,
    // which already uses them.
    ui.dataManager = &data;
    ui.eventManager = &events;
    ui.configManager = &config;
    ui.zephPromoPopUp = db.LoadTemplate("popup");
    ui.Init();
    EXPECT_EQ(ui._totalLevels, 5);
    EXPECT_EQ(events.erasingEvents->OnLevelLoaded.Count(), 1u)
        << "the check runs after each level load";

    struct Case {
        int levelIndex;
        const char* promo;
        bool shown;
    };
    // With 5 levels the last index is 4. The second case fails on the index alone and the third on
    // the switch alone, so each condition is shown to matter by itself.
    for (Case c : {Case{4, "1", true}, Case{3, "1", false}, Case{4, "0", false}}) {
        // Set after ui.Init(), so the check has to read the switch at the time it runs.
        engine::Settings::Set("publishing.game_settings.gameplay_zephPromo", c.promo);
        data.SetLevelIndex(c.levelIndex);
        EXPECT_EQ(ui.CheckZephOne() != nullptr, c.shown)
            << "level index " << c.levelIndex << ", promo " << c.promo;
    }

    // Each load of the last entry shows the popup again; the earlier one goes, and the next
    // load of another entry takes the last one away.
    auto promosInScene = [&world] {
        // Steps the world once before counting, so the count describes the scene after a frame has
        // passed.
        world.Step();
        const auto& roots = world.Scenes().ActiveScene().RootObjects();
        return std::count_if(roots.begin(), roots.end(),
                             [](engine::GameObject* go) { return go->Name() == "Promo"; });
    };
    // Switched on again, because the last case above left it at "0".
    engine::Settings::Set("publishing.game_settings.gameplay_zephPromo", "1");
    data.SetLevelIndex(4);
    for (int load = 0; load < 3; ++load) {
        ASSERT_NE(ui.CheckZephOne(), nullptr);
        // If earlier popups stayed, the counts would climb 1, 2, 3 over the three loads.
        EXPECT_EQ(promosInScene(), 1) << "after load " << load + 1 << " of the last entry";
    }
    // The switch is still on, so the null result here comes from the index alone.
    data.SetLevelIndex(0);
    EXPECT_EQ(ui.CheckZephOne(), nullptr);
    EXPECT_EQ(promosInScene(), 0) << "the popup outlived the next load";
}

}  // namespace
}  // namespace game
