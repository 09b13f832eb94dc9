// The erase stroke and its outcomes: the choice of the object, decoys and forbidden areas, the
// progress grid and the win fraction, steps and the level, cancels, the rewarded hint, and how
// loud the scratch is for the speed of the stroke.
#include "tests/erasing/erasing_test_support.h"

#include <cmath>
#include <limits>
#include <string>

#include "erasing/cancel_cue.h"

#include "engine/core/input.h"
#include "tests/support/log_capture.h"

namespace game::erasingtest {
namespace {

// The brush is 1.2 x 0.8 world units; a 1 x 1 object therefore takes a half-size of 9.6 x 6.4
// cells: one press anywhere on it clears a big footprint.
constexpr Vector2 kCentre{0, 0};

TEST_F(ErasingFixture, GridsFollowTheSpritesAlpha) {
    BuildStage({{.position = {-1.5f, 0}, .opaque = [](int, int) { return true; }},
                {.position = {1.5f, 0}, .opaque = [](int, int) { return false; }},
                {.position = {0, 2}, .opaque = [](int x, int) { return x < 50; }}});
    EXPECT_EQ(Access::EmptyCells(*logic), (std::vector<int>{0, 256, 128}));
    EXPECT_EQ(logic->MaskOf(0)[0], ErasingLogic::_blue32);
    EXPECT_EQ(logic->MaskOf(1)[255], ErasingLogic::_white32);
    // Cell (x, y) samples pixel (trunc(x * w / 16), trunc(y * h / 16)): the left half is opaque.
    EXPECT_EQ(logic->MaskOf(2)[7], ErasingLogic::_blue32);
    EXPECT_EQ(logic->MaskOf(2)[8], ErasingLogic::_white32);
}

TEST_F(ErasingFixture, AnAlphaOfATenthOrLessIsAnEmptyCell) {
    BuildStage({{.position = kCentre}});
    struct Case {
        uint8_t alpha;
        bool object;
    };
    // 25 / 255 is just under a tenth, 26 / 255 just over it.
    for (Case c : {Case{25, false}, Case{26, true}, Case{0, false}, Case{255, true}}) {
        std::vector<engine::Color32> pixels(size_t{100} * 100,
                                            engine::Color32{255, 255, 255, c.alpha});
        ErasingLogic::Grid grid{};
        const int empty = Access::MakeGrid(*logic, grid, pixels, *Erasable(0)->sprite, 0);
        EXPECT_EQ(grid[0] == ErasingLogic::_blue32, c.object) << int{c.alpha};
        EXPECT_EQ(empty, c.object ? 0 : ErasingLogic::kMaskCells) << int{c.alpha};
    }
}

struct FractionCase {
    float fraction;
    int clear;
    bool wins;
};

class WinFractionTest : public ErasingFixture,
                        public ::testing::WithParamInterface<FractionCase> {};

TEST_P(WinFractionTest, DecidesTheRelease) {
    const FractionCase& c = GetParam();
    BuildStage({{.position = kCentre, .winFraction = c.fraction}});
    Press(kCentre);
    MoveTo(kCentre);
    ASSERT_TRUE(Access::ObjectChosen(*logic));
    Access::SetClearCells(*logic, c.clear);
    Release();
    EXPECT_EQ(Count("OnLevelWon"), c.wins ? 1 : 0)
        << "fraction " << c.fraction << ", clear " << c.clear;
    EXPECT_EQ(Count("OnAttemptCanceled"), c.wins ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Fractions, WinFractionTest,
                         ::testing::Values(FractionCase{0, 255, false}, FractionCase{0, 256, true},
                                           FractionCase{-1, 256, true},
                                           FractionCase{0.9f, 230, false},
                                           FractionCase{0.9f, 231, true},
                                           FractionCase{1, 256, true}, FractionCase{1, 255, false}),
                         [](const auto& info) {
                             // "Fraction90_Clear231"; a negative fraction is the default one.
                             const FractionCase& c = info.param;
                             const std::string fraction =
                                 c.fraction < 0 ? "Default"
                                                : std::to_string(std::lround(c.fraction * 100));
                             return "Fraction" + fraction + "_Clear" + std::to_string(c.clear);
                         });

// The stage record's parallel lists: one entry per erasable object in each per-object list, one
// per non-playable object in each of theirs. A stage whose lists disagree does not start: the
// error names the stage and the list, the game segment stays shut, a press rubs nothing.
TEST_F(ErasingFixture, AStageWhoseListsDisagreeDoesNotStartAndNamesTheList) {
    engine::testsupport::LogCapture log(engine::testsupport::LogCapture::Echo::Keep);
    struct Case {
        const char* list;  // nullptr: the lists agree
        std::function<void(LevelData&)> spoil;
    };
    const Case cases[] = {
        {nullptr, [](LevelData&) {}},
        {"EnableWhenErasedArray", [](LevelData& d) { d.EnableWhenErasedArray.pop_back(); }},
        {"DisableWhenErasedPerIndex", [](LevelData& d) { d.DisableWhenErasedPerIndex.pop_back(); }},
        {"NonPlayableErasingObjectsPerIndex",
         [](LevelData& d) { d.NonPlayableErasingObjectsPerIndex.clear(); }},
        {"ExtendedZonesArray", [](LevelData& d) { d.ExtendedZonesArray.pop_back(); }},
        {"OffsetPosArray", [](LevelData& d) { d.OffsetPosArray.push_back({}); }},
        {"CustomErasingPercent", [](LevelData& d) { d.CustomErasingPercent.pop_back(); }},
        {"NonPlayExtendedZonesArray", [](LevelData& d) { d.NonPlayExtendedZonesArray.pop_back(); }},
        {"NonPlayOffsetPosArray", [](LevelData& d) { d.NonPlayOffsetPosArray.push_back({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list ? c.list : "agreeing lists");
        if (stage) world->DestroyImmediate(stage);
        data.SetGameSegment(false);
        BuildStage({{.position = {-1.5f, 0}}, {.position = {1.5f, 0}}}, {{.position = {0, 2.5f}}},
                   {}, false);
        stage->SetName("Level07");
        c.spoil(data.levelData);
        log.Clear();
        events.erasingEvents->OnLevelLoaded.Raise();
        if (!c.list) {
            EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
            EXPECT_EQ(Count("OnLevelStarted"), 1);
            EXPECT_TRUE(data.GameSegment());
            continue;
        }
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("'Level07'"), std::string::npos) << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find(c.list), std::string::npos) << log.Errors()[0];
        EXPECT_EQ(Count("OnLevelStarted"), 0);
        EXPECT_FALSE(data.GameSegment());
        Press({-1.5f, 0});
        MoveTo({-1.5f, 0}, 3);
        EXPECT_FALSE(Access::ObjectChosen(*logic)) << "the stroke logic stays idle";
        Release();
    }
    // Asked for an object the stage does not have, a zone says which list and which object.
    try {
        (void)logic->ErasableZone(2);
        ADD_FAILURE() << "no object 2";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("'Level07'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("ArrayOfErasingSpriteRenderers"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW((void)logic->NonPlayableZone(1), std::out_of_range);
}

TEST_F(ErasingFixture, AnObjectWithNothingToRubIsWonByAnyPressThatChoosesIt) {
    BuildStage({{.position = kCentre, .opaque = [](int, int) { return false; }}});
    Press(kCentre);
    MoveTo(kCentre);
    Release();
    EXPECT_EQ(Count("OnLevelWon"), 1);
}

TEST_F(ErasingFixture, ReleasesWithoutAChoiceCancel) {
    BuildStage({{.position = kCentre}});
    // On the area, far from the object: cancelled, and announced.
    Press({2.2f, -3.0f});
    MoveTo({2.2f, -3.0f}, 3);
    Release();
    EXPECT_EQ(Count("OnAttemptCanceled"), 1);
    // A tap that did not begin on the area: cancelled silently.
    Press(kCentre, false);
    Release();
    EXPECT_EQ(Count("OnAttemptCanceled"), 1);
    EXPECT_EQ(Count("OnLevelWon"), 0);
}

TEST_F(ErasingFixture, StrayingOntoADecoyBlocksEvenAtTheWinFraction) {
    BuildStage({{.position = {-1.5f, 0}}}, {{.position = {1.5f, 0}}});
    Press({-1.5f, 0});
    MoveTo({-1.5f, 0}, 2);
    ASSERT_TRUE(Access::ObjectChosen(*logic));
    MoveTo({1.5f, 0}, 30);
    EXPECT_TRUE(Access::ProgressBlocked(*logic));
    Access::SetClearCells(*logic, 256);
    Release();
    EXPECT_EQ(Count("OnLevelWon"), 0);
    EXPECT_EQ(Count("OnAttemptCanceled"), 1);
    EXPECT_FALSE(Access::ProgressBlocked(*logic)) << "the next press starts unblocked";
}

TEST_F(ErasingFixture, AForbiddenAreaInsideTheObjectBlocks) {
    BuildStage({{.position = kCentre, .width = 300, .height = 300}}, {},
               {{.position = {1.2f, 1.2f}, .width = 20, .height = 20}});
    Press({-1.0f, -1.0f});
    MoveTo({-1.0f, -1.0f}, 3);
    EXPECT_FALSE(Access::ProgressBlocked(*logic));
    MoveTo({1.2f, 1.2f}, 40);
    EXPECT_TRUE(Access::ProgressBlocked(*logic));
}

TEST_F(ErasingFixture, AHintStopsDecoysAndForbiddenAreasFromBlocking) {
    BuildStage({{.position = {-1.5f, 0}}}, {{.position = {1.5f, 0}}});
    events.erasingEvents->OnHintClicked.Raise();
    ASSERT_EQ(rewardedAsked, (std::vector<std::string>{"dj_mfzs"}));
    pendingReward(true);
    EXPECT_EQ(Count("OnRewardedReturnedTrue"), 1);
    EXPECT_EQ(Erasable(0)->Material()->GetInt(ErasingLogic::IsHint()), 1);
    Press({-1.5f, 0});
    MoveTo({-1.5f, 0}, 2);
    MoveTo({1.5f, 0}, 30);
    EXPECT_FALSE(Access::ProgressBlocked(*logic));
}

TEST_F(ErasingFixture, AFailedVideoChangesNothing) {
    BuildStage({{.position = {-1.5f, 0}}}, {{.position = {1.5f, 0}}});
    auto decoyMaterial = data.levelData.NonPlayableErasingObjects[0]->SharedMaterial();
    events.erasingEvents->OnHintClicked.Raise();
    pendingReward(false);
    EXPECT_EQ(Count("OnRewardedReturnedFalse"), 1);
    EXPECT_FALSE(Access::HintActive(*logic));
    EXPECT_EQ(Erasable(0)->Material()->GetInt(ErasingLogic::IsHint()), 0);
    EXPECT_EQ(data.levelData.NonPlayableErasingObjects[0]->SharedMaterial(), decoyMaterial);
    Press({-1.5f, 0});
    MoveTo({-1.5f, 0}, 2);
    MoveTo({1.5f, 0}, 30);
    EXPECT_TRUE(Access::ProgressBlocked(*logic)) << "decoys still spoil attempts";
}

TEST_F(ErasingFixture, ATieGoesToTheLowerIndex) {
    BuildStage({{.position = kCentre}, {.position = kCentre}});
    Press(kCentre);
    MoveTo(kCentre);
    ASSERT_TRUE(Access::ObjectChosen(*logic));
    EXPECT_EQ(Access::ChosenIndex(*logic), 0);
}

TEST_F(ErasingFixture, TheBrushNeverFallsBelowOneCell) {
    pointerRenderer->sprite =
        engine::Sprite::Create(MakeTexture(2, 2, [](int, int) { return true; }));
    BuildStage({{.position = kCentre, .width = 400, .height = 400}});
    Press(kCentre);
    MoveTo(kCentre);
    ASSERT_TRUE(Access::ObjectChosen(*logic));
    EXPECT_EQ(Access::BrushHalfSize(*logic), Vector2(1, 1));
}

TEST_F(ErasingFixture, TheFirstFrameClearsOneFootprintAndLaterFramesFillTheSegment) {
    // A 4 x 4 unit object: the brush half-size is 2.4 x 1.6 cells.
    BuildStage({{.position = kCentre, .width = 400, .height = 400}});
    Press({-1.5f, 0});
    MoveTo({-1.5f, 0});  // the choice and the first sample
    ASSERT_TRUE(Access::ObjectChosen(*logic));
    const int first = Access::ClearCells(*logic);
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 6 * 4) << "one footprint of (2 * 2.4 + 1) x (2 * 1.6 + 1) cells at most";
    MoveTo({1.5f, 0}, 20);
    const int later = Access::ClearCells(*logic);
    // The segment across the middle is cleared without gaps: every cell of row 8 between them.
    int cleared = 0;
    for (int x = 3; x <= 12; ++x)
        cleared +=
            logic->MaskOf(
                0)[8 * static_cast<size_t>(ErasingLogic::kMaskWidth) + static_cast<size_t>(x)] ==
            ErasingLogic::kCleared;
    EXPECT_EQ(cleared, 10);
    EXPECT_GT(later, first);
}

TEST_F(ErasingFixture, ACancelRestoresExactlyTheCellsThePressCleared) {
    BuildStage({{.position = kCentre, .width = 400, .height = 400, .opaque = [](int x, int) {
                     return x < 200;
                 }}});
    const auto before = logic->MaskOf(0);
    Press({-1.5f, 0});
    MoveTo({-1.5f, 0}, 3);
    MoveTo({1.5f, 0}, 20);
    ASSERT_GT(Access::ClearCells(*logic), 128);
    Release();
    EXPECT_EQ(logic->MaskOf(0), before) << "cleared cells are object cells again; empty cells stay";
    EXPECT_EQ(Access::ClearCells(*logic), 128) << "the next press starts from the empty-cell count";
}

TEST_F(ErasingFixture, OneObjectNeverRaisesAStep) {
    BuildStage({{.position = kCentre}});
    RubBox(kCentre, {0.5f, 0.5f});
    EXPECT_EQ(Count("OnStepWon"), 0);
    EXPECT_EQ(Count("OnLevelWon"), 1);
    EXPECT_FALSE(data.GameSegment()) << "the stroke logic goes idle";
    EXPECT_TRUE(checkmark->ActiveSelf());
    EXPECT_FALSE(data.levelData.DisableWhenErased->ActiveSelf());
    EXPECT_TRUE(data.levelData.EnableWhenErasedArray[0]->ActiveSelf());
}

// The step badge never covers the won object and stays on the screen (5.4 x 9.6 units).
TEST_F(ErasingFixture, TheStepBadgeSitsBesideTheWonObjectOnTheScreen) {
    struct Case {
        Vector3 centre, half, badge;
    } cases[] = {
        {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.8f, 0.5f, 0}},     // beside the top right corner
        {{2.2f, 0, 0}, {0.5f, 0.5f, 0}, {1.4f, 0.5f, 0}},  // no room on the right: top left
        {{0, 4.5f, 0}, {1.0f, 0.5f, 0}, {1.3f, 4.5f, 0}},  // at the top: kept below the edge
    };
    for (const Case& c : cases) {
        const Vector3 at = logic->StepBadgePosition({c.centre, c.half});
        EXPECT_NEAR(at.x, c.badge.x, 1e-4f) << c.centre.x << ", " << c.centre.y;
        EXPECT_NEAR(at.y, c.badge.y, 1e-4f) << c.centre.x << ", " << c.centre.y;
    }
}

TEST_F(ErasingFixture, ThreeObjectsAreTwoStepsAndTheLevel) {
    BuildStage(
        {{.position = {-1.8f, 0}}, {.position = {0, 0}, .children = 4}, {.position = {1.8f, 0}}});
    RubBox({-1.8f, 0}, {0.5f, 0.5f});
    EXPECT_EQ(raised, (std::vector<std::string>{"OnStepWon"}));
    EXPECT_NEAR(stepCheckmark->transform()->Position().x, -1.0f, 1e-4f)
        << "beside its top right corner";
    EXPECT_NEAR(stepCheckmark->transform()->Position().y, 0.5f, 1e-4f);
    EXPECT_FALSE(checkmark->ActiveSelf());
    EXPECT_FALSE(Erasable(0)->Enabled()) << "a won object no longer draws nor can be chosen";
    RubBox({0, 0}, {0.5f, 0.5f});
    EXPECT_EQ(Count("OnStepWon"), 2);
    EXPECT_NEAR(stepCheckmark->transform()->Position().x, 0.8f, 1e-4f);
    EXPECT_FALSE(data.levelData.DisableWhenErasedPerIndex[1]->ActiveSelf())
        << "its third child is hidden";
    EXPECT_FALSE(data.levelData.NonPlayableErasingObjectsPerIndex[1]->ActiveSelf())
        << "and its fourth";
    RubBox({1.8f, 0}, {0.5f, 0.5f});
    EXPECT_EQ(raised, (std::vector<std::string>{"OnStepWon", "OnStepWon", "OnLevelWon"}));
    EXPECT_TRUE(checkmark->ActiveSelf());
}

TEST_F(ErasingFixture, TheHintPulsesTheNextObjectAndHoldsWhileTheFingerIsDown) {
    BuildStage({{.position = {-1.5f, 0}}, {.position = {1.5f, 0}}});
    events.erasingEvents->OnHintClicked.Raise();
    pendingReward(true);
    auto alpha = [&](int i) {
        return Erasable(i)->Material()->GetFloat(ErasingLogic::HintAlphaAnimation());
    };
    // Let the curve move away from its rest value.
    for (int i = 0; i < 20 && alpha(0) > 0.95f; ++i) world->Step();
    EXPECT_LT(alpha(0), 0.95f) << "object 0 pulses";
    EXPECT_EQ(alpha(1), 1.0f) << "later objects rest";
    Press({-1.5f, 0});
    MoveTo({-1.5f, 0}, 2);
    EXPECT_EQ(alpha(0), 1.0f) << "finger down: everything at 1";
    EXPECT_EQ(alpha(1), 1.0f);
    Release();
    Access::SetObjectsWon(*logic, 1);  // as if object 0 had been won
    for (int i = 0; i < 40 && alpha(1) > 0.95f; ++i) world->Step();
    EXPECT_LT(alpha(1), 0.95f) << "after one step object 1 pulses";
}

TEST_F(ErasingFixture, ALevelStartResetsTheStrokeAndTheHint) {
    BuildStage({{.position = kCentre}});
    events.erasingEvents->OnHintClicked.Raise();
    pendingReward(true);
    Press(kCentre);
    MoveTo(kCentre, 2);
    events.erasingEvents->OnLevelStarted.Raise();
    EXPECT_FALSE(Access::HintActive(*logic));
    EXPECT_FALSE(Access::ObjectChosen(*logic));
    EXPECT_EQ(Access::ChosenIndex(*logic), 0);
    EXPECT_FALSE(stepCheckmark->ActiveSelf());
}

TEST_F(ErasingFixture, APressThatDidNotBeginOnTheAreaMovesNothing) {
    BuildStage({{.position = kCentre}});
    const Vector3 emitterBefore = emitter->transform()->Position();
    Press(kCentre, false);
    MoveTo({1, 1}, 5);
    EXPECT_EQ(emitter->transform()->Position(), emitterBefore);
    EXPECT_FALSE(Access::ObjectChosen(*logic));
}

// The scratch's cues: a press that rubs an object raises OnDrawingStarted once, then
// OnDrawingVolumeChanged on every frame it rubs (silent while the finger rests, heard as it
// moves), and its lift OnDrawingStopped; a press on nothing raises none of them.
TEST_F(ErasingFixture, APressRubbingAnObjectCuesTheDrawingSound) {
    BuildStage({{.position = {-1.5f, 0}, .width = 300, .height = 300, .winFraction = 1}});
    ErasingEvents& e = *events.erasingEvents;
    std::vector<std::string> cues;
    std::vector<float> volumes;
    const int token[3] = {};
    e.OnDrawingStarted.Add(nullptr, &token[0], [&] { cues.emplace_back("start"); });
    e.OnDrawingVolumeChanged.Add(nullptr, &token[1], [&] {
        cues.emplace_back("volume");
        volumes.push_back(e.drawingVolume);
    });
    e.OnDrawingStopped.Add(nullptr, &token[2], [&] { cues.emplace_back("stop"); });

    Press({0, 3.5f});
    MoveTo({0.3f, 3.5f}, 5);
    Release();
    EXPECT_TRUE(cues.empty()) << "nothing rubbed, nothing heard";

    Press({-1.5f, 0});
    MoveTo({-1.5f, 0}, 3);  // resting
    MoveTo({-0.8f, 0}, 5);  // moving
    Release();
    std::vector<std::string> expected{"start"};
    expected.insert(expected.end(), 8, "volume");
    expected.emplace_back("stop");
    EXPECT_EQ(cues, expected);
    ASSERT_EQ(volumes.size(), 8u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(volumes[i], 0.0f) << "resting frame " << i;
    for (size_t i = 3; i < 8; ++i) EXPECT_GT(volumes[i], 0.0f) << "moving frame " << i;
}

TEST(DrawingVolumeTest, SpeedMapsFromSilentAtRestToFullAtABriskStroke) {
    struct Case {
        float speed;
        float volume;
    };
    const float mid = ErasingLogic::kDrawingRestSpeed +
                      0.25f * (ErasingLogic::kDrawingBriskSpeed - ErasingLogic::kDrawingRestSpeed);
    for (Case c : {Case{0, 0}, Case{ErasingLogic::kDrawingRestSpeed, 0}, Case{-3, 0},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{mid, 0.5f},
                   Case{ErasingLogic::kDrawingBriskSpeed, 1}, Case{1000, 1},
                   Case{std::numeric_limits<float>::infinity(), 1}})
        EXPECT_NEAR(ErasingLogic::DrawingVolumeForSpeed(c.speed), c.volume, 1e-5)
            << "speed " << c.speed;
    float last = 0;
    for (int i = 0; i <= 80; ++i) {
        const float s = 0.125f * static_cast<float>(i);
        const float v = ErasingLogic::DrawingVolumeForSpeed(s);
        EXPECT_GE(v, last) << "louder, never quieter, as the stroke speeds up (speed " << s << ")";
        last = v;
    }
}

// What a cancelled press shows: a spoilt one shakes and flashes what spoilt it (a decoy or a
// forbidden area), an early lift wobbles the object it was rubbing without the red, a press on
// nothing shows nothing; each settles back exactly where and as it was.
TEST_F(ErasingFixture, ACancelledPressShakesWhatItTouchedAndFlashesASpoilerRed) {
    auto* cue = GameObject::Create("Cue")->AddComponent<CancelCue>();
    cue->eventManager = &events;
    cue->erasingLogic = logic;
    events.erasingEvents->OnAttemptCanceled.Add(cue, &CancelCue::OnAttemptCanceled);
    BuildStage({{.position = {-1.5f, 0}, .width = 300, .height = 300}}, {{.position = {1.5f, 0}}},
               {{.position = {-1.5f, 1.2f}, .width = 20, .height = 20}});
    struct Case {
        const char* what;
        std::vector<Vector2> stroke;
        SpriteRenderer* touched;
        bool red;
    };
    SpriteRenderer* decoy = data.levelData.NonPlayableErasingObjects[0].Get();
    SpriteRenderer* block = data.levelData.BlockBounds[0].Get();
    const Case cases[] = {
        {"straying onto a decoy", {{-1.5f, 0}, {1.5f, 0}}, decoy, true},
        {"touching a forbidden area", {{-1.5f, 0}, {-1.5f, 1.2f}}, block, true},
        {"lifting early", {{-1.5f, 0}, {-1.3f, 0}}, Erasable(0), false},
        {"pressing on nothing", {{0, 3.5f}, {0.2f, 3.5f}}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Press(c.stroke[0]);
        MoveTo(c.stroke[0], 3);
        MoveTo(c.stroke[1], 30);
        const Vector3 rest = c.touched ? c.touched->transform()->Position() : Vector3{};
        Release();
        EXPECT_EQ(cue->Target(), c.touched);
        EXPECT_EQ(cue->Flashing(), c.red);
        if (!c.touched) continue;
        world->Step();
        world->Step();
        EXPECT_NE(c.touched->transform()->Position().x, rest.x) << "it moves";
        EXPECT_EQ(c.touched->color.g < 0.99f, c.red) << "red only when spoilt";
        for (int i = 0; i < 40; ++i) world->Step();
        EXPECT_EQ(cue->Target(), nullptr);
        EXPECT_EQ(c.touched->transform()->Position(), rest) << "back where it was";
        EXPECT_EQ(c.touched->color.g, 1.0f);
    }
}

}  // namespace
}  // namespace game::erasingtest
