// The automatic player: the rub/solve commands as scripts spell them, the sweep it plans over a
// touch zone, and the shipped levels played by `rubout --autoplay` and by scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"
#include "tools/runner/auto_player.h"
#include "tools/runner/script.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;

// ---- parsing ------------------------------------------------------------------------------------

TEST(AutoplayScript, ReadsTargetsAndLevelCounts) {
    std::vector<Command> c = ParseScript(
        "rub erasable:0\nrub decoy:12\nrub block:3\nrub /Stage/Picture/Cloud\nsolve\nsolve-all 4\n",
        "p.txt");
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].kind, CommandKind::Rub);
    EXPECT_EQ(c[0].target, "erasable");
    EXPECT_EQ(c[0].index, 0);
    EXPECT_EQ(c[1].target, "decoy");
    EXPECT_EQ(c[1].index, 12);
    EXPECT_EQ(c[2].target, "block");
    EXPECT_EQ(c[3].target, "path");
    EXPECT_EQ(c[3].path, "/Stage/Picture/Cloud");
    EXPECT_EQ(c[4].kind, CommandKind::Solve);
    EXPECT_EQ(c[4].levels, 1);
    EXPECT_EQ(c[5].kind, CommandKind::SolveAll);
    EXPECT_EQ(c[5].levels, 4);
}

TEST(AutoplayScript, RefusesBadTargetsNamingTheLine) {
    struct Case {
        const char* line;
        const char* words;
    };
    for (Case k :
         {Case{"rub", "'rub' expects TARGET, got no arguments"},
          Case{"rub cloud", "expects erasable:I, decoy:J, block:K or a scene path, got 'cloud'"},
          Case{"rub erasable:", "index (0 or more) after 'erasable:', got ''"},
          Case{"rub erasable:-1", "got '-1'"}, Case{"rub decoy:1x", "got '1x'"},
          Case{"rub hint:0", "got 'hint:0'"}, Case{"rub //x", "scene path"},
          Case{"solve now", "'solve' expects no arguments"}, Case{"solve-all 0", "(1 or more)"},
          Case{"solve-all", "expects N"}}) {
        try {
            ParseScript(std::string("wait 1\n") + k.line + "\n", "s.txt");
            ADD_FAILURE() << k.line << " was accepted";
        } catch (const ScriptError& e) {
            ASSERT_EQ(e.problems.size(), 1u) << e.what();
            EXPECT_EQ(e.problems[0].rfind("s.txt:2: ", 0), 0u) << e.problems[0];
            EXPECT_NE(e.problems[0].find(k.words), std::string::npos) << e.problems[0];
        }
    }
}

// ---- the shipped levels -------------------------------------------------------------------------

class AutoplayRun : public ::testing::Test {
  protected:
    GameRun Rubout(const std::string& args) { return RunGame(dir_ / "data", "--no-gpu " + args); }
    ScratchDir dir_{"autoplay"};
};

