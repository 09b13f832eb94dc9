// The game screen controller in a small world of its own: the level label (localised word, a
// space, LevelNum), the hint button hidden at once on levels 1 and 2, one finish per next-button
// tap until the next stage arrives, the fade-in of both win blocks together, the dimming image,
// the no-ads button, and the tester controls (level back, forward, typed level, language).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "app/game_registry.h"
#include "channel/lumo_channel.h"
#include "channel/lumo_manager.h"
#include "engine/core/settings.h"
#include "engine/platform/preferences.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "engine/sdk/texts.h"
#include "engine/ui/text_label.h"
#include "levels/level_sequence.h"
#include "publishing/ovrin_sdk.h"
#include "tests/engine/ui/ui_test_support.h"
#include "tests/support/channel_singletons.h"
#include "tests/support/game_rig.h"
#include "ui/alpha_image.h"
#include "ui/button_controller.h"
#include "ui/erasing_ui.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;

class ErasingUiTest : public engine::uitest::UiTest, public testsupport::GameRig {
  protected:
    ErasingUiTest() : GameRig("erasing-ui", 12) {}
    void SetUp() override {
        engine::sdk::LoadSdkConfigs(RUBOUT_DEFAULT_ASSET_DIR);
        LumoManager::DeclareSettings();
        // The next button's own advert is not what these tests look at.
        engine::Settings::Set("channel.ads.level_win.enabled", "false");
        UiTest::SetUp();
        sdk = std::make_unique<engine::sdk::StandIns>(
            engine::sdk::LoadTextTables(fs::path(RUBOUT_DEFAULT_ASSET_DIR) / "texts"), fs::path{});
        sdk->Attach(*world);
        OvrinSdk::ChangeLanguage(OvrinLanguage::English);
        events.erasingEvents->OnLevelFinished.Add(nullptr, &finished, [this] { ++finished; });
    }
    void TearDown() override {
        UiTest::TearDown();
        sdk.reset();
    }

    ButtonController* Controller(const std::string& name, engine::Vector2 at, GameObject* parent) {
        engine::Button* b = MakeButton(name, at, parent->transform());
        b->transition = engine::Button::Transition::None;
        b->targetGraphic = b->GetComponent<engine::Image>();
        GameObject* go = b->gameObject();
        go->SetActive(false);
        auto* c = go->AddComponent<ButtonController>();
        c->m_eventManager = &events;
        c->m_button = b;
        go->SetActive(true);
        return c;
    }
    engine::TextLabel* Label(const std::string& name, GameObject* parent) {
        return Element(name, parent->transform(), {}, {600, 100})
            ->gameObject()
            ->AddComponent<engine::TextLabel>();
    }
    // The screen with every field set, as the game scene wires it; Init not yet called.
    ErasingUi* MakeScreen() {
        GameObject* root = Element("GameScreen", nullptr, {}, {1080, 1920})->gameObject();
        GameObject* start = Element("StartUI", root->transform(), {}, {1080, 1920})->gameObject();
        GameObject* settle = Element("SettleUI", root->transform(), {}, {1080, 1920})->gameObject();
        GameObject* test = Element("TestObj", root->transform(), {}, {100, 100})->gameObject();
        auto* ui = root->AddComponent<ErasingUi>();
        ui->eventManager = &events;
        ui->dataManager = &data;
        ui->startUIObj = start;
        ui->settleUI = settle;
        ui->testObj = test;
        ui->nextButton = Controller("NextButton", {0, -500}, settle);
        ui->hintButton = Controller("HintButton", {300, -700}, start);
        ui->noAdsButton = Controller("NoAdsButton", {-300, 800}, start);
        ui->levelText = Label("LevelText", start);
        ui->levelNum = Label("LevelNum", start);
        ui->levelDesc = Label("LevelDesc", settle);
        ui->aniTop = Element("AniTop", settle->transform(), {}, {10, 10})
                         ->gameObject()
                         ->AddComponent<engine::CanvasGroup>();
        ui->aniMid = Element("AniMid", settle->transform(), {}, {10, 10})
                         ->gameObject()
                         ->AddComponent<engine::CanvasGroup>();
        GameObject* dim = Element("Dim", root->transform(), {}, {1080, 1920})->gameObject();
        dimImage = dim->AddComponent<engine::Image>();
        ui->alphaImage = dim->AddComponent<AlphaImage>();
        ui->alphaImage->image = dimImage;
        return ui;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }

