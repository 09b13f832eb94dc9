// The `rubout` program as the test harness sees it: scripts run, traces are written, and bad
// command lines, scripts and assets end with the documented exit status and a message.
#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/platform/preferences.h"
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
    auto firstScene = std::find_if(lines.begin(), lines.end(),
                                   [](const auto& l) { return l["kind"] == "scene"; });
    ASSERT_NE(firstScene, lines.end());
    EXPECT_EQ((*firstScene)["name"], "LumoLoading") << "the first scene of the build list";
    EXPECT_EQ((*firstScene)["frame"], 0) << "the first scene is up before the first frame";
}

// --pace only waits between frames: the game's clock stays virtual, so a paced run is the same
// run with the same trace. A window's frames follow the display, so there it is a usage error.
TEST_F(RunnerTest, APacedHeadlessRunIsTheSameRunAndAWindowedOneIsRefused) {
    const fs::path plain = dir_ / "plain.jsonl", paced = dir_ / "paced.jsonl";
    ASSERT_EQ(Rubout("--frames 30 --trace '" + plain.string() + "'").status, 0);
    fs::remove_all(dir_ / "data");
    GameRun r = Rubout("--pace --frames 30 --trace '" + paced.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadTrace(paced), ReadTrace(plain));

    r = RunGameWindowed("", dir_ / "data", "--pace --frames 1");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("--pace is for --headless runs"), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

TEST_F(RunnerTest, AGoodScriptRunsToItsEnd) {
    fs::path shot = dir_ / "shot.png";
    fs::path script = dir_.Write("good.txt",
                                 "# every command once\n"
                                 "wait 2\nwait-seconds 0.1\npress 0.5 0.5\nmove 0.6 0.6\nrelease\n"
                                 "tap 0.1 0.9   # a comment after a command\n"
                                 "drag 0.2 0.2 0.8 0.8 5\nrelease\nkey back\n"
                                 "screenshot " +
                                     shot.string() + "\n");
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
    EXPECT_NE(r.output.find("missing.txt:2: no object at '/Canvas/Nope'"), std::string::npos)
        << r.output;
}

TEST_F(RunnerTest, BadCommandLinesExitTwoWithOneLineNamingTheOptionAndWhatItAllows) {
    struct Case {
        const char* args;
        const char* words;
    };
    for (Case c :
         {Case{"--set nope.key=1", "unknown setting 'nope.key'"},
          Case{"--set system.language=Klingon", "system.language"},
          Case{"--set novalue", "key=value"}, Case{"--size 12", "--size"},
          Case{"--frames -1",
               "--frames: expects a whole number of frames from 1 to 2147483647, got '-1'"},
          Case{"--frames 1e400", "got '1e400'"},
          Case{"--autoplay 0", "--autoplay: expects a whole number of levels from 1"},
          Case{"--set connection.ping_address=notanip",
               "setting 'connection.ping_address' must be a numeric IPv4 address such as "
               "127.0.0.1, got 'notanip'"},
          Case{"--set app.editor=maybe", "setting 'app.editor' must be true or false"},
          Case{"--set app.text_language=xx",
               "setting 'app.text_language' must be one of device, en"},
          Case{"--log-level loud", "--log-level"},
          Case{"--fullscreen", "--fullscreen needs a window"}, Case{"--bogus", "bogus"},
          Case{"--script /nonexistent/script.txt", "script.txt"}}) {
        GameRun r = Rubout(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.words), std::string::npos) << c.args << "\n" << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.args << "\n"
                                                                         << r.output;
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
    CopyShippedAssets(dir_ / "prefix/share/rubout");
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
    for (const Case& c :
         {Case{"-u RUBOUT_ASSETS", installed, 0, ""}, Case{"RUBOUT_ASSETS=" + root, alone, 0, ""},
          Case{"-u RUBOUT_ASSETS", alone, 1, "pass --assets DIR or set RUBOUT_ASSETS"}}) {
        GameRun r =
            RunCommand("cd " + ShellQuoted(dir_ / "cwd") + " && env " + c.environment + " " +
                       ProgramCommand(c.program) + " --headless --no-gpu --frames 30 --data-dir " +
                       ShellQuoted(dir_ / "data"));
        EXPECT_EQ(r.status, c.status) << c.program << " " << c.environment << "\n" << r.output;
        EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
    }
}

TEST_F(RunnerTest, TellsItsVersionAndListsTheSettingsInAlignedColumns) {
    GameRun r = Rubout("--version");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, std::string("rubout ") + RUBOUT_VERSION + "\n");

    r = Rubout("--help-settings");
    ASSERT_EQ(r.status, 0) << r.output;
    // A short key and the longest one: their descriptions start in the same column.
    auto column = [&](const std::string& key, const std::string& description) {
        const size_t line = r.output.find(key + " ");
        EXPECT_NE(line, std::string::npos) << key << "\n" << r.output;
        return r.output.find(description, line) - line;
    };
    EXPECT_EQ(column("app.key", "application key given"),
              column("publishing.game_settings.gameplay_zephPromo", "remote config: sister-title"));
}

