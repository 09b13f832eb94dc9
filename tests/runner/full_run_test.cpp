// A whole run of the channel edition through the runner: the channel loading scene, the boot
// scene, the game scene with the start screen over level 1, and level 1 in play after the start
// button; the scene switches, the home-screen report and the level start come in that order, and
// the loading scene's tune has stopped before the game's music starts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(FullRunTest, LoadingThenBootThenGameThenLevelOneAfterTheStartButton) {
    const fs::path dir = fs::temp_directory_path() / ("rubout-full-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "script.txt", trace = dir / "trace.jsonl";
    std::ofstream(script) << "until scene Game 600\n"
                             "until event StartGameSegment 300\n"
                             "click /StartScreen/StartButton\n"
                             "wait 5\n";
    const std::string cmd = std::string(RUBOUT_BINARY) + " --headless --no-gpu --data-dir '" +
                            (dir / "data").string() + "' --script '" + script.string() +
                            "' --trace '" + trace.string() + "' >/dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;

    // The milestones in trace order, and the frames the two tunes start and stop.
    std::vector<std::string> milestones;
    long long bgmStop = -1, musicPlay = -1, bgmPlay = -1;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json r = nlohmann::json::parse(line);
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
    fs::remove_all(dir);
}

}  // namespace
