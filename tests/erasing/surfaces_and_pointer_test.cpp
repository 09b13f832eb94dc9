// Which sprites get the erasing material at a stage start, and the eraser pointer: hidden on the
// first frame of a press, one unit above the finger after; the wobble; the looks; the smoothing;
// and a press that begins on a button above the play area.
#include "tests/erasing/erasing_test_support.h"

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "erasing/tools.h"

namespace game::erasingtest {
namespace {

bool HasErasingMaterial(const SpriteRenderer& r) {
    return r.SharedMaterial() && r.SharedMaterial()->Name().rfind("erasing", 0) == 0;
}

// A sprite renderer on a new object under `parent`.
SpriteRenderer* AddSprite(const std::string& name, engine::Transform* parent, bool active = true) {
    GameObject* go = GameObject::Create(name, parent);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = engine::Sprite::Create(MakeTexture(10, 10, [](int, int) { return true; }));
    go->SetActive(active);
    return r;
}

// ---- materials at the stage start ---------------------------------------------------------------

TEST_F(ErasingFixture, WithoutADecoyContainerOnlyErasablesAndTheirFourthChildsSpritesAreErased) {
    BuildStage({{.position = {-1.5f, 0}, .children = 4}, {.position = {1.5f, 0}}}, {}, {},
               /*start=*/false);
    engine::Transform* fourth = Erasable(0)->transform()->GetChild(3);
    SpriteRenderer* shown = AddSprite("Shown", fourth);
    SpriteRenderer* nested = AddSprite("Nested", shown->transform());
    SpriteRenderer* asleep = AddSprite("Asleep", fourth, /*active=*/false);
    SpriteRenderer* underAsleep = AddSprite("UnderAsleep", asleep->transform());
    SpriteRenderer* third = AddSprite("Third", Erasable(0)->transform()->GetChild(2));
    SpriteRenderer* before =
        AddSprite("BeforeSprite", data.levelData.DisableWhenErased->transform());
    // The second object has one child only: its sprites are not part of the erasing.
    SpriteRenderer* lone = AddSprite("Lone", Erasable(1)->transform()->GetChild(0));
    ASSERT_FALSE(data.levelData.HasNonPlayableErasingObjects);
    events.erasingEvents->OnLevelLoaded.Raise();

    struct Case {
        const char* what;
        SpriteRenderer* r;
        bool erasing;
    };
    for (Case c : {Case{"erasable 0", Erasable(0), true}, Case{"erasable 1", Erasable(1), true},
                   Case{"active sprite under the fourth child", shown, true},
                   Case{"its active child", nested, true},
                   Case{"inactive sprite under the fourth child", asleep, false},
                   Case{"sprite under an inactive one", underAsleep, false},
                   Case{"sprite under the third child", third, false},
                   Case{"sprite of the picture", before, false},
                   Case{"sprite under an object with fewer than four children", lone, false}}) {
        EXPECT_EQ(HasErasingMaterial(*c.r), c.erasing) << c.what;
        if (!c.erasing) {
            EXPECT_EQ(c.r->SharedMaterial(), logic->defaultSpriteMaterial)
                << c.what << " keeps the default";
        }
    }
}

TEST_F(ErasingFixture, EmittersUnderTheStageGetTheSpriteMaterialOnlyWhenTheyAnimateATextureSheet) {
    BuildStage({{.position = {0, 0}}}, {}, {}, /*start=*/false);
    engine::Transform* picture = data.levelData.DisableWhenErased->transform()->Parent();
    auto* sheet = GameObject::Create("Sparkles", picture)->AddComponent<engine::ParticleSystem>();
    sheet->textureSheetAnimation.enabled = true;
    auto* plain = GameObject::Create("Dust", picture)->AddComponent<engine::ParticleSystem>();
    GameObject* sleeping = GameObject::Create("Sleeping", picture);
    auto* hidden = sleeping->AddComponent<engine::ParticleSystem>();
    hidden->textureSheetAnimation.enabled = true;
    sleeping->SetActive(false);
    events.erasingEvents->OnLevelLoaded.Raise();
    EXPECT_EQ(sheet->renderer.material, logic->defaultSpriteMaterial);
    EXPECT_EQ(plain->renderer.material, logic->defaultParticlesMaterial);
    EXPECT_EQ(hidden->renderer.material, logic->defaultSpriteMaterial)
        << "inactive emitters are set too";
}

// ---- the pointer --------------------------------------------------------------------------------

TEST_F(ErasingFixture, ThePointerHidesOnTheFirstFrameAndThenFloatsOneUnitAboveTheFinger) {
    BuildStage({{.position = {0, 0}}});
    const Vector2 finger{1.0f, -2.0f};
    Press({finger.x, finger.y + 1.0f});
    EXPECT_FALSE(pointerRenderer->Enabled()) << "no pointer on the first frame of a press";
    const Vector2 placed = pointerRenderer->transform()->Position().XY();
    EXPECT_NEAR(placed.x, finger.x, 1e-4f);
    EXPECT_NEAR(placed.y, finger.y + 1.0f, 1e-4f) << "placed straight above the finger";
    MoveTo({finger.x, finger.y + 1.0f}, 30);
    EXPECT_TRUE(pointerRenderer->Enabled());
    const Vector2 at = pointerRenderer->transform()->Position().XY();
    EXPECT_NEAR(at.x, finger.x, 1e-3f);
    EXPECT_NEAR(at.y, finger.y + 1.0f, 1e-3f) << "one world unit above the finger";
    Release();
    EXPECT_FALSE(pointerRenderer->Enabled()) << "hidden once the finger lifts";
}

TEST_F(ErasingFixture, TheTiltSwingsWithinItsRangeAndATiltOfZeroAlternates) {
    struct Case {
        int start;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{338, {339, 340, 341}}, Case{345, {346, 345, 344}},
                          Case{330, {331, 332}}, Case{0, {359, 0, 359, 0}}}) {
        erasingPointer->zRot = c.start;
        erasingPointer->zSpeed = 1;
        std::vector<int> seen;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            erasingPointer->EraserAnim();
            seen.push_back(erasingPointer->zRot);
        }
        // A tilt of 0 swings to -1 and back: the angle is kept in whole degrees, so compare modulo
        // 360.
        for (int& v : seen) v = ((v % 360) + 360) % 360;
        EXPECT_EQ(seen, c.expected) << "starting at " << c.start;
    }
}

