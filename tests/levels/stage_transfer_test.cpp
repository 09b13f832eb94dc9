// The stage transfer: what LevelData holds after a stage loads, and that a malformed stage is
// reported with its file and object path and leaves nothing behind.
#include "engine/core/settings.h"
#include "engine/platform/os.h"
#include "levels/stage_components.h"
#include "tests/levels/level_test_support.h"

namespace game::leveltest {
namespace {

// Writes small stage templates as JSON, loads them through the level manager and checks the
// LevelData that results, or the error logged when a stage breaks a rule. LoadStage saves the
// template, fills the sequence with its key, initialises the manager and raises LoadLevel, then
// runs four frames; tests read the outcome through Data() and the fixture's loaded count. Paths
// inside a template start below the stage's root, so "/P/A" is a grandchild of S, while the paths
// expected in errors include the root, as in "/S/A". The malformed cases share one parameterised
// test fed by the table at the end.
class TransferTest : public LevelFixture {
  protected:
    // Loads `stage` (a template's JSON, saved as stages/<name>.json) as the only level.
    void LoadStage(const std::string& stage, const std::string& name = "case") {
        // The file has to be on disk before the first load of a test, since the loader reads its
        // catalogue once; a template written for the first time after that would not be found
        // under its key.
        Write("assets/stages/" + name + ".json", stage);
        // All 50 entries carry the same key, so the current level index does not decide which
        // stage is loaded.
        SetSequence(50, "stages/" + name);
        levels.Init();
        LoadAndWait();
    }
    // This is the live object that the level manager fills through its dataManager pointer, not a
    // copy, so a reference kept from here shows the values of a later load too.
    const LevelData& Data() const { return data.levelData; }
    void TearDown() override {
        // Settings are reached through static calls and outlive the fixture, so a system.language
        // set by one test would otherwise still hold in the next.
        engine::Settings::ResetToDefaults();
        LevelFixture::TearDown();
    }
};

// Erasable A carries no CustomLevelSettings and B carries one, so a single stage shows both the
// defaults and the authored values, each at the index its object has in arrayOfErasingObjects.
TEST_F(TransferTest, WithoutSettingsZonesAndOffsetsAreZeroAndTheWinFractionZero) {
    LoadStage(R"j({"name": "S", "components": [{"type": "StageComponent",
        "arrayOfErasingObjects": ["/P/A#SpriteRenderer", "/P/B#SpriteRenderer"], "disableWhenErased": "/P/Before",
        "levelText": "text", "localizeID": "key"}],
      "children": [{"name": "P", "position": [0, 0, 5], "children": [{"name": "Before"},
        {"name": "A", "position": [1, 2, 3], "components": [{"type": "SpriteRenderer"}], "children": [{"name": "Won"}]},
        {"name": "B", "components": [{"type": "SpriteRenderer"},
            {"type": "CustomLevelSettings", "extendedSize": [0.5, -0.25], "offsetPos": [0.1, 0.2], "customErasingPercent": 0.8}],
         "children": [{"name": "Won"}, {"name": "Unread"}]}]}]})j");
    // A load that failed leaves LevelData without this stage's values, so the test stops here and
    // prints the first logged error as the reason. The same guard opens the other tests that index
    // into the arrays.
    ASSERT_EQ(loaded, 1) << (logs.Errors().empty() ? "" : logs.Errors()[0]);
    const LevelData& d = Data();
    ASSERT_EQ(d.ArrayOfErasingSpriteRenderers.size(), 2u);
    // A is placed at (1, 2, 3) under a parent at z 5, so a zero offset also shows that the
    // object's own position is not taken for the offset.
    EXPECT_EQ(d.ExtendedZonesArray[0], engine::Vector2(0, 0));
    EXPECT_EQ(d.OffsetPosArray[0], engine::Vector3(0, 0, 0));
    EXPECT_EQ(d.CustomErasingPercent[0], 0.0f);
    EXPECT_EQ(d.ExtendedZonesArray[1], engine::Vector2(0.5f, -0.25f));
    EXPECT_EQ(d.OffsetPosArray[1], engine::Vector3(0.1f, 0.2f, 0)) << "the offset's z is always 0";
    EXPECT_FLOAT_EQ(d.CustomErasingPercent[1], 0.8f);
    EXPECT_EQ(d.EnableWhenErasedArray[0]->Name(), "Won");
    // An erasable's children are read by position. The first becomes its EnableWhenErasedArray
    // entry, while the per-index hide and decoy come from the third and fourth, which B with its
    // two children does not have; its second child, "Unread", fills neither.
    EXPECT_FALSE(d.DisableWhenErasedPerIndex[1]) << "two children: no per-index hide";
    EXPECT_FALSE(d.NonPlayableErasingObjectsPerIndex[1]);
    // One hint for each of the two erasables.
    EXPECT_EQ(d.Hints.size(), 2u);
    EXPECT_FALSE(d.HasNonPlayableErasingObjects) << "no decoy container";
    EXPECT_FALSE(d.HasBlockBounds);
    EXPECT_EQ(d.LevelText, "text");
    EXPECT_EQ(d.LocalizeID, "key");
    EXPECT_EQ(d.DisableWhenErased->Name(), "Before");
    EXPECT_FALSE(d.EnableOnFinish);
    EXPECT_EQ(d.ArrayOfErasingSpriteRenderers, levels._stageComponent->arrayOfErasingObjects)
        << "the stage's own list";
}

