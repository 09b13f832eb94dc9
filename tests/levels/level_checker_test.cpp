// The level checker finds each kind of fault in a small set of broken stages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/png.h"
#include "tests/support/scratch_dir.h"
#include "tools/levels/level_checker.h"

namespace {

namespace fs = std::filesystem;

class LevelCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "art");
        std::vector<uint8_t> pixels(8 * 8 * 4, 255);
        ASSERT_TRUE(engine::WritePng(dir / "art/dot.png", 8, 8, pixels));
        engine::Log::SetEcho(false);
    }
    void TearDown() override { engine::Log::SetEcho(true); }
    void Write(const std::string& path, const std::string& text) { dir.Write(path, text); }
    // A stage whose one erasable object is `erasable` (a node's JSON) under /Picture.
    static std::string Stage(const std::string& erasable) {
        return R"j({"name": "S", "components": [{"type": "StageComponent",
            "arrayOfErasingObjects": ["/Picture/Thing#SpriteRenderer"], "disableWhenErased": "/Picture/Before"}],
            "children": [{"name": "Picture", "children": [{"name": "Before"}, )j" + erasable + "]}]}";
    }
    engine::testsupport::ScratchDir dir{"checker"};
};

TEST_F(LevelCheckerTest, ReportsEveryKindOfFaultWithFileAndObjectPath) {
    const std::string good = R"j({"name": "Thing", "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "Won"}]})j";
    Write("stages/good.json", Stage(good));
    Write("stages/rotated.json", Stage(R"j({"name": "Thing", "rotation": [0, 0, 30], "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "Won"}]})j"));
    Write("stages/nosprite.json", Stage(R"j({"name": "Thing", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "Won"}]})j"));
    Write("stages/three.json", Stage(R"j({"name": "Thing", "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]})j"));
    Write("stages/nostage.json", R"j({"name": "Bare"})j");
    Write("stages/badfield.json", R"j({"name": "S", "components": [{"type": "StageComponent", "levelText": 3}]})j");
    Write("addressables.json", R"j({"folders": ["stages"]})j");
    std::string levels;
    int n = 0;
    for (const char* key : {"good", "rotated", "nosprite", "three", "nostage", "badfield", "missing"}) {
        Write("data/levels/L" + std::to_string(n) + ".json",
              std::string(R"j({"type": "LevelObject", "level": "stages/)j") + key + "\"}");
        levels += std::string(n ? ", " : "") + "\"asset:levels/L" + std::to_string(n) + "\"";
        ++n;
    }
    Write("data/LevelSequence.json", R"j({"type": "LevelSequence", "levels": [)j" + levels + "]}");

    std::vector<levels::Problem> problems = levels::CheckLevels(dir, {});
    auto has = [&](const std::string& file, const std::string& path, const std::string& words) {
        for (const auto& p : problems)
            if (p.file.find(file) != std::string::npos && p.objectPath == path &&
                p.problem.find(words) != std::string::npos)
                return true;
        return false;
    };
    std::string all;
    for (const auto& p : problems) all += p.file + " | " + p.objectPath + " | " + p.problem + "\n";
    EXPECT_TRUE(has("LevelSequence.json", "/levels", "has 7 entries; one played in laps needs at least 50")) << all;
    EXPECT_TRUE(has("rotated.json", "/S/Picture/Thing", "must not be rotated")) << all;
    EXPECT_TRUE(has("nosprite.json", "/S/Picture/Thing", "needs a sprite")) << all;
    EXPECT_TRUE(has("three.json", "/S/Picture/Thing", "it has 3")) << all;
    EXPECT_TRUE(has("nostage.json", "/Bare", "no StageComponent")) << all;
    EXPECT_TRUE(has("LevelSequence.json", "/levels/5", "expected a string")) << all;
    EXPECT_TRUE(has("LevelSequence.json", "/levels/6", "'stages/missing' does not load")) << all;
    for (const auto& p : problems) EXPECT_EQ(p.file.find("good.json"), std::string::npos) << all;
    EXPECT_EQ(problems.size(), 7u) << all;
}

TEST(LevelCheckerReport, WarnsOnlyAboutLevelsThatNeedMoreThanTenSecondsOfRubbing) {
    std::vector<levels::PlayedLevel> played = {
        {.position = 0, .key = "stages/quick", .won = true, .frames = 900, .rubFrames = 120, .erasables = 1},
        {.position = 1, .key = "stages/edge", .won = true, .frames = 900, .rubFrames = levels::kRubbingFramesWarning,
         .erasables = 1},
        {.position = 2, .key = "stages/slow", .won = true, .frames = 1400, .rubFrames = 700, .erasables = 3,
         .decoys = 2, .forbidden = 1},
    };
    const std::string out = levels::DescribePlayed(played);
    EXPECT_NE(out.find("position  3  stages/slow      erasable 3  decoys 2  forbidden 1  won      1400 frames   700 rubbing"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("warning: position 3 (stages/slow) needs 700 frames of rubbing (11.7 s)"), std::string::npos) << out;
    EXPECT_EQ(out.find("warning: position 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("warning: position 2"), std::string::npos) << out;  // exactly ten seconds is fine
}

}  // namespace