    testsupport::FreshChannelSingletons singletons;
    std::unique_ptr<engine::sdk::StandIns> sdk;
    engine::Image* dimImage = nullptr;
    int finished = 0;
};

TEST_F(ErasingUiTest, TheLevelLabelReadsTheLocalisedWordASpaceAndLevelNumAlsoOnTheSecondLap) {
    struct Case {
        int index, lap;
        OvrinLanguage language;
        const char* label;
    };
    const Case cases[] = {
        {1, 0, OvrinLanguage::English, "Level 2"},
        {0, 1, OvrinLanguage::English, "Level 13"},  // keeps counting past the sequence
        {1, 0, OvrinLanguage::ChineseSimplified, "关卡 2"},
    };
    ErasingUi* ui = MakeScreen();
    ui->Init();
    for (const Case& c : cases) {
        OvrinSdk::ChangeLanguage(c.language);
        data.SetLevelIndex(c.index);
        data.SetLap(c.lap);
        data.levelData.LocalizeID = "level_02_title";
        events.erasingEvents->OnLevelLoaded.Raise();
        EXPECT_EQ(ui->levelNum->text, c.label);
        EXPECT_EQ(ui->levelText->text, OvrinSdk::LocalizedText("level_02_title"));
        EXPECT_FALSE(ui->nextButton->gameObject()->ActiveSelf());
        EXPECT_FALSE(ui->settleUI->ActiveSelf());
    }
    OvrinSdk::ChangeLanguage(OvrinLanguage::English);
    events.erasingEvents->OnLevelLoaded.Raise();
    EXPECT_EQ(ui->levelText->text, "Where is the cat?");
}

TEST_F(ErasingUiTest, OnLevelsOneAndTwoTheHintButtonIsHiddenAtOnce) {
    ErasingUi* ui = MakeScreen();
    ui->Init();
    for (int index : {0, 1}) {
        ui->hintButton->SetStateWithNoAnim(true);
        data.SetLevelIndex(index);
        events.erasingEvents->OnLevelLoaded.Raise();
        EXPECT_EQ(ui->hintButton->_image->color.a, 0) << "level " << index + 1;
        EXPECT_FALSE(ui->hintButton->_image->raycastTarget) << "level " << index + 1;
    }
}

TEST_F(ErasingUiTest, ASecondNextTapBeforeTheNextStageArrivesFinishesNothing) {
    ErasingUi* ui = MakeScreen();
    ui->Init();
    ui->OnNextButtonClicked();
    ui->OnNextButtonClicked();
    EXPECT_EQ(finished, 1);
    events.erasingEvents->OnLevelLoaded.Raise();
    ui->OnNextButtonClicked();
    EXPECT_EQ(finished, 2) << "the next stage's button finishes again";
}

TEST_F(ErasingUiTest, TheWinBlocksFadeInTogetherThenTheNextButtonComesUp) {
    ErasingUi* ui = MakeScreen();
    ui->Init();
    int won2 = 0;
    events.erasingEvents->OnLevelWon2.Add(nullptr, &won2, [&] { ++won2; });
    events.erasingEvents->OnLevelLoaded.Raise();
    events.erasingEvents->OnLevelWon.Raise();
    EXPECT_EQ(ui->aniTop->alpha, 0);
    EXPECT_EQ(ui->aniMid->alpha, 0);
    Frames(119);
    EXPECT_EQ(won2, 0);
    Frames(3);
    EXPECT_EQ(won2, 1) << "OnLevelWon2 two seconds after the win";
    EXPECT_TRUE(ui->settleUI->ActiveSelf());
    bool fading = false;
    for (int i = 0; i < 60; ++i) {
        world->Step();
        EXPECT_FLOAT_EQ(ui->aniTop->alpha, ui->aniMid->alpha) << "both blocks get the same step";
        fading = fading || (ui->aniTop->alpha > 0 && ui->aniTop->alpha < 1);
    }
    EXPECT_TRUE(fading);
    EXPECT_GE(ui->aniTop->alpha, 1);
    EXPECT_FALSE(ui->nextButton->gameObject()->ActiveSelf()) << "one second after the fade";
    Frames(60);
    EXPECT_TRUE(ui->nextButton->gameObject()->ActiveSelf());
}

TEST_F(ErasingUiTest, TheDimmingImageShowsWhenAStageFinishesAndFadesOutWhenTheNextStarts) {
    ErasingUi* ui = MakeScreen();
    ui->Init();
    dimImage->SetEnabled(false);
    events.erasingEvents->OnLevelFinished.Raise();
    world->Step();
    EXPECT_TRUE(dimImage->Enabled());
    EXPECT_FLOAT_EQ(dimImage->color.a, AlphaImage::kShownAlpha);
    events.erasingEvents->OnLevelStarted.Raise();
    Frames(12);
    EXPECT_FALSE(dimImage->Enabled());
}

