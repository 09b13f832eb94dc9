// The channel and analytics stand-ins through the game's interface: advert results per position
// on a later frame, the full-screen placeholder's time, natives and banner, enabled-at-level,
// configuration values and request, statistics and store calls recorded.
#include <gtest/gtest.h>

#include "channel/analytics_sdk.h"
#include "channel/lumo_sdk.h"
#include "engine/platform/os.h"
#include "tests/engine/sdk/sdk_test_support.h"

namespace engine::sdktest {
namespace {

using game::LumoAds;
using game::LumoCore;
using ChannelTest = SdkTest;

struct Result {
    int calls = 0, result = 99;
    LumoAds::ResultCallback Callback() {
        return [this](int r, const std::string&) {
            ++calls;
            result = r;
        };
    }
};

TEST_F(ChannelTest, OpeningGivesThePositionsResultOnALaterFrame) {
    struct Case {
        const char* position;
        const char* ready;
        const char* result;
        int expected;
    };
    Start();
    Settings::Set("channel.ad_seconds", "0");
    for (const Case& c : {Case{"dj_mfzs", "true", "success", LumoAds::kSuccess},
                          Case{"dj_mfzs", "true", "failed", LumoAds::kFailed},
                          Case{"dj_mfzs", "false", "success", LumoAds::kNotReady},
                          Case{"level_win", "true", "not_ready", LumoAds::kNotReady},
                          Case{"banner", "true", "success", LumoAds::kSuccess},
                          Case{"nowhere", "true", "success", LumoAds::kFailed}}) {
        SCOPED_TRACE(std::string(c.position) + " ready " + c.ready + " " + c.result);
        if (std::string(c.position) != "nowhere") {
            Settings::Set(std::string("channel.ads.") + c.position + ".ready", c.ready);
            Settings::Set(std::string("channel.ads.") + c.position + ".result", c.result);
        }
        Result r;
        LumoAds::Open(c.position, r.Callback());
        EXPECT_EQ(r.calls, 0) << "never inside Open";
        Step();
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.result, c.expected);
        Step(3);
        EXPECT_EQ(r.calls, 1) << "once";
        EXPECT_EQ(Calls("ads.result").back()["args"]["result"], c.expected);
    }
}

TEST_F(ChannelTest, AFullScreenAdvertStaysOpenForItsTimeThenCloses) {
    Start();
    Settings::Set("channel.ad_seconds", "0.5");
    Step();
    Result r;
    LumoAds::Open("level_win", r.Callback());
    EXPECT_EQ(sdk_->GetChannel().OpenAdvert(), "level_win");
    Step(29);
    EXPECT_EQ(sdk_->GetChannel().OpenAdvert(), "level_win");
    EXPECT_EQ(r.calls, 0);
    Step();
    EXPECT_EQ(sdk_->GetChannel().OpenAdvert(), "");
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.result, LumoAds::kSuccess);

    Os::SetHeadless(true);  // headless runs use their own time, 0 by default
    Result h;
    LumoAds::Open("dj_mfzs", h.Callback());
    Step();
    Os::SetHeadless(false);
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(sdk_->GetChannel().OpenAdvert(), "");
}

TEST_F(ChannelTest, ClosingOrReplacingAnOpenAdvertEndsItAsFailed) {
    Start();
    Settings::Set("channel.ad_seconds", "5");
    Result first, second;
    LumoAds::Open("level_win", first.Callback());
    LumoAds::Open("exit_game", second.Callback());
    EXPECT_EQ(sdk_->GetChannel().OpenAdvert(), "exit_game");
    Step();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.result, LumoAds::kFailed);
    LumoAds::Close("exit_game");
    EXPECT_EQ(sdk_->GetChannel().OpenAdvert(), "");
    EXPECT_EQ(second.calls, 0);
    Step();
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.result, LumoAds::kFailed);
}

TEST_F(ChannelTest, NativesAndTheBannerShowUntilClosed) {
    Start();
    Channel& channel = sdk_->GetChannel();
    Rect slot{10, 20, 300, 100};
    LumoAds::OpenNativeInRect(slot, "load_msg");
    ASSERT_TRUE(channel.ShownNatives().contains("load_msg"));
    EXPECT_EQ(channel.ShownNatives().at("load_msg"), slot);
    Settings::Set("channel.ads.mini_video.ready", "false");
    LumoAds::OpenNativeInRect(slot, "mini_video");
    EXPECT_FALSE(channel.ShownNatives().contains("mini_video")) << "not ready: nothing shown";
    LumoAds::OpenNativeInRectWhenReady(slot, "mini_video");
    Step(2);
    EXPECT_FALSE(channel.ShownNatives().contains("mini_video"));
    Settings::Set("channel.ads.mini_video.ready", "true");
    Step();
    EXPECT_TRUE(channel.ShownNatives().contains("mini_video")) << "shown once ready";
    LumoAds::Close("mini_video");
    EXPECT_FALSE(channel.ShownNatives().contains("mini_video"));
    LumoAds::Open("banner", nullptr);
    EXPECT_TRUE(channel.BannerShown());
    LumoAds::Close("banner");
    EXPECT_FALSE(channel.BannerShown());
}

