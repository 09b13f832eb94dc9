// The level checker finds each kind of fault in a small set of broken stages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/png.h"
#include "tests/support/scratch_dir.h"
#include "tools/levels/level_checker.h"
#include "tools/levels/sequence_check.h"

namespace {

namespace fs = std::filesystem;

class LevelCheckerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir / "art");
        std::vector<uint8_t> pixels(size_t{8} * 8 * 4, 255);
        ASSERT_TRUE(engine::WritePng(dir / "art/dot.png", 8, 8, pixels));
        engine::Log::SetEcho(false);
    }
    void TearDown() override { engine::Log::SetEcho(true); }
    void Write(const std::string& path, const std::string& text) { dir.Write(path, text); }
    // A stage whose one erasable object is `erasable` (a node's JSON) under /Picture.
    static std::string Stage(const std::string& erasable) {
        return R"j({"name": "S", "components": [{"type": "StageComponent", "localizeID": "title",
            "arrayOfErasingObjects": ["/Picture/Thing#SpriteRenderer"], "disableWhenErased": "/Picture/Before"}],
            "children": [{"name": "Picture", "children": [{"name": "Before"}, )j" +
               erasable + "]}]}";
    }
    // Both shipped text tables, with the title key the stages use and `lines` win lines.
    void WriteTexts(int lines) {
        std::string list;
        for (int i = 0; i < lines; ++i) list += std::string(i ? ", " : "") + "\"line\"";
        for (const char* tag : {"en", "zh-Hans"})
            Write(std::string("texts/") + tag + ".json",
                  R"j({"texts": {"title": "T"}, "level_descriptions": [)j" + list + "]}");
    }
    // A sequence of the stages named by `keys` (stages/<key>), one level asset each.
    void WriteSequence(const std::vector<std::string>& keys) {
        std::string levels;
        for (size_t n = 0; n < keys.size(); ++n) {
            Write("data/levels/L" + std::to_string(n) + ".json",
                  R"j({"type": "LevelObject", "level": "stages/)j" + keys[n] + "\"}");
            levels += std::string(n ? ", " : "") + "\"asset:levels/L" + std::to_string(n) + "\"";
        }
        Write("data/LevelSequence.json",
              R"j({"type": "LevelSequence", "levels": [)j" + levels + "]}");
    }
    engine::testsupport::ScratchDir dir{"checker"};
};

TEST_F(LevelCheckerTest, ReportsEveryKindOfFaultWithFileAndObjectPath) {
    const std::string good =
        R"j({"name": "Thing", "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "Won"}]})j";
    Write("stages/good.json", Stage(good));
    Write(
        "stages/rotated.json",
        Stage(
            R"j({"name": "Thing", "rotation": [0, 0, 30], "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "Won"}]})j"));
    Write(
        "stages/nosprite.json",
        Stage(
            R"j({"name": "Thing", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "Won"}]})j"));
    Write(
        "stages/three.json",
        Stage(
            R"j({"name": "Thing", "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]})j"));
    Write("stages/nostage.json", R"j({"name": "Bare"})j");
    Write("stages/badfield.json",
          R"j({"name": "S", "components": [{"type": "StageComponent", "levelText": 3}]})j");
    Write("addressables.json", R"j({"folders": ["stages"]})j");
    WriteTexts(7);
    std::string levels;
    int n = 0;
    for (const char* key :
         {"good", "rotated", "nosprite", "three", "nostage", "badfield", "missing"}) {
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
    EXPECT_TRUE(
        has("LevelSequence.json", "/levels", "has 7 entries; one played in laps needs at least 50"))
        << all;
    EXPECT_TRUE(has("rotated.json", "/S/Picture/Thing", "must not be rotated")) << all;
    EXPECT_TRUE(has("nosprite.json", "/S/Picture/Thing", "needs a sprite")) << all;
    EXPECT_TRUE(has("three.json", "/S/Picture/Thing", "it has 3")) << all;
    EXPECT_TRUE(has("nostage.json", "/Bare", "no StageComponent")) << all;
    EXPECT_TRUE(has("LevelSequence.json", "/levels/5", "expected a string")) << all;
    EXPECT_TRUE(has("LevelSequence.json", "/levels/6", "'stages/missing' does not load")) << all;
    for (const auto& p : problems) EXPECT_EQ(p.file.find("good.json"), std::string::npos) << all;
    EXPECT_EQ(problems.size(), 7u) << all;
}

