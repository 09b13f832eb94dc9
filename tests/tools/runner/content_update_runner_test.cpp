// A content update played end to end: a player deep in a later lap of the 50-level game starts
// the 60-level game. The shown level number carries on where it was, and the player goes on with
// the first of the new levels, then the next one, before laps begin again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/preferences.h"
#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;

TEST(ContentUpdateRunner, APlayerInALaterLapGoesOnWithTheNewLevelsKeepingTheNumber) {
    ScratchDir dir{"content-update"};
    const fs::path data = dir.Path() / "data";
    fs::create_directories(data);
    {
        // Level 111 of the 50-level game: the eleventh level of the third lap.
        auto store = engine::PreferenceStore::Open(data / "prefs.db");
        ASSERT_TRUE(store);
        store->SetInt("SavedLength", 50);
        store->SetInt("Lap", 2);
        store->SetInt("Level", 10);
        store->SetInt("LevelNumUpdateFix", 0);
    }

    GameRun run = RunGame(data, "--no-gpu --autoplay 2");
    ASSERT_EQ(run.status, 0) << run.output;
    // One line a level: the number shown before the win, the position and the template.
    EXPECT_NE(run.output.find("level 111  position 50  template stages/level51  won"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("level 112  position 51  template stages/level52  won"),
              std::string::npos)
        << run.output;

    auto store = engine::PreferenceStore::Open(data / "prefs.db");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("SavedLength"), 60);
    EXPECT_EQ(store->GetInt("Lap"), 0);  // back in the first pass, at position 52
    EXPECT_EQ(store->GetInt("Level"), 52);
    EXPECT_EQ(store->GetInt("LevelNumUpdateFix"), 60);  // 52 + 60 + 1 = 113, the next number
}

}  // namespace
