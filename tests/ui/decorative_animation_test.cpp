// The decorative components: small animations (every type, its delay, what a disable restores),
// the win object's flight, the dimming image's fade, the glow, pooled toasts, the hint sprite
// that hides under the finger, the folder diagnostic and the one-routine runner.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game_registry.h"
#include "engine/assets/asset_database.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "engine/render/material.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"
#include "ui/alpha_image.h"
#include "ui/float_text.h"
#include "ui/routine.h"
#include "ui/small_animation.h"
#include "ui/tutor_skip.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector3;

class DecorationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        world = std::make_unique<engine::World>();
    }
    void TearDown() override {
        world.reset();
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }
    static engine::AnimationCurve Constant(float v) {
        return engine::AnimationCurve({{0, v, 0, 0}, {10, v, 0, 0}});
    }

    engine::testsupport::LogCapture logs;
    std::unique_ptr<engine::World> world;
    engine::testsupport::ScratchDir dir{"decor"};
};

// ---- SmallAnimation
// ------------------------------------------------------------------------------

// Each type with a curve held at 0.5: what one frame writes, and that a disable puts back the
// position, rotation, scale and colour of the first run (the scale type writes z = 0).
TEST_F(DecorationTest, EachAnimationTypeStepsAndADisableRestoresTheStart) {
    struct Case {
        AnimType type;
        Vector3 position, euler, scale;
        float alpha;
    };
    const Vector3 p0{1, 2, 3}, r0{0, 0, 10}, s0{2, 2, 2};
    world->Step();  // the clock runs: the first frame of a world has no time step
    for (const Case& c : {
             Case{AnimType::zRot, p0, {0, 0, 10.5f}, s0, 1},
             Case{AnimType::xPos, {1.5f, 2, 0}, r0, s0, 1},
             Case{AnimType::yPos, {1, 2.5f, 0}, r0, s0, 1},
             Case{AnimType::colorAnim, p0, r0, s0, 0.5f},
             Case{AnimType::exactPos, {1, 2.1f, 0}, r0, s0, 1},  // 0.1 a frame toward (1, 3)
             Case{AnimType::scale, p0, r0, {0.5f, 0.5f, 0}, 1},
         }) {
        const int t = static_cast<int>(c.type);
        GameObject* go = GameObject::Create("Animated");
        go->transform()->SetLocalPosition(p0);
        go->transform()->SetLocalEulerAngles(r0);
        go->transform()->SetLocalScale(s0);
        auto* sprite = go->AddComponent<engine::SpriteRenderer>();
        auto* anim = go->AddComponent<SmallAnimation>();
        anim->animationCurve = Constant(0.5f);
        anim->_animType = c.type;
        anim->exactPos = {1, 3};
        anim->spriteRenderer = sprite;
        world->Step();
        EXPECT_EQ(go->transform()->LocalPosition(), c.position) << "type " << t;
        EXPECT_EQ(go->transform()->LocalEulerAngles(), c.euler) << "type " << t;
        EXPECT_EQ(go->transform()->LocalScale(), c.scale) << "type " << t;
        EXPECT_FLOAT_EQ(sprite->color.a, c.alpha) << "type " << t;
        go->SetActive(false);
        EXPECT_EQ(go->transform()->LocalPosition(), p0) << "type " << t;
        EXPECT_EQ(go->transform()->LocalEulerAngles(), r0) << "type " << t;
        EXPECT_EQ(go->transform()->LocalScale(), s0) << "type " << t;
        EXPECT_FLOAT_EQ(sprite->color.a, 1) << "type " << t;
        world->Destroy(go);
        world->Step();
    }
}

