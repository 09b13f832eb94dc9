// The channel layer: the singleton look-up and its messages, the store channel of a name, and
// the channel manager's quit dialog, review mode, adverts, push-item blockers, level statistics,
// server configuration and log forwarding, read from the stand-in SDK's trace records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/event_manager.h"
#include "app/game_registry.h"
#include "channel/lumo_advert_card.h"
#include "channel/lumo_channel.h"
#include "channel/lumo_manager.h"
#include "channel/lumo_names.h"
#include "engine/assets/asset_database.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "engine/platform/os.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"
#include "tests/support/channel_manager_rig.h"
#include "tests/support/channel_singletons.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"
#include "ui/float_text.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using Record = engine::Trace::Record;
using ::testing::Contains;

class ChannelLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        engine::sdk::LoadSdkConfigs(RUBOUT_DEFAULT_ASSET_DIR);
        LumoManager::DeclareSettings();
        engine::Settings::Set("channel.ad_seconds", "0");
        world = std::make_unique<engine::World>();
        sdk = std::make_unique<engine::sdk::StandIns>(engine::sdk::TextTables{}, fs::path{});
        sdk->Attach(*world);
        traceId = engine::Trace::AddListener([this](const Record& r) {
            if (r.value("kind", "") == "sdk") calls.push_back(r);
        });
        events.Init();
    }
    void TearDown() override {
        engine::Trace::RemoveListener(traceId);
        world.reset();
        sdk.reset();
        db.reset();
        engine::Settings::ResetToDefaults();
        engine::Os::ResetQuit();
    }

    // A fresh world (and singletons) for the next case of a table.
    void Restart() { singletons.Restart(world, *sdk); }
    // A manager wired as in the game scene: built asleep, its references set, then woken.
    LumoManager* MakeManager(bool pingCe = false) {
        GameObject* channelObject = GameObject::Create("Channel");
        channelObject->AddComponent<LumoChannel>()->isPingCe = pingCe;
        auto [root, m] = testsupport::BuildChannelManager(events);
        std::ofstream(dir / "toast.json") << R"({"name": "Toast", "active": false, "components": [
            {"type": "RectTransform"}, {"type": "FloatTextItem"}],
            "children": [{"name": "Text", "components": [{"type": "TextLabel"}]}]})";
        db = std::make_unique<engine::AssetDatabase>(dir);
        auto* toasts =
            GameObject::Create("FloatText", root->transform())->AddComponent<UIFloatText>();
        toasts->item = db->LoadTemplate("toast");
        m->floatText = toasts;
        root->SetActive(true);
        calls.clear();
        logs.Clear();
        return m;
    }
    // The calls named `call`, as "call position" lines for adverts and "call" otherwise.
    std::vector<std::string> Calls(std::string_view prefix = "ads.") const {
        std::vector<std::string> out;
        for (const Record& r : calls) {
            const std::string call = r["call"];
            if (!call.starts_with(prefix) || call == "ads.is_ready" || call == "ads.result")
                continue;
            out.push_back(r["args"].contains("position")
                              ? call + " " + r["args"]["position"].get<std::string>()
                              : call);
        }
        return out;
    }
    const Record* Last(const std::string& call) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if ((*it)["call"] == call) return &*it;
        return nullptr;
    }
    void Back() {
        world->GetInput().QueueKey(engine::Key::Back, true);
        world->Step();
        world->GetInput().QueueKey(engine::Key::Back, false);
        world->Step();
    }
    std::vector<std::string> Toasts(LumoManager* m) const {
        std::vector<std::string> out;
        for (const auto& t : m->floatText->curShow)
            out.push_back(
                t->transform()->GetChild(0)->gameObject()->GetComponent<engine::TextLabel>()->text);
        return out;
    }

    engine::testsupport::LogCapture logs;
    engine::testsupport::ScratchDir dir{"channel"};
    testsupport::FreshChannelSingletons singletons;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::sdk::StandIns> sdk;
    std::unique_ptr<engine::AssetDatabase> db;
    EventManager events;
    std::vector<Record> calls;
    int traceId = 0;
};

// ---- Singleton and LumoChannel
// --------------------------------------------------------------------

