// The `rubout` program as the test harness sees it: scripts run, traces are written, and bad
// command lines, scripts and assets end with the documented exit status and a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;

class RunnerTest : public ::testing::Test {
protected:
    // Runs rubout headless with its data in the test's folder; arguments are trusted test text.
    GameRun Rubout(const std::string& args) { return RunGame(dir_ / "data", "--no-gpu " + args); }

    ScratchDir dir_{"runner"};
};

TEST_F(RunnerTest, AnEmptyHeadlessRunWritesATraceAndExitsCleanly) {
    fs::path trace = dir_ / "t.jsonl";
    GameRun r = Rubout("--frames 10 --trace '" + trace.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    auto lines = ReadTrace(trace);
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) {
        EXPECT_TRUE(l["frame"].is_number_integer()) << l;
        EXPECT_TRUE(l["t"].is_number()) << l;
        EXPECT_TRUE(l["kind"].is_string()) << l;
    }
    auto firstScene = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l["kind"] == "scene"; });
    ASSERT_NE(firstScene, lines.end());
    EXPECT_EQ((*firstScene)["name"], "LumoLoading") << "the first scene of the build list";
    EXPECT_EQ((*firstScene)["frame"], 0) << "the first scene is up before the first frame";
}

TEST_F(RunnerTest, AGoodScriptRunsToItsEnd) {
    fs::path shot = dir_ / "shot.png";
    fs::path script = dir_.Write("good.txt",
                                 "# every command once\n"
                                 "wait 2\nwait-seconds 0.1\npress 0.5 0.5\nmove 0.6 0.6\nrelease\n"
                                 "tap 0.1 0.9   # a comment after a command\n"
                                 "drag 0.2 0.2 0.8 0.8 5\nrelease\nkey back\n"
                                 "screenshot " + shot.string() + "\n");
    GameRun r = Rubout("--script '" + script.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(shot));

    // An until sees only what happens after it starts: the start-up scene lines came before.
    fs::path until = dir_.Write("until.txt", "wait 1\nuntil scene Boot 5\n");
    r = Rubout("--script '" + until.string() + "'");
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("until.txt:2:"), std::string::npos) << r.output;

    fs::path quits = dir_.Write("quit.txt", "wait 1\nquit\nwait 100000\n");
    fs::path trace = dir_ / "q.jsonl";
    r = Rubout("--script '" + quits.string() + "' --trace '" + trace.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_LT(ReadTrace(trace).back()["frame"].get<int>(), 10) << "quit ends the run";
}

TEST_F(RunnerTest, ABadScriptExitsTwoNamingEveryBadLine) {
    fs::path script = dir_.Write("bad.txt", "wait 1\njump 3\nwait x\ntap 2 0\n");
    GameRun r = Rubout("--script '" + script.string() + "'");
    EXPECT_EQ(r.status, 2);
    for (const char* line : {"bad.txt:2:", "bad.txt:3:", "bad.txt:4:"})
        EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("bad.txt:1:"), std::string::npos) << r.output;

    fs::path missing = dir_.Write("missing.txt", "wait 1\nclick /Canvas/Nope\n");
    r = Rubout("--script '" + missing.string() + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("missing.txt:2: no object at '/Canvas/Nope'"), std::string::npos) << r.output;
}

TEST_F(RunnerTest, BadCommandLinesExitTwo) {
    struct Case { const char* args; const char* words; };
    for (Case c : {Case{"--set nope.key=1", "unknown setting 'nope.key'"},
                   Case{"--set system.language=Klingon", "system.language"},
                   Case{"--set novalue", "key=value"},
                   Case{"--size 12", "--size"},
                   Case{"--frames -3", "frames"},
                   Case{"--bogus", "bogus"},
                   Case{"--script /nonexistent/script.txt", "script.txt"}}) {
        GameRun r = Rubout(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.words), std::string::npos) << c.args << "\n" << r.output;
    }
}

// The game as a distribution installs it: the program in <prefix>/bin, its assets in
// <prefix>/share/rubout, started from an unrelated folder. It finds them from its own place;
// a program without them finds them through RUBOUT_ASSETS, or stops saying how to choose them.
TEST_F(RunnerTest, TheProgramFindsItsAssetsWhereverItIsInstalled) {
    const auto placeProgram = [&](const fs::path& folder) {
        fs::create_directories(folder);
        std::error_code linked;
        fs::create_hard_link(RUBOUT_BINARY, folder / "rubout", linked);
        if (linked) fs::copy_file(RUBOUT_BINARY, folder / "rubout");
        return folder / "rubout";
    };
    fs::create_directories(dir_ / "prefix/share");
    fs::copy(RUBOUT_GENERATED_ASSET_DIR, dir_ / "prefix/share/rubout", fs::copy_options::recursive);
    const fs::path installed = placeProgram(dir_ / "prefix/bin");
    const fs::path alone = placeProgram(dir_ / "elsewhere/bin");
    fs::create_directories(dir_ / "cwd");
    struct Case {
        std::string environment;
        fs::path program;
        int status;
        const char* words;  // in the output
    };
    const std::string root = ShellQuoted(dir_ / "prefix/share/rubout");
    for (const Case& c : {Case{"-u RUBOUT_ASSETS", installed, 0, ""},
                          Case{"RUBOUT_ASSETS=" + root, alone, 0, ""},
                          Case{"-u RUBOUT_ASSETS", alone, 1, "pass --assets DIR or set RUBOUT_ASSETS"}}) {
        GameRun r = RunCommand("cd " + ShellQuoted(dir_ / "cwd") + " && env " + c.environment + " " +
                               ShellQuoted(c.program) + " --headless --no-gpu --frames 30 --data-dir " +
                               ShellQuoted(dir_ / "data"));
        EXPECT_EQ(r.status, c.status) << c.program << " " << c.environment << "\n" << r.output;
        EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
    }
}

TEST_F(RunnerTest, AMalformedAssetStopsTheStartWithStatusOne) {
    dir_.Write("assets/build.json", R"({"scenes": [{"name": "Boot", "file": "scenes/boot"}]})");
    dir_.Write("assets/scenes/boot.json", R"({"name": "Boot", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    GameRun r = Rubout("--frames 3 --assets '" + (dir_ / "assets").string() + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("boot.json at /objects/0/components/0/type"), std::string::npos) << r.output;
}

TEST_F(RunnerTest, PreferencesPersistInTheDataDirectory) {
    GameRun r = Rubout("--frames 1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "data" / "prefs.db"));
}

}  // namespace