// Gift's four children map by index: 0 "Won" is shown once erased, 2 "Hide" is the per-index hide
// and 3 "Bow" the per-index decoy. The decoy container mixes a direct renderer, an inactive one
// and one nested in a group, to show how deep the search goes and what it leaves out.
TEST_F(TransferTest, FourChildrenGiveThePerIndexObjectsAndDecoysAreCollected) {
    LoadStage(R"j({"name": "S", "components": [{"type": "StageComponent",
        "arrayOfErasingObjects": ["/P/Gift#SpriteRenderer"], "disableWhenErased": "/P/Before",
        "nonPlayableErasingObjects": "/Decoys", "blockBounds": "/Blocks", "enableOnFinish": "/After"}],
      "children": [{"name": "P", "children": [{"name": "Before"},
          {"name": "Gift", "components": [{"type": "SpriteRenderer"}],
           "children": [{"name": "Won"}, {"name": "Second"}, {"name": "Hide"}, {"name": "Bow"}]}]},
        {"name": "Decoys", "children": [
          {"name": "D1", "components": [{"type": "SpriteRenderer"}, {"type": "CustomLevelSettings", "extendedSize": [1, 1], "offsetPos": [2, 3]}]},
          {"name": "Off", "active": false, "components": [{"type": "SpriteRenderer"}]},
          {"name": "Group", "children": [{"name": "D2", "components": [{"type": "SpriteRenderer"}]}]}]},
        {"name": "Blocks", "active": true, "children": [{"name": "Ear", "components": [{"type": "SpriteRenderer"}]}]},
        {"name": "After", "active": false}]})j");
    ASSERT_EQ(loaded, 1) << (logs.Errors().empty() ? "" : logs.Errors()[0]);
    const LevelData& d = Data();
    EXPECT_EQ(d.DisableWhenErasedPerIndex[0]->Name(), "Hide");
    EXPECT_EQ(d.NonPlayableErasingObjectsPerIndex[0]->Name(), "Bow");
    ASSERT_TRUE(d.HasNonPlayableErasingObjects);
    ASSERT_EQ(d.NonPlayableErasingObjects.size(), 2u) << "inactive decoys are skipped";
    // D2 sits below Group rather than directly under Decoys, so the search covers deeper
    // descendants. It lands at index 1 because the inactive "Off" takes up no slot.
    EXPECT_EQ(d.NonPlayableErasingObjects[1]->gameObject()->Name(), "D2");
    // The zone and offset arrays run parallel to the decoy list. D1's settings give (1, 1) and (2,
    // 3, 0), and D2, which has none, gets zeros rather than being left out, which would shift the
    // indices.
    EXPECT_EQ(d.NonPlayExtendedZonesArray, (std::vector<engine::Vector2>{{1, 1}, {0, 0}}));
    EXPECT_EQ(d.NonPlayOffsetPosArray, (std::vector<engine::Vector3>{{2, 3, 0}, {0, 0, 0}}));
    ASSERT_EQ(d.BlockBounds.size(), 1u);
    EXPECT_EQ(d.EnableOnFinish->Name(), "After");
}