TEST_F(ChannelLayerTest, TheSingletonSaysHowItFoundItsInstance) {
    struct Case {
        int inScene;
        std::string message;
        std::string objectName;
    };
    for (const Case& c : {
             Case{0,
                  "log: [Singleton] An instance of LumoChannel is needed in the scene, so "
                  "'~LumoChannel (GameObject)' "
                  "was created with DontDestroyOnLoad.",
                  "~LumoChannel"},
             Case{1, "log: [Singleton] Using instance already created: Channel 0", "Channel 0"},
             Case{2,
                  "error: [Singleton] Something went really wrong  - there should never be more "
                  "than 1 singleton! "
                  "Reopenning the scene might fix it.",
                  "Channel 0"},
         }) {
        Restart();
        logs.Clear();
        for (int i = 0; i < c.inScene; ++i)
            GameObject::Create("Channel " + std::to_string(i))->AddComponent<LumoChannel>();
        engine::Ref<LumoChannel> found = LumoChannel::Instance();
        ASSERT_TRUE(found) << c.inScene << " in the scene";
        EXPECT_EQ(found->gameObject()->Name(), c.objectName);
        EXPECT_EQ(logs.Labelled(), std::vector<std::string>{c.message})
            << c.inScene << " in the scene";
        EXPECT_EQ(LumoChannel::Instance().Get(), found.Get()) << "kept";
        EXPECT_EQ(logs.Labelled().size(), 1u) << "a kept instance logs nothing more";
    }
    EXPECT_EQ(world->Scenes().KeepAliveScene().RootObjects().size(), 0u);
}

TEST_F(ChannelLayerTest, AfterItsObjectIsDestroyedTheSingletonAnswersEmptyWithAWarning) {
    engine::Ref<LumoChannel> made = LumoChannel::Instance();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->gameObject()->scene(), &world->Scenes().KeepAliveScene())
        << "survives scene loads";
    world->Destroy(made->gameObject());
    world->Step();
    logs.Clear();
    engine::Ref<LumoChannel> again = LumoChannel::Instance();
    EXPECT_FALSE(again);
    EXPECT_EQ(logs.Labelled(),
              (std::vector<std::string>{
                  "warning: [Singleton] Instance 'LumoChannel' already destroyed on "
                  "application quit. Won't create again - returning null."}));
    EXPECT_THROW(again->isTest = true, engine::MissingReferenceError);
}

TEST_F(ChannelLayerTest, TheManagersOwnDestroyLeavesTheQuittingFlagClear) {
    LumoManager* m = MakeManager();
    EXPECT_EQ(LumoManager::Instance().Get(), m);
    world->Destroy(m->gameObject());
    world->Step();
    EXPECT_FALSE(LumoManager::applicationIsQuitting);
}

TEST_F(ChannelLayerTest, ChannelNamesMapExactlyAndCaseSensitively) {
    struct Case {
        const char* name;
        Channel channel;
    };
    for (const Case& c :
         {Case{"oppo", Channel::oppo}, Case{"oppo2", Channel::oppo}, Case{"oppoml", Channel::oppo},
          Case{"opposd", Channel::opposd}, Case{"OPPO", Channel::normal},
          Case{"Oppo", Channel::normal}, Case{"vivo", Channel::vivo},
          Case{"huawei", Channel::huawei}, Case{"common", Channel::common},
          Case{"sucai", Channel::sucai}, Case{"oppo ", Channel::normal}, Case{"", Channel::normal},
          Case{"xiaomi", Channel::normal}}) {
        EXPECT_EQ(LumoChannel::ChannelOfName(c.name), c.channel) << "'" << c.name << "'";
    }
    engine::Settings::Set("channel.name", "opposd");
    engine::Ref<LumoChannel> channel = LumoChannel::Instance();
    EXPECT_EQ(channel->channel(), Channel::opposd);
    EXPECT_TRUE(channel->setChannel);
    engine::Settings::Set("channel.name", "vivo");
    EXPECT_EQ(channel->channel(), Channel::opposd) << "resolved once, then kept";
}

// ---- creation and log forwarding
// ------------------------------------------------------------------------

