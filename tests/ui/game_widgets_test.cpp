// The game's widgets: a button controller's click order (its own list, then the click sound),
// press feedback, one-step-a-frame fades that take over from each other, the sprite and hit
// switches; the slider controller's two value lists; the hint button's two looks; the star bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/event_manager.h"
#include "engine/render/texture.h"
#include "engine/ui/slider.h"
#include "tests/engine/ui/ui_test_support.h"
#include "ui/button_controller.h"
#include "ui/hint_button_controller.h"
#include "ui/slider_controller.h"
#include "ui/stars_bar.h"

namespace game {
namespace {

using engine::Vector2;

// Each call wraps its own new texture, so two sprites from here never compare equal; an EXPECT_EQ
// on a sprite therefore checks which object is shown, not what it looks like.
std::shared_ptr<engine::Sprite> MakeSprite() {
    return engine::Sprite::Create(std::make_shared<engine::Texture>(8, 8));
}

// Shared set-up: one wrapped button at {0, 300}, an event manager whose click sound is recorded,
// and helpers that step the world and read the faded image. The slider tests build on it as well.
class GameWidgetTest : public engine::uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        events.Init();
        // The sound goes into the same list that the tests' own listeners write to, so one
        // comparison proves both what was raised and in which order.
        events.OnUiClickedSound.Add(nullptr, &calls, [this] { calls.push_back("sound"); });
        button = MakeController("Button", {0, 300});
    }
    void TearDown() override {
        // Drops the lambda that captures this fixture before the base class tears down, so nothing
        // raised from then on can reach it.
        events.OnUiClickedSound.Clear();
        UiTest::TearDown();
    }
    // A button with its image, platform button and controller on one object (the usual set-up:
    // the faded image is the button's target).
    ButtonController* MakeController(const std::string& name, Vector2 center) {
        engine::Button* b = MakeButton(name, center);
        // Keeps the platform button's own state feedback out of the way, so the colour and scale
        // the tests compare come from the controller.
        b->transition = engine::Button::Transition::None;
        b->targetGraphic = b->GetComponent<engine::Image>();
        engine::GameObject* go = b->gameObject();
        go->SetActive(false);  // fields first, then Awake
        auto* c = go->AddComponent<ButtonController>();
        c->m_eventManager = &events;
        c->m_button = b;
        c->onStateSprite = on;
        c->offStateSprite = off;
        go->SetActive(true);
        return c;
    }
    // Nothing in MakeController assigns _image; the controller finds it itself, so this is
    // meaningful only once the object has been activated.
    engine::Image* ImageOf(ButtonController* c) { return c->_image.Get(); }
    // Steps first and records afterwards, so element 0 is the opacity one frame after the call,
    // not the present one. With the opacity at 0.1 after Show, the first entry is 0.2.
    std::vector<float> AlphasOver(ButtonController* c, int frames) {
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            world->Step();
            out.push_back(ImageOf(c)->color.a);
        }
        return out;
    }

    // Every controller made here is given this object's address, so they all raise into the same
    // lists.
    EventManager events;
    std::shared_ptr<engine::Sprite> on = MakeSprite(), off = MakeSprite();
    ButtonController* button = nullptr;
    // What was raised, in order. It is not emptied between the steps of a test, so a test that
    // taps twice clears it itself.
    std::vector<std::string> calls;
};

// ---- ButtonController ---------------------------------------------------------------------------

TEST_F(GameWidgetTest, AClickRaisesTheButtonsListFirstAndTheClickSoundSecond) {
    // This listener is added after the sound listener from SetUp and still has to be logged first,
    // so the order must come from the controller and not from the order of subscription.
    button->OnClicked.Add(nullptr, &calls, [this] { calls.push_back("clicked"); });
    Tap(CenterOf(button));
    EXPECT_EQ(calls, (std::vector<std::string>{"clicked", "sound"}));

    // Placed 600 units from the first button, so the tap reaches only this one. It has no
    // OnClicked listener, which shows that an empty list does not hold back the sound.
    ButtonController* bare = MakeController("Bare", {0, -300});
    calls.clear();
    Tap(CenterOf(bare));
    EXPECT_EQ(calls, std::vector<std::string>{"sound"}) << "no subscribers: still the click sound";
}

