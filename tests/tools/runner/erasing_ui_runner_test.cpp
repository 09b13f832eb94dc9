// The game screen's level loop through the runner, from the trace: the win presentation's timing
// (OnLevelWon2 two seconds after the win, the next button about 3.6 s after it), the next button
// finishing the stage and the channel adverts it and the presentation ask for, and the hint
// button's readiness check from level 3 with a video that succeeds or fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/platform/preferences.h"
#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;
using nlohmann::json;

constexpr const char* kNextButton = "/ErasingModule/Canvas/GameScreen/SettleUI/NextButton";
constexpr const char* kHintButton = "/ErasingModule/Canvas/GameScreen/StartUI/HintButton";

class ErasingUiRunnerTest : public ::testing::Test {
  protected:
    // Runs `script` headless on a fresh data folder with the extra `--set` options; the trace.
    std::vector<json> Run(const std::string& script, const std::string& sets = "") {
        return RunScript(dir_.Path(), script, sets);
    }
    // Time of the n-th (0-based) line matching `match`, or -1.
    template <class Match>
    static double TimeOf(const std::vector<json>& lines, Match match, int n = 0) {
        for (const json& l : lines)
            if (match(l) && n-- == 0) return l.value("t", -1.0);
        return -1;
    }
    // The "position@level" of every enabled-at-level query, in order.
    static std::vector<std::string> LevelQueries(const std::vector<json>& lines) {
        std::vector<std::string> out;
        for (const json& l : lines)
            if (IsSdk(l, "ads.is_enabled_at_level"))
                out.push_back(l["args"].value("position", "") + "@" +
                              std::to_string(l["args"].value("level", -1)));
        return out;
    }

    ScratchDir dir_{"erasing-ui"};
};

TEST_F(ErasingUiRunnerTest,
       TheWinPresentationTimesOnLevelWon2AndTheNextButtonThenNextLoadsLevelTwo) {
    const auto lines = Run("solve\nwait-seconds 1\nquit\n");
    const double won = TimeOf(lines, [](const json& l) { return IsEvent(l, "OnLevelWon"); });
    const double won2 = TimeOf(lines, [](const json& l) { return IsEvent(l, "OnLevelWon2"); });
    const double next = TimeOf(lines, [](const json& l) { return IsClickOn(l, kNextButton); });
    ASSERT_GE(won, 0) << "level 1 was not won";
    EXPECT_NEAR(won2 - won, 2.0, 0.05) << "OnLevelWon2 comes two seconds after the win";
    // 2 s + 0.25 s + about twenty frames of fade + 1 s; the player presses once it is active.
    EXPECT_GE(next - won, 3.55) << "the next button came up too early";
    EXPECT_LE(next - won, 4.0) << "the next button came up too late";
    // The click finishes the stage and the second stage arrives.
    const double finished =
        TimeOf(lines, [](const json& l) { return IsEvent(l, "OnLevelFinished"); });
    const double loaded = TimeOf(
        lines, [](const json& l) { return IsEvent(l, "OnLevelLoaded"); }, 1);
    EXPECT_DOUBLE_EQ(finished, next);
    EXPECT_GE(loaded, finished) << "level 2 did not arrive after the next button";
}

TEST_F(ErasingUiRunnerTest, TheChannelDecidesWhichAdvertTheLoopAsksForWithTheWonLevelsNumber) {
    struct Case {
        const char* channel;
        std::vector<std::string> queries;
        const char* opened;
    };
    const Case cases[] = {
        {"vivo", {"level_win@1"}, "level_win"},
        {"huawei", {"level_win@1"}, "level_win"},
        {"oppo", {"level_up_oppo@1"}, "level_up_oppo"},
    };
    for (const Case& c : cases) {
        // The next button is clicked by the script: on oppo the advert opens as it comes up.
        const auto lines = Run(
            std::string("solve\nwait-seconds 1\nclick ") + kNextButton + "\nwait-seconds 1\nquit\n",
            std::string("--set channel.name=") + c.channel);
        EXPECT_EQ(LevelQueries(lines), c.queries) << "channel " << c.channel;
        EXPECT_GE(TimeOf(lines, [&](const json& l) { return IsSdk(l, "ads.open", c.opened); }), 0)
            << "channel " << c.channel << ": " << c.opened << " was not opened";
        if (std::string(c.channel) == "oppo") {
            const double won =
                TimeOf(lines, [](const json& l) { return IsEvent(l, "OnLevelWon"); });
            const double asked = TimeOf(lines, [](const json& l) {
                return IsSdk(l, "ads.is_enabled_at_level", "level_up_oppo");
            });
            EXPECT_NEAR(asked - won, 3.6, 0.15)
                << "level_up_oppo is asked when the next button shows";
        }
        fs::remove_all(dir_ / "data");
    }
}

