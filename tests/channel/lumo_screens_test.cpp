// The channel screens: the loading scene's count-up and the held-back load of the next scene, the
// store buttons per channel, the push item under a blocker over the start screen, the home-screen
// report once per run, and the loading scene's music switched by "LumoMusic".
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/event_manager.h"
#include "app/game_registry.h"
#include "channel/lumo_channel.h"
#include "channel/lumo_manager.h"
#include "channel/lumo_names.h"
#include "channel/lumo_screens.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "engine/platform/preferences.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"
#include "tests/support/channel_manager_rig.h"
#include "tests/support/channel_singletons.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scratch_prefs.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using Record = engine::Trace::Record;

// Records what a label shows each frame: its text as the frame is drawn (after LateUpdate, before
// the end-of-frame routines).
class ShownTextProbe : public engine::Behaviour {
  public:
    engine::Ref<engine::TextLabel> label;
    std::vector<std::string>* shown = nullptr;
    std::vector<double>* at = nullptr;

  protected:
    void LateUpdate() override {
        if (!label || (!shown->empty() && shown->back() == label->text)) return;
        shown->push_back(label->text);
        at->push_back(engine::Time::RealtimeSinceStartup());
    }
};

class ChannelScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        engine::sdk::LoadSdkConfigs(RUBOUT_DEFAULT_ASSET_DIR);
        LumoManager::DeclareSettings();
        engine::Settings::Set("channel.ad_seconds", "0");
        db = std::make_unique<engine::AssetDatabase>(RUBOUT_DEFAULT_ASSET_DIR,
                                                     RUBOUT_GENERATED_ASSET_DIR);
        engine::RegisterAudioResources(*db);
        sdk = std::make_unique<engine::sdk::StandIns>(engine::sdk::TextTables{}, fs::path{});
        traceId = engine::Trace::AddListener([this](const Record& r) {
            if (r.value("kind", "") == "sdk" && r.value("sdk", "") == "channel") calls.push_back(r);
        });
        Restart();
    }
    void TearDown() override {
        engine::Trace::RemoveListener(traceId);
        world.reset();
        sdk.reset();
        db.reset();
        engine::Settings::ResetToDefaults();
        engine::Log::SetEcho(true);
    }

    // A fresh world and singletons: a new run of the game.
    void Restart() {
        singletons.Restart(world, *sdk);
        events.Init();
        calls.clear();
    }
    // The channel manager with the slots and panel the screens reach.
    LumoManager* MakeManager() {
        GameObject::Create("Channel")->AddComponent<LumoChannel>();
        auto [root, m] = testsupport::BuildChannelManager(events);
        root->SetActive(true);
        calls.clear();
        return m;
    }
    // An inactive object with a button, for a component whose references must be set first.
    static GameObject* ButtonObject(const char* name, engine::Button*& button) {
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        button = go->AddComponent<engine::Button>();
        return go;
    }
    LumoStartUI* MakeStartScreen() {
        engine::Button* start = nullptr;
        GameObject* screen = GameObject::Create("StartScreen");
        screen->SetActive(false);
        GameObject* button = ButtonObject("StartButton", start);
        button->transform()->SetParent(screen->transform());
        button->SetActive(true);
        auto* ui = screen->AddComponent<LumoStartUI>();
        ui->startBtn = start;
        screen->SetActive(true);
        return ui;
    }
    // "call" or "call position" for each channel call since the last clear, minus queries.
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        for (const Record& r : calls) {
            const std::string call = r["call"];
            if (call == "ads.result" || call == "core.channel" || call == "ads.is_ready" ||
                call == "core.game_config_xml_value")
                continue;
            if (r["args"].contains("position"))
                out.push_back(call + " " + r["args"]["position"].get<std::string>());
            else if (r["args"].contains("id"))
                out.push_back(call + " " + r["args"]["id"].get<std::string>());
            else
                out.push_back(call);
        }
        return out;
    }
    int Clicks() const { return clickSounds; }

    engine::testsupport::ScratchDir dir{"screens"};
    engine::testsupport::ScratchPrefs prefs{dir};
    testsupport::FreshChannelSingletons singletons;
    std::unique_ptr<engine::AssetDatabase> db;
    std::unique_ptr<engine::sdk::StandIns> sdk;
    std::unique_ptr<engine::World> world;
    EventManager events;
    std::vector<Record> calls;
    int traceId = 0;
    int clickSounds = 0;
};