TEST_F(DecorationTest, ADelayOfTwoSecondsHoldsTheObjectThenTheCurveStartsAtZero) {
    // Built asleep and woken with its fields set, as a template is.
    GameObject* go = GameObject::Create("Delayed");
    go->SetActive(false);
    go->transform()->SetLocalPosition({0, 5, 0});
    auto* anim = go->AddComponent<SmallAnimation>();
    anim->animationCurve = engine::AnimationCurve::Linear(0, 0, 10, 10);  // value = seconds
    anim->_animType = AnimType::yPos;
    anim->delayBeforeStart = 2;
    go->SetActive(true);
    world->Run(119);  // just under two seconds
    EXPECT_EQ(go->transform()->LocalPosition().y, 5) << "nothing moves during the delay";
    world->Run(2);
    EXPECT_NEAR(go->transform()->LocalPosition().y, 5, 0.05f) << "the curve starts at time 0";
    world->Run(60);
    EXPECT_NEAR(go->transform()->LocalPosition().y, 6, 0.05f) << "one second into the curve";
}

TEST_F(DecorationTest, TheFirstKeyIsDroppedOnceTheSecondIsPassed) {
    GameObject* go = GameObject::Create("Once");
    auto* anim = go->AddComponent<SmallAnimation>();
    anim->animationCurve = engine::AnimationCurve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 2, 0, 0}});
    anim->deleteFirstKeyAfterStart = true;
    world->Run(20);
    EXPECT_EQ(anim->animationCurve.keys.size(), 3u);
    world->Run(20);
    EXPECT_EQ(anim->animationCurve.keys.size(), 2u);
    EXPECT_FALSE(anim->deleteFirstKeyAfterStart);
}

TEST_F(DecorationTest, AColourAnimationWithoutASpriteRendererIsReportedAndLeftStill) {
    GameObject* go = GameObject::Create("NoSprite");
    auto* anim = go->AddComponent<SmallAnimation>();
    anim->_animType = AnimType::colorAnim;
    world->Run(2);
    EXPECT_EQ(anim->anim, nullptr);
    ASSERT_EQ(logs.Labelled().size(), 1u);
    EXPECT_NE(logs.Labelled()[0].find(
                  "error: SmallAnimation on '/NoSprite': colorAnim needs spriteRenderer"),
              std::string::npos)
        << logs.Labelled()[0];
}

TEST_F(DecorationTest, AnAnimationTypeOutsideTheListIsRefusedByTheLoader) {
    Write("bad.json",
          R"({"name": "Bad", "components": [{"type": "SmallAnimation", "_animType": 7}]})");
    engine::AssetDatabase db(dir);
    try {
        db.LoadTemplate("bad");
        FAIL() << "expected a load error";
    } catch (const engine::LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("expected an animation type 0..5"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("_animType"), std::string::npos) << e.what();
    }
}

TEST_F(DecorationTest, AWinObjectFliesToItsTargetAtOneUnitASecond) {
    GameObject* go = GameObject::Create("Win");
    go->transform()->SetPosition({0, 0, 4});
    auto* fly = go->AddComponent<WinObjAnim>();
    fly->finalPos = {3, 0};
    world->Run(60);
    EXPECT_NEAR(go->transform()->Position().x, 1, 0.02f);
    EXPECT_EQ(go->transform()->Position().z, 0);
    world->Run(300);
    EXPECT_EQ(go->transform()->Position(), (Vector3{3, 0, 0}));
}

// ---- AlphaImage, BackLight
// -----------------------------------------------------------------------

TEST_F(DecorationTest, TheDimmingImageShowsAtOnceAndFadesATenthAFrame) {
    struct Case {
        float startAlpha;
        int framesUntilOff;  // frames stepped before the image is off (0: at the start)
    };
    for (const Case& c : {Case{0, 0}, Case{-0.2f, 0}, Case{0.1f, 1}, Case{0.8f, 8}}) {
        GameObject* go = GameObject::Create("Dim");
        auto* image = go->AddComponent<engine::Image>();
        image->color.a = c.startAlpha;
        auto* dim = go->AddComponent<AlphaImage>();
        dim->image = image;
        engine::CoroutineHandle h = dim->StartCoroutine(dim->AlphaImageAnim(false));
        int frames = 0;
        while (image->Enabled() && frames < 20) {
            world->Step();
            ++frames;
        }
        EXPECT_NEAR(frames, c.framesUntilOff, 1) << "from alpha " << c.startAlpha;
        EXPECT_FALSE(image->Enabled()) << "from alpha " << c.startAlpha;
        EXPECT_TRUE(world->Coroutines().IsRunning(h)) << "finishes on the next frame";
        world->Step();
        EXPECT_FALSE(world->Coroutines().IsRunning(h));
        if (c.startAlpha == 0) {
            EXPECT_EQ(frames, 0) << "an image at alpha 0 goes off on the first frame";
        }

        h = dim->StartCoroutine(dim->AlphaImageAnim(true));
        EXPECT_TRUE(image->Enabled());
        EXPECT_FLOAT_EQ(image->color.a, 0.8f);
        world->Step();
        EXPECT_FALSE(world->Coroutines().IsRunning(h));
        world->Destroy(go);
        world->Step();
    }
}