TEST_F(ErasingUiRunnerTest,
       TheHintButtonAsksForTheVideoOnlyFromLevelThreeHalfASecondAfterTheStage) {
    for (const bool ready : {true, false}) {
        const auto lines =
            Run("solve-all 2\nwait-seconds 1\nquit\n",
                std::string("--set channel.ads.dj_mfzs.ready=") + (ready ? "true" : "false"));
        std::vector<double> asked;
        bool answer = !ready;
        for (const json& l : lines)
            if (IsSdk(l, "ads.is_ready", "dj_mfzs")) {
                asked.push_back(l.value("t", -1.0));
                answer = l.value("result", !ready);
            }
        const double third = TimeOf(
            lines, [](const json& l) { return IsEvent(l, "OnLevelLoaded"); }, 2);
        ASSERT_GE(third, 0) << "level 3 did not arrive";
        ASSERT_EQ(asked.size(), 1u) << "the hint video is asked for once, on level 3 only";
        EXPECT_NEAR(asked[0] - third, 0.5, 0.02);
        EXPECT_EQ(answer, ready);
        fs::remove_all(dir_ / "data");
    }
}

TEST_F(ErasingUiRunnerTest, AHintWithTheVideoSucceedingOrFailingRaisesTheMatchingAnswer) {
    struct Case {
        const char* result;
        const char* answer;
        const char* not_answer;
    };
    const Case cases[] = {{"success", "OnRewardedReturnedTrue", "OnRewardedReturnedFalse"},
                          {"failed", "OnRewardedReturnedFalse", "OnRewardedReturnedTrue"}};
    for (const Case& c : cases) {
        const auto lines = Run(std::string("solve-all 2\nwait-seconds 1\nclick ") + kHintButton +
                                   "\nwait-seconds 1\nquit\n",
                               std::string("--set channel.ads.dj_mfzs.result=") + c.result);
        const double clicked =
            TimeOf(lines, [](const json& l) { return IsClickOn(l, kHintButton); });
        ASSERT_GE(clicked, 0) << c.result << ": the hint button was not clickable on level 3";
        EXPECT_GE(TimeOf(lines, [](const json& l) { return IsEvent(l, "OnHintClicked"); }),
                  clicked);
        auto raised = [&](const char* name) {
            for (const json& l : lines)
                if (IsEvent(l, name) && l.value("handlers", 0) > 0 && l.value("t", -1.0) >= clicked)
                    return true;
            return false;
        };
        EXPECT_TRUE(raised(c.answer)) << c.result;
        EXPECT_FALSE(raised(c.not_answer)) << c.result;
        fs::remove_all(dir_ / "data");
    }
}

// Level 1's hand: shown once the stage is in play, gone at the first press on the picture (the
// automatic player's rub is such a press, and still wins), and not shown on level 2.
TEST_F(ErasingUiRunnerTest, TheLevelOneHandShowsUntilTheFirstPressAndNotOnLevelTwo) {
    const auto lines = Run("solve-all 2\nquit\n");
    auto isLog = [](const std::string& message) {
        return [message](const json& l) {
            return l.value("kind", "") == "log" && l.value("message", "") == message;
        };
    };
    const double started =
        TimeOf(lines, [](const json& l) { return IsEvent(l, "StartGameSegment"); });
    const double shown = TimeOf(lines, isLog("tutorial hand shown"));
    const double hidden = TimeOf(lines, isLog("tutorial hand hidden"));
    const double won = TimeOf(lines, [](const json& l) { return IsEvent(l, "OnLevelWon"); });
    const double wonTwo = TimeOf(
        lines, [](const json& l) { return IsEvent(l, "OnLevelWon"); }, 1);
    ASSERT_GE(shown, 0) << "no hand on level 1";
    EXPECT_GE(shown, started);
    ASSERT_GE(hidden, shown);
    EXPECT_LT(hidden, won) << "the first press hides it, long before the win";
    EXPECT_GE(wonTwo, 0) << "both levels are won with the hand there";
    EXPECT_LT(TimeOf(lines, isLog("tutorial hand shown"), 1), 0) << "level 2 shows no hand";
}

// A press that strays onto a decoy (level 7's bushes) is spoilt: once it is let go the fail sound
// plays, after the cancel; the level can still be won afterwards.
TEST_F(ErasingUiRunnerTest, ASpoiltPressPlaysTheFailSoundWhenItIsCancelled) {
    fs::create_directories(dir_.Path() / "data");
    {
        auto store = engine::PreferenceStore::Open(dir_.Path() / "data" / "prefs.db");
        ASSERT_TRUE(store);
        store->SetInt("Level", 6);  // level 7, the three bushes
    }
    const auto lines = Run(
        "until event StartGameSegment 900\nrub decoy:0\nrelease\nwait-seconds 1\nsolve\nquit\n");
    const double canceled =
        TimeOf(lines, [](const json& l) { return IsEvent(l, "OnAttemptCanceled"); });
    const double fail = TimeOf(lines, [](const json& l) {
        return l.value("kind", "") == "sound" && l.value("op", "") == "play" &&
               l.value("clip", json()) == "fail";
    });
    ASSERT_GE(canceled, 0) << "the press on the decoy was not cancelled";
    ASSERT_GE(fail, 0) << "no fail sound for the spoilt press";
    EXPECT_GE(fail, canceled);
    EXPECT_GE(TimeOf(lines, [](const json& l) { return IsEvent(l, "OnLevelWon"); }), fail)
        << "the level is still won after the spoilt press";
}

}  // namespace