TEST_F(ChannelLayerTest, CreationHidesTheScreenObjectsReportsLoadingAndStartsTheAnalytics) {
    GameObject* root = GameObject::Create("LumoManager");
    root->SetActive(false);
    auto* m = root->AddComponent<LumoManager>();
    m->m_eventManager = &events;
    m->quitObj = GameObject::Create("QuitDialog", root->transform());
    m->Banner = GameObject::Create("Banner", root->transform());
    calls.clear();
    root->SetActive(true);
    EXPECT_FALSE(m->quitObj->ActiveSelf());
    EXPECT_FALSE(m->Banner->ActiveSelf());
    EXPECT_EQ(root->scene(), &world->Scenes().KeepAliveScene());
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0]["call"], "statistics.custom_event");
    EXPECT_EQ(calls[0]["args"], (Record{{"id", "app_loading_show"}, {"label", "1"}}));
    EXPECT_EQ(calls[1]["call"], "initialize");
    EXPECT_EQ(calls[1]["sdk"], "analytics");
    EXPECT_THAT(logs.Labelled(), Contains("log: GA>>>初始化"));
}

TEST_F(ChannelLayerTest, ErrorsAndExceptionsBecomeDesignEvents) {
    MakeManager();
    engine::Log::Info("hello");
    engine::Log::Warning("careful");
    engine::Log::Error("broken");
    engine::Log::Exception("thrown");
    std::vector<std::string> events;
    for (const Record& r : calls)
        if (r["call"] == "design_event") events.push_back(r["args"]["name"]);
    EXPECT_EQ(events, (std::vector<std::string>{"Error", "Exception"}));
}

// ---- back key and quit dialog
// ------------------------------------------------------------------------------

TEST_F(ChannelLayerTest, TheBackKeyWaitsForTheHomeScreenAndOpensTheQuitDialogOnce) {
    LumoManager* m = MakeManager();
    Back();
    EXPECT_FALSE(m->quitObj->ActiveSelf()) << "before the home screen was reported";
    EXPECT_TRUE(Calls().empty());
    m->reportInMain = true;
    Back();
    EXPECT_TRUE(m->quitObj->ActiveSelf());
    EXPECT_TRUE(m->showQuitGame);
    EXPECT_EQ(engine::Time::TimeScale(), 0);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"ads.close mini_video", "ads.open_native_in_rect load_msg",
                                        "ads.open exit_game"}));
    calls.clear();
    Back();
    EXPECT_TRUE(Calls().empty()) << "the open dialog takes no second back key";
    EXPECT_TRUE(m->load_msg->gameObject()->ActiveSelf());
}

TEST_F(ChannelLayerTest, AStoreWithItsOwnExitDialogGetsTheBackKey) {
    engine::Settings::Set("channel.supports_exit_dialog", "true");
    LumoManager* m = MakeManager();
    m->reportInMain = true;
    Back();
    EXPECT_FALSE(m->quitObj->ActiveSelf());
    EXPECT_EQ(Calls("store.open"), (std::vector<std::string>{"store.open_exit_dialog"}));
}

TEST_F(ChannelLayerTest, ClosingTheDialogRestoresTheTimeScaleAndQuittingSetsItToOne) {
    LumoManager* m = MakeManager();
    int clicks = 0, token = 0;
    events.OnUiClickedSound.Add(nullptr, &token, [&] { ++clicks; });
    engine::Time::SetTimeScale(0.5f);
    m->ShowQuit();
    EXPECT_EQ(engine::Time::TimeScale(), 0);
    m->quitCloseButton->onClick.Raise();  // the dialog's "continue" button
    EXPECT_FALSE(m->quitObj->ActiveSelf());
    EXPECT_FALSE(m->load_msg->gameObject()->ActiveSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0.5f) << "the scale in force before, not 1";
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(m->pushItem->gameObject()->ActiveSelf()) << "the push item is not shown again";

    m->ShowQuit();
    EXPECT_FALSE(engine::Os::QuitRequested());
    m->quitGameButton->onClick.Raise();
    EXPECT_EQ(engine::Time::TimeScale(), 1);
    EXPECT_TRUE(engine::Os::QuitRequested());
}

// ---- adverts
// ------------------------------------------------------------------------------------------------

TEST_F(ChannelLayerTest, ReviewModeGrantsRewardsAtOnceAndKeepsThePushItemHidden) {
    LumoManager* m = MakeManager(/*pingCe=*/true);
    std::vector<bool> results;
    m->ShowRewardVideo(LumoVideoStr::dj_mfzs, [&](bool ok) { results.push_back(ok); });
    EXPECT_EQ(results, std::vector<bool>{true}) << "at once";
    engine::Settings::Set("channel.ads.dj_mfzs.ready", "false");
    EXPECT_TRUE(m->IsADReady(LumoVideoStr::dj_mfzs));
    m->SetPushItem(true);
    EXPECT_FALSE(m->pushItem->gameObject()->ActiveSelf());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ads.close mini_video"}));
}