TEST_F(GameWidgetTest, HoldingShrinksTheImageTo95PercentAndAnyReleaseRestoresIt) {
    engine::Transform* t = ImageOf(button)->transform();
    Press(CenterOf(button));
    EXPECT_EQ(t->LocalScale(), (engine::Vector3{0.95f, 0.95f, 0.95f}));
    // This point is off the button. Sliding there keeps the pressed scale, and letting go there
    // must restore it although no click follows, so the restoring cannot depend on the click.
    Move({30, 30});
    EXPECT_EQ(t->LocalScale(), (engine::Vector3{0.95f, 0.95f, 0.95f})) << "still held";
    Release({30, 30});
    EXPECT_EQ(t->LocalScale(), (engine::Vector3{1, 1, 1})) << "released off the button";
    EXPECT_TRUE(calls.empty()) << "no click away from the button";
}

TEST_F(GameWidgetTest, ShowStepsTheOpacityUpByATenthThenSnapsToWhiteAndHitable) {
    // Puts the button in its hidden state without a fade, so Show has the whole way from 0 to 1 to
    // go.
    button->SetStateWithNoAnim(false);
    ImageOf(button)->color = {0.5f, 0.5f, 0.5f, 0};  // a tinted colour is replaced at the end
    button->Show();
    // No world step has run yet: Show itself takes the opacity from 0 to 0.1 before it returns.
    EXPECT_NEAR(ImageOf(button)->color.a, 0.1f, 1e-6) << "the first step runs at once";
    EXPECT_FALSE(ImageOf(button)->raycastTarget) << "not hit-able while fading in";
    // From 0.1, nine more steps of a tenth reach 1. Twelve frames leave room for the frame that
    // snaps to the final state and for rounding in the repeated additions.
    std::vector<float> alphas = AlphasOver(button, 12);
    EXPECT_NEAR(alphas[0], 0.2f, 1e-5) << "one tenth a frame";
    // The opacity may level out but not drop, with a small tolerance for float rounding. Writing i
    // + 1 < size() avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < alphas.size(); ++i) EXPECT_GE(alphas[i + 1], alphas[i] - 1e-5f);
    EXPECT_EQ(ImageOf(button)->color, (engine::Color{1, 1, 1, 1}));
    EXPECT_TRUE(ImageOf(button)->raycastTarget);
    // Full opacity alone would not show this: the fade must also have ended, not be idling at 1.
    EXPECT_FALSE(button->Transitioning());
}

TEST_F(GameWidgetTest, ShowOnAnOpaqueButtonIsHitableAtOnceAndHideStopsHitsBeforeFading) {
    // Switched off by hand so that the next check can pass only if Show switches it on.
    ImageOf(button)->raycastTarget = false;
    button->Show();
    EXPECT_TRUE(ImageOf(button)->raycastTarget) << "already opaque: hit-able on the first frame";

    button->Hide();
    EXPECT_FALSE(ImageOf(button)->raycastTarget) << "ignored by the pointer before any fade";
    // Like Show, Hide takes its first step inside the call: 1 becomes 0.9 with no frame run.
    EXPECT_NEAR(ImageOf(button)->color.a, 0.9f, 1e-6);
    AlphasOver(button, 12);
    // The hidden state is transparent white, so only the opacity differs from the shown state.
    EXPECT_EQ(ImageOf(button)->color, (engine::Color{1, 1, 1, 0}));
    Tap(CenterOf(button));
    EXPECT_TRUE(calls.empty()) << "a hidden button takes no click";
}

