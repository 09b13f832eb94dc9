// Going to the background and coming back, driven by the runner's script commands (the same
// calls the window makes for SDL's app events), seen through the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const json& l) { return l.value("kind", "") == "app"; }), 2)
        << "a second background while away is ignored";

    // 120 frames away and not one of them ran: the clock and frame count are where they were.
    EXPECT_EQ((*foreground)["frame"], (*background)["frame"]);
    EXPECT_EQ((*foreground)["t"], (*background)["t"]);
    // Nothing of the game happened meanwhile (no event, sound or preference write).
    for (auto l = background + 1; l != foreground; ++l) EXPECT_EQ((*l)["kind"], "log") << *l;

    // Back again, the stage is still there to be won.
    EXPECT_TRUE(std::any_of(foreground, trace.end(), [](const json& l) { return IsEvent(l, "OnLevelWon"); }));
}

TEST_F(LifecycleRunnerTest, LowMemoryDropsCachedAssetsAndTheGamePlaysOn) {
    const auto trace = RunScript(dir_.Path(),
                                 "until event StartGameSegment 900\nlow-memory\nsolve\nquit\n");
    auto low = FindApp(trace, "low-memory");
    ASSERT_NE(low, trace.end());
    EXPECT_TRUE((*low)["dropped"].is_number_unsigned()) << *low;
    EXPECT_TRUE(std::any_of(low, trace.end(), [](const json& l) { return IsEvent(l, "OnLevelWon"); }));
}

}  // namespace
