// OvrinController: the one configuration asset through which the game asks the publishing SDK for
// adverts. It decides whether an interstitial may run (from level 5, never for premium players),
// runs a rewarded request behind the connectivity check with a short retry, and announces every
// outcome on the event hub's AdEvents. OvrinReward and OvrinInterstitial name the placements.
// Not the channel's adverts (channel/lumo_manager.h). Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/assets/config_asset.h"
#include "engine/core/coroutine.h"

namespace game {

class EventManager;
class DataManager;

// Placement of the hint's rewarded video.
struct OvrinReward {
    static constexpr const char* HINT = "ad_rewarded_hint";
};

// Placement of the interstitial asked for at each level start.
struct OvrinInterstitial {
    static constexpr const char* AFTER_LEVEL = "ad_interstitial_afterLevel";
};

class OvrinController : public engine::ConfigAsset {
  public:
    // ---- editor references (assets, alive for the run) -------------------------------------
    engine::AssetPtr<EventManager> m_eventManager;
    engine::AssetPtr<DataManager> dataManager;  // LevelNum and GameSegment are read

    // ---- the pending rewarded request (overwritten by each ShowReward, never cleared) --------
    std::optional<std::string> currAdPlace;
    std::function<void(bool success)> currCallback;

    // How the availability of a rewarded placement is asked: the SDK unless a test puts its own.
    std::function<bool(const std::string& placement)> rewardedAvailability;

    // Seconds between two availability questions of a rewarded request.
    static constexpr double kRetryDelay = 2.5;
    // Interstitials start at this level number.
    static constexpr int kFirstInterstitialLevel = 5;

    // Adds ShowNoConnectionPopUp to PingFailed and WaitBeforeBadConnectionPopUp to PingResolved.
    // Once per run, after the connectivity manager's Init.
    void Init();

    // The SDK's rewarded availability for `placement` (or the test's hook).
    bool IsRewardedAvailable(const std::string& placement);
    // Keeps the placement and callback, then raises PingStarted; the ping's answer carries on.
    void ShowReward(const std::string& placement, std::function<void(bool success)> callback);
    // Available at the SDK and the player not premium (premium asked only when available).
    bool IsInterstitialAvailable(const std::string& placement);
    // From level 5, when available: OnInterstitialStarted, the SDK's interstitial, and
    // OnInterstitialFinished when it closes. `isCloseCallback` is accepted and never called.
    void ShowInterstitial(const std::string& placement, std::function<void()> isCloseCallback = {});
    // The SDK's rate prompt (inert in this edition); raises nothing.
    void ShowRateUsPopup();

    // ---- ping answers (public so that tests and tools can name them) ------------------------
    void ShowNoConnectionPopUp();
    void ShowBadConnectionPopUp();
    // Starts the availability sequence and returns at once.
    void WaitBeforeBadConnectionPopUp();

  private:
    engine::Async AvailabilitySequence();
    void ShowCurrentReward();
};

}  // namespace game
