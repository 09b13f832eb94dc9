// AnalyticsManager: measures how long the player spends on each level and reports level starts,
// completions and failures to the publishing SDK, and starts and completions to the channel
// manager's statistics. It only listens to the event hub; nothing calls it but its Init. Every
// time is in seconds on the real-time clock (unaffected by the time scale and pauses).
// Main thread only; its handlers run inside the raising callback list.
#pragma once

#include "engine/assets/config_asset.h"

namespace game {

class EventManager;
class DataManager;

class AnalyticsManager : public engine::ConfigAsset {
  public:
    // ---- editor references (assets, alive for the run) -------------------------------------
    engine::AssetPtr<EventManager> m_eventManager;
    engine::AssetPtr<DataManager> m_dataManager;  // LevelNum is read at each reset

    // ---- the open measurement (opened by each reset, never closed) -------------------------
    double levelStartTime = 0;     // real-time seconds when the measurement began
    double levelFinishedTime = 0;  // real-time seconds of the last completion or failure report
    double videoStartTime = 0;     // real-time seconds of the last video start; 0 after a reset
    double videoDuration = 0;      // seconds the last rewarded video lasted; 0 after a reset
    bool videoStartSeen = false;   // a video start was seen since the last reset
    int levelDuration = 0;         // whole seconds of the last report
    int level = 0;                 // 1-based level number being measured
    bool hintsInvoked = false;     // a failure was reported for this measurement

    // Subscribes the handlers to the hub's lists (never removed). Once per run, after the
    // advert controller's Init.
    void Init();

  private:
    void ResetData();
    void LevelStarted();
    void LevelFinished();
    void FailedLevel();
    void OnVideoStarted();
    void OnVideoCompleted();
};

}  // namespace game