TEST_F(LevelCheckerTest, ArtUnderTheHintButtonOrTheTopBarIsRejected) {
    // The controls' places come from the shipped game screen itself.
    fs::create_directories(dir / "scenes");
    fs::copy_file(fs::path(RUBOUT_DEFAULT_ASSET_DIR) / "scenes/game.json",
                  dir / "scenes/game.json");
    struct Case {
        const char* key;
        const char* thing;  // the erasable object; its child "Won" is what it reveals
        const char* under;  // "" when clear
    };
    const Case cases[] = {
        {"clear",
         R"j({"name": "Thing", "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "Won"}]})j",
         ""},
        {"hint",
         R"j({"name": "Thing", "position": [2.0, -3.3, 0], "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "Won"}]})j",
         "the hint button"},
        {"title",
         R"j({"name": "Thing", "position": [0, 4.0, 0], "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "Won"}]})j",
         "the top bar"},
        {"answer",
         R"j({"name": "Thing", "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "Won", "active": false, "position": [2.0, -3.3, 0], "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}]}]})j",
         "the hint button"},
        {"nearby",
         R"j({"name": "Thing", "position": [1.4, -3.3, 0], "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "Won"}]})j",
         ""},
    };
    std::string levels;
    int n = 0;
    for (const Case& c : cases) {
        Write(std::string("stages/") + c.key + ".json", Stage(c.thing));
        Write("data/levels/L" + std::to_string(n) + ".json",
              std::string(R"j({"type": "LevelObject", "level": "stages/)j") + c.key + "\"}");
        levels += std::string(n ? ", " : "") + "\"asset:levels/L" + std::to_string(n) + "\"";
        ++n;
    }
    Write("addressables.json", R"j({"folders": ["stages"]})j");
    Write("data/LevelSequence.json", R"j({"type": "LevelSequence", "levels": [)j" + levels + "]}");

    const std::vector<levels::Problem> problems = levels::CheckLevels(dir, {});
    std::string all;
    for (const auto& p : problems) all += p.file + " | " + p.objectPath + " | " + p.problem + "\n";
    for (const Case& c : cases) {
        int found = 0;
        for (const auto& p : problems)
            if (p.file.find(std::string(c.key) + ".json") != std::string::npos &&
                p.problem.find("reaches under") != std::string::npos) {
                ++found;
                EXPECT_NE(p.problem.find(c.under), std::string::npos) << all;
            }
        EXPECT_EQ(found, *c.under ? 1 : 0) << c.key << "\n" << all;
    }
}

// The sequence checks through the checker: a level listed twice is refused unless repeats are
// allowed, and a title or win line missing from a table is named with its file.
TEST_F(LevelCheckerTest, SequenceRepeatsAndMissingTextsAreProblems) {
    const std::string thing =
        R"j({"name": "Thing", "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/dot"}], "children": [{"name": "Won"}]})j";
    Write("stages/a.json", Stage(thing));
    Write("stages/b.json", Stage(thing));
    Write("addressables.json", R"j({"folders": ["stages"]})j");
    WriteSequence({"a", "b", "a"});
    WriteTexts(3);
    auto report = [](const std::vector<levels::Problem>& problems) {
        std::string all;
        for (const auto& p : problems)
            all += p.file + " | " + p.objectPath + " | " + p.problem + "\n";
        return all;
    };
    const std::string lapRule =
        "one played in laps";  // a three-entry sequence is short, as expected
    auto others = [&](const std::vector<levels::Problem>& problems) {
        std::vector<levels::Problem> rest;
        for (const auto& p : problems)
            if (p.problem.find(lapRule) == std::string::npos) rest.push_back(p);
        return rest;
    };

    std::vector<levels::Problem> strict = others(levels::CheckLevels(dir, {}));
    ASSERT_EQ(strict.size(), 1u) << report(strict);
    EXPECT_EQ(strict[0].objectPath, "/levels/2");
    EXPECT_NE(strict[0].problem.find("'stages/a' is already at position 1"), std::string::npos)
        << report(strict);
    EXPECT_TRUE(others(levels::CheckLevels(dir, {}, {.allowRepeats = true})).empty());

    // The Chinese table loses the title and the last win line.
    Write("texts/zh-Hans.json", R"j({"texts": {}, "level_descriptions": ["a", "b"]})j");
    std::vector<levels::Problem> untitled =
        others(levels::CheckLevels(dir, {}, {.allowRepeats = true}));
    std::string all = report(untitled);
    EXPECT_EQ(untitled.size(), 4u) << all;  // the title at each of three positions, one win line
    for (const auto& p : untitled) EXPECT_NE(p.file.find("zh-Hans.json"), std::string::npos) << all;
    EXPECT_NE(all.find("/level_descriptions/2 | no win line for position 3"), std::string::npos)
        << all;
    EXPECT_NE(all.find("no 'title', the title of 'stages/b' at position 2"), std::string::npos)
        << all;
}