TEST_F(ChannelLayerTest, TheRewardedVideoAnswersWithItsResultAndToastsAFailure) {
    struct Case {
        const char* ready;
        const char* result;
        bool granted;
        bool atOnce;
        std::vector<std::string> toasts;
    };
    for (const Case& c : {Case{"true", "success", true, false, {}},
                          Case{"true", "failed", false, false, {"视频播放失败!"}},
                          Case{"true", "not_ready", false, false, {"视频播放失败!"}},
                          Case{"false", "success", false, true, {"暂无视频广告，请稍后重试!"}}}) {
        SCOPED_TRACE(std::string("ready ") + c.ready + ", " + c.result);
        LumoManager* m = MakeManager();
        engine::Settings::Set("channel.ads.dj_mfzs.ready", c.ready);
        engine::Settings::Set("channel.ads.dj_mfzs.result", c.result);
        std::vector<bool> results;
        m->ShowRewardVideo(LumoVideoStr::dj_mfzs, [&](bool ok) { results.push_back(ok); });
        EXPECT_EQ(results.size(), c.atOnce ? 1u : 0u);
        world->Run(3);
        EXPECT_EQ(results, std::vector<bool>{c.granted});
        EXPECT_EQ(Toasts(m), c.toasts);
        Restart();
    }
}

TEST_F(ChannelLayerTest, ASecondAdvertClosesTheFirstPositionBeforeOpening) {
    LumoManager* m = MakeManager();
    m->ShowAD(LumoVideoStr::level_win);
    m->ShowAD(LumoVideoStr::level_up_oppo);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ads.open level_win", "ads.close level_win",
                                                 "ads.open level_up_oppo"}));
    EXPECT_EQ(m->lastAdName, LumoVideoStr::level_up_oppo);
    world->Run(3);
    EXPECT_EQ(std::count(logs.Labelled().begin(), logs.Labelled().end(), "log: 插屏回调"), 2)
        << "closed early or shown, one line each";
}

TEST_F(ChannelLayerTest, EveryFullScreenAdvertHoldsTheScreenUntilItsResult) {
    struct Case {
        const char* name;
        std::function<void(LumoManager*)> open;
        std::string heldAfterOpen;  // the events by then: O opened, C closed
        std::string after;
    };
    const auto reward = [](LumoManager* m) { m->ShowRewardVideo(LumoVideoStr::dj_mfzs, nullptr); };
    for (const Case& c :
         {Case{"the hint's video", reward, "O", "OC"},
          Case{"an interstitial", [](LumoManager* m) { m->ShowAD(LumoVideoStr::level_win); }, "O",
               "OC"},
          Case{"one over another",
               [](LumoManager* m) {
                   m->ShowAD(LumoVideoStr::level_win);
                   m->ShowRewardVideo(LumoVideoStr::dj_mfzs, nullptr);
               },
               "O", "OC"},
          Case{"a banner", [](LumoManager* m) { m->ShowBanner(); }, "", ""},
          Case{"not ready",
               [&](LumoManager* m) {
                   engine::Settings::Set("channel.ads.dj_mfzs.ready", "false");
                   m->ShowRewardVideo(LumoVideoStr::dj_mfzs, nullptr);
               },
               "", ""}}) {
        SCOPED_TRACE(c.name);
        events.Init();  // no handlers of the last case
        LumoManager* m = MakeManager();
        std::string seen;
        events.adEvents->OnChannelAdvertOpened.Add(nullptr, &seen, [&] { seen += 'O'; });
        events.adEvents->OnChannelAdvertClosed.Add(nullptr, &seen, [&] { seen += 'C'; });
        c.open(m);
        EXPECT_EQ(seen, c.heldAfterOpen);
        world->Run(3);
        EXPECT_EQ(seen, c.after);
        Restart();
    }
}