TEST_F(ErasingUiTest, TheNoAdsButtonIsHiddenForPremiumPlayersAndWhenNoAdsIsBought) {
    engine::Settings::Set("publishing.premium", "true");
    ErasingUi* premium = MakeScreen();
    premium->Init();
    EXPECT_FALSE(premium->noAdsButton->_image->raycastTarget) << "hidden before the first stage";
    EXPECT_EQ(premium->noAdsButton->_image->color.a, 0);

    engine::Settings::Set("publishing.premium", "false");
    events.Init();
    ErasingUi* ui = MakeScreen();
    ui->Init();
    EXPECT_TRUE(ui->noAdsButton->_image->raycastTarget);
    events.settingsEvents->NoAdsWasBought.Raise();
    EXPECT_FALSE(ui->noAdsButton->_image->raycastTarget);
}

TEST_F(ErasingUiTest, TheLevelInputJumpsOnlyForAPositiveNumber) {
    struct Case {
        const char* text;
        int index;  // -1: nothing changes
    };
    const Case cases[] = {{"0", -1},   {"-3", -1},          {"abc", -1}, {"", -1},     {"7x", -1},
                          {"   ", -1}, {"99999999999", -1}, {"7", 6},    {" 12 ", 11}, {"+2", 1}};
    ErasingUi* ui = MakeScreen();
    ui->Init();
    for (const Case& c : cases) {
        data.SetLevelIndex(3);
        finished = 0;
        ui->OnLvInputChanged(c.text);
        EXPECT_EQ(data.LevelIndex(), c.index < 0 ? 3 : c.index) << "input '" << c.text << "'";
        EXPECT_EQ(finished, c.index < 0 ? 0 : 1) << "input '" << c.text << "'";
    }
}

TEST_F(ErasingUiTest, TheLevelStepControlsFinishTheStageAndBackStopsAtZero) {
    struct Case {
        bool back;
        int from, to;
    };
    const Case cases[] = {{true, 0, 0}, {true, 4, 3}, {false, 4, 5}, {false, 11, 12}};
    ErasingUi* ui = MakeScreen();
    ui->Init();
    for (const Case& c : cases) {
        data.SetLevelIndex(c.from);
        finished = 0;
        c.back ? ui->OnCutLvBtnClick() : ui->OnAddLvBtnClick();
        EXPECT_EQ(data.LevelIndex(), c.to) << (c.back ? "back" : "forward") << " from " << c.from;
        EXPECT_EQ(finished, 1) << "the stage is finished and reloaded";
    }
}

TEST_F(ErasingUiTest, TheLanguageControlGoesToChineseFromEnglishAndToEnglishFromAnythingElse) {
    struct Case {
        OvrinLanguage from, to;
    };
    const Case cases[] = {{OvrinLanguage::English, OvrinLanguage::ChineseSimplified},
                          {OvrinLanguage::ChineseSimplified, OvrinLanguage::English},
                          {OvrinLanguage::Japanese, OvrinLanguage::English}};
    ErasingUi* ui = MakeScreen();
    ui->Init();
    const OvrinLanguage saved = OvrinSdk::Config().overrideSystemLanguage;
    for (const Case& c : cases) {
        OvrinSdk::Config().overrideSystemLanguage = c.from;
        finished = 0;
        ui->OnChangeLanguageClick();
        EXPECT_EQ(OvrinSdk::Config().overrideSystemLanguage, c.to);
        EXPECT_EQ(finished, 1);
    }
    OvrinSdk::Config().overrideSystemLanguage = OvrinLanguage::ChineseSimplified;
    ui->OnChangeLanguageClick();
    EXPECT_EQ(OvrinSdk::LocalizedText("level_word"), "Level") << "texts follow the new language";
    OvrinSdk::Config().overrideSystemLanguage = saved;
}

TEST_F(ErasingUiTest, InitShowsTheStartScreenAndHidesTheTestObjectOutsideTestMode) {
    ErasingUi* ui = MakeScreen();
    ui->startUIObj->SetActive(false);
    ui->Init();
    EXPECT_TRUE(ui->startUIObj->ActiveSelf());
    EXPECT_FALSE(ui->testObj->ActiveSelf());
}

}  // namespace
}  // namespace game
