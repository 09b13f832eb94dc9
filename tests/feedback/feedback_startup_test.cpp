// Sound at start-up, as a run of the game shows it in its trace: the music starts in the frame of
// OnGameLoaded when music is on, and neither then nor at the first stage start when the player
// switched it off.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/data_manager.h"
#include "engine/platform/preferences.h"
#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;

class FeedbackStartupTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(dir_ / "data"); }

    std::vector<nlohmann::json> Run(int frames) {
        GameRun run = RunGameWithTrace(dir_ / "data", dir_ / "trace.jsonl",
                                       "--no-gpu --scene Boot --frames " + std::to_string(frames));
        EXPECT_EQ(run.status, 0) << run.output;
        return std::move(run.trace);
    }
    static std::vector<nlohmann::json> MusicRecords(const std::vector<nlohmann::json>& lines) {
        std::vector<nlohmann::json> out;
        for (const auto& l : lines)
            if (l["kind"] == "sound" && l["player"] == "MusicSource") out.push_back(l);
        return out;
    }

    ScratchDir dir_{"feedback-run"};
};

TEST_F(FeedbackStartupTest, TheMusicStartsWithOnGameLoaded) {
    auto lines = Run(90);
    long long loadedFrame = -1;
    for (const auto& l : lines)
        if (IsEvent(l, "OnGameLoaded")) loadedFrame = l["frame"];
    ASSERT_GE(loadedFrame, 0);
    std::vector<nlohmann::json> plays;
    for (const auto& l : MusicRecords(lines))
        if (l["op"] == "play") plays.push_back(l);
    ASSERT_EQ(plays.size(), 1u) << "played once; later starts find it playing";
    EXPECT_EQ(plays[0]["clip"], "music");
    EXPECT_EQ(plays[0]["frame"], loadedFrame);
}

TEST_F(FeedbackStartupTest, MusicSwitchedOffInThePreferencesPlaysNothing) {
    {
        auto prefs = engine::PreferenceStore::Open(dir_ / "data/prefs.db");
        prefs->SetInt(DataManager::kMusic, 0);
    }
    auto lines = Run(240);
    bool started = false, stageStarted = false;
    for (const auto& l : lines) {
        started |= l["kind"] == "init" && l["name"] == "SoundManager";
        stageStarted |= IsEvent(l, "OnLevelStarted");
    }
    ASSERT_TRUE(started) << "the sound manager was initialised";
    EXPECT_TRUE(stageStarted) << "the first stage started within the run";
    EXPECT_TRUE(MusicRecords(lines).empty())
        << "no music at start-up nor at the stage start: " << MusicRecords(lines).front().dump();
}

}  // namespace
}  // namespace game