TEST_F(GameWidgetTest, ANewTransitionTakesOverFromOneStillRunning) {
    button->Hide();
    // Hide has already gone to 0.9, so three frames bring the opacity to about 0.6, well short of
    // the end: the hide is still running when Show is called.
    AlphasOver(button, 3);
    const float before = ImageOf(button)->color.a;
    button->Show();  // the hide would otherwise go on pulling the opacity down every frame
    std::vector<float> alphas = AlphasOver(button, 12);
    // Show steps to about 0.7 at once and the next frame gives about 0.8. The end state below is
    // the stronger check: a tenth up and a tenth down in every frame would cancel out and never
    // reach 1.
    EXPECT_GT(alphas[0], before);
    EXPECT_EQ(ImageOf(button)->color, (engine::Color{1, 1, 1, 1})) << "the show reached its end";
    EXPECT_TRUE(ImageOf(button)->raycastTarget);

    button->Show();
    AlphasOver(button, 1);
    button->SetStateWithNoAnim(false);  // ends the running fade too
    // Five extra frames give a fade that survived the call time to show itself by moving the
    // opacity away from 0.
    AlphasOver(button, 5);
    EXPECT_EQ(ImageOf(button)->color, (engine::Color{1, 1, 1, 0}));
}

TEST_F(GameWidgetTest, SetStateWithNoAnimKeepsTheColourWhiteSoALaterShowFadesInToWhite) {
    struct Case {
        bool enabled;
        engine::Color color;
        bool hitable;
    };
    for (Case c : {Case{false, {1, 1, 1, 0}, false}, Case{true, {1, 1, 1, 1}, true}}) {
        // Reset to a tint at half opacity in each round, so both cases must rewrite all four
        // channels and neither can pass on what the other left behind.
        ImageOf(button)->color = {0.2f, 0.3f, 0.4f, 0.5f};
        button->SetStateWithNoAnim(c.enabled);
        EXPECT_EQ(ImageOf(button)->color, c.color);
        EXPECT_EQ(ImageOf(button)->raycastTarget, c.hitable);
    }
}

TEST_F(GameWidgetTest, SpritesInteractableAndVisibleReachTheWrappedButton) {
    engine::Image* target = ImageOf(button);
    button->SetOnOffSprite(false);
    EXPECT_EQ(target->sprite, off);
    button->SetOnOffSprite(true);
    EXPECT_EQ(target->sprite, on);

    // Here the image stays opaque and visible; only the interactable flag blocks the tap, and it
    // blocks the sound along with the click.
    button->SetInteractable(false);
    Tap(CenterOf(button));
    EXPECT_TRUE(calls.empty()) << "not interactable: no click, no sound";
    button->SetInteractable(true);

    EXPECT_TRUE(button->Visible());
    // Visibility is the object's own active flag, separate from the opacity and hit switch that
    // Show and Hide work on.
    button->SetVisible(false);
    EXPECT_FALSE(button->Visible());
    EXPECT_FALSE(button->gameObject()->ActiveSelf());
    button->SetVisible(true);
    EXPECT_TRUE(button->Visible());
}

// ---- SliderController ---------------------------------------------------------------------------

class SliderControllerTest : public GameWidgetTest {
  protected:
    void SetUp() override {
        GameWidgetTest::SetUp();
        engine::RectTransform* rt = Element("Slider", nullptr, {0, -300}, {800, 60});
        rt->gameObject()->AddComponent<engine::Image>();
        // Switched off while the components are added, so the range and the slider reference are
        // in place when the object is activated.
        rt->gameObject()->SetActive(false);
        slider = rt->gameObject()->AddComponent<engine::Slider>();
        slider->minValue = 0;
        slider->maxValue = 10;
        controller = rt->gameObject()->AddComponent<SliderController>();
        controller->slider = slider;
        rt->gameObject()->SetActive(true);
        // Subscribed after activation, so values raised while the components start up are not
        // recorded.
        controller->DragMoved.Add(nullptr, &moved, [this](float v) { moved.push_back(v); });
        controller->DragEnded.Add(nullptr, &ended, [this](float v) { ended.push_back(v); });
    }
    engine::Slider* slider = nullptr;
    SliderController* controller = nullptr;
    std::vector<float> moved, ended;
};

