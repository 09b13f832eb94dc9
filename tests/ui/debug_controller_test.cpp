// The tester panel in a small world of its own: hidden after its first run and shown or hidden
// only by the two debug requests, the banner hidden on every show request, the slider bounded by
// the sequence (and at its maximum on the second lap), the label truncating what the slider
// reports, and the jumps of the slider, previous and next buttons into the first lap.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/core/settings.h"
#include "engine/core/trace.h"
#include "engine/platform/preferences.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "levels/level_sequence.h"
#include "tests/engine/ui/ui_test_support.h"
#include "tests/support/game_rig.h"
#include "ui/debug_controller.h"
#include "ui/slider_controller.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;

constexpr int kLevels = 12;

class DebugControllerTest : public engine::uitest::UiTest, public testsupport::GameRig {
  protected:
    DebugControllerTest() : GameRig("debug-panel", kLevels) {}
    void SetUp() override {
        engine::sdk::LoadSdkConfigs(RUBOUT_DEFAULT_ASSET_DIR);
        UiTest::SetUp();
        sdk = std::make_unique<engine::sdk::StandIns>(engine::sdk::TextTables{}, fs::path{});
        sdk->Attach(*world);
        traceId = engine::Trace::AddListener([this](const engine::Trace::Record& r) {
            if (r.value("kind", "") == "sdk" && r.value("call", "") == "hide_banner") ++bannerHides;
        });
        events.erasingEvents->OnLevelFinished.Add(nullptr, &finished, [this] { ++finished; });
    }
    void TearDown() override {
        engine::Trace::RemoveListener(traceId);
        UiTest::TearDown();
        sdk.reset();
    }

    // The panel as the game scene wires it, active, then run for its first frame.
    DebugController* MakePanel() {
        GameObject* root = Element("DebugPanel", nullptr, {0, -800}, {1000, 200})->gameObject();
        root->SetActive(false);
        engine::RectTransform* sliderRt =
            Element("Slider", root->transform(), {100, 50}, {780, 60});
        engine::RectTransform* track = Element("Track", sliderRt->transform(), {}, {780, 60});
        engine::RectTransform* handle = Element("Handle", track->transform(), {}, {40, 60});
        handle->anchorMin = {0, 0};
        handle->anchorMax = {0, 1};
        handle->gameObject()->AddComponent<engine::Image>();
        track->gameObject()->AddComponent<engine::Image>();
        slider = sliderRt->gameObject()->AddComponent<engine::Slider>();
        slider->handleRect = handle;
        slider->wholeNumbers = true;
        auto* sc = sliderRt->gameObject()->AddComponent<SliderController>();
        sc->slider = slider;
        auto* p = root->AddComponent<DebugController>();
        p->sliderController = sc;
        p->dataManager = &data;
        p->eventManager = &events;
        p->levelNumInSlider = Element("Label", root->transform(), {-420, 50}, {150, 80})
                                  ->gameObject()
                                  ->AddComponent<engine::TextLabel>();
        p->prevButton = MakeButton("Prev", {-300, -50}, root->transform());
        p->nextButton = MakeButton("Next", {0, -50}, root->transform());
        p->changeEraserIconButton = MakeButton("Eraser", {300, -50}, root->transform());
        root->SetActive(true);
        world->Step();
        return p;
    }
    void At(int index, int lap = 0) {
        data.SetLevelIndex(index);
        data.SetLap(lap);
    }
    void Show() { events.OnDebugShowRequest.Raise(); }
    static std::string Label(const DebugController* p) { return p->levelNumInSlider->text; }

    std::unique_ptr<engine::sdk::StandIns> sdk;
    int traceId = 0, bannerHides = 0, finished = 0;
    engine::Slider* slider = nullptr;
};

TEST_F(DebugControllerTest, AfterItsFirstRunThePanelIsHiddenAndBoundedByTheSequence) {
    At(4);
    DebugController* p = MakePanel();
    EXPECT_FALSE(p->gameObject()->ActiveSelf());
    EXPECT_EQ(slider->minValue, 1);
    EXPECT_EQ(slider->maxValue, kLevels);
    EXPECT_EQ(p->levelNum, 5);
    EXPECT_EQ(Label(p), "5");
    EXPECT_EQ(slider->Value(), 5);
    EXPECT_EQ(finished, 0) << "showing the level jumps nowhere";
}

