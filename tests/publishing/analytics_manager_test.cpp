// Level analytics: completion and failure times on the real-time clock, the one failure per
// measurement, the last video's length taken off a completion, a time-scale pause that changes
// nothing, the restart after an interstitial, and a video result with no start seen (the
// channel's hint), which takes nothing off. Reports are read from the stand-in SDKs' records.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "channel/lumo_channel.h"
#include "channel/lumo_manager.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/platform/preferences.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "levels/level_sequence.h"
#include "publishing/analytics_manager.h"
#include "tests/support/channel_singletons.h"
#include "tests/support/game_rig.h"

namespace game {
namespace {

namespace fs = std::filesystem;

constexpr double kStep = 0.25;  // real seconds a frame, so every wait below is exact

class AnalyticsManagerTest : public ::testing::Test, public testsupport::GameRig {
  protected:
    AnalyticsManagerTest() : GameRig("analytics") {}
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::sdk::LoadSdkConfigs(RUBOUT_DEFAULT_ASSET_DIR);
        LumoManager::DeclareSettings();
        engine::WorldOptions options;
        options.fixedStep = kStep;
        options.maximumDeltaTime = 1.0;
        world = std::make_unique<engine::World>(options);
        sdk = std::make_unique<engine::sdk::StandIns>(engine::sdk::TextTables{}, fs::path{});
        sdk->Attach(*world);
        world->Step();
        traceId = engine::Trace::AddListener([this](const engine::Trace::Record& r) {
            if (r.value("kind", "") != "sdk") return;
            const std::string call = r["call"].get<std::string>();
            if (call.starts_with("track_level_"))
                reports.push_back(call.substr(12) + " " +
                                  std::to_string(r["args"]["level"].get<int>()) +
                                  (r["args"].contains("seconds")
                                       ? " " + std::to_string(r["args"]["seconds"].get<int>())
                                       : ""));
            if (call == "statistics.level_started" || call == "statistics.level_finished")
                channel.push_back(call.substr(11) + " " + r["args"]["level"].get<std::string>());
        });
        analytics.m_eventManager = &events;
        analytics.m_dataManager = &data;
        analytics.Init();
        data.SetLevelIndex(6);  // level 7
    }
    void TearDown() override {
        engine::Trace::RemoveListener(traceId);
        sdk.reset();
        world.reset();
        engine::Log::SetEcho(true);
    }
    void Advance(double seconds) { world->Run(static_cast<int>(std::lround(seconds / kStep))); }
    ErasingEvents& Erasing() { return *events.erasingEvents; }
    AdEvents& Ads() { return *events.adEvents; }
    // One hint video: its start, `length` seconds, then its result.
    void Video(double length, bool rewarded = true) {
        Ads().OnRewardVideoStarted.Raise();
        Advance(length);
        (rewarded ? Ads().OnRewardedReturnedTrue : Ads().OnRewardedReturnedFalse).Raise();
    }

