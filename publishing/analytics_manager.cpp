#include "publishing/analytics_manager.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "channel/lumo_manager.h"
#include "engine/core/time.h"
#include "publishing/ovrin_sdk.h"

namespace game {
namespace {

double Now() {
    return engine::Time::RealtimeSinceStartup();
}

// Whole seconds, truncated toward zero.
int WholeSeconds(double seconds) {
    return static_cast<int>(seconds);
}

}  // namespace

void AnalyticsManager::Init() {
    ErasingEvents& erasing = *m_eventManager->erasingEvents;
    AdEvents& ads = *m_eventManager->adEvents;
    erasing.OnLevelStarted.Add(this, &AnalyticsManager::LevelStarted);
    erasing.OnLevelWon.Add(this, &AnalyticsManager::LevelFinished);
    ads.OnInterstitialFinished.Add(this, &AnalyticsManager::ResetData);
    ads.OnRewardVideoStarted.Add(this, &AnalyticsManager::FailedLevel);
    ads.OnRewardVideoStarted.Add(this, &AnalyticsManager::OnVideoStarted);
    ads.OnRewardedReturnedTrue.Add(this, &AnalyticsManager::OnVideoCompleted);
    ads.OnRewardedReturnedFalse.Add(this, &AnalyticsManager::OnVideoCompleted);
}

void AnalyticsManager::ResetData() {
    const double now = Now();
    hintsInvoked = false;
    level = m_dataManager->LevelNum();
    videoStartTime = 0;
    videoDuration = 0;
    videoStartSeen = false;
    levelStartTime = now;
}

void AnalyticsManager::LevelStarted() {
    ResetData();
    OvrinSdk::TrackLevelStarted(level);
    if (auto lumo = LumoManager::Instance()) lumo->TrackGameStart(level);
}

void AnalyticsManager::LevelFinished() {
    const double now = Now();
    levelFinishedTime = now;
    // A video result with no start seen in this measurement (the channel's hint video raises no
    // start) has no known length: nothing is subtracted rather than a time from the clock's zero.
    levelDuration = WholeSeconds(now - levelStartTime - videoDuration);
    OvrinSdk::TrackLevelCompleted(level, levelDuration);
    if (auto lumo = LumoManager::Instance()) lumo->TrackGameEnd(true, level);
}

void AnalyticsManager::FailedLevel() {
    if (hintsInvoked) return;
    const double now = Now();
    levelFinishedTime = now;
    levelDuration = WholeSeconds(now - levelStartTime);
    OvrinSdk::TrackLevelFailed(level, levelDuration);
    hintsInvoked = true;
}

void AnalyticsManager::OnVideoStarted() {
    videoStartTime = Now();
    videoStartSeen = true;
}

void AnalyticsManager::OnVideoCompleted() {
    if (!videoStartSeen) return;  // no start to measure from: the length stays unknown (0)
    videoDuration = Now() - videoStartTime;
}

}  // namespace game