TEST_F(ErasingFixture, ThreeLooksCycleBackToTheFirst) {
    std::vector<std::shared_ptr<engine::Sprite>> looks;
    looks.reserve(3);
    for (int i = 0; i < 3; ++i)
        looks.push_back(engine::Sprite::Create(MakeTexture(4, 4, [](int, int) { return true; })));
    erasingPointer->eraserIcons = looks;
    std::vector<engine::Sprite*> shown;
    for (int i = 0; i < 3; ++i) {
        events.ChangeEraserIcon.Raise();
        shown.push_back(pointerRenderer->sprite.get());
    }
    EXPECT_EQ(shown,
              (std::vector<engine::Sprite*>{looks[1].get(), looks[2].get(), looks[0].get()}));
    EXPECT_EQ(erasingPointer->currentEraserIconNum, 0);
}

TEST(ToolsTest, LerpCoversThreeTenthsOfTheWay) {
    EXPECT_EQ(Tools::LerpPointerPos({0, 0}, {10, 0}), Vector2(3, 0));
    EXPECT_EQ(Tools::LerpPointerPos({2, 2}, {2, 2}), Vector2(2, 2))
        << "a still finger: the pointer settles";
}

// ---- presses through the UI ---------------------------------------------------------------------

// The play area as the game screen makes it: a full-screen transparent image on a canvas, with a
// button above it; presses reach it through the event system.
class PlayAreaOnCanvas : public ErasingFixture {
  protected:
    void SetUp() override {
        ErasingFixture::SetUp();
        engine::Screen::SetSize(540, 960);
        ui = std::make_unique<engine::UiSystem>(*world);
        GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        GameObject* canvasObject = GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::RectTransform>();
        GameObject* areaObject = GameObject::Create("Play Area", canvasObject->transform());
        areaObject->AddComponent<engine::RectTransform>()->Stretch();
        areaObject->AddComponent<engine::Image>()->color = {1, 1, 1, 0};
        uiArea = areaObject->AddComponent<InteractableArea>();
        GameObject* buttonObject = GameObject::Create("Hint", canvasObject->transform());
        auto* rt = buttonObject->AddComponent<engine::RectTransform>();
        rt->sizeDelta = {400, 400};
        buttonObject->AddComponent<engine::Image>();
        buttonObject->AddComponent<engine::Button>();
        button = buttonObject;
        logic->interactableArea = uiArea;
        erasingPointer->interactableArea = uiArea;
    }
    void TearDown() override {
        ui.reset();
        ErasingFixture::TearDown();
    }
    static Vector2 kCentreOfScreen() { return {270, 480}; }
    void Frame(engine::PointerPhase phase, Vector2 screen,
               engine::PointerSource source = engine::PointerSource::Touch) {
        world->GetInput().QueuePointer(0, phase, screen, source);
        world->Step();
    }