TEST_F(DebugControllerTest, OnlyTheRequestsShowAndHideItAndEveryShowRequestHidesTheBanner) {
    DebugController* p = MakePanel();
    EXPECT_EQ(bannerHides, 0);
    struct Step {
        bool show;
        bool visible;
        int bannerHides;
    };
    const Step steps[] = {
        {true, true, 1}, {true, true, 2}, {false, false, 2}, {false, false, 2}, {true, true, 3}};
    for (const Step& s : steps) {
        s.show ? Show() : (void)events.OnDebugHideRequest.Raise();
        EXPECT_EQ(p->gameObject()->ActiveSelf(), s.visible);
        EXPECT_EQ(bannerHides, s.bannerHides) << "also when the panel is already visible";
    }
}

TEST_F(DebugControllerTest, EachShowReadsTheCurrentLevelAndTheSecondLapPutsTheSliderAtItsEnd) {
    DebugController* p = MakePanel();
    At(6);
    Show();
    EXPECT_EQ(Label(p), "7");
    EXPECT_EQ(slider->Value(), 7);
    events.OnDebugHideRequest.Raise();
    At(2, 1);  // level 15, beyond the sequence
    Show();
    EXPECT_EQ(slider->Value(), kLevels) << "the slider stands at its maximum";
    EXPECT_EQ(p->levelNum, kLevels) << "the label follows the slider";
    EXPECT_EQ(Label(p), "12");
    // A level that arrives while shown moves the panel as well.
    At(8);
    events.erasingEvents->OnLevelLoaded.Raise();
    EXPECT_EQ(Label(p), "9");
    EXPECT_EQ(slider->Value(), 9);
}

TEST_F(DebugControllerTest, TheButtonsAndTheSliderReleaseJumpIntoTheFirstLap) {
    enum Action { Prev, Next, Release };
    struct Case {
        const char* what;
        int index, lap;
        Action action;
        int toIndex;  // LevelIndex afterwards
        int finished;
    };
    const Case cases[] = {
        {"previous at level 1 does nothing", 0, 0, Prev, 0, 0},
        {"previous at level 5", 4, 0, Prev, 3, 1},
        {"next at level 5", 4, 0, Next, 5, 1},
        {"next at the last level reloads it", kLevels - 1, 0, Next, kLevels - 1, 1},
        {"releasing without moving reloads the shown level", 6, 0, Release, 6, 1},
        {"second lap: release jumps to the last level of the first", 3, 1, Release, kLevels - 1, 1},
        {"second lap: next stays at the last level of the first", 3, 1, Next, kLevels - 1, 1},
    };
    DebugController* p = MakePanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        At(c.index, c.lap);
        Show();
        finished = 0;
        const engine::Vector2 where = c.action == Prev   ? CenterOf(p->prevButton.Get())
                                      : c.action == Next ? CenterOf(p->nextButton.Get())
                                                         : CenterOf(slider->handleRect.Get());
        Tap(where);
        EXPECT_EQ(data.LevelIndex(), c.toIndex);
        EXPECT_EQ(data.Lap(), c.action == Prev && c.finished == 0 ? c.lap : 0);
        EXPECT_EQ(finished, c.finished);
        if (c.finished) {
            EXPECT_EQ(p->levelNum, c.toIndex + 1);
        }
        events.OnDebugHideRequest.Raise();
    }
}

TEST_F(DebugControllerTest, TheLabelTruncatesWhatTheSliderReportsInPlainDigits) {
    struct Case {
        float value;
        const char* label;
    };
    const Case cases[] = {{3.0f, "3"}, {3.99f, "3"}, {11.5f, "11"}, {1234567.0f, "1234567"}};
    DebugController* p = MakePanel();
    for (const Case& c : cases) {
        p->ChangeLevelNumUi(c.value);
        EXPECT_EQ(Label(p), c.label) << c.value;
    }
    Show();
    slider->SetValue(8);  // as a drag would
    EXPECT_EQ(Label(p), "8");
    EXPECT_EQ(finished, 0) << "moving alone jumps nowhere";
}

TEST_F(DebugControllerTest, TheEraserButtonAsksForTheNextIconOnlyWhenSomeoneListens) {
    DebugController* p = MakePanel();
    Show();
    int changes = 0;
    Tap(CenterOf(p->changeEraserIconButton.Get()));  // no listener: nothing happens
    events.ChangeEraserIcon.Add(nullptr, &changes, [&] { ++changes; });
    Tap(CenterOf(p->changeEraserIconButton.Get()));
    Tap(CenterOf(p->changeEraserIconButton.Get()));
    EXPECT_EQ(changes, 2);
    events.ChangeEraserIcon.Clear();
}

}  // namespace
}  // namespace game
