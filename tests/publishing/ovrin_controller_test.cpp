// The advert controller: interstitials from level 5 and never for premium players, and the
// rewarded request behind the ping answer (no connection, available at once, the retries and a
// game segment that closes while they wait). Events are read from the hub, SDK calls from the
// stand-in's trace records.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/platform/preferences.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "levels/level_sequence.h"
#include "publishing/ovrin_controller.h"
#include "tests/support/game_rig.h"

namespace game {
namespace {

namespace fs = std::filesystem;

class OvrinControllerTest : public ::testing::Test, public testsupport::GameRig {
  protected:
    OvrinControllerTest() : GameRig("ovrin") {}
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::sdk::LoadSdkConfigs(RUBOUT_DEFAULT_ASSET_DIR);
        world = std::make_unique<engine::World>();
        sdk = std::make_unique<engine::sdk::StandIns>(engine::sdk::TextTables{}, fs::path{});
        sdk->Attach(*world);
        traceId = engine::Trace::AddListener([this](const engine::Trace::Record& r) {
            if (r.value("kind", "") == "sdk") log.push_back("sdk:" + r["call"].get<std::string>());
        });
        ads.m_eventManager = &events;
        ads.dataManager = &data;
        ads.Init();
        AdEvents& a = *events.adEvents;
        for (engine::CallbackList* list :
             {&a.PingStarted, &a.OnRewardVideoStarted, &a.OnInterstitialStarted,
              &a.OnInterstitialFinished, &a.BadConnectionPopUp, &a.NoConnectionPopUp}) {
            list->Add(nullptr, list, [this, list] { log.push_back(list->Name()); });
        }
    }
    void TearDown() override {
        engine::Trace::RemoveListener(traceId);
        sdk.reset();
        world.reset();
        engine::Log::SetEcho(true);
    }
    // Only the hub's events, in order.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const auto& e : log)
            if (!e.starts_with("sdk:") && !e.starts_with("callback")) out.push_back(e);
        return out;
    }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(log.begin(), log.end(), name));
    }
    // A rewarded request whose callback writes into the log.
    void Request() {
        ads.ShowReward(OvrinReward::HINT,
                       [this](bool ok) { log.push_back(ok ? "callback:true" : "callback:false"); });
    }

    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::sdk::StandIns> sdk;
    OvrinController ads;
    std::vector<std::string> log;
    int traceId = 0;
};

TEST_F(OvrinControllerTest, InterstitialsStartAtLevelFiveAndNeverForPremiumPlayers) {
    struct Case {
        int levelNum;
        bool premium;
        std::vector<std::string> events;
    };
    const std::vector<std::string> shown{"OnInterstitialStarted", "OnInterstitialFinished"};
    for (const Case& c :
         {Case{1, false, {}}, Case{4, false, {}}, Case{5, false, shown}, Case{12, false, shown},
          Case{4, true, {}}, Case{5, true, {}}, Case{40, true, {}}}) {
        log.clear();
        data.SetLevelIndex(c.levelNum - 1);
        engine::Settings::Set("publishing.premium", c.premium ? "true" : "false");
        ads.ShowInterstitial(OvrinInterstitial::AFTER_LEVEL);
        EXPECT_EQ(Events(), c.events) << "level " << c.levelNum << (c.premium ? ", premium" : "");
        EXPECT_EQ(Count("sdk:show_interstitial"), c.events.empty() ? 0 : 1)
            << "level " << c.levelNum;
    }
}

TEST_F(OvrinControllerTest, ANoConnectionAnswerRaisesThePopUpOnceAndNeverCallsBack) {
    data.SetGameSegment(true);
    Request();
    events.adEvents->PingFailed.Raise();
    world->Run(400);  // longer than every wait of the sequence
    EXPECT_EQ(Events(), (std::vector<std::string>{"PingStarted", "NoConnectionPopUp"}));
    EXPECT_EQ(Count("callback:true") + Count("callback:false"), 0);
    EXPECT_EQ(Count("sdk:show_rewarded"), 0);
}

TEST_F(OvrinControllerTest,
       AVideoAvailableAtOnceIsShownWithoutWaitingAndCallsBackBeforeItsStartEvent) {
    data.SetGameSegment(true);
    Request();
    events.adEvents->PingResolved.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"PingStarted", "sdk:is_rewarded_available",
                                             "sdk:show_rewarded", "callback:true",
                                             "OnRewardVideoStarted"}))
        << "all within the ping answer, no frame passes";
    EXPECT_EQ(ads.currAdPlace, std::optional<std::string>(OvrinReward::HINT));
}

// The availability is asked up to three times, 2.5 s apart; the game segment decides at the end.
TEST_F(OvrinControllerTest, TheRetriesAndAGameSegmentThatClosesWhileTheyWait) {
    struct Case {
        const char* name;
        std::vector<bool> answers;  // availability, question by question
        bool segmentAtTheEnd;
        std::vector<std::string> events;  // after PingStarted
        int questions;
    };
    for (const Case& c : {
             Case{"second question succeeds", {false, true}, true, {"OnRewardVideoStarted"}, 2},
             Case{"third question succeeds",
                  {false, false, true},
                  true,
                  {"OnRewardVideoStarted"},
                  3},
             Case{"never available", {false, false, false}, true, {"BadConnectionPopUp"}, 3},
             Case{"success after the segment closed", {false, false, true}, false, {}, 3},
             Case{"failure after the segment closed", {false, false, false}, false, {}, 3},
         }) {
        log.clear();
        int asked = 0;
        ads.rewardedAvailability = [&](const std::string& placement) {
            EXPECT_EQ(placement, OvrinReward::HINT);
            return c.answers.at(static_cast<size_t>(asked++));
        };
        data.SetGameSegment(true);
        Request();
        events.adEvents->PingResolved.Raise();
        EXPECT_EQ(asked, 1) << c.name;
        data.SetGameSegment(c.segmentAtTheEnd);
        world->Run(140);  // under 2.5 s
        EXPECT_EQ(asked, 1) << c.name << ": the second question comes after 2.5 s";
        world->Run(400);
        std::vector<std::string> expected{"PingStarted"};
        expected.insert(expected.end(), c.events.begin(), c.events.end());
        EXPECT_EQ(Events(), expected) << c.name;
        EXPECT_EQ(asked, c.questions) << c.name;
        const bool shown = !c.events.empty() && c.events[0] == "OnRewardVideoStarted";
        EXPECT_EQ(Count("callback:true"), shown ? 1 : 0) << c.name;
        EXPECT_EQ(Count("callback:false"), 0) << c.name;
    }
}

TEST_F(OvrinControllerTest, ANewerRequestsPlacementAndCallbackAreTheOnesShown) {
    std::vector<std::string> calledBack;
    int asked = 0;
    ads.rewardedAvailability = [&](const std::string&) { return ++asked > 1; };
    data.SetGameSegment(true);
    ads.ShowReward("first", [&](bool) { calledBack.push_back("first"); });
    events.adEvents->PingResolved.Raise();
    ads.ShowReward("second", [&](bool) { calledBack.push_back("second"); });
    world->Run(200);
    EXPECT_EQ(calledBack, (std::vector<std::string>{"second"}));
}

TEST_F(OvrinControllerTest, TheRatePromptRaisesNothing) {
    ads.ShowRateUsPopup();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Count("sdk:show_rate_prompt"), 1);
}

}  // namespace
}  // namespace game
