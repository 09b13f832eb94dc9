// Going to the background and coming back, driven by the runner's script commands (the same
// calls the window makes for SDL's app events), seen through the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/render/png.h"
#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace engine::testsupport;
using nlohmann::json;

class LifecycleRunnerTest : public ::testing::Test {
  protected:
    ScratchDir dir_{"lifecycle"};
};

std::vector<json>::const_iterator FindApp(const std::vector<json>& trace, const std::string& op) {
    return std::find_if(trace.begin(), trace.end(), [&](const json& l) {
        return l.value("kind", "") == "app" && l.value("op", "") == op;
    });
}

TEST_F(LifecycleRunnerTest, TheGameStandsStillInTheBackgroundAndGoesOnWhenItComesBack) {
    // A press is in progress on the first stage when the app leaves; a second `background` and
    // a stray `foreground` change nothing.
    const auto trace = RunScript(dir_.Path(),
                                 "foreground\n"
                                 "until event StartGameSegment 900\n"
                                 "press 0.5 0.5\nmove 0.52 0.5\n"
                                 "background\nbackground\nwait 120\nforeground\n"
                                 "wait 1\nsolve\nquit\n");
    auto background = FindApp(trace, "background");
    auto foreground = FindApp(trace, "foreground");
    ASSERT_NE(background, trace.end());
    ASSERT_NE(foreground, trace.end());
    EXPECT_LT(background, foreground) << "a foreground before any background is ignored";
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [](const json& l) { return l.value("kind", "") == "app"; }),
              2)
        << "a second background while away is ignored";

    // 120 frames away and not one of them ran: the clock and frame count are where they were.
    EXPECT_EQ((*foreground)["frame"], (*background)["frame"]);
    EXPECT_EQ((*foreground)["t"], (*background)["t"]);
    // Nothing of the game happened meanwhile (no event, sound or preference write).
    for (auto l = background + 1; l != foreground; ++l) EXPECT_EQ((*l)["kind"], "log") << *l;

    // Back again, the stage is still there to be won.
    EXPECT_TRUE(std::any_of(foreground, trace.end(),
                            [](const json& l) { return IsEvent(l, "OnLevelWon"); }));
}

TEST_F(LifecycleRunnerTest, LowMemoryDropsCachedAssetsAndTheGamePlaysOn) {
    const auto trace =
        RunScript(dir_.Path(), "until event StartGameSegment 900\nlow-memory\nsolve\nquit\n");
    auto low = FindApp(trace, "low-memory");
    ASSERT_NE(low, trace.end());
    EXPECT_TRUE((*low)["dropped"].is_number_unsigned()) << *low;
    EXPECT_TRUE(
        std::any_of(low, trace.end(), [](const json& l) { return IsEvent(l, "OnLevelWon"); }));
}

// Pixels of `a` and `b` (same size) that differ by more than a little in some channel.
int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int count = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        bool differs = false;
        for (size_t c = 0; c < 4; ++c) differs |= std::abs(int(a[i + c]) - int(b[i + c])) > 8;
        count += differs;
    }
    return count;
}

