#include "channel/lumo_data_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <ctime>

#include <fmt/format.h>

#include "channel/lumo_names.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/preferences.h"

namespace game {
namespace {

using engine::PlayerPrefs;

LumoDataManager::ClockSource& ClockHook() {
    static LumoDataManager::ClockSource clock;
    return clock;
}

std::string Key(const char* prefix, int index) {
    return prefix + std::to_string(index);
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Reads exactly `width` decimal digits at `pos`.
bool Digits(const std::string& text, size_t pos, size_t width, int& out) {
    if (pos + width > text.size()) return false;
    for (size_t i = pos; i < pos + width; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return std::from_chars(text.data() + pos, text.data() + pos + width, out).ec == std::errc{};
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string TwoDigits(int v) {
    return fmt::format("{:02}", v);
}

std::string DateText(const std::tm& tm) {
    std::string year = std::to_string(tm.tm_year + 1900);
    if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
    return year + "-" + TwoDigits(tm.tm_mon + 1) + "-" + TwoDigits(tm.tm_mday);
}

}  // namespace

engine::Ref<LumoDataManager> LumoDataManager::instance;

void LumoDataManager::SetClock(ClockSource clock) {
    ClockHook() = std::move(clock);
}

void LumoDataManager::DeclareSettings() {
    engine::Settings::Declare(
        kClockSetting, "",
        "start of the channel's clock, YYYY-MM-DDTHH:MM:SSZ (empty: system clock)", [] {
            const std::string& text = engine::Settings::Get(kClockSetting);
            if (!text.empty() && !ParseMoment(text))
                throw engine::SettingsError(
                    fmt::format("setting '{}' must be a moment YYYY-MM-DDTHH:MM:SSZ "
                                "(for example 2026-12-25T08:00:00Z), got '{}'",
                                kClockSetting, text));
        });
}

LumoDataManager::Clock::time_point LumoDataManager::Now() {
    if (ClockHook()) return ClockHook()();
    DeclareSettings();
    if (const std::string& text = engine::Settings::Get(kClockSetting); !text.empty()) {
        if (const std::optional<Clock::time_point> start = ParseMoment(text)) {
            const engine::World* world = engine::World::CurrentOrNull();
            const double elapsed = world ? world->Clock().realTime : 0.0;
            return *start + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(elapsed));
        }
    }
    return Clock::now();
}

void LumoDataManager::ResetForNewRun() {
    instance = nullptr;
    ClockHook() = nullptr;
}

std::string LumoDataManager::FormatDay(Clock::time_point t) {
    const std::time_t secs = Clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return DateText(tm);
}

std::string LumoDataManager::FormatMoment(Clock::time_point t) {
    const std::time_t secs = Clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    return DateText(tm) + "T" + TwoDigits(tm.tm_hour) + ":" + TwoDigits(tm.tm_min) + ":" +
           TwoDigits(tm.tm_sec) + "Z";
}

std::optional<LumoDataManager::Clock::time_point> LumoDataManager::ParseMoment(
    const std::string& text) {
    // YYYY-MM-DDTHH:MM:SSZ, exactly 20 characters.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
        !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    const long long seconds =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
        hour * 3600LL + minute * 60LL + second;
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds)));
}

std::string LumoDataManager::Today() {
    return FormatDay(Now());
}

void LumoDataManager::Awake() {
    if (!instance) instance = this;
    CheckSlTime();
}

void LumoDataManager::OnDestroy() {
    timeCo.reset();
}

// ---- login day and seven-day gift ---------------------------------------------------------------

bool LumoDataManager::CheckSlTime() {
    const std::string today = Today();
    if (PlayerPrefs::GetString(lastLoginTime) == today) return false;
    ResetTodayGotSLGift();
    popUpSL = false;
    PlayerPrefs::SetString(lastLoginTime, today);
    return true;
}

bool LumoDataManager::IfTodayGotSLGift() {
    return PlayerPrefs::GetInt(todayGotSLGift) == 1;
}

void LumoDataManager::TodayGotSLGift() {
    PlayerPrefs::SetInt(todayGotSLGift, 1);
    AddSLGiftDays(1);
}

void LumoDataManager::ResetTodayGotSLGift() {
    PlayerPrefs::SetInt(todayGotSLGift, 0);
}

int LumoDataManager::GotSLGiftDays() {
    return PlayerPrefs::GetInt(sevenLoginGiftKey, -1);
}

void LumoDataManager::AddSLGiftDays(int val) {
    PlayerPrefs::SetInt(sevenLoginGiftKey, val + GotSLGiftDays());
}