// The sequence rules on their own, one case a row.
TEST(SequenceCheck, EachRuleNamesThePlaceOfItsFault) {
    using levels::SequenceEntry;
    engine::sdk::TextTables full;
    for (const char* tag : {"en", "zh-Hans"})
        full[tag] = {{{"t1", "x"}, {"t2", "y"}}, {"w1", "w2"}};
    struct Case {
        const char* what;
        std::vector<SequenceEntry> entries;
        bool allowRepeats;
        std::vector<std::string> expected;  // "file-part | path | words", one a problem
    };
    engine::sdk::TextTables english = full;
    english.erase("zh-Hans");
    engine::sdk::TextTables emptyLine = full;
    emptyLine["en"].levelDescriptions[1] = "";
    const std::vector<std::pair<Case, engine::sdk::TextTables>> cases = {
        {{"distinct levels with their texts", {{"s/1", "t1"}, {"s/2", "t2"}}, false, {}}, full},
        {{"a repeat",
          {{"s/1", "t1"}, {"s/1", "t1"}},
          false,
          {"Seq | /levels/1 | 's/1' is already at position 1"}},
         full},
        {{"a repeat allowed", {{"s/1", "t1"}, {"s/1", "t1"}}, true, {}}, full},
        {{"no title key",
          {{"s/1", ""}, {"s/2", "t2"}},
          false,
          {"Seq | /levels/0 | has no title key"}},
         full},
        {{"a stage that did not load is not blamed for its title",
          {{"s/1", "", false}, {"s/2", "t2"}},
          false,
          {}},
         full},
        {{"a language without a file",
          {{"s/1", "t1"}},
          false,
          {"zh-Hans.json |  | texts file is missing"}},
         english},
        {{"an empty win line",
          {{"s/1", "t1"}, {"s/2", "t2"}},
          false,
          {"en.json | /level_descriptions/1 | no win line for position 2"}},
         emptyLine},
        {{"more levels than win lines",
          {{"s/1", "t1"}, {"s/2", "t2"}, {"s/3", "t1"}},
          false,
          {"en.json | /level_descriptions/2 | no win line for position 3",
           "zh-Hans.json | /level_descriptions/2 | no win line for position 3"}},
         full},
    };
    for (const auto& [c, tables] : cases) {
        std::vector<levels::Problem> problems =
            levels::CheckSequenceEntries(c.entries, tables, c.allowRepeats, "Seq", "texts");
        std::string all;
        for (const auto& p : problems)
            all += p.file + " | " + p.objectPath + " | " + p.problem + "\n";
        ASSERT_EQ(problems.size(), c.expected.size()) << c.what << "\n" << all;
        for (size_t i = 0; i < problems.size(); ++i) {
            const std::string& e = c.expected[i];
            const size_t bar = e.find(" | "), bar2 = e.find(" | ", bar + 3);
            EXPECT_NE(problems[i].file.find(e.substr(0, bar)), std::string::npos) << c.what << "\n"
                                                                                  << all;
            EXPECT_EQ(problems[i].objectPath, e.substr(bar + 3, bar2 - bar - 3)) << c.what << "\n"
                                                                                 << all;
            EXPECT_NE(problems[i].problem.find(e.substr(bar2 + 3)), std::string::npos)
                << c.what << "\n"
                << all;
        }
    }
}

TEST(LevelCheckerReport, WarnsOnlyAboutLevelsThatNeedMoreThanTenSecondsOfRubbing) {
    std::vector<levels::PlayedLevel> played = {
        {.position = 0,
         .key = "stages/quick",
         .won = true,
         .frames = 900,
         .rubFrames = 120,
         .erasables = 1},
        {.position = 1,
         .key = "stages/edge",
         .won = true,
         .frames = 900,
         .rubFrames = levels::kRubbingFramesWarning,
         .erasables = 1},
        {.position = 2,
         .key = "stages/slow",
         .won = true,
         .frames = 1400,
         .rubFrames = 700,
         .erasables = 3,
         .decoys = 2,
         .forbidden = 1},
    };
    const std::string out = levels::DescribePlayed(played);
    EXPECT_NE(out.find("position  3  stages/slow      erasable 3  decoys 2  forbidden 1  won      "
                       "1400 frames   700 rubbing"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("warning: position 3 (stages/slow) needs 700 frames of rubbing (11.7 s)"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("warning: position 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("warning: position 2"), std::string::npos)
        << out;  // exactly ten seconds is fine
}

}  // namespace