// HasNonPlayableErasingObjects follows whether the stage names a container, not how many decoys
// were found in it: here the flag is true with an empty list, while a stage without a container
// has it false.
TEST_F(TransferTest, AllDecoysInactiveGiveAnEmptyListNotNone) {
    LoadStage(R"j({"name": "S", "components": [{"type": "StageComponent",
        "arrayOfErasingObjects": ["/P/A#SpriteRenderer"], "disableWhenErased": "/P/Before", "nonPlayableErasingObjects": "/Decoys"}],
      "children": [{"name": "P", "children": [{"name": "Before"},
          {"name": "A", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "Won"}]}]},
        {"name": "Decoys", "children": [{"name": "Off", "active": false, "components": [{"type": "SpriteRenderer"}]}]}]})j");
    ASSERT_EQ(loaded, 1);
    EXPECT_TRUE(Data().HasNonPlayableErasingObjects);
    EXPECT_TRUE(Data().NonPlayableErasingObjects.empty());
}

// A per-language stage: variant 0 is English, 8 Chinese (the others point at English).
std::string PerLanguageStage(bool options) {
    std::string refs, decoys;
    // Ten entries, one for each slot from 0 to 9 that LevelWithLocalizeText::SlotOf can return in
    // the test below; a shorter list is rejected as malformed.
    for (int i = 0; i < 10; ++i) {
        refs += std::string(i ? ", " : "") +
                (i == 8 ? "\"/P/NoteZh#SpriteRenderer\"" : "\"/P/NoteEn#SpriteRenderer\"");
        decoys += std::string(i ? ", " : "") + (i == 8 ? "\"/DecoysZh\"" : "\"/DecoysEn\"");
    }
    // The Chinese variant starts switched off, with NoteZh's renderer disabled and DecoysZh
    // inactive, so its use in LevelData shows that the transfer turned it on. It has two decoys
    // against one for English, which lets the count alone tell the variants apart. The
    // StageComponent's own fields name the English objects, the ones used when
    // hasAdditionalOptions is false.
    return std::string(
               R"j({"name": "S", "components": [{"type": "StageComponent", "hasAdditionalOptions": )j") +
           (options ? "true" : "false") +
           R"j(, "arrayOfErasingObjects": ["/P/NoteEn#SpriteRenderer"], "disableWhenErased": "/P/Before", "nonPlayableErasingObjects": "/DecoysEn"},
        {"type": "LevelWithLocalizeText", "erasingObjPerLanguage": [)j" +
           refs + R"j(], "nonPlayObjPerLanguage": [)j" + decoys + R"j(]}],
      "children": [{"name": "P", "children": [{"name": "Before"},
          {"name": "NoteEn", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "Won"}]},
          {"name": "NoteZh", "components": [{"type": "SpriteRenderer", "enabled": false}], "children": [{"name": "Won"}]}]},
        {"name": "DecoysEn", "children": [{"name": "E", "components": [{"type": "SpriteRenderer"}]}]},
        {"name": "DecoysZh", "active": false, "children": [{"name": "Z1", "components": [{"type": "SpriteRenderer"}]},
                                                             {"name": "Z2", "components": [{"type": "SpriteRenderer"}]}]}]})j";
}

