// The boot screen component: what it sets up when created (keep-alive, loader initialisation,
// text style, OnGameLoaded handler), its label and style when first run, the bar's fill from the
// progress sources (never past 0.8), and the one-time fade at the first level start after the
// game has loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/config_manager.h"
#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/addressables.h"
#include "engine/assets/asset_database.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/os.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "publishing/ovrin_progress_bar.h"
#include "publishing/ovrin_sdk.h"
#include "ui/localization_style_config.h"

namespace game {
namespace {

class OvrinProgressBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Settings::ResetToDefaults();
        engine::sdk::LoadSdkConfigs(RUBOUT_DEFAULT_ASSET_DIR);
        engine::Os::DeclareSettings();
        engine::Settings::Set("system.language", "zh-Hans");
        world = std::make_unique<engine::World>();
        assets = std::make_unique<engine::AssetDatabase>(RUBOUT_DEFAULT_ASSET_DIR);
        addressables = std::make_unique<engine::Addressables>(*assets, *world);
        engine::sdk::TextTables texts;
        texts["zh-Hans"].texts = {{"loading", "加载中"}};
        sdk = std::make_unique<engine::sdk::StandIns>(std::move(texts), "");
        sdk->Attach(*world);
        OvrinSdk::Initialize(OvrinConfig());

        english.fontAsset = std::make_shared<engine::Font>("E", "/e.ttf", 0, "");
        chinese.fontAsset = std::make_shared<engine::Font>("C", "/c.ttf", 0, "zh-cn");
        chinese.headerMat = &chineseHeader;
        chinese.descMat = &chineseDesc;
        data.defaultLcalizationStyleConfig = &english;
        config.dataManager = &data;
        config.localizationStyleConfig = {&english, &chinese};
    }
    void TearDown() override {
        sdk.reset();
        addressables.reset();
        world.reset();
        assets.reset();
        engine::Settings::ResetToDefaults();
        engine::Log::SetEcho(true);
    }

    // The boot screen as the scene file builds it: references set while inactive, then woken.
    OvrinProgressBar* Boot(const std::string& localId = "loading") {
        screen = engine::GameObject::Create("Boot Screen");
        screen->SetActive(false);
        group = screen->AddComponent<engine::CanvasGroup>();
        bar =
            engine::GameObject::Create("Fill", screen->transform())->AddComponent<engine::Image>();
        bar->type = engine::Image::Type::Filled;
        label = engine::GameObject::Create("Label", screen->transform())
                    ->AddComponent<engine::TextLabel>();
        label->text = "Loading";
        OvrinProgressBar* boot = screen->AddComponent<OvrinProgressBar>();
        boot->dataManager = &data;
        boot->configManager = &config;
        boot->eventManager = &events;
        boot->_canvasGroup = group;
        boot->m_progressBar = bar;
        boot->m_label = label;
        boot->localId = localId;
        screen->SetActive(true);
        return boot;
    }

    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::AssetDatabase> assets;
    std::unique_ptr<engine::Addressables> addressables;
    std::unique_ptr<engine::sdk::StandIns> sdk;
    engine::FontMaterial chineseHeader, chineseDesc;
    LocalizationStyleConfig english, chinese;
    DataManager data;
    ConfigManager config;
    EventManager events;
    engine::GameObject* screen = nullptr;
    engine::CanvasGroup* group = nullptr;
    engine::Image* bar = nullptr;
    engine::TextLabel* label = nullptr;
};

TEST_F(OvrinProgressBarTest,
       CreatingItKeepsItAliveStartsTheLoaderChoosesTheStyleAndWaitsForTheGame) {
    OvrinProgressBar* boot = Boot();
    EXPECT_EQ(screen->scene(), &world->Scenes().KeepAliveScene());
    ASSERT_TRUE(boot->_initialization);
    EXPECT_EQ(boot->loaders.size(), 2u);
    EXPECT_EQ(data.LocalizationConfig(), &chinese) << "a Chinese device gets entry 1";
    EXPECT_EQ(events.OnGameLoaded.Count(), 1u);
}

TEST_F(OvrinProgressBarTest, TheBarIsTheSourcesAverageTimesPointEightAndNeverFull) {
    OvrinProgressBar* boot = Boot();
    struct Case {
        float first, second, fill;
    };
    const Case cases[] = {{0, 0, 0},    {1, 0, 0.4f}, {0, 1, 0.4f}, {0.5f, 0.25f, 0.3f},
                          {1, 1, 0.8f}, {3, 2, 0.8f}, {-1, 0, 0}};
    for (const Case& c : cases) {
        boot->loaders = {[&c] { return c.first; }, [&c] { return c.second; }};
        world->Step();
        EXPECT_FLOAT_EQ(bar->fillAmount, c.fill) << "sources " << c.first << " and " << c.second;
    }
    boot->loaders.clear();
    world->Step();
    EXPECT_EQ(bar->fillAmount, 0) << "no sources, an empty bar";
}