TEST_F(SliderControllerTest, WritingTheValueRaisesDragMovedWithTheClampedValueOnlyOnChange) {
    struct Case {
        float written;
        std::vector<float> raised;
    };
    // The cases run in order and each depends on the value the last one left. 4 is a change; 4
    // again is not; 25 is clamped to 10 and raised as 10; 10 then equals the stored value and
    // raises nothing; -3 is clamped to 0. The comparison is thus made after clamping.
    const Case cases[] = {{4, {4}}, {4, {}}, {25, {10}}, {10, {}}, {-3, {0}}};
    for (const Case& c : cases) {
        moved.clear();
        controller->SetValue(c.written);
        EXPECT_EQ(moved, c.raised) << "writing " << c.written;
    }
    // Values written from code raise only DragMoved; DragEnded needs a finger to be lifted.
    EXPECT_TRUE(ended.empty());
    controller->SetMaxValue(5);
    EXPECT_EQ(controller->MaxValue(), 5);
}

TEST_F(SliderControllerTest, ReleasingTheFingerRaisesDragEndedWithTheCurrentValue) {
    const Vector2 c = CenterOf(slider);
    Press(c);
    Move({c.x + 100, c.y});
    EXPECT_TRUE(ended.empty()) << "nothing while the finger is down";
    EXPECT_FALSE(moved.empty());
    Release({c.x + 100, c.y});
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], controller->Value());
    // The last DragMoved and the DragEnded value agree, so a listener to either list ends up with
    // the same number.
    EXPECT_EQ(ended[0], moved.back());

    // On this controller SetActive switches the slider's interactable flag, while showing and
    // hiding goes through SetVisible.
    controller->SetActive(false);
    EXPECT_FALSE(slider->interactable);
    controller->SetVisible(false);
    EXPECT_FALSE(controller->Visible());
}

// ---- HintButtonController -----------------------------------------------------------------------

TEST_F(GameWidgetTest, TheHintButtonIsLoadingFromTheClickUntilAnyEndOfTheRequest) {
    engine::GameObject* go = engine::GameObject::Create("Hint");
    go->SetActive(false);
    auto* hint = go->AddComponent<HintButtonController>();
    hint->eventManager = &events;
    hint->hintButton = button;
    engine::GameObject* spinnerObject = engine::GameObject::Create("Spinner", go->transform());
    spinnerObject->AddComponent<engine::RectTransform>();
    auto* spinner = spinnerObject->AddComponent<engine::Image>();
    // Starts hidden, so finding it active later proves that the controller switched it on.
    spinnerObject->SetActive(false);
    hint->loadingSpinner = spinner;
    go->SetActive(true);
    world->Step();  // subscribes when first run
    engine::Image* image = ImageOf(button);
    engine::Button* platform = button->m_button.Get();

    ErasingEvents& erasing = *events.erasingEvents;
    AdEvents& ads = *events.adEvents;
    struct Case {
        const char* name;
        // A pointer to the list itself, so one loop can raise endings that live in two different
        // event groups.
        engine::CallbackList* ending;
    };
    // One button goes through all five endings in turn, so the loop also shows that loading can
    // begin again after each of them.
    const Case endings[] = {{"BadConnectionPopUp", &ads.BadConnectionPopUp},
                            {"NoConnectionPopUp", &ads.NoConnectionPopUp},
                            {"OnRewardedReturnedTrue", &ads.OnRewardedReturnedTrue},
                            {"OnRewardedReturnedFalse", &ads.OnRewardedReturnedFalse},
                            {"OnLevelWon", &erasing.OnLevelWon}};
    for (const Case& c : endings) {
        SCOPED_TRACE(c.name);
        // Raised directly instead of by tapping, so the loading look is tied to this event and
        // calls stays empty.
        erasing.OnHintClicked.Raise();
        EXPECT_EQ(image->sprite, off);
        EXPECT_FALSE(platform->interactable) << "a second click is impossible while loading";
        EXPECT_TRUE(spinnerObject->ActiveSelf()) << "the spinner shows while the video loads";
        Tap(CenterOf(button));
        // The list is never cleared in this test, so a click or sound that slipped through in any
        // round would fail here.
        EXPECT_TRUE(calls.empty());
        EXPECT_GT(spinner->fillAmount, 0) << "and sweeps";
        c.ending->Raise();
        EXPECT_EQ(image->sprite, on);
        EXPECT_TRUE(platform->interactable);
        EXPECT_FALSE(spinnerObject->ActiveSelf());
    }
}