// The three cases separate the two conditions: Chinese with options picks slot 8, English with
// options picks slot 0, and Chinese without options ignores the language lists and keeps the
// stage's own objects.
TEST_F(TransferTest, APerLanguageStageTurnsOnTheDeviceLanguagesVariant) {
    struct Case {
        const char* language;
        bool options;
        const char* erasable;
        size_t decoys;
    };
    // The loader's catalogue is read once, so every case's file exists before the first load.
    Write("assets/stages/case0.json", PerLanguageStage(true));
    Write("assets/stages/case1.json", PerLanguageStage(true));
    Write("assets/stages/case2.json", PerLanguageStage(false));
    // Numbers the templates case0 to case2. The order of the cases must match the files written
    // above, whose options are true, true and false.
    int n = 0;
    for (Case c : {Case{"ChineseSimplified", true, "NoteZh", 2}, Case{"English", true, "NoteEn", 1},
                   Case{"ChineseSimplified", false, "NoteEn", 1}}) {
        SCOPED_TRACE(std::string(c.language) + (c.options ? " with options" : " without options"));
        engine::Os::DeclareSettings();
        engine::Settings::Set("system.language", c.language);
        // The cases share one fixture, so the state of the previous one is cleared by hand: the
        // count, the manager's sequence and the stage still in the world. On the first pass there
        // is no stage yet, hence the check before destroying it.
        loaded = 0;
        levels.levelSequence.clear();
        if (levels._currentStage) world->DestroyImmediate(levels._currentStage.Get());
        events.Init();
        // The counting listener from SetUp is registered again after events.Init(), and the check
        // below expects exactly one count for each case.
        events.erasingEvents->OnLevelLoaded.Add(nullptr, &loadedToken, [this] { ++loaded; });
        LoadStage(PerLanguageStage(c.options), "case" + std::to_string(n++));
        ASSERT_EQ(loaded, 1) << (logs.Errors().empty() ? "" : logs.Errors()[0]);
        EXPECT_EQ(engine::Os::Language(), *engine::ParseSystemLanguage(c.language));
        EXPECT_EQ(Data().ArrayOfErasingSpriteRenderers[0]->gameObject()->Name(), c.erasable);
        // Matters most for NoteZh, whose renderer is disabled in the template.
        EXPECT_TRUE(Data().ArrayOfErasingSpriteRenderers[0]->Enabled());
        EXPECT_EQ(Data().NonPlayableErasingObjects.size(), c.decoys);
    }
}

// Needs no world or stage, as SlotOf is a static mapping. Languages without a slot of their own,
// such as Dutch and Unknown, fall back to the English slot 0, and the three Chinese values share
// slot 8.
TEST(LanguageSlots, FollowTheDeviceLanguage) {
    using L = engine::SystemLanguage;
    struct Case {
        L language;
        int slot;
    };
    for (Case c :
         {Case{L::English, 0}, Case{L::Unknown, 0}, Case{L::Dutch, 0}, Case{L::Russian, 1},
          Case{L::German, 2}, Case{L::French, 3}, Case{L::Spanish, 4}, Case{L::Italian, 5},
          Case{L::Portuguese, 6}, Case{L::Japanese, 7}, Case{L::Chinese, 8},
          Case{L::ChineseSimplified, 8}, Case{L::ChineseTraditional, 8}, Case{L::Korean, 9}})
        EXPECT_EQ(LevelWithLocalizeText::SlotOf(c.language), c.slot)
            << engine::SystemLanguageName(c.language);
}

// Steps the frames by hand instead of calling LoadStage, whose four frames would run past the
// moment when the load is still pending.
TEST_F(TransferTest, ADestroyedEnableOnFinishReadsAsNone) {
    Write("assets/stages/case.json", R"j({"name": "S", "components": [{"type": "StageComponent",
        "arrayOfErasingObjects": ["/P/A#SpriteRenderer"], "disableWhenErased": "/P/Before", "enableOnFinish": "/After"}],
      "children": [{"name": "P", "children": [{"name": "Before"},
          {"name": "A", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "Won"}]}]}, {"name": "After"}]})j");
    SetSequence(50, "stages/case");
    levels.Init();
    events.erasingEvents->LoadLevel.Raise();
    Frames(1);
    // The stage arrives during the next frame's load step; destroy its "after" object before the
    // transfer.
    engine::LoadHandle pending = levels._asset;
    // After one frame the manager holds a load handle, and the second frame below completes both
    // the load and the transfer.
    ASSERT_TRUE(pending);
    Frames(1);
    ASSERT_EQ(loaded, 1);
    // Checked while the object still exists, so that the false reading afterwards can only come
    // from its destruction. LevelData was already filled by then, which makes this a test of the
    // stored reference and not of the transfer's input.
    EXPECT_TRUE(Data().EnableOnFinish);
    world->DestroyImmediate(Data().EnableOnFinish.Get());
    EXPECT_FALSE(Data().EnableOnFinish) << "the reference reads as none once the object is gone";
}

// One broken stage and what its report must contain. The name becomes the test's suffix, so it has
// to be unique and made of letters and digits; objectPath and words are fragments looked for in
// the first logged error.
struct Malformed {
    const char* name;
    const char* stage;
    const char* objectPath;
    const char* words;
};