TEST_F(OvrinProgressBarTest, TheRealSourcesFillTheBarToPointEightAndStopThere) {
    Boot();
    float last = 0, highest = 0;
    bool monotonic = true;
    for (int frame = 0; frame < 120; ++frame) {
        world->Step();
        monotonic = monotonic && bar->fillAmount >= last;
        last = bar->fillAmount;
        highest = std::max(highest, last);
    }
    EXPECT_TRUE(monotonic);
    EXPECT_TRUE(OvrinSdk::IsInitialized());
    EXPECT_TRUE(addressables->Initialized());
    EXPECT_FLOAT_EQ(last, 0.8f);
    EXPECT_FLOAT_EQ(highest, 0.8f);
}

TEST_F(OvrinProgressBarTest, ProgressSetsTheFillUntilTheNextFrame) {
    OvrinProgressBar* boot = Boot();
    boot->loaders.clear();
    boot->SetProgress(0.65f);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.65f);
    world->Step();
    EXPECT_EQ(bar->fillAmount, 0);
}

TEST_F(OvrinProgressBarTest, TheLabelTakesTheSdkTextWhenKnownAndTheStyleAlways) {
    struct Case {
        const char* localId;
        const char* text;
    };
    for (Case c :
         {Case{"loading", "加载中"}, Case{"no_such_key", "Loading"}, Case{"", "Loading"}}) {
        Boot(c.localId);
        world->Step();
        EXPECT_EQ(label->text, c.text) << "localId '" << c.localId << "'";
        EXPECT_EQ(label->font, chinese.fontAsset) << "localId '" << c.localId << "'";
        EXPECT_EQ(label->fontMaterial, &chineseHeader) << "localId '" << c.localId << "'";
        engine::Destroy(screen);
        world->Step();
    }
}

TEST_F(OvrinProgressBarTest, TheFirstLevelStartAfterTheGameLoadedFadesItOutOnceThenDestroysIt) {
    OvrinProgressBar* boot = Boot();
    world->Step();
    events.Init();
    events.OnGameLoaded.Raise();
    EXPECT_EQ(events.erasingEvents->OnLevelStarted.Count(), 1u);

    events.erasingEvents->OnLevelStarted.Raise();
    EXPECT_TRUE(boot->Fading());
    EXPECT_EQ(events.erasingEvents->OnLevelStarted.Count(), 0u) << "HideLogoUi runs once";
    EXPECT_FALSE(group->blocksRaycasts) << "the level takes touches while the screen fades";
    EXPECT_NEAR(group->alpha, 0.9f, 1e-5);
    world->Run(3);
    const float midFade = group->alpha;
    EXPECT_NEAR(midFade, 0.6f, 1e-5);

    events.erasingEvents->OnLevelStarted.Raise();  // the second level start
    EXPECT_NEAR(group->alpha, midFade, 1e-5) << "a second level start does not restart the fade";

    engine::Ref<engine::GameObject> alive(screen);
    int frames = 0;
    while (alive && frames < 30) {
        world->Step();
        ++frames;
    }
    EXPECT_FALSE(alive) << "destroyed once transparent";
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, 8) << "about ten frames in all from full opacity";
}

TEST_F(OvrinProgressBarTest, WithoutOnGameLoadedItStaysUpWhateverStarts) {
    OvrinProgressBar* boot = Boot();
    events.Init();
    events.erasingEvents->OnLevelStarted.Raise();
    world->Run(60);
    EXPECT_FALSE(boot->Fading());
    EXPECT_EQ(group->alpha, 1);
    EXPECT_TRUE(group->blocksRaycasts) << "the game beneath gets no touches";
    EXPECT_TRUE(screen->ActiveInHierarchy());
}

TEST_F(OvrinProgressBarTest, AGameLoadedTwiceStillHidesItOnlyOnce) {
    Boot();
    events.Init();
    events.OnGameLoaded.Raise();
    events.OnGameLoaded.Raise();
    EXPECT_EQ(events.erasingEvents->OnLevelStarted.Count(), 1u);
}

}  // namespace
}  // namespace game
