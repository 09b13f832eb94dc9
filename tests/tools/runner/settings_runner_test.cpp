// The settings view and the tester panel in the game scene, through the runner's trace: the
// sound switch silencing its own press and later clicks until it is turned on again, the music
// stopping at once and coming back once without a restart, the close button's click, the
// consent withdrawal, and the debug switch showing the tester panel (hiding the banner) whose
// next button jumps a level.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace engine::testsupport;
using nlohmann::json;

const std::string kSettings = "/ErasingModule/Canvas/GameScreen/Settings";
const std::string kPanel = kSettings + "/SettingView/Panel";
const std::string kDebugPanel = "/ErasingModule/Canvas/GameScreen/DebugPanel";

class SettingsRunnerTest : public ::testing::Test {
  protected:
    // Runs `script` headless on a fresh data folder, after the start screen; the trace.
    std::vector<json> Run(const std::string& script) {
        return RunScript(dir_.Path(),
                         "until event StartGameSegment 900\n"
                         "click /StartScreen/StartButton\nwait 30\n" +
                             script + "quit\n");
    }
    // The frame in which the n-th (0-based) click on `path` was raised, or -1.
    static long FrameOfClick(const std::vector<json>& lines, const std::string& path, int n = 0) {
        for (const json& l : lines)
            if (IsClickOn(l, path) && n-- == 0) return l.value("frame", -1L);
        return -1;
    }
    // The "op:clip" of every sound record of `player` in `frame`.
    static std::vector<std::string> SoundsIn(const std::vector<json>& lines, long frame,
                                             const std::string& player) {
        std::vector<std::string> out;
        for (const json& l : lines)
            if (l.value("kind", "") == "sound" && l.value("frame", -1L) == frame &&
                l.value("player", "") == player)
                out.push_back(l.value("op", "") + ":" +
                              (l["clip"].is_string() ? l["clip"].get<std::string>() : ""));
        return out;
    }
    static int Count(const std::vector<json>& lines, const std::string& kind,
                     const std::string& field, const std::string& value) {
        int n = 0;
        for (const json& l : lines)
            if (l.value("kind", "") == kind && l.value(field, "") == value) ++n;
        return n;
    }

    ScratchDir dir_{"settings-runner"};
};

TEST_F(SettingsRunnerTest, SoundAndMusicSwitchesActOnTheClickAndTheMusicAtOnce) {
    const auto lines = Run("click " + kSettings + "/SettingsButton\nwait 5\n" + "click " + kPanel +
                           "/SoundButton\n" +                                   // sound off
                           "click " + kPanel + "/MusicButton\n" +               // music off
                           "wait 5\n" + "click " + kPanel + "/MusicButton\n" +  // music on
                           "click " + kPanel + "/SoundButton\n" +               // sound on
                           "click " + kPanel + "/VibroButton\n" + "click " + kPanel +
                           "/VibroButton\n" + "click " + kPanel + "/CloseButton\nwait 5\n");
    struct Expect {
        const char* what;
        std::string path;
        int n;
        std::vector<std::string> ui, music;
    };
    const std::vector<std::string> click{"play:ui_click"}, none{};
    const Expect expects[] = {
        {"opening", kSettings + "/SettingsButton", 0, click, none},
        {"sound off: its own press is silent", kPanel + "/SoundButton", 0, none, none},
        {"music off while silent: stops at once", kPanel + "/MusicButton", 0, none, {"stop:music"}},
        {"music on: one start, no restart by the second notification",
         kPanel + "/MusicButton",
         1,
         none,
         {"play:music"}},
        {"sound on: its own press is heard", kPanel + "/SoundButton", 1, click, none},
        {"vibration off", kPanel + "/VibroButton", 0, click, none},
        {"closing", kPanel + "/CloseButton", 0, click, none},
    };
    for (const Expect& e : expects) {
        const long frame = FrameOfClick(lines, e.path, e.n);
        ASSERT_GE(frame, 0) << e.what << ": no click on " << e.path;
        EXPECT_EQ(SoundsIn(lines, frame, "UISounds"), e.ui) << e.what;
        EXPECT_EQ(SoundsIn(lines, frame, "MusicSource"), e.music) << e.what;
    }
    EXPECT_EQ(Count(lines, "pref", "key", "Sound"), 2);
    EXPECT_EQ(Count(lines, "pref", "key", "Music"), 2);
    EXPECT_EQ(Count(lines, "pref", "key", "Vibration"), 2);
}

TEST_F(SettingsRunnerTest, TheViewWithdrawsConsentAndTheDebugSwitchShowsTheTesterPanel) {
    const auto lines = Run("click " + kSettings + "/SettingsButton\nwait 5\n" + "click " + kPanel +
                           "/RevokeGdprButton\n" + "click " + kPanel + "/DebugButton\n" + "click " +
                           kPanel + "/CloseButton\nwait 5\n" + "click " + kDebugPanel +
                           "/NextButton\n" + "until event OnLevelLoaded 300\nwait 5\n");
    EXPECT_EQ(Count(lines, "sdk", "call", "revoke_consent"), 1);
    EXPECT_EQ(Count(lines, "event", "name", "OnDebugShowRequest"), 1);
    EXPECT_EQ(Count(lines, "sdk", "call", "hide_banner"), 1);
    const long next = FrameOfClick(lines, kDebugPanel + "/NextButton");
    ASSERT_GE(next, 0) << "the tester panel was not shown";
    bool movedOn = false;
    for (const json& l : lines)
        if (l.value("kind", "") == "pref" && l.value("key", "") == "Level" &&
            l.value("frame", -1L) == next)
            movedOn = l["value"] == 1;
    EXPECT_TRUE(movedOn) << "next from level 1 stores level index 1";
    EXPECT_EQ(Count(lines, "event", "name", "OnLevelFinished"), 1);
}

}  // namespace