// ---- loading scene -----------------------------------------------------------------------------

TEST_F(ChannelScreensTest, TheLoadingTextCountsEveryPercentOnceAndTheNextSceneWaitsHalfASecond) {
    engine::SceneManager& scenes = world->Scenes();
    scenes.SetBuildList({{"Loading", "loading"}, {"Next", "next"}, {"Later", "later"}});
    std::vector<std::string> resolved;
    scenes.SetResolver([&resolved](const std::string& file) {
        resolved.push_back(file);
        return std::function<void(engine::Scene&)>(
            [](engine::Scene&) { GameObject::Create("Next Root"); });
    });
    GameObject* go = GameObject::Create("Loading Screen");
    go->SetActive(false);
    auto* label = GameObject::Create("Label", go->transform())->AddComponent<engine::TextLabel>();
    auto* bar = GameObject::Create("Fill", go->transform())->AddComponent<engine::Image>();
    auto* loading = go->AddComponent<LumoLoadingScene>();
    loading->txt = label;
    loading->fillImg = bar;
    go->SetActive(true);
    engine::Ref<engine::TextLabel> shown(label);
    engine::Ref<engine::Image> fill(bar);

    ASSERT_EQ(label->text, "加载中...0%") << "set when created";
    EXPECT_EQ(bar->fillAmount, 0.0f);
    std::vector<std::string> texts;
    std::vector<double> shownAt;
    auto* probe = GameObject::Create("Probe", go->transform())->AddComponent<ShownTextProbe>();
    probe->label = label;
    probe->shown = &texts;
    probe->at = &shownAt;
    double nextAt = -1, loadAt = -1, hundredAt = -1;
    for (int frame = 0; frame < 400; ++frame) {
        world->Step();
        if (loadAt < 0 && !resolved.empty()) loadAt = engine::Time::RealtimeSinceStartup();
        if (scenes.GetSceneByName("Next")) {
            nextAt = engine::Time::RealtimeSinceStartup();
            break;
        }
        ASSERT_TRUE(shown) << "the loading scene is still up at frame " << frame;
        if (hundredAt < 0 && shown->text == "加载中...100%") {
            hundredAt = shownAt.back();
            EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
        }
        EXPECT_FLOAT_EQ(fill->fillAmount * 100, static_cast<float>(loading->currentProgress))
            << "the bar follows the number";
    }
    std::vector<std::string> expected;
    for (int p = 0; p <= 100; ++p) expected.push_back("加载中..." + std::to_string(p) + "%");
    EXPECT_EQ(texts, expected) << "each percentage drawn once, one a frame";
    for (size_t i = 2; i < shownAt.size(); ++i)
        EXPECT_NEAR(shownAt[i] - shownAt[i - 1], 1.0 / 60, 1e-6) << "frame of " << texts[i];
    EXPECT_EQ(resolved, std::vector<std::string>{"next"}) << "build position 1, loaded once";
    EXPECT_GE(loadAt, LumoLoadingScene::kWaitSeconds - 1e-9) << "the load starts after 0.5 s";
    ASSERT_GT(nextAt, 0) << "the next scene replaced the loading scene";
    EXPECT_GE(nextAt - hundredAt, 0.5 - 1e-9) << "no sooner than 0.5 s after 100";
    EXPECT_LE(nextAt - hundredAt, 0.5 + 3.0 / 60) << "and not much later";
    EXPECT_FALSE(shown) << "a single-mode load replaces the loading scene";
}

// ---- store buttons -----------------------------------------------------------------------------