TEST_F(AutoplayRun, WinsTheTwelveShippedLevelsInARow) {
    GameRun r = Rubout("--autoplay 12");
    ASSERT_EQ(r.status, 0) << r.output;
    int expected = 1;
    std::istringstream lines(r.output);
    for (std::string l; std::getline(lines, l);) {
        int num = 0, position = 0, frames = 0, rubbing = 0;
        char key[128] = {}, result[16] = {};
        if (std::sscanf(l.c_str(), "level %d  position %d  template %127s  %15s", &num, &position,
                        key, result) != 4)
            continue;
        const std::string tail = l.substr(l.find(result) + std::strlen(result));
        ASSERT_EQ(std::sscanf(tail.c_str(), " %d frames  %d rubbing", &frames, &rubbing), 2) << l;
        EXPECT_EQ(num, expected) << l;
        EXPECT_EQ(position, expected - 1) << l;
        EXPECT_EQ(std::string(key), "stages/level" + std::string(expected < 10 ? "0" : "") +
                                        std::to_string(expected));
        EXPECT_EQ(std::string(result), "won") << l;
        EXPECT_LE(frames, 3000) << l;
        // Every level is won by rubbing, and rubbing is only part of its frames.
        EXPECT_GT(rubbing, 0) << l;
        EXPECT_LT(rubbing, frames) << l;
        ++expected;
    }
    EXPECT_EQ(expected, 13) << r.output;
    // The progress was kept: the next run goes on from level 13.
    r = Rubout("--autoplay 1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("level 13  position 12"), std::string::npos) << r.output;
}

TEST_F(AutoplayRun, ScriptsRubAndSolveAndBadTargetsStopWithTheLine) {
    fs::path trace = dir_ / "t.jsonl";
    fs::path good = dir_.Write("good.txt",
                               "until event StartGameSegment 900\n"
                               "rub erasable:0\nrelease\nwait 2\n"  // level 1 has one object: won
                               "solve\n"  // moves on from it and wins level 2
                               "solve-all 2\n");
    GameRun r = Rubout("--script '" + good.string() + "' --trace '" + trace.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(trace);
    int wins = 0;
    for (std::string l; std::getline(in, l);) wins += l.find("\"OnLevelWon\"") != std::string::npos;
    EXPECT_EQ(wins, 4);

    struct Case {
        const char* script;
        int status;
        const char* words;
    };
    for (Case c : {Case{"rub erasable:0\n", 2, "bad.txt:1: the game scene is not loaded"},
                   Case{"until event StartGameSegment 900\nrub erasable:5\n", 2,
                        "bad.txt:2: the stage has 1 erasable object; there is no erasable 5"},
                   Case{"until event StartGameSegment 900\nrub decoy:0\n", 2,
                        "bad.txt:2: the stage has 0 decoy objects"},
                   Case{"until event StartGameSegment 900\nrub /Main Camera\n", 2, "bad.txt:2:"},
                   Case{"until event StartGameSegment 900\nrub /Loader\n", 2,
                        "bad.txt:2: the object at '/Loader' has no sprite renderer"}}) {
        fs::remove_all(dir_ / "data");
        fs::path bad = dir_.Write("bad.txt", c.script);
        r = Rubout("--script '" + bad.string() + "'");
        EXPECT_EQ(r.status, c.status) << c.script << r.output;
        EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
    }
}

// A level whose stage never arrives counts against its budget like one that is played: the run
// ends with status 4 naming it, also when --frames ends the run first.
TEST_F(AutoplayRun, AStageThatNeverLoadsIsALevelNotWon) {
    const fs::path assets = CopyShippedAssets(dir_ / "assets");
    dir_.Write("assets/stages/level01.json", "{\"name\": ");
    struct Case {
        const char* args;
        const char* words;
    };
    for (Case c :
         {Case{"--autoplay 1", "was not won within 3000 frames"},
          Case{"--autoplay 2 --frames 500", "was not won before the run ended at --frames 500"}}) {
        fs::remove_all(dir_ / "data");
        GameRun r = Rubout(std::string(c.args) + " --assets " + ShellQuoted(assets));
        EXPECT_EQ(r.status, 4) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find("level 1  position 0  template stages/level01  not won"),
                  std::string::npos)
            << c.args << "\n"
            << r.output;
        EXPECT_NE(
            r.output.find("rubout: --autoplay: level 1 (sequence position 0, 'stages/level01') " +
                          std::string(c.words)),
            std::string::npos)
            << c.args << "\n"
            << r.output;
    }
}

TEST_F(AutoplayRun, AutoplayAndAScriptDoNotMix) {
    fs::path s = dir_.Write("s.txt", "wait 1\n");
    GameRun r = Rubout("--autoplay 1 --script '" + s.string() + "'");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("--autoplay and --script"), std::string::npos) << r.output;
    r = Rubout("--autoplay 0");
    EXPECT_EQ(r.status, 2) << r.output;
}

}  // namespace
}  // namespace runner