    testsupport::FreshChannelSingletons singletons;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::sdk::StandIns> sdk;
    AnalyticsManager analytics;
    std::vector<std::string> reports;  // "started 7", "completed 7 12", "failed 7 3"
    std::vector<std::string> channel;  // "level_started 7", "level_finished 7"
    int traceId = 0;
};

TEST_F(AnalyticsManagerTest, AWinWithoutVideoReportsTheWholeSecondsSinceTheLevelStarted) {
    Erasing().OnLevelStarted.Raise();
    Advance(12.75);
    Erasing().OnLevelWon.Raise();
    EXPECT_EQ(reports, (std::vector<std::string>{"started 7", "completed 7 12"}));
    EXPECT_EQ(channel, (std::vector<std::string>{"level_started 7", "level_finished 7"}));
}

TEST_F(AnalyticsManagerTest, OnlyTheFirstVideoStartOfAMeasurementReportsAFailure) {
    Erasing().OnLevelStarted.Raise();
    Advance(3.5);
    Ads().OnRewardVideoStarted.Raise();
    Advance(4);
    Ads().OnRewardVideoStarted.Raise();
    EXPECT_EQ(reports, (std::vector<std::string>{"started 7", "failed 7 3"}));
    // The channel hears of starts and completions only.
    EXPECT_EQ(channel, (std::vector<std::string>{"level_started 7"}));
    // A new level opens a new measurement with its own failure.
    Erasing().OnLevelStarted.Raise();
    Advance(1);
    Ads().OnRewardVideoStarted.Raise();
    EXPECT_EQ(reports.back(), "failed 7 1");
}

TEST_F(AnalyticsManagerTest, AWinTakesOffTheLastVideosLengthOnly) {
    struct Case {
        const char* name;
        std::vector<double> videos;  // lengths, each after 2 s of play
        bool rewarded;
        double seconds;
    };
    // Play: 2 s before each video, 3 s after the last one.
    for (const Case& c : {Case{"one video", {4}, true, 2 + 4 + 3 - 4},
                          Case{"one video, not rewarded", {4}, false, 2 + 4 + 3 - 4},
                          Case{"two videos", {4, 1.5}, true, 2 + 4 + 2 + 1.5 + 3 - 1.5},
                          Case{"three videos", {1, 5, 2}, true, 2 + 1 + 2 + 5 + 2 + 2 + 3 - 2}}) {
        reports.clear();
        Erasing().OnLevelStarted.Raise();
        for (double length : c.videos) {
            Advance(2);
            Video(length, c.rewarded);
        }
        Advance(3);
        Erasing().OnLevelWon.Raise();
        ASSERT_FALSE(reports.empty()) << c.name;
        EXPECT_EQ(reports.back(), "completed 7 " + std::to_string(static_cast<int>(c.seconds)))
            << c.name;
    }
}

TEST_F(AnalyticsManagerTest, PausingTheTimeScaleChangesNoMeasuredTime) {
    engine::Time::SetTimeScale(0);
    Erasing().OnLevelStarted.Raise();
    Advance(2);
    Video(3);
    Advance(5.25);
    Erasing().OnLevelWon.Raise();
    EXPECT_EQ(reports, (std::vector<std::string>{"started 7", "failed 7 2", "completed 7 7"}));
}

TEST_F(AnalyticsManagerTest, AnInterstitialRestartsTheMeasurementWithTheLevelNumberOfThatMoment) {
    // Levels 1 to 4 raise no interstitial: measured from the level start.
    data.SetLevelIndex(2);
    Erasing().OnLevelStarted.Raise();
    Advance(9);
    Erasing().OnLevelWon.Raise();
    EXPECT_EQ(reports, (std::vector<std::string>{"started 3", "completed 3 9"}));

    // From level 5 the interstitial of the level start finishes later: measured from there.
    reports.clear();
    data.SetLevelIndex(4);
    Erasing().OnLevelStarted.Raise();
    Advance(6);
    data.SetLevelIndex(5);
    Ads().OnInterstitialFinished.Raise();
    Advance(4);
    Erasing().OnLevelWon.Raise();
    EXPECT_EQ(reports, (std::vector<std::string>{"started 5", "completed 6 4"}));
}

TEST_F(AnalyticsManagerTest, AVideoResultWithNoStartSeenTakesNothingOffAndReportsNoFailure) {
    // The channel's hint video raises only its result: no failure, and the win reports the whole
    // seconds since the measurement began instead of a time measured from the clock's zero.
    Advance(100);  // the clock is far from zero, so a start time of 0 would show
    Erasing().OnLevelStarted.Raise();
    Advance(5);
    Ads().OnRewardedReturnedTrue.Raise();
    Advance(6.5);
    Erasing().OnLevelWon.Raise();
    EXPECT_EQ(reports, (std::vector<std::string>{"started 7", "completed 7 11"}));

    // A video seen in an earlier measurement does not count either (its start fails the
    // measurement that was open then, 11.5 s in).
    reports.clear();
    Video(2);
    Erasing().OnLevelStarted.Raise();
    Advance(3);
    Ads().OnRewardedReturnedFalse.Raise();
    Advance(1);
    Erasing().OnLevelWon.Raise();
    EXPECT_EQ(reports, (std::vector<std::string>{"failed 7 11", "started 7", "completed 7 4"}));
}

}  // namespace
}  // namespace game