TEST_F(ChannelScreensTest, EachStoreShowsItsOwnButtonAndEveryButtonCallsItsPageWithAClick) {
    struct Case {
        const char* channelName;
        bool moreGames, feedback;
    };
    for (const Case& c :
         {Case{"oppo", true, false}, Case{"oppo2", true, false}, Case{"vivo", false, true},
          Case{"huawei", false, false}, Case{"common", false, false}, Case{"Oppo", false, false}}) {
        SCOPED_TRACE(c.channelName);
        engine::Settings::Set("channel.name", c.channelName);
        Restart();
        LumoManager* m = MakeManager();
        m->m_eventManager->OnUiClickedSound.Clear();
        m->m_eventManager->OnUiClickedSound.Add(nullptr, this, [this] { ++clickSounds; });
        clickSounds = 0;

        engine::Button *moreButton = nullptr, *feedbackButton = nullptr, *ppButton = nullptr,
                       *uaButton = nullptr;
        GameObject* more = ButtonObject("MoreGames", moreButton);
        auto* oppoTxt =
            GameObject::Create("Service", more->transform())->AddComponent<engine::TextLabel>();
        auto* moreCom = more->AddComponent<LumoOppoMoreGameBtn>();
        moreCom->btnCom = moreButton;
        moreCom->oppoTxt = oppoTxt;
        GameObject* feedback = ButtonObject("Feedback", feedbackButton);
        feedback->AddComponent<LumoVivoFeedbackBtn>()->btnCom = feedbackButton;
        GameObject* pp = ButtonObject("Privacy", ppButton);
        pp->AddComponent<PrivacyPolicyButton>()->ppBtn = ppButton;
        GameObject* ua = ButtonObject("Agreement", uaButton);
        ua->AddComponent<UserAgreementButton>()->uaBtn = uaButton;
        for (GameObject* go : {more, feedback, pp, ua}) go->SetActive(true);

        EXPECT_EQ(more->ActiveSelf(), c.moreGames);
        EXPECT_EQ(feedback->ActiveSelf(), c.feedback);
        EXPECT_TRUE(pp->ActiveSelf() && ua->ActiveSelf()) << "the pages are on every store";
        EXPECT_EQ(oppoTxt->text, "service@vorlane.games") << "the server's \"serve\"";

        calls.clear();
        for (engine::Button* b : {moreButton, feedbackButton, ppButton, uaButton})
            b->onClick.Raise();
        EXPECT_EQ(Calls(),
                  (std::vector<std::string>{"store.open_more_games", "core.open_privacy_policy",
                                            "core.open_user_agreement"}));
        EXPECT_TRUE(m->vivoFkObj->ActiveSelf()) << "the feedback button opens the panel";
        EXPECT_EQ(m->vivoEmail->text, "service@vorlane.games");
        EXPECT_EQ(Clicks(), 4) << "one click sound per button, after its page";
    }
}

TEST_F(ChannelScreensTest, AButtonDestroyedBeforeItsComponentNoLongerCallsIt) {
    MakeManager();
    engine::Button* button = nullptr;
    GameObject* host = GameObject::Create("Host");
    host->SetActive(false);
    GameObject* ppObject = ButtonObject("Privacy", button);
    auto* pp = host->AddComponent<PrivacyPolicyButton>();
    pp->ppBtn = button;
    host->SetActive(true);
    ppObject->SetActive(true);
    world->DestroyNow(host);  // the component goes; its button stays
    calls.clear();
    button->onClick.Raise();
    EXPECT_TRUE(Calls().empty()) << "the handler was removed with the component";
    EXPECT_EQ(button->onClick.Count(), 0u);
}

// ---- start screen and push item ----------------------------------------------------------------