// Inherits LoadStage and the settings reset from TransferTest and adds the parameter, so the table
// runs through the same load path as the well-formed stages.
class MalformedStageTest : public TransferTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedStageTest, IsReportedAndLeavesNothingBehind) {
    const Malformed& c = GetParam();
    LoadStage(c.stage);
    EXPECT_EQ(loaded, 0) << "no OnLevelLoaded";
    EXPECT_FALSE(levels._currentStage) << "nothing stays instantiated";
    // The key follows from LoadStage's default name "case". A count above 0 would mean that the
    // failed load still holds its template.
    EXPECT_EQ(loader->ReferenceCount("stages/case"), 0) << "the template is released";
    EXPECT_TRUE(world->Scenes().ActiveScene().RootObjects().empty())
        << "no object of the stage is left";
    // The lines below index the first error, so an empty log has to end the test here.
    ASSERT_FALSE(logs.Errors().empty());
    EXPECT_NE(logs.Errors()[0].find("case.json"), std::string::npos) << logs.Errors()[0];
    EXPECT_NE(logs.Errors()[0].find(c.objectPath), std::string::npos) << logs.Errors()[0];
    EXPECT_NE(logs.Errors()[0].find(c.words), std::string::npos) << logs.Errors()[0];
}

// Each stage breaks one rule in turn. Together with the tests above, the table fixes the child
// counts of an erasable: 1, 2 and 4 load, 0 and 3 are refused. A null entry is reported by its
// index, apart from an empty list. "/" names the root itself, which has no parent, so it cannot be
// disableWhenErased. The short language list is refused with hasAdditionalOptions on, with 1 entry
// where the working stage has 10.
INSTANTIATE_TEST_SUITE_P(
    Rules, MalformedStageTest,
    ::testing::Values(
        Malformed{"NoStageComponent", R"j({"name": "S"})j", "/S", "no StageComponent"},
        Malformed{
            "NoErasables",
            R"j({"name": "S", "components": [{"type": "StageComponent", "disableWhenErased": "/B"}], "children": [{"name": "B"}]})j",
            "/S", "arrayOfErasingObjects is empty"},
        Malformed{
            "EmptyEntry",
            R"j({"name": "S", "components": [{"type": "StageComponent", "arrayOfErasingObjects": [null], "disableWhenErased": "/B"}], "children": [{"name": "B"}]})j",
            "/S", "arrayOfErasingObjects[0] is not set"},
        Malformed{
            "ThreeChildren",
            R"j({"name": "S", "components": [{"type": "StageComponent", "arrayOfErasingObjects": ["/A#SpriteRenderer"], "disableWhenErased": "/B"}],
                   "children": [{"name": "B"}, {"name": "A", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "1"}, {"name": "2"}, {"name": "3"}]}]})j",
            "/S/A", "it has 3"},
        Malformed{
            "NoChildren",
            R"j({"name": "S", "components": [{"type": "StageComponent", "arrayOfErasingObjects": ["/A#SpriteRenderer"], "disableWhenErased": "/B"}],
                   "children": [{"name": "B"}, {"name": "A", "components": [{"type": "SpriteRenderer"}]}]})j",
            "/S/A", "it has 0"},
        Malformed{
            "DisableWhenErasedIsTheRoot",
            R"j({"name": "S", "components": [{"type": "StageComponent", "arrayOfErasingObjects": ["/A#SpriteRenderer"], "disableWhenErased": "/"}],
                   "children": [{"name": "A", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "1"}]}]})j",
            "/S", "must have a parent"},
        Malformed{
            "ShortLanguageList",
            R"j({"name": "S", "components": [{"type": "StageComponent", "hasAdditionalOptions": true, "arrayOfErasingObjects": ["/A#SpriteRenderer"], "disableWhenErased": "/P/B"},
                     {"type": "LevelWithLocalizeText", "erasingObjPerLanguage": ["/A#SpriteRenderer"], "nonPlayObjPerLanguage": []}],
                   "children": [{"name": "P", "children": [{"name": "B"}]}, {"name": "A", "components": [{"type": "SpriteRenderer"}], "children": [{"name": "1"}]}]})j",
            "/S", "erasingObjPerLanguage has 1 entries"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::leveltest