TEST_F(DecorationTest, TheGlowColourFollowsTheCurve) {
    GameObject* go = GameObject::Create("Glow");
    auto* glow = go->AddComponent<BackLight>();
    glow->animationCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    glow->speed = 2;
    glow->lightMat = std::make_shared<engine::Material>(nullptr, "glow");
    world->Run(15);
    const float expected = static_cast<float>(std::min(1.0, engine::Time::GameTime() * 2));
    EXPECT_FLOAT_EQ(glow->alpha, expected);
    const engine::Color c = glow->lightMat->GetColor(engine::Shader::PropertyToID("_Color"));
    EXPECT_EQ(c, (engine::Color{0, 0, 0, expected}));
}

// ---- toasts
// ----------------------------------------------------------------------------------------

class ToastTest : public DecorationTest {
  protected:
    void SetUp() override {
        DecorationTest::SetUp();
        Write("toast.json", R"({"name": "Toast", "active": false, "components": [
            {"type": "RectTransform"}, {"type": "CanvasGroup"}, {"type": "FloatTextItem", "cg": "/#CanvasGroup"}],
            "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "TextLabel"}]}]})");
        db = std::make_unique<engine::AssetDatabase>(dir);
        queue = GameObject::Create("FloatText")->AddComponent<UIFloatText>();
        queue->item = db->LoadTemplate("toast");
    }
    void TearDown() override {
        db.reset();
        DecorationTest::TearDown();
    }
    int Made() const { return queue->transform()->ChildCount(); }
    std::unique_ptr<engine::AssetDatabase> db;
    UIFloatText* queue = nullptr;
};

TEST_F(ToastTest, TwoToastsWithinTheirTimeShowTheNewerBeneathAndBothReturnToThePool) {
    queue->ShowFloatTxt("first");
    FloatTextItem* first = queue->curShow.back().Get();
    world->Run(30);
    queue->ShowFloatTxt("second");
    FloatTextItem* second = queue->curShow.back().Get();
    ASSERT_NE(first, second) << "the pool was empty: a second toast is made";
    EXPECT_TRUE(first->gameObject()->ActiveSelf());
    EXPECT_TRUE(second->gameObject()->ActiveSelf());
    EXPECT_EQ(second->transform()->SiblingIndex(), 0) << "the newer draws beneath";
    EXPECT_EQ(first->transform()->SiblingIndex(), 1);
    EXPECT_EQ(
        second->transform()->GetChild(0)->gameObject()->GetComponent<engine::TextLabel>()->text,
        "second");

    world->Run(50);  // first: 80 frames (1.33 s) on screen
    EXPECT_FALSE(first->gameObject()->ActiveSelf());
    EXPECT_TRUE(second->gameObject()->ActiveSelf());
    world->Run(30);
    EXPECT_FALSE(second->gameObject()->ActiveSelf());
    EXPECT_TRUE(queue->curShow.empty());
    ASSERT_EQ(queue->itemPool.size(), 2u);
    EXPECT_EQ(queue->itemPool[0].Get(), first);
    EXPECT_EQ(queue->itemPool[1].Get(), second);

    queue->ShowFloatTxt("third");
    EXPECT_EQ(queue->curShow.back().Get(), second) << "the last toast put back is used first";
    EXPECT_EQ(Made(), 2) << "no new toast while the pool has one";
}