TEST_F(ChannelScreensTest, APushBlockerOverTheStartScreenHidesThePushItemUntilItCloses) {
    LumoManager* m = MakeManager();
    LumoStartUI* start = MakeStartScreen();
    GameObject* push = m->pushItem->gameObject();
    EXPECT_TRUE(push->ActiveSelf()) << "the start screen asks for the push item";

    GameObject* panelA = GameObject::Create("Panel A");
    panelA->AddComponent<LumoPushItemLimit>();
    EXPECT_FALSE(push->ActiveSelf()) << "a blocker hides it";
    GameObject* panelB = GameObject::Create("Panel B");
    panelB->AddComponent<LumoPushItemLimit>();
    panelA->SetActive(false);
    EXPECT_FALSE(push->ActiveSelf()) << "one blocker is still open";
    panelB->SetActive(false);
    EXPECT_TRUE(push->ActiveSelf()) << "the last blocker gone: back while the start screen is on";
    EXPECT_TRUE(m->pushLimitArr.empty());

    calls.clear();
    start->startBtn->onClick.Raise();
    EXPECT_FALSE(start->gameObject()->ActiveSelf()) << "the start button hides the start screen";
    EXPECT_FALSE(push->ActiveSelf());
    EXPECT_EQ(Calls(), std::vector<std::string>{"ads.close mini_video"});
    panelA->SetActive(true);
    panelA->SetActive(false);
    EXPECT_FALSE(push->ActiveSelf()) << "without the start screen nobody asks for it again";
}

TEST_F(ChannelScreensTest, TheHomeScreenIsReportedOncePerRunHoweverOftenTheStartScreenIsMade) {
    for (int run = 0; run < 2; ++run) {
        Restart();
        LumoManager* m = MakeManager();
        for (int i = 0; i < 3; ++i) {
            LumoStartUI* start = MakeStartScreen();
            start->startBtn->onClick.Raise();
            world->DestroyNow(start->gameObject());
        }
        int homeShows = 0;
        for (const std::string& c : Calls())
            homeShows += c == std::string("statistics.custom_event ") + LumoEvent::app_home_show;
        EXPECT_EQ(homeShows, 1) << "run " << run;
        EXPECT_TRUE(m->reportInMain) << "from now on the back key opens the quit dialog";
        EXPECT_TRUE(m->showBanner);
        EXPECT_TRUE(LumoGameEvent::checkPush.Empty()) << "each start screen unsubscribed";
    }
}

TEST_F(ChannelScreensTest, TheNativeSlotMarkerShowsTheSlotWhileItsPanelIsOpen) {
    LumoManager* m = MakeManager();
    GameObject* panel = GameObject::Create("Panel");
    panel->AddComponent<LumoShowNative>();
    EXPECT_TRUE(m->load_msg->gameObject()->ActiveSelf());
    panel->SetActive(false);
    EXPECT_FALSE(m->load_msg->gameObject()->ActiveSelf());
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"ads.open_native_in_rect load_msg", "ads.close load_msg"}));
}

// ---- music -------------------------------------------------------------------------------------

TEST_F(ChannelScreensTest, TheStoredMusicSwitchDecidesWhetherTheTuneStarts) {
    struct Case {
        int stored;  // -1: nothing stored
        bool plays;
    };
    for (Case c : {Case{-1, true}, Case{1, true}, Case{0, false}, Case{2, true}}) {
        SCOPED_TRACE(c.stored);
        Restart();
        if (c.stored >= 0)
            engine::PlayerPrefs::SetInt(LumoAudioManager::kMusicKey, c.stored);
        else
            prefs->DeleteKey(LumoAudioManager::kMusicKey);
        GameObject* go = GameObject::Create("LumoAudioManager");
        go->SetActive(false);
        auto* source = go->AddComponent<engine::AudioSource>();
        auto* music = go->AddComponent<LumoAudioManager>();
        music->audioSource = source;
        go->SetActive(true);
        EXPECT_EQ(music->isPlayingMusic, c.plays);
        EXPECT_EQ(source->isPlaying(), c.plays);
        EXPECT_EQ(LumoAudioManager::instance.Get(), music) << "the first one made";
        if (!c.plays) {
            EXPECT_EQ(music->clip, nullptr) << "no clip loaded for a switched-off tune";
            continue;
        }
        ASSERT_NE(source->clip, nullptr);
        EXPECT_EQ(source->clip->name(), "bgm") << "the built-in resource Audio/bgm";
        EXPECT_TRUE(source->loop);
        EXPECT_GE(source->clip->length(), 10.0) << "a loop, not a jingle";
        music->SetSound(false);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(source->volume, 0.0f);
        music->SetSound(true);
        EXPECT_TRUE(source->isPlaying()) << "switched on again";
    }
}

}  // namespace
}  // namespace game
