// The publishing stand-in through the game's interface: initialisation over real time with
// progress, the game configuration, texts in both languages, inert adverts, and every call
// traced and queued in the outbox.
#include <gtest/gtest.h>

#include "publishing/ovrin_sdk.h"
#include "tests/engine/sdk/sdk_test_support.h"

namespace engine::sdktest {
namespace {

using game::OvrinConfig;
using game::OvrinLanguage;
using game::OvrinSdk;
using PublishingTest = SdkTest;

TEST_F(PublishingTest, InitialisationFinishesAfterItsTimeOnALaterFrame) {
    struct Case {
        const char* seconds;
        bool never;
        int readyFrame;  // -1: never within 120 frames
    };
    for (const Case& c :
         {Case{"0.3", false, 19}, Case{"0", false, 1}, Case{"1", false, 61}, Case{"0", true, -1}}) {
        SCOPED_TRACE(std::string("init_seconds ") + c.seconds + (c.never ? " never" : ""));
        sdk_.reset();
        world_.reset();
        Start();
        Settings::Set("publishing.init_seconds", c.seconds);
        Settings::Set("publishing.init_never", c.never ? "true" : "false");
        int ready = 0;
        OvrinConfig config;
        config.remoteConfigUpdated = [&] { ++ready; };
        OvrinSdk::Initialize(config);  // before the first frame, as at application start
        EXPECT_FALSE(OvrinSdk::IsInitialized()) << "never inside the call";
        float last = 0;
        int readyFrame = -1;
        for (int frame = 1; frame <= 120 && readyFrame < 0; ++frame) {
            Step();
            float p = OvrinSdk::InitializationProgress();
            EXPECT_GE(p, last);
            last = p;
            if (OvrinSdk::IsInitialized())
                readyFrame = frame;
            else
                EXPECT_LT(p, 1.0f);
        }
        EXPECT_EQ(readyFrame, c.readyFrame);
        EXPECT_EQ(OvrinSdk::InitializationProgress(), c.never ? 0.0f : 1.0f);
        Step(5);
        EXPECT_EQ(ready, c.never ? 0 : 1) << "the remote-config callback runs once, when ready";
    }
}

TEST_F(PublishingTest, TheConfigRecordHasItsDefaultsAndIsKept) {
    Start();
    OvrinSdk::DeclareSettings();  // the record's defaults come from these settings
    Settings::Set("app.attribution_key", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    OvrinConfig c;
    EXPECT_EQ(c.appKey, "");
    EXPECT_EQ(c.bannerAdUnitId, "");
    EXPECT_EQ(c.interstitialAdUnitId, "");
    EXPECT_EQ(c.rewardedAdUnitId, "");
    EXPECT_EQ(c.tenjinApiKey, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_FALSE(c.attributionConfigUpdate);
    EXPECT_FALSE(c.remoteConfigUpdated);
    EXPECT_EQ(c.overrideSystemLanguage, OvrinLanguage::ChineseSimplified);
    EXPECT_EQ(c.overrideAnalyticSegment, -1);
    EXPECT_FALSE(c.customNotificationRequest);
    EXPECT_EQ(OvrinSdk::ApplicationKey(), "vorlane");

    c.appKey = OvrinSdk::ApplicationKey();
    OvrinSdk::Initialize(c);
    EXPECT_EQ(OvrinSdk::Config().appKey, "vorlane");
    OvrinSdk::Config().overrideSystemLanguage = OvrinLanguage::English;
    EXPECT_EQ(OvrinSdk::Config().overrideSystemLanguage, OvrinLanguage::English);
    auto init = Calls("initialize");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0]["args"]["config"]["appKey"], "vorlane");
    EXPECT_EQ(init[0]["args"]["language"], "zh-Hans");
}

TEST_F(PublishingTest, TheGameConfigComesFromTheFileAndMissingKeysAreZeroOrEmpty) {
    Write("assets/config/publishing.json", R"({"game_settings": {"gameplay_zephPromo": 1}})");
    Start();
    game::OvrinGameConfig g = OvrinSdk::GameConfig();
    EXPECT_EQ(g.gameplay_zephPromo, 1);
    EXPECT_EQ(g.gameplay_sequence1, "");
    Settings::Set("publishing.game_settings.gameplay_sequence1", "3,1,2");
    EXPECT_EQ(OvrinSdk::GameConfig().gameplay_sequence1, "3,1,2");
    EXPECT_FALSE(OvrinSdk::IsPremium());
    Settings::Set("publishing.premium", "true");
    EXPECT_TRUE(OvrinSdk::IsPremium());
}

TEST_F(PublishingTest, TextsFollowTheLanguageOverrideAndChangeLanguage) {
    Start();
    OvrinSdk::Initialize(OvrinConfig{});
    EXPECT_EQ(OvrinSdk::LocalizedText("loading"), "加载中");
    EXPECT_EQ(OvrinSdk::LevelDescription(2), "找到钥匙");
    OvrinSdk::ChangeLanguage(OvrinLanguage::English);
    EXPECT_EQ(OvrinSdk::LocalizedText("loading"), "Loading…");
    std::string three = "3";
    EXPECT_EQ(OvrinSdk::LocalizedText("level_title", &three), "Level 3");
    EXPECT_EQ(OvrinSdk::LevelDescription(1), "Rub out the cloud");
    EXPECT_EQ(OvrinSdk::LevelDescription(0), "") << "positions are 1-based";
    EXPECT_EQ(OvrinSdk::LevelDescription(3), "");
    EXPECT_TRUE(OvrinSdk::HasLocalizedMessage("loading"));
    EXPECT_FALSE(OvrinSdk::HasLocalizedMessage("nope"));
    EXPECT_EQ(OvrinSdk::LocalizedText("nope"), "nope") << "an unknown key reads as itself";
    OvrinSdk::ChangeLanguage(OvrinLanguage::Japanese);
    EXPECT_EQ(OvrinSdk::LocalizedText("loading"), "Loading…") << "no Japanese file: English";
    EXPECT_EQ(OvrinSdk::Config().overrideSystemLanguage, OvrinLanguage::ChineseSimplified);
}

TEST_F(PublishingTest, AdvertsAreInertAndCloseInsideTheShowCall) {
    Start();
    EXPECT_TRUE(OvrinSdk::IsRewardedAvailable("hint"));
    EXPECT_TRUE(OvrinSdk::IsInterstitialAvailable("level_end"));
    int rewarded = 0, interstitial = 0;
    OvrinSdk::ShowRewarded("hint", [&](bool success) { rewarded += success ? 1 : 100; });
    EXPECT_EQ(rewarded, 1);
    OvrinSdk::ShowInterstitial("level_end", [&] { ++interstitial; });
    EXPECT_EQ(interstitial, 1);
    Step(3);
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(interstitial, 1) << "each close callback runs once";
    OvrinSdk::ShowRatePrompt();
    EXPECT_EQ(Calls("show_rate_prompt").size(), 1u);
}

TEST_F(PublishingTest, EveryCallIsTracedAndQueuedTheSameWay) {
    Start();
    Step();
    OvrinSdk::TrackLevelStarted(4);
    OvrinSdk::TrackLevelCompleted(4, 37);
    OvrinSdk::TrackLevelFailed(5, 12);
    OvrinSdk::HideBanner();
    OvrinSdk::RevokeConsent();
    for (int i = 0; i < 5; ++i) OvrinSdk::IsInitialized();  // polled: recorded once

    std::vector<std::string> calls;
    for (const auto& r : records_) calls.push_back(r["call"]);
    EXPECT_EQ(calls, (std::vector<std::string>{"track_level_started", "track_level_completed",
                                               "track_level_failed", "hide_banner",
                                               "revoke_consent", "is_initialized"}));
    EXPECT_EQ(records_[1]["sdk"], "publishing");
    EXPECT_EQ(records_[1]["args"], (Trace::Record{{"level", 4}, {"seconds", 37}}));
    EXPECT_EQ(records_[5]["result"], false);

    auto outbox = Outbox();
    ASSERT_EQ(outbox.size(), records_.size());
    for (size_t i = 0; i < outbox.size(); ++i) {
        EXPECT_EQ(outbox[i]["sdk"], records_[i]["sdk"]);
        EXPECT_EQ(outbox[i]["call"], records_[i]["call"]);
        EXPECT_EQ(outbox[i]["args"], records_[i]["args"]);
        EXPECT_EQ(outbox[i]["frame"], records_[i]["frame"]);
    }
}

}  // namespace
}  // namespace engine::sdktest