    std::unique_ptr<engine::UiSystem> ui;
    InteractableArea* uiArea = nullptr;
    GameObject* button = nullptr;
};

TEST_F(PlayAreaOnCanvas, APressBeginningOnAButtonAboveThePlayAreaMovesAndErasesNothing) {
    // The object lies under the button's middle (brush one unit above the finger).
    BuildStage({{.position = {0, 1}}});
    const Vector3 pointerBefore = pointerRenderer->transform()->Position();
    const Vector3 emitterBefore = emitter->transform()->Position();
    Frame(engine::PointerPhase::Down, kCentreOfScreen());
    for (int i = 0; i < 10; ++i)
        Frame(engine::PointerPhase::Move, kCentreOfScreen() + Vector2{static_cast<float>(i), 0});
    EXPECT_FALSE(uiArea->inInteractableArea);
    EXPECT_EQ(pointerRenderer->transform()->Position(), pointerBefore);
    EXPECT_FALSE(pointerRenderer->Enabled());
    EXPECT_EQ(emitter->transform()->Position(), emitterBefore);
    EXPECT_FALSE(Access::ObjectChosen(*logic));
    EXPECT_EQ(Access::ClearCells(*logic), 0);
    Frame(engine::PointerPhase::Up, kCentreOfScreen());
    EXPECT_EQ(Count("OnAttemptCanceled"), 0)
        << "a press that never began on the area is not an attempt";

    // The same press beside the button reaches the area and erases.
    const Vector2 beside{60, 480};  // brush at world (-2.1, 1)
    data.levelData.ArrayOfErasingSpriteRenderers[0]->transform()->SetPosition({-2.1f, 1, 0});
    events.erasingEvents->OnLevelLoaded.Raise();
    Frame(engine::PointerPhase::Down, beside);
    EXPECT_TRUE(uiArea->inInteractableArea);
    for (int i = 0; i < 5; ++i) Frame(engine::PointerPhase::Move, beside);
    EXPECT_TRUE(Access::ObjectChosen(*logic));
    EXPECT_GT(Access::ClearCells(*logic), 0);
}

// A mouse: the eraser is the cursor over the play area (the system cursor hidden), at the cursor
// itself rather than a unit above; over a button the system cursor is back. A finger keeps the
// lift, with or without a mouse earlier.
TEST_F(PlayAreaOnCanvas, WithAMouseTheEraserSitsAtTheCursorAndStandsInForItOverThePlayArea) {
    using engine::PointerPhase;
    using engine::PointerSource;
    BuildStage({{.position = {-2.1f, 0}}});
    const Vector2 beside{60, 480};  // world (-2.1, 0): left of the button
    Frame(PointerPhase::Move, beside, PointerSource::Mouse);
    EXPECT_TRUE(world->GetInput().CursorHidden()) << "hovering the play area";
    EXPECT_TRUE(pointerRenderer->Enabled());
    EXPECT_NEAR(pointerRenderer->transform()->Position().y, 0.0f, 1e-4f)
        << "at the cursor, no lift";

    Frame(PointerPhase::Move, kCentreOfScreen(), PointerSource::Mouse);
    EXPECT_FALSE(world->GetInput().CursorHidden()) << "over the button the cursor shows";
    EXPECT_FALSE(pointerRenderer->Enabled());

    Frame(PointerPhase::Down, beside, PointerSource::Mouse);
    for (int i = 0; i < 20; ++i) Frame(PointerPhase::Move, beside, PointerSource::Mouse);
    EXPECT_TRUE(world->GetInput().CursorHidden());
    EXPECT_NEAR(emitter->transform()->Position().y, 0.0f, 1e-3f)
        << "the brush rubs under the cursor";
    EXPECT_TRUE(Access::ObjectChosen(*logic));
    Frame(PointerPhase::Up, beside, PointerSource::Mouse);

    Frame(PointerPhase::Down, beside);
    for (int i = 0; i < 20; ++i) Frame(PointerPhase::Move, beside);
    EXPECT_FALSE(world->GetInput().CursorHidden()) << "a finger never hides the cursor";
    EXPECT_NEAR(emitter->transform()->Position().y, 1.0f, 1e-3f) << "a finger keeps the lift";
    Frame(PointerPhase::Up, beside);
}

}  // namespace
}  // namespace game::erasingtest