TEST_F(LifecycleRunnerTest,
       AfterTheGlContextIsLostTheNextFrameIsTheSamePictureAndTheStageCanBeWon) {
    // The first object of level 1 is rubbed away and the press held (it ends, and the stage is
    // won, on the first frame back): the picture depends on the
    // textures, the text atlas, the shaders and the rubbing masks' contents. One run loses the
    // context in the background; the other does not; the virtual clock makes the frames alike.
    auto run = [&](const std::string& name, const std::string& away) {
        const std::string script =
            "until event StartGameSegment 900\n"
            "click /StartScreen/StartButton\nwait 60\nrub erasable:0\n" +
            away + "wait 1\nscreenshot " + (dir_ / (name + ".png")).string() +
            "\nrelease\nwait 5\nquit\n";
        dir_.Write(name + ".txt", script);
        return RunGameWithTrace(dir_ / (name + "-data"), dir_ / (name + ".jsonl"),
                                "--size 270x480 --set connection.ping_address=127.0.0.1 --script " +
                                    ShellQuoted(dir_ / (name + ".txt")));
    };
    const GameRun kept = run("kept", "background\nforeground\n");
    const GameRun lost = run("lost", "background\nlose-context\nforeground\n");
    ASSERT_EQ(kept.status, 0) << kept.output;
    ASSERT_EQ(lost.status, 0) << lost.output;
    auto loss = FindApp(lost.trace, "lose-context");
    ASSERT_NE(loss, lost.trace.end());
    EXPECT_TRUE(std::any_of(loss, lost.trace.cend(), [](const json& l) {
        return IsEvent(l, "OnLevelWon");
    })) << "the stage was not won after the context loss";

    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<uint8_t> before, after;
    std::string error;
    ASSERT_TRUE(engine::ReadPng(dir_ / "kept.png", w1, h1, before, &error)) << error;
    ASSERT_TRUE(engine::ReadPng(dir_ / "lost.png", w2, h2, after, &error)) << error;
    ASSERT_EQ(std::make_pair(w1, h1), std::make_pair(w2, h2));
    EXPECT_LE(DifferingPixels(before, after), w1 * h1 / 1000)
        << "the frame after the context loss is not the same picture";
}

// Level 1 is won, and its win's frames decode and upload level 2's art ahead of its load; then
// the GL context is lost, or memory runs short and that art is dropped. Either way level 2 shows
// the picture it shows when nothing happened.
TEST_F(LifecycleRunnerTest, ArtUploadedAheadOfTheNextStageSurvivesALostContextAndLowMemory) {
    auto run = [&](const std::string& name, const std::string& meanwhile) {
        const std::string script =
            "until event StartGameSegment 900\n"
            "rub erasable:0\nrelease\nwait 240\n" +
            meanwhile +
            "wait 2\n"
            "click /ErasingModule/Canvas/GameScreen/SettleUI/NextButton\n"
            "wait 40\nscreenshot " +
            (dir_ / (name + ".png")).string() + "\nquit\n";
        dir_.Write(name + ".txt", script);
        return RunGameWithTrace(dir_ / (name + "-data"), dir_ / (name + ".jsonl"),
                                "--size 540x960 --set connection.ping_address=127.0.0.1 --script " +
                                    ShellQuoted(dir_ / (name + ".txt")));
    };
    const GameRun plain = run("plain", "");
    ASSERT_EQ(plain.status, 0) << plain.output;
    int w = 0, h = 0;
    std::vector<uint8_t> expected;
    std::string error;
    ASSERT_TRUE(engine::ReadPng(dir_ / "plain.png", w, h, expected, &error)) << error;
    for (const std::string away : {"lose-context", "low-memory"}) {
        SCOPED_TRACE(away);
        const GameRun other = run(away, away + "\n");
        ASSERT_EQ(other.status, 0) << other.output;
        auto at = FindApp(other.trace, away);
        ASSERT_NE(at, other.trace.end());
        EXPECT_TRUE(std::any_of(other.trace.cbegin(), at, [](const json& l) {
            return IsEvent(l, "OnLevelWon");
        })) << "level 1 was won first";
        if (away == "low-memory") {
            EXPECT_GT((*at)["art"].get<size_t>(), 0u) << "level 2's art was waiting: " << *at;
        }
        EXPECT_TRUE(std::any_of(at, other.trace.cend(), [](const json& l) {
            return IsEvent(l, "OnLevelStarted");
        })) << "level 2 started";
        std::vector<uint8_t> shown;
        int w2 = 0, h2 = 0;
        ASSERT_TRUE(engine::ReadPng(dir_ / (away + ".png"), w2, h2, shown, &error)) << error;
        ASSERT_EQ(std::make_pair(w, h), std::make_pair(w2, h2));
        EXPECT_LE(DifferingPixels(expected, shown), w * h / 1000)
            << "level 2 does not look as it does when nothing happened";
    }
}

}  // namespace
