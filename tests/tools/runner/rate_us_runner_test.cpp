// The rate-us flow through the runner, from the trace: on a fresh start the pop-up is made when
// leaving level 2, and when level 3 is won the SDK's prompt is asked for and the game's pop-up is
// presented (it takes five stars and opens the store page); a player who resumes at level 3 is
// never asked. Every run pins the connectivity ping to loopback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace engine::testsupport;
using nlohmann::json;

class RateUsRunnerTest : public ::testing::Test {
  protected:
    // Runs `script` headless in the test's data folder; returns the trace lines.
    std::vector<json> Run(const std::string& name, const std::string& script) {
        return RunScript(dir_.Path(), script, "", name);
    }
    // "kind:name" of the records that tell the flow's story, in order.
    static std::vector<std::string> Story(const std::vector<json>& lines) {
        std::vector<std::string> out;
        for (const json& l : lines) {
            const std::string kind = l.value("kind", "");
            if (kind == "event") {
                const std::string name = l.value("name", "");
                if (name == "OnLevelWon" || name == "OnLevelFinished" ||
                    (name == "ShowRateUs" && l.value("handlers", 0) > 0))
                    out.push_back(name);
            } else if (kind == "log" && l.value("message", "") == "Enjoying Rub Out?") {
                out.push_back("popup made");
            } else if (kind == "sdk" && l.value("call", "") == "show_rate_prompt") {
                out.push_back("sdk prompt");
            } else if (kind == "os" && l.value("op", "") == "open-link") {
                out.push_back("link " + l.value("url", ""));
            }
        }
        return out;
    }

    ScratchDir dir_{"rateus-runner"};
};

TEST_F(RateUsRunnerTest, AFreshPlayerIsAskedWhenLevelThreeIsWonAndFiveStarsOpenTheStorePage) {
    // Level 3 is rubbed rather than solved: a solve would close the pop-up on its way to the
    // next button.
    const auto lines = Run("fresh",
                           "solve-all 2\n"
                           "wait-seconds 1\n"
                           "rub erasable:0\n"
                           "release\n"
                           "wait-seconds 5\n"
                           "click /RateUsPopup/Panel/Stars/Star5\n"
                           "click /RateUsPopup/Panel/RateButton\n"
                           "wait 30\n"
                           "quit\n");
    const std::vector<std::string> expected = {
        "OnLevelWon",
        "OnLevelFinished",  // level 1
        "OnLevelWon",
        "OnLevelFinished",
        "popup made",  // leaving level 2: armed
        "OnLevelWon",
        "sdk prompt",
        "ShowRateUs",  // level 3 won: fired and presented
        "link https://play.google.com/store/apps/details?id=com.vorlane.rubout"};
    EXPECT_EQ(Story(lines), expected);
}

TEST_F(RateUsRunnerTest, APlayerResumingAtLevelThreeIsNeverAsked) {
    Run("first", "solve-all 2\nquit\n");  // stops with level 3 to play next
    const auto lines = Run("resumed", "solve-all 2\nwait-seconds 5\nquit\n");
    const std::vector<std::string> expected = {"OnLevelWon", "OnLevelFinished", "OnLevelWon",
                                               "OnLevelFinished"};
    EXPECT_EQ(Story(lines), expected) << "levels 3 and 4 without any rate-us step";
}

}  // namespace
