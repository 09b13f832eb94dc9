// LumoDataManager: the channel edition's small persisted counters and dates in the preference
// store: the login day and the seven-day login gift, item purchase counts and their price
// multiple, the shop-video counter and its gift, a fans counter that grows while the game runs
// and while it is closed, and per-post new-content markers. Creating the component does the
// login-day bookkeeping (CheckSlTime); the rest is for the channel edition's screens.
//
// Dates are stored as ISO 8601 text written and parsed by hand, never through the locale:
//   a day ("lastLoginTimeKey", "LumoInsDate<i>"): "YYYY-MM-DD" of the local calendar, so a new
//     day begins at the player's midnight;
//   a moment ("LumoLastOnlineTime"): "YYYY-MM-DDTHH:MM:SSZ" in UTC, so the time away is exact
//     across time-zone and daylight-saving changes.
// Every date reads the clock set with SetClock; without one, the setting "channel.clock" (a
// moment, from which the clock runs on with the run's real-time clock) or else the system clock.
// Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/coroutine.h"

namespace game {

class LumoDataManager : public engine::Behaviour {
  public:
    using Clock = std::chrono::system_clock;
    // Answers the current wall-clock moment.
    using ClockSource = std::function<Clock::time_point()>;

    // The first LumoDataManager created (later ones leave it); empty before any, or once it
    // was destroyed.
    static engine::Ref<LumoDataManager> instance;

    // Constant key names.
    static constexpr const char* sevenLoginGiftKey = "sevenLoginGiftKey";
    static constexpr const char* todayGotSLGift = "todayGotSLGiftKey";
    static constexpr const char* lastLoginTime = "lastLoginTimeKey";
    static constexpr const char* kShopVideoCount = "LumoShopVideoCount";
    static constexpr const char* kInsDate = "LumoInsDate";        // + post index
    static constexpr const char* kShowInsRed = "LumoShowInsRed";  // + post index
    static constexpr const char* kPostAmount = "InstagramPostAmount";
    static constexpr const char* kLastOnlineTime = "LumoLastOnlineTime";
    static constexpr const char* kFansCount = "LumoFansCount";
    static constexpr const char* kLastFansCount = "LastFansCount";

    static constexpr int kLoopSeconds = 60;          // real-time seconds between two loop gifts
    static constexpr int kLoopFans = 10;             // fans per loop turn
    static constexpr int kOfflineFansPerMinute = 3;  // fans per whole minute away
    static constexpr int kMaxOfflineMinutes = 120;   // at most 360 fans for a time away

    int offlineFans = 0;   // fans granted for the last time away
    bool popUpSL = false;  // the login gift was offered since the current day began

    // "YYYY-MM-DDTHH:MM:SSZ": the channel's clock starts there; empty: the system clock.
    static constexpr const char* kClockSetting = "channel.clock";
    static void DeclareSettings();

    // The clock every date reads; an empty function restores the system clock. For tests.
    static void SetClock(ClockSource clock);
    // The current moment on that clock.
    static Clock::time_point Now();
    // Forgets the instance and restores the system clock (a new world in the same process).
    static void ResetForNewRun();

    // ---- date text (ISO 8601, independent of the locale) -----------------------------------
    // "YYYY-MM-DD" of `t` on the local calendar.
    static std::string FormatDay(Clock::time_point t);
    // "YYYY-MM-DDTHH:MM:SSZ" of `t` in UTC (whole seconds, truncated).
    static std::string FormatMoment(Clock::time_point t);
    // The moment of a FormatMoment text; empty for anything else (empty text, other forms,
    // out-of-range fields).
    static std::optional<Clock::time_point> ParseMoment(const std::string& text);
    // Today's FormatDay.
    static std::string Today();

    // ---- login day and seven-day gift --------------------------------------------------------
    // True when a new day began (or on the first run): then the gift flag is reset, popUpSL
    // cleared and today written.
    bool CheckSlTime();
    bool IfTodayGotSLGift();
    void TodayGotSLGift();  // today's gift taken: the flag set and one more gift day counted
    void ResetTodayGotSLGift();
    int GotSLGiftDays();  // gifts taken minus one (-1 before the first)
    void AddSLGiftDays(int val);
    // Whether to offer the login gift now: at most once a day, only until taken, never after
    // the seventh.
    bool CheckNewSLGift();

    // ---- purchases and shop videos -------------------------------------------------------------
    void AddItemBuyCount(const std::string& type);
    int GetItemBuyCount(const std::string& type);
    int GetItemPriceMultiple(const std::string& type);  // 1, then twice the purchase count
    void AddShopVideoCount();
    int GetShopVideoGift();  // 300 + 200 per video, at most 12300

    // ---- fans ---------------------------------------------------------------------------------
    int GetFans();
    void AddFans(int val);  // raises CheckInsRed when val > 0
    int GetLastFansCount();
    void SetLastFansCount();  // raises CheckInsRed
    int GetFansCount();       // fans gained since the player last looked
    void SetLastOnlineTime();
    // Grants the fans for the time away, starts the time loop (once) and checks the markers.
    void StartTimeLoop();
    // Whether the time loop runs.
    bool TimeLoopRunning() const;

    // ---- post markers -------------------------------------------------------------------------
    void SetInsDate(int index);
    std::string GetInsDate(int index);
    bool GetShowInsRed(int index);
    void SetShowInsRed(int index, bool show);  // raises CheckInsRed
    void CheckShowInsRed();
    bool CheckMainInsRed();

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void GetOfflineFans();
    engine::Coroutine TimeLoop();

    std::optional<engine::CoroutineHandle> timeCo;  // the running time loop
};

}  // namespace game