TEST_F(ToastTest, AToastGrowsFadesInAndRisesToItsPlace) {
    queue->ShowFloatTxt("hello");
    FloatTextItem* toast = queue->curShow.back().Get();
    auto* rect = toast->GetComponent<engine::RectTransform>();
    EXPECT_EQ(toast->transform()->LocalScale(), (Vector3{0.5f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(toast->cg->alpha, 0.3f);
    EXPECT_EQ(rect->sizeDelta, (engine::Vector2{toast->transform()
                                                        ->GetChild(0)
                                                        ->gameObject()
                                                        ->GetComponent<engine::TextLabel>()
                                                        ->PreferredWidth() +
                                                    100,
                                                65}));
    world->Run(10);
    EXPECT_GT(toast->transform()->LocalScale().x, 0.5f);
    EXPECT_LT(toast->transform()->LocalScale().x, 1.0f);
    EXPECT_GT(rect->anchoredPosition.get().y, 0);
    world->Run(60);
    EXPECT_EQ(toast->transform()->LocalScale(), (Vector3{1, 1, 1}));
    EXPECT_FLOAT_EQ(toast->cg->alpha, 1);
    EXPECT_EQ(rect->anchoredPosition, (engine::Vector2{0, 300}));
}

TEST_F(ToastTest, ATemplateWithoutAToastComponentIsRefusedAndLeavesNothing) {
    Write("plain.json", R"({"name": "Plain"})");
    queue->item = db->LoadTemplate("plain");
    EXPECT_THROW(queue->ShowFloatTxt("x"), engine::LoadError);
    EXPECT_EQ(Made(), 0);
    EXPECT_TRUE(queue->itemPool.empty());
}

// ---- TutorSkip, FindInDirectory
// ---------------------------------------------------------------------

TEST_F(DecorationTest, TheHintSpriteHidesWhileTheFingerIsDown) {
    GameObject* go = GameObject::Create("Hint");
    auto* sprite = go->AddComponent<engine::SpriteRenderer>();
    go->AddComponent<TutorSkip>();
    world->Step();
    EXPECT_TRUE(sprite->Enabled());
    world->GetInput().QueuePointer(0, engine::PointerPhase::Down, {10, 10});
    world->Step();
    EXPECT_FALSE(sprite->Enabled());
    world->GetInput().QueuePointer(0, engine::PointerPhase::Up, {10, 10});
    world->Step();
    EXPECT_TRUE(sprite->Enabled());
}

TEST_F(DecorationTest, TheFolderDiagnosticLogsTheCountAndAMarkPerReadOnlyEntry) {
    fs::create_directories(dir / "listed");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        std::ofstream(dir / "listed" / name) << name;
    fs::permissions(dir / "listed" / "b.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto* find = GameObject::Create("Find")->AddComponent<FindInDirectory>();
    find->path = (dir / "listed").string();
    world->Step();
    EXPECT_EQ(logs.Labelled(), (std::vector<std::string>{"log: 3", "log: 555"}));
}

// ---- Routine
// -------------------------------------------------------------------------------------------

engine::Coroutine Wait(int frames, int* finished) {
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
    ++*finished;
}

TEST_F(DecorationTest, StartingARoutineStopsTheRunningOneSilently) {
    auto* owner = GameObject::Create("Owner")->AddComponent<AlphaImage>();
    Routine routine(owner);
    int ended = 0, first = 0, second = 0;
    int token = 0;
    routine.OnEnd.Add(nullptr, &token, [&] { ++ended; });
    routine.Start(Wait(10, &first));
    EXPECT_TRUE(routine.Active());
    world->Run(3);
    routine.Start(Wait(5, &second));
    world->Run(20);
    EXPECT_EQ(first, 0) << "the first never reaches its end";
    EXPECT_EQ(second, 1);
    EXPECT_EQ(ended, 1) << "only the second raises OnEnd";
    EXPECT_FALSE(routine.Active());

    routine.Start(Wait(0, &second));  // no wait: over inside Start
    EXPECT_EQ(ended, 2);
    EXPECT_FALSE(routine.Active());
    routine.Start(Wait(5, &first));
    routine.Stop();
    world->Run(10);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(ended, 2) << "a stopped routine raises nothing";
}

}  // namespace
}  // namespace game