TEST_F(RunnerTest, AWindowedStartWithoutADisplayNamesHeadlessAndAWindowWithoutSoundSaysSoOnce) {
    GameRun r = RunGameWindowed("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                                dir_ / "data", "--frames 3");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("no display to open a window on"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("run with --headless"), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;

    // A window on SDL's offscreen driver; the machine may or may not have a sound card.
    r = RunGameWindowed("env -u SDL_AUDIODRIVER SDL_VIDEODRIVER=offscreen", dir_ / "data",
                        "--no-gpu --frames 3 --set connection.ping_address=127.0.0.1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos)
        << "alsa-lib's errors reach the terminal\n"
        << r.output;
    size_t silent = 0;
    for (size_t at = r.output.find("runs silent"); at != std::string::npos;
         at = r.output.find("runs silent", at + 1))
        ++silent;
    EXPECT_LE(silent, 1u) << r.output;
}

TEST_F(RunnerTest, AMalformedAssetStopsTheStartWithStatusOne) {
    dir_.Write("assets/build.json", R"({"scenes": [{"name": "Boot", "file": "scenes/boot"}]})");
    dir_.Write("assets/scenes/boot.json",
               R"({"name": "Boot", "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    WriteAssetManifest(dir_ / "assets");
    GameRun r = Rubout("--frames 3 --assets '" + (dir_ / "assets").string() + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("boot.json at /objects/0/components/0/type"), std::string::npos)
        << r.output;
}

// The scenes of the build list are all part of the start: one that does not load ends a plain run
// and an automatic one with status 1, naming the file and what is wrong with it.
TEST_F(RunnerTest, AGameSceneThatDoesNotLoadFailsTheStart) {
    struct Case {
        const char* file;
        const char* text;
        const char* words;
    };
    for (Case c : {Case{"audio/music.ogg", "OggS....junk", "cannot open OGG Vorbis"},
                   Case{"scenes/game.json", "{\"name\": \"Game\", \"objects\": [",
                        "game.json: line 1, column 30: unexpected end"}}) {
        const fs::path assets = CopyShippedAssets(dir_ / "broken");
        dir_.Write(fs::path("broken") / c.file, c.text);
        for (const char* mode : {"--frames 400", "--autoplay 1"}) {
            fs::remove_all(dir_ / "data");
            GameRun r = Rubout(std::string(mode) + " --assets " + ShellQuoted(assets));
            EXPECT_EQ(r.status, 1) << c.file << " " << mode << "\n" << r.output;
            EXPECT_NE(r.output.find("rubout: the game could not start: scene 'Game' did not load:"),
                      std::string::npos)
                << c.file << " " << mode << "\n"
                << r.output;
            EXPECT_NE(r.output.find(c.words), std::string::npos) << c.file << " " << mode << "\n"
                                                                 << r.output;
        }
        fs::remove_all(assets);
    }
}

// SIGTERM and SIGINT end every kind of run at the end of a frame, like a quit, after the progress
// is saved; the status tells the signal (128 + its number).
TEST_F(RunnerTest, StopSignalsEndTheRunAfterTheProgressIsSaved) {
    struct Case {
        int signal;
        const char* args;
    };
    for (Case c : {Case{SIGTERM, "--frames 1000000"}, Case{SIGINT, "--no-gpu --frames 1000000"},
                   Case{SIGTERM, "--no-gpu --autoplay 1000"}}) {
        fs::remove_all(dir_ / "data");
        RunningGame game(dir_ / "data",
                         std::string(c.args) + " --set connection.ping_address=127.0.0.1",
                         dir_ / "out.txt");
        // Under way: the game scene is up, or the first level is won.
        const bool autoplay = std::string(c.args).find("--autoplay") != std::string::npos;
        ASSERT_TRUE(game.WaitForOutput(autoplay ? "  won  " : "GA>>>", 120)) << c.args;
        game.Signal(c.signal);
        GameRun r = game.Wait();
        EXPECT_EQ(r.status, 128 + c.signal) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find("progress is saved"), std::string::npos) << c.args << "\n"
                                                                         << r.output;
    }
    // The autoplay's won levels were kept: the next run goes on after them.
    GameRun r = Rubout("--autoplay 1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("level 1  position 0"), std::string::npos) << r.output;
}

TEST_F(RunnerTest, PreferencesPersistInTheDataDirectory) {
    GameRun r = Rubout("--frames 1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "data" / "prefs.db"));
}

TEST_F(RunnerTest, ASecondGameOnTheSameSaveStopsWithStatusOneAndLeavesItAlone) {
    const fs::path save = dir_ / "data" / "prefs.db";
    {
        auto running = engine::PreferenceStore::Open(save);  // the first game
        running->SetInt("Level", 12);
        running->Commit();
        GameRun r = Rubout("--frames 3");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("rubout: cannot open the save at " + save.string() +
                                ": another copy of the game is using it (process " +
                                std::to_string(getpid()) + ")"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(running->GetInt("Level"), 12);
    }
    GameRun r = Rubout("--frames 3");
    EXPECT_EQ(r.status, 0) << "the first game is gone: " << r.output;
    EXPECT_EQ(engine::PreferenceStore::Open(save)->GetInt("Level"), 12);
}

}  // namespace