TEST_F(ChannelLayerTest, AtAWindowAnOpenAdvertShowsItsCardUntilItCloses) {
    engine::Settings::Set("channel.ad_seconds", "1");
    for (bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "windowed");
        engine::Os::SetHeadless(headless);
        LumoManager* m = MakeManager();
        GameObject* holder = GameObject::Create("AdvertCard", m->transform());
        auto* card = holder->AddComponent<LumoAdvertCard>();
        card->card = GameObject::Create("Card", holder->transform());
        card->card->SetActive(false);
        card->countdown = GameObject::Create("Countdown", card->card->transform())
                              ->AddComponent<engine::TextLabel>();
        m->ShowAD(LumoVideoStr::level_win);
        world->Run(2);
        EXPECT_EQ(card->card->ActiveSelf(), !headless);
        if (!headless) {
            EXPECT_FALSE(card->countdown->text.empty()) << "the seconds left are written";
        }
        world->Run(90);  // past the advert's second
        EXPECT_FALSE(card->card->ActiveSelf()) << "gone with the advert";
        engine::Os::SetHeadless(false);
        Restart();
    }
}

TEST_F(ChannelLayerTest, TheStorePagesSayWhatWouldOpen) {
    LumoManager* m = MakeManager();
    m->OpenPrivacyPolicy();
    m->OpenUserAgree();
    EXPECT_EQ(Calls("core."),
              (std::vector<std::string>{"core.open_privacy_policy", "core.open_user_agreement"}));
    EXPECT_EQ(Toasts(m).size(), 2u) << "each press is answered on screen";
}

TEST_F(ChannelLayerTest, TheBannerPlaceholderShowsInsideTheEditorAndInWindowedRuns) {
    struct Case {
        const char* editor;
        bool headless;
        bool shown;
    };
    for (Case c :
         {Case{"false", true, false}, Case{"true", true, true}, Case{"false", false, true}}) {
        SCOPED_TRACE(std::string("editor ") + c.editor +
                     (c.headless ? ", headless" : ", windowed"));
        LumoManager* m = MakeManager();
        engine::Settings::Set("app.editor", c.editor);
        engine::Os::SetHeadless(c.headless);
        m->ShowBanner();
        m->ShowBanner();
        EXPECT_EQ(m->Banner->ActiveSelf(), c.shown);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"ads.open banner"})) << "opened once";
        m->HideBanner();
        EXPECT_FALSE(m->Banner->ActiveSelf());
        EXPECT_FALSE(m->showBanner);
        engine::Os::SetHeadless(false);
        Restart();
    }
}

// ---- push item
// ------------------------------------------------------------------------------------------------

TEST_F(ChannelLayerTest, ThePushItemComesBackOnlyAfterBothBlockersAreGone) {
    LumoManager* m = MakeManager();
    int checks = 0, token = 0;
    LumoGameEvent::checkPush.Add(nullptr, &token, [&] { ++checks; });
    GameObject* a = GameObject::Create("Blocker A");
    GameObject* b = GameObject::Create("Blocker B");
    m->AddPushLimit(a->transform());
    m->AddPushLimit(b->transform());
    m->CheckAndShowPush();
    EXPECT_FALSE(m->pushItem->gameObject()->ActiveSelf()) << "blocked";
    m->LessAndCheckPush(a->transform());
    EXPECT_EQ(checks, 0) << "one blocker is still there";
    m->LessAndCheckPush(a->transform());  // not listed any more: nothing removed
    EXPECT_EQ(checks, 0);
    m->LessAndCheckPush(b->transform());
    EXPECT_EQ(checks, 1);
    m->CheckAndShowPush();
    EXPECT_TRUE(m->pushItem->gameObject()->ActiveSelf());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ads.open_native_in_rect_when_ready mini_video"}));
    LumoGameEvent::checkPush.Remove(nullptr, &token);
}

// ---- statistics
// -----------------------------------------------------------------------------------------------

