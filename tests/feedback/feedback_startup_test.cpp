// Sound at start-up, as a run of the game shows it in its trace: the music starts in the frame of
// OnGameLoaded when music is on, and neither then nor at the first stage start when the player
// switched it off.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/data_manager.h"
#include "engine/platform/preferences.h"

namespace game {
namespace {

namespace fs = std::filesystem;

class FeedbackStartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("rubout-feedback-run-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<nlohmann::json> Run(int frames) {
        const fs::path trace = dir_ / "trace.jsonl";
        const std::string cmd = std::string(RUBOUT_BINARY) + " --headless --no-gpu --scene Boot --data-dir '" +
                                (dir_ / "data").string() + "' --frames " + std::to_string(frames) +
                                " --trace '" + trace.string() + "' >/dev/null 2>&1";
        const int raw = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
        std::vector<nlohmann::json> lines;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    static std::vector<nlohmann::json> MusicRecords(const std::vector<nlohmann::json>& lines) {
        std::vector<nlohmann::json> out;
        for (const auto& l : lines)
            if (l["kind"] == "sound" && l["player"] == "MusicSource") out.push_back(l);
        return out;
    }

    fs::path dir_;
};

TEST_F(FeedbackStartupTest, TheMusicStartsWithOnGameLoaded) {
    auto lines = Run(90);
    long long loadedFrame = -1;
    for (const auto& l : lines)
        if (l["kind"] == "event" && l["name"] == "OnGameLoaded") loadedFrame = l["frame"];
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
        stageStarted |= l["kind"] == "event" && l["name"] == "OnLevelStarted";
    }
    ASSERT_TRUE(started) << "the sound manager was initialised";
    EXPECT_TRUE(stageStarted) << "the first stage started within the run";
    EXPECT_TRUE(MusicRecords(lines).empty())
        << "no music at start-up nor at the stage start: " << MusicRecords(lines).front().dump();
}

}  // namespace
}  // namespace game