// ---- StarsBar -----------------------------------------------------------------------------------

TEST_F(GameWidgetTest, ChoosingAStarRatesItsPositionAndLightsTheStarsUpToIt) {
    engine::GameObject* bar = Element("Stars", nullptr, {0, 0}, {700, 140})->gameObject();
    std::vector<StarItem*> stars;
    auto empty = MakeSprite(), full = MakeSprite();
    // The centres run from -260 to 260 in steps of 130, which puts star 2 in the middle and gives
    // each tap one clear target.
    for (int i = 0; i < 5; ++i) {
        engine::Button* b =
            MakeButton("Star" + std::to_string(i), {-260.0f + 130 * i, 0}, bar->transform());
        b->gameObject()->SetActive(false);
        auto* star = b->gameObject()->AddComponent<StarItem>();
        star->m_emptySprite = empty;
        star->m_fullSprite = full;
        // Only the first star is lit by default. That makes the starting row differ from an
        // all-dark one, and shows below that a star lit by default is not a rating: Rating() is
        // still 0.
        star->m_defaultState = i == 0;
        b->gameObject()->SetActive(true);
        stars.push_back(star);
    }
    auto* starsBar = bar->AddComponent<StarsBar>();
    // Filled after the component is added but before the first Step, so the bar must not depend on
    // its stars any earlier than that frame.
    for (StarItem* s : stars) starsBar->m_stars.emplace_back(s);
    int rated = 0;
    starsBar->Rated.Add(nullptr, &rated, [&] { ++rated; });
    world->Step();

    // Draws the row as text, '*' for a lit star and '.' for a dark one, and checks along the way
    // that each star's sprite agrees with its state.
    auto lit = [&] {
        std::string out;
        for (StarItem* s : stars) {
            EXPECT_EQ(s->image->sprite, s->Active() ? full : empty);
            out += s->Active() ? '*' : '.';
        }
        return out;
    };
    EXPECT_EQ(starsBar->Rating(), 0);
    EXPECT_EQ(lit(), "*....") << "each star starts in its default state";
    struct Case {
        int tapped;  // index
        const char* lit;
    };
    int expectedRated = 0;
    // Index 3 gives rating 4 and four lit stars. Going from index 4 to 1 must also darken stars 2
    // to 4, and tapping index 1 a second time raises Rated again although nothing changes.
    for (Case c : {Case{3, "****."}, Case{4, "*****"}, Case{1, "**..."}, Case{1, "**..."}}) {
        Tap(CenterOf(stars[c.tapped]));
        EXPECT_EQ(starsBar->Rating(), c.tapped + 1);
        EXPECT_EQ(lit(), c.lit);
        // EXPECT_EQ evaluates each argument once, so the increment inside it counts exactly one
        // choice per round.
        EXPECT_EQ(rated, ++expectedRated) << "Rated after every choice";
    }

    // A star disabled and enabled again clicks once, and comes back in its default state.
    stars[2]->gameObject()->SetActive(false);
    stars[2]->gameObject()->SetActive(true);
    EXPECT_FALSE(stars[2]->Active());
    Tap(CenterOf(stars[2]));
    // Exactly one more: if enabling subscribed the star a second time while the old subscription
    // remained, this tap would count twice.
    EXPECT_EQ(rated, expectedRated + 1);
    EXPECT_EQ(lit(), "***..");
}

}  // namespace
}  // namespace game