TEST_F(ChannelLayerTest, TheLevelTimeIsReportedInWholeSecondsUpTo200) {
    struct Case {
        int seconds;
        bool tips;
        bool success;
        const char* time;
    };
    LumoManager* m = MakeManager();
    for (const Case& c :
         {Case{0, false, true, "0"}, Case{250, true, true, "200"}, Case{61, false, false, "61"}}) {
        m->TrackGameStart(7);
        EXPECT_FALSE(m->useTips);
        m->useTips = c.tips;
        world->Run(c.seconds * 60 + 10);
        m->TrackGameEnd(c.success, 7);
        const Record* ingame = Last("statistics.custom_event");
        ASSERT_NE(ingame, nullptr);
        EXPECT_EQ((*ingame)["args"]["id"], "self_ingame");
        EXPECT_EQ((*ingame)["args"]["attributes"],
                  (Record{{"level", "7"}, {"time", c.time}, {"tip", c.tips ? "1" : "0"}}))
            << c.seconds << " s";
        const Record* end =
            Last(c.success ? "statistics.level_finished" : "statistics.level_failed");
        ASSERT_NE(end, nullptr);
        EXPECT_EQ((*end)["args"], (Record{{"level", "7"}, {"score", ""}}));
    }
    EXPECT_EQ(Last("statistics.level_started")->at("args"), (Record{{"level", "7"}}));
}

TEST_F(ChannelLayerTest, TheGameClockStopsForTheQuitDialog) {
    LumoManager* m = MakeManager();
    m->TrackGameStart(1);
    m->ShowQuit();
    world->Run(600);
    m->CloseQuit();
    m->TrackGameEnd(true, 1);
    EXPECT_EQ(Last("statistics.custom_event")->at("args")["attributes"]["time"], "0");
}

// ---- server configuration
// -----------------------------------------------------------------------------------

TEST_F(ChannelLayerTest, TheAdvertTimerComesFromTheServersJgValue) {
    struct Case {
        const char* jg;
        const char* editor;
        int adTimer;
        bool error;
    };
    for (const Case& c : {Case{"45", "false", 45, false}, Case{"45", "true", 1000, false},
                          Case{"soon", "false", 90, true}, Case{"", "false", 90, true},
                          Case{"4.5", "false", 90, true}, Case{"12abc", "true", 90, true},
                          Case{" 30 ", "false", 30, false}}) {
        SCOPED_TRACE(std::string("jg '") + c.jg + "', editor " + c.editor);
        LumoManager* m = MakeManager();
        m->adTimer = 7;
        engine::Settings::Set("channel.config.jg", c.jg);
        engine::Settings::Set("app.editor", c.editor);
        m->GetServerConfig();
        world->Run(3);
        EXPECT_TRUE(m->IsGameParamInfoGot);
        EXPECT_EQ(m->adTimer, c.adTimer);
        const std::string line = std::string("log: GetGameParamInfo,result: True,jg:") + c.jg;
        EXPECT_THAT(logs.Labelled(), Contains(line));
        const std::vector<std::string>& messages = logs.Labelled();
        const bool logged = std::find(messages.begin(), messages.end(),
                                      "error: 后台数据配置有问题，解析出现错误!") != messages.end();
        EXPECT_EQ(logged, c.error);
        Restart();
    }
}

TEST_F(ChannelLayerTest, AFailedServerRequestCanBeAskedAgain) {
    LumoManager* m = MakeManager();
    engine::Settings::Set("channel.game_config_succeeds", "false");
    m->GetServerConfig();
    world->Run(3);
    EXPECT_FALSE(m->IsGameParamInfoGot);
    EXPECT_EQ(m->adTimer, 90);
    EXPECT_NE(std::find(logs.Labelled().begin(), logs.Labelled().end(),
                        "log: GetGameParamInfo,result: False,jg:90"),
              logs.Labelled().end());
    engine::Settings::Set("channel.game_config_succeeds", "true");
    m->GetServerConfig();
    world->Run(3);
    EXPECT_TRUE(m->IsGameParamInfoGot);
    calls.clear();
    m->GetServerConfig();
    EXPECT_EQ(Last("core.request_game_config"), nullptr) << "asked no more once received";
}

TEST_F(ChannelLayerTest, TheFeedbackPanelShowsTheServeAddress) {
    LumoManager* m = MakeManager();
    int clicks = 0, token = 0;
    events.OnUiClickedSound.Add(nullptr, &token, [&] { ++clicks; });
    m->ShowVivoFk();
    EXPECT_TRUE(m->vivoFkObj->ActiveSelf());
    EXPECT_EQ(m->vivoEmail->text, "service@vorlane.games");
    EXPECT_EQ(m->GetOppoConfig(), "service@vorlane.games");
    m->vivoFkCloseButton->onClick.Raise();
    EXPECT_FALSE(m->vivoFkObj->ActiveSelf());
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace game