bool LumoDataManager::CheckNewSLGift() {
    CheckSlTime();
    if (GotSLGiftDays() > 5) return false;
    if (IfTodayGotSLGift() || popUpSL) return false;
    popUpSL = true;
    return true;
}

// ---- purchases and shop videos ------------------------------------------------------------------

void LumoDataManager::AddItemBuyCount(const std::string& type) {
    PlayerPrefs::SetInt(type, PlayerPrefs::GetInt(type) + 1);
}

int LumoDataManager::GetItemBuyCount(const std::string& type) {
    return PlayerPrefs::GetInt(type);
}

int LumoDataManager::GetItemPriceMultiple(const std::string& type) {
    const int count = GetItemBuyCount(type);
    return count <= 0 ? 1 : count * 2;
}

void LumoDataManager::AddShopVideoCount() {
    PlayerPrefs::SetInt(kShopVideoCount, PlayerPrefs::GetInt(kShopVideoCount) + 1);
}

int LumoDataManager::GetShopVideoGift() {
    const int count = PlayerPrefs::GetInt(kShopVideoCount);
    return count > 60 ? 12300 : count * 200 + 300;
}

// ---- fans ---------------------------------------------------------------------------------------

int LumoDataManager::GetFans() {
    return PlayerPrefs::GetInt(kFansCount);
}

void LumoDataManager::AddFans(int val) {
    PlayerPrefs::SetInt(kFansCount, val + GetFans());
    if (val > 0) LumoGameEvent::CheckInsRed.Raise();
}

int LumoDataManager::GetLastFansCount() {
    return PlayerPrefs::GetInt(kLastFansCount);
}

void LumoDataManager::SetLastFansCount() {
    PlayerPrefs::SetInt(kLastFansCount, GetFans());
    LumoGameEvent::CheckInsRed.Raise();
}

int LumoDataManager::GetFansCount() {
    return GetFans() - GetLastFansCount();
}

void LumoDataManager::SetLastOnlineTime() {
    PlayerPrefs::SetString(kLastOnlineTime, FormatMoment(Now()));
}

bool LumoDataManager::TimeLoopRunning() const {
    engine::World* world = engine::World::CurrentOrNull();
    return timeCo && world && world->Coroutines().IsRunning(*timeCo);
}

void LumoDataManager::StartTimeLoop() {
    if (TimeLoopRunning()) return;
    GetOfflineFans();
    timeCo = StartCoroutine(TimeLoop());
    CheckShowInsRed();
}

void LumoDataManager::GetOfflineFans() {
    const std::optional<Clock::time_point> last =
        ParseMoment(PlayerPrefs::GetString(kLastOnlineTime));
    if (!last) return;
    const long long minutes =
        std::chrono::duration_cast<std::chrono::minutes>(Now() - *last).count();
    if (minutes < 1) return;
    offlineFans =
        static_cast<int>(std::min<long long>(minutes, kMaxOfflineMinutes)) * kOfflineFansPerMinute;
    AddFans(offlineFans);
}

engine::Coroutine LumoDataManager::TimeLoop() {
    for (;;) {
        SetLastOnlineTime();
        co_await engine::WaitSecondsRealtime(kLoopSeconds);
        AddFans(kLoopFans);
    }
}

// ---- post markers -------------------------------------------------------------------------------

void LumoDataManager::SetInsDate(int index) {
    PlayerPrefs::SetString(Key(kInsDate, index), Today());
}

std::string LumoDataManager::GetInsDate(int index) {
    return PlayerPrefs::GetString(Key(kInsDate, index));
}

bool LumoDataManager::GetShowInsRed(int index) {
    return PlayerPrefs::GetInt(Key(kShowInsRed, index)) == 1;
}

void LumoDataManager::SetShowInsRed(int index, bool show) {
    PlayerPrefs::SetInt(Key(kShowInsRed, index), show ? 1 : 0);
    LumoGameEvent::CheckInsRed.Raise();
}

void LumoDataManager::CheckShowInsRed() {
    const std::string today = Today();
    const int posts = PlayerPrefs::GetInt(kPostAmount);
    for (int i = 0; i < posts; ++i)
        if (GetInsDate(i) != today) SetShowInsRed(i, true);
}

bool LumoDataManager::CheckMainInsRed() {
    const int posts = PlayerPrefs::GetInt(kPostAmount);
    for (int i = 0; i < posts; ++i)
        if (GetShowInsRed(i)) return true;
    return GetFansCount() > 0;
}

}  // namespace game