TEST_F(ChannelTest, ReadinessAndEnabledAtLevelComeFromTheConfig) {
    Write(
        "assets/config/channel.json",
        R"({"ads": {"level_win": {"from_level": 2}, "exit_game": {"enabled": false, "ready": false}}})");
    Start();
    struct Case {
        const char* position;
        int level;
        bool enabled;
    };
    for (const Case& c :
         {Case{"level_win", 0, false}, Case{"level_win", 1, false}, Case{"level_win", 2, true},
          Case{"level_win", 40, true}, Case{"dj_mfzs", 0, true}, Case{"exit_game", 5, false},
          Case{"nowhere", 5, false}}) {
        EXPECT_EQ(LumoAds::IsEnabledAtLevel(c.position, c.level), c.enabled)
            << c.position << " " << c.level;
    }
    EXPECT_TRUE(LumoAds::IsReady("dj_mfzs"));
    EXPECT_FALSE(LumoAds::IsReady("exit_game"));
    EXPECT_FALSE(LumoAds::IsReady("nowhere"));
}

TEST_F(ChannelTest, CoreValuesAndTheGameConfigRequest) {
    Write("assets/config/channel.json", R"({"name": "oppo", "config": {"jg": "45"}})");
    Start();
    EXPECT_EQ(LumoCore::Channel(), "oppo");
    EXPECT_EQ(LumoCore::ConfigValue("jg"), "45");
    EXPECT_EQ(LumoCore::GameConfigXmlValue("serve"), "service@vorlane.games");
    EXPECT_EQ(LumoCore::ConfigValue("nothing"), "");

    std::vector<bool> results;
    LumoCore::SetGameConfigCallback([&](bool ok) { results.push_back(ok); });
    LumoCore::RequestGameConfig(1);
    EXPECT_TRUE(results.empty()) << "never inside the request";
    Step();
    EXPECT_EQ(results, std::vector<bool>{true});
    Settings::Set("channel.game_config_succeeds", "false");
    LumoCore::RequestGameConfig(1);
    Step(2);
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_EQ(Calls("core.request_game_config")[0]["args"]["version"], 1);
}

TEST_F(ChannelTest, StatisticsStoreAndAnalyticsCallsAreRecordedWithTheirArguments) {
    Start();
    game::LumoStatistics::CustomEvent("app_loading_show", "1");
    game::LumoStatistics::CustomEvent("self_ingame", {{"level", "3"}, {"tips", "1"}});
    game::LumoStatistics::LevelStarted("3");
    game::LumoStatistics::LevelFinished("3");
    game::LumoStatistics::LevelFailed("4", "");
    EXPECT_FALSE(game::LumoStore::SupportsExitDialog());
    game::LumoStore::OpenExitDialog();
    game::LumoStore::OpenMoreGames();
    LumoCore::OpenPrivacyPolicy();
    LumoCore::OpenUserAgreement();
    game::AnalyticsSdk::Initialize();
    game::AnalyticsSdk::DesignEvent("Error");
    Settings::Set("analytics.enabled", "false");
    game::AnalyticsSdk::DesignEvent("Exception");  // recorded, not queued

    struct Expect {
        const char* sdk;
        const char* call;
        nlohmann::json args;
    };
    std::vector<Expect> expected = {
        {"channel", "statistics.custom_event", {{"id", "app_loading_show"}, {"label", "1"}}},
        {"channel",
         "statistics.custom_event",
         {{"id", "self_ingame"}, {"attributes", {{"level", "3"}, {"tips", "1"}}}}},
        {"channel", "statistics.level_started", {{"level", "3"}}},
        {"channel", "statistics.level_finished", {{"level", "3"}, {"score", ""}}},
        {"channel", "statistics.level_failed", {{"level", "4"}, {"score", ""}}},
        {"channel", "store.supports_exit_dialog", nlohmann::json::object()},
        {"channel", "store.open_exit_dialog", nlohmann::json::object()},
        {"channel", "store.open_more_games", nlohmann::json::object()},
        {"channel", "core.open_privacy_policy", nlohmann::json::object()},
        {"channel", "core.open_user_agreement", nlohmann::json::object()},
        {"analytics", "initialize", {{"build", "1.0.0"}}},
        {"analytics", "design_event", {{"name", "Error"}}},
        {"analytics", "design_event", {{"name", "Exception"}}}};
    ASSERT_EQ(records_.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(records_[i]["sdk"], expected[i].sdk) << i;
        EXPECT_EQ(records_[i]["call"], expected[i].call) << i;
        EXPECT_EQ(nlohmann::json::parse(records_[i]["args"].dump()), expected[i].args) << i;
    }
    EXPECT_EQ(Outbox().size(), expected.size() - 1) << "a disabled analytics SDK queues nothing";
}

TEST_F(ChannelTest, WithoutStandInsACallThrowsNamingThem) {
    EXPECT_THROW(LumoCore::Channel(), MissingReferenceError);
}

}  // namespace
}  // namespace engine::sdktest
