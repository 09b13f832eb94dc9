// A whole run of the channel edition through the runner: the channel loading scene, the boot
// scene, the game scene with the start screen over level 1, and level 1 in play after the start
// button; the scene switches, the home-screen report and the level start come in that order, and
// the loading scene's tune has stopped before the game's music starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;

TEST(FullRunTest, LoadingThenBootThenGameThenLevelOneAfterTheStartButton) {
    const ScratchDir dir("full-run");
    const fs::path script = dir.Write("script.txt",
                                      "until scene Game 600\n"
                                      "until event StartGameSegment 300\n"
                                      "click /StartScreen/StartButton\n"
                                      "wait 5\n");
    const GameRun run = RunGameWithTrace(dir / "data", dir / "trace.jsonl",
                                         "--no-gpu --script " + ShellQuoted(script));
    ASSERT_EQ(run.status, 0) << run.output;

    // The milestones in trace order, and the frames the two tunes start and stop.
    std::vector<std::string> milestones;
    long long bgmStop = -1, musicPlay = -1, bgmPlay = -1;
    for (const nlohmann::json& r : run.trace) {
        const std::string kind = r["kind"];
        if (kind == "scene" && r["op"] == "activate") {
            milestones.push_back("scene " + r["name"].get<std::string>());
        } else if (kind == "sdk" && r["sdk"] == "channel") {
            const std::string call = r["call"];
            if (call == "statistics.custom_event" && r["args"].value("id", "") == "app_home_show")
                milestones.push_back("app_home_show");
            if (call == "statistics.level_started")
                milestones.push_back("level_started " + r["args"]["level"].get<std::string>());
            if (call == "ads.close" && r["args"]["position"] == "mini_video")
                milestones.push_back("push item closed");
        } else if (kind == "event" && r["name"] == "StartGameSegment") {
            milestones.push_back("StartGameSegment");
        } else if (kind == "sound") {
            const long long frame = r["frame"];
            if (r["clip"] == "bgm" && r["op"] == "play" && bgmPlay < 0) bgmPlay = frame;
            if (r["clip"] == "bgm" && r["op"] == "stop" && bgmStop < 0) bgmStop = frame;
            if (r["clip"] == "music" && r["op"] == "play" && musicPlay < 0) musicPlay = frame;
        }
    }
    EXPECT_EQ(milestones, (std::vector<std::string>{"scene LumoLoading", "scene Boot", "scene Game",
                                                    "app_home_show", "level_started 1",
                                                    "StartGameSegment", "push item closed"}))
        << "the start button hides the start screen, and with it the push item";
    EXPECT_EQ(bgmPlay, 0) << "the loading scene's tune starts with it";
    ASSERT_GE(bgmStop, 0) << "and stops when the scene is replaced";
    ASSERT_GE(musicPlay, 0);
    EXPECT_LE(bgmStop, musicPlay) << "never two tunes at once";
}

}  // namespace
