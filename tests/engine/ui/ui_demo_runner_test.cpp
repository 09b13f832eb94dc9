// The widget demo scene through the real program: the runner's click, type and drag go through
// the UI route (seen in the trace's "ui" records), and a screenshot of the scene shows every
// widget where its layout puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/render/png.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;

class UiDemoRunnerTest : public ::testing::Test {
  protected:
    // Runs rubout headless in `scene`; returns the exit status, output in `output`.
    int Rubout(const std::string& args, std::string& output, const std::string& scene = "UiDemo") {
        GameRun run = RunGame(dir_ / "data", "--scene " + scene + " " + args);
        output += run.output;
        return run.status;
    }
    std::vector<nlohmann::json> UiRecords(const fs::path& trace) {
        std::vector<nlohmann::json> out;
        for (const nlohmann::json& j : ReadTrace(trace))
            if (j["kind"] == "ui") out.push_back(j);
        return out;
    }

    ScratchDir dir_{"ui"};
};

TEST_F(UiDemoRunnerTest, ClickTypeAndDragGoThroughTheUiRoute) {
    const fs::path script = dir_ / "play.txt", trace = dir_ / "t.jsonl";
    std::ofstream(script) << "wait 2\n"
                             "click /Canvas/Button\n"
                             "click /Canvas/DisabledButton\n"
                             "click /Canvas/Button\n"
                             "type /Canvas/NameField Ada Lovelace\n"
                             "drag 0.2 0.5 0.8 0.5 6\n"
                             "release\n"
                             "wait 1\n";
    std::string output;
    ASSERT_EQ(Rubout("--no-gpu --script '" + script.string() + "' --trace '" + trace.string() + "'",
                     output),
              0)
        << output;
    std::vector<nlohmann::json> ui = UiRecords(trace);
    std::vector<std::string> clicks, ends;
    std::vector<float> values;
    for (const auto& r : ui) {
        if (r["op"] == "click") clicks.push_back(r["path"]);
        if (r["op"] == "end-edit") ends.push_back(r["text"]);
        if (r["op"] == "value") {
            EXPECT_EQ(r["path"], "/Canvas/Slider");
            values.push_back(r["value"].get<float>());
        }
    }
    EXPECT_EQ(clicks, (std::vector<std::string>{"/Canvas/Button", "/Canvas/Button"}))
        << "the disabled button takes the click's press but raises no click";
    EXPECT_EQ(ends, (std::vector<std::string>{"Ada Lovelace"}))
        << "typed text ends the edit at once";
    ASSERT_FALSE(values.empty()) << "dragging along the track moves the slider";
    EXPECT_FLOAT_EQ(values.front(), 1)
        << "the press lands at a fifth of the screen, near the track's start";
    EXPECT_FLOAT_EQ(values.back(), 9);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST_F(UiDemoRunnerTest, AnUnknownSceneIsAUsageErrorNamingTheScenes) {
    std::string output;
    EXPECT_EQ(Rubout("--no-gpu --frames 1", output, "Nowhere"), 2);
    EXPECT_NE(output.find("'Nowhere' is not in the build list (LumoLoading, Boot, Game, UiDemo)"),
              std::string::npos)
        << output;
}

TEST_F(UiDemoRunnerTest, AScreenshotShowsEveryWidget) {
    RUBOUT_REQUIRE_GPU();
    const fs::path shot = dir_ / "demo.png";
    std::string output;
    ASSERT_EQ(Rubout("--frames 3 --screenshot '" + shot.string() + "'", output), 0) << output;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    ASSERT_TRUE(engine::ReadPng(shot, w, h, rgba, &error)) << error;
    ASSERT_EQ(w, 540);
    ASSERT_EQ(h, 960);
    struct Probe {
        const char* what;
        int x, y;  // pixels from the top left
        int r, g, b;
    };
    // Background (0.1, 0.1, 0.15); the lower row sits under a canvas group of alpha 0.5.
    const Probe probes[] = {
        {"background", 20, 20, 26, 26, 38},
        {"button", 140, 190, 51, 153, 255},
        {"disabled button: white tinted (0.78, 0.78, 0.78, 0.5)", 140, 340, 112, 112, 118},
        {"slider fill at 3 of 10", 100, 480, 51, 230, 77},
        {"slider handle", 190, 480, 255, 255, 255},
        {"slider track", 400, 480, 77, 77, 77},
        {"input field", 450, 605, 242, 242, 217},
        {"radial fill: the last quarter (top left) is empty", 115, 725, 26, 26, 38},
        {"radial fill: bottom right, at half alpha", 175, 785, 140, 51, 45},
        {"horizontal fill: the left half, at half alpha", 300, 755, 140, 115, 32},
        {"horizontal fill: the right half is empty", 440, 755, 26, 26, 38},
    };
    for (const Probe& p : probes) {
        const size_t at = (static_cast<size_t>(p.y) * 540 + static_cast<size_t>(p.x)) * 4;
        EXPECT_NEAR(rgba[at], p.r, 4) << p.what;
        EXPECT_NEAR(rgba[at + 1], p.g, 4) << p.what;
        EXPECT_NEAR(rgba[at + 2], p.b, 4) << p.what;
    }
    // The title label draws white-ish text pixels in the top band.
    int bright = 0;
    for (int y = 30; y < 100; ++y)
        for (int x = 150; x < 390; ++x)
            bright += rgba[(static_cast<size_t>(y) * 540 + x) * 4] > 200 ? 1 : 0;
    EXPECT_GT(bright, 200) << "the title's text is drawn";
}

}  // namespace
