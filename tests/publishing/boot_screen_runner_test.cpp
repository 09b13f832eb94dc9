// The boot screen through the real program: it stays on top while the game scene loads, fades at
// the first level start, stays up for good when the SDK never gets ready (its bar then stops at
// 0.4), and the device language chooses the texts and the text language setting can override it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/render/png.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/game_process.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::testsupport;

struct Rgb {
    int r, g, b;
};

class BootScreenRunnerTest : public ::testing::Test {
  protected:
    // Runs the game headless for `frames` frames; the exit status, its output in `output`, the
    // trace records in `trace_`.
    int Run(const std::string& args, int frames, std::string* output = nullptr) {
        GameRun run =
            RunGameWithTrace(dir_ / "data", dir_ / "trace.jsonl",
                             "--scene Boot --frames " + std::to_string(frames) + " " + args);
        if (output) *output = run.output;
        trace_ = std::move(run.trace);
        return run.status;
    }
    // A screenshot after `frames` frames; pixels in `rgba_` (540 x 960).
    void Shot(const std::string& args, int frames) {
        const fs::path shot = dir_ / "shot.png";
        std::string output;
        ASSERT_EQ(Run(args + " --screenshot '" + shot.string() + "'", frames, &output), 0)
            << output;
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(engine::ReadPng(shot, w, h, rgba_, &error)) << error;
        ASSERT_EQ(w, 540);
        ASSERT_EQ(h, 960);
    }
    // The pixel `x`, `y` from the top left of the last screenshot.
    Rgb At(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * 540 + static_cast<size_t>(x)) * 4;
        return {rgba_[at], rgba_[at + 1], rgba_[at + 2]};
    }
    static bool Near(Rgb a, Rgb b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    // The first frame with a trace record of `kind` whose `field` is `value`; -1 when none.
    long long FrameOf(const std::string& kind, const std::string& field, const std::string& value,
                      const std::string& op = "") const {
        for (const auto& l : trace_)
            if (l["kind"] == kind && l[field] == value && (op.empty() || l["op"] == op))
                return l["frame"].get<long long>();
        return -1;
    }
    // What the SDK gave for the localised-text lookup of `key` (empty when not asked).
    std::string TextShown(const std::string& key) const {
        for (const auto& l : trace_)
            if (l["kind"] == "sdk" && l["call"] == "localized_text" && l["args"]["key"] == key)
                return l["result"].get<std::string>();
        return {};
    }

    ScratchDir dir_{"boot"};
    std::vector<nlohmann::json> trace_;
    std::vector<uint8_t> rgba_;
};

// The boot art's top band, the bar's filled pink and the empty track, as drawn.
constexpr Rgb kBootTop{255, 231, 194};
constexpr Rgb kBarFilled{255, 130, 162};
constexpr Rgb kBarEmpty{255, 243, 245};
constexpr int kBarY = 705;
// The bar's fill spans x 75..465; a fraction f ends at 75 + 390 f.
constexpr int BarX(float fraction) {
    return 75 + static_cast<int>(390 * fraction);
}

TEST_F(BootScreenRunnerTest, ItStaysOverTheLoadedGameSceneAndFadesAtTheFirstLevelStart) {
    RUBOUT_REQUIRE_GPU();
    ASSERT_EQ(Run("--no-gpu", 90), 0);
    const long long gameActive = FrameOf("scene", "name", "Game", "activate");
    const long long levelStarted = FrameOf("event", "name", "OnLevelStarted");
    ASSERT_GT(gameActive, 0);
    ASSERT_GT(levelStarted, gameActive);
    for (const auto& l : trace_)
        EXPECT_FALSE(l["kind"] == "log" && (l["level"] == "error" || l["level"] == "exception"))
            << l.dump();

    Shot("", static_cast<int>(levelStarted) - 1);
    EXPECT_TRUE(Near(At(30, 5), kBootTop, 12))
        << "the game scene is loaded, the boot screen still on top";
    EXPECT_TRUE(Near(At(BarX(0.75f), kBarY), kBarFilled, 40)) << "both sources are done: 0.8";
    EXPECT_TRUE(Near(At(BarX(0.85f), kBarY), kBarEmpty, 12)) << "and never more";

    Shot("", static_cast<int>(levelStarted) + 20);
    EXPECT_FALSE(Near(At(30, 5), kBootTop, 40)) << "faded out and gone after the first level start";
}

TEST_F(BootScreenRunnerTest, AnSdkThatNeverGetsReadyLeavesItUpWithTheBarAtPointFour) {
    RUBOUT_REQUIRE_GPU();
    Shot("--set publishing.init_never=true", 180);
    EXPECT_EQ(FrameOf("event", "name", "OnGameLoaded"), -1);
    EXPECT_TRUE(Near(At(30, 5), kBootTop, 12));
    EXPECT_TRUE(Near(At(BarX(0.35f), kBarY), kBarFilled, 40)) << "the loader is done: 0.4";
    EXPECT_TRUE(Near(At(BarX(0.45f), kBarY), kBarEmpty, 12)) << "the SDK is not";
}

TEST_F(BootScreenRunnerTest, TheDeviceLanguageChoosesTheTextsAndTheSettingOverridesIt) {
    struct Case {
        const char* args;
        const char* sdkLanguage;
        const char* loading;
        const char* title;
    };
    const Case cases[] = {
        {"--set system.language=en_GB", "en", "Loading…", "Rub Out"},
        {"--set system.language=zh_TW", "zh-Hans", "加载中", "擦擦看"},
        {"--set system.language=fr", "en", "Loading…", "Rub Out"},
        {"--set system.language=en --set app.text_language=zh-Hans", "zh-Hans", "加载中", "擦擦看"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("--no-gpu ") + c.args, 5), 0) << c.args;
        std::string language;
        for (const auto& l : trace_)
            if (l["kind"] == "sdk" && l["call"] == "initialize") language = l["args"]["language"];
        EXPECT_EQ(language, c.sdkLanguage) << c.args;
        EXPECT_EQ(TextShown("loading"), c.loading) << c.args;
        EXPECT_EQ(TextShown("game_title"), c.title) << c.args;
    }
}

TEST_F(BootScreenRunnerTest, AnUnknownTextLanguageStopsTheStartNamingTheSetting) {
    std::string output;
    EXPECT_NE(Run("--no-gpu --set app.text_language=klingon", 5, &output), 0);
    EXPECT_NE(output.find("app.text_language"), std::string::npos) << output;
    EXPECT_NE(output.find("klingon"), std::string::npos) << output;
}

}  // namespace
