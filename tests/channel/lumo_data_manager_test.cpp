// The channel's player data: the login day on a movable clock, the seven-day gift and the gift
// offered once a day, fans for the time away and from the time loop (one loop however often it
// is started), the price multiple and shop gift tables, post markers, and the date text that
// parses back the same whatever the locale.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <ctime>
#include <memory>
#include <string>

#include "channel/lumo_data_manager.h"
#include "channel/lumo_names.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/preferences.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scratch_prefs.h"

namespace game {
namespace {

using engine::PlayerPrefs;
using Data = LumoDataManager;
using namespace std::chrono_literals;

// Noon of a local calendar day, so adding whole days never crosses into a wrong date.
Data::Clock::time_point LocalNoon(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return Data::Clock::from_time_t(std::mktime(&tm));
}

class LumoDataManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        Data::ResetForNewRun();
        engine::WorldOptions options;
        options.fixedStep = 1.0;  // one real second a frame
        options.maximumDeltaTime = 1.0;
        world = std::make_unique<engine::World>(options);
        world->Step();  // the clocks start at the first frame
        now = LocalNoon(2024, 3, 10);
        Data::SetClock([this] { return now; });
        LumoGameEvent::CheckInsRed.Add(nullptr, this, [this] { ++insRedRaises; });
    }
    void TearDown() override {
        LumoGameEvent::CheckInsRed.Remove(nullptr, this);
        world.reset();
        Data::ResetForNewRun();
        engine::Log::SetEcho(true);
    }
    Data* Make() { return engine::GameObject::Create("LumoData")->AddComponent<Data>(); }
    // Moves both the wall clock and the world's real-time clock on by whole seconds.
    void Run(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            now += 1s;
            world->Step();
        }
    }

    engine::testsupport::ScratchDir dir{"lumodata"};
    engine::testsupport::ScratchPrefs store{dir};
    std::unique_ptr<engine::World> world;
    Data::Clock::time_point now;
    int insRedRaises = 0;
};

TEST_F(LumoDataManagerTest, TheFirstRunIsANewDayAndASecondCheckThatDayIsNot) {
    PlayerPrefs::SetInt(Data::todayGotSLGift, 1);
    Data* data = Make();  // creating it checks the day
    EXPECT_EQ(Data::instance.Get(), data);
    EXPECT_EQ(PlayerPrefs::GetString(Data::lastLoginTime), "2024-03-10");
    EXPECT_FALSE(data->IfTodayGotSLGift());
    EXPECT_FALSE(data->CheckSlTime());
    now += 11h;  // 23:00, still the same day
    EXPECT_FALSE(data->CheckSlTime());
    now += 2h;
    EXPECT_TRUE(data->CheckSlTime());
    EXPECT_EQ(PlayerPrefs::GetString(Data::lastLoginTime), "2024-03-11");
    // A second component leaves the first as the instance.
    Make();
    EXPECT_EQ(Data::instance.Get(), data);
}

TEST_F(LumoDataManagerTest, TheLoginGiftIsOfferedOnceADayUntilTakenAndNeverAfterTheSeventh) {
    Data* data = Make();
    EXPECT_EQ(data->GotSLGiftDays(), -1);
    // Not taken: offered once, then not again that day; offered again the next day.
    EXPECT_TRUE(data->CheckNewSLGift());
    EXPECT_FALSE(data->CheckNewSLGift());
    now += 24h;
    EXPECT_TRUE(data->CheckNewSLGift());
    // Taken on seven days: the counter goes from -1 to 6.
    for (int day = 1; day <= 7; ++day) {
        if (day > 1) now += 24h;
        EXPECT_TRUE(data->CheckNewSLGift() || day == 1) << "day " << day;
        data->TodayGotSLGift();
        EXPECT_FALSE(data->CheckNewSLGift()) << "taken on day " << day;
        EXPECT_EQ(data->GotSLGiftDays(), day - 1);
    }
    for (int later = 0; later < 3; ++later) {
        now += 24h;
        EXPECT_FALSE(data->CheckNewSLGift()) << later + 1 << " days after the seventh";
        EXPECT_FALSE(data->IfTodayGotSLGift());  // the new day still cleared the flag
    }
}

TEST_F(LumoDataManagerTest, FansForTheTimeAwayAreThreeAMinuteUpTo360) {
    struct Case {
        const char* name;
        std::chrono::seconds away;
        int fans;
    };
    for (const Case& c :
         {Case{"30 seconds", 30s, 0}, Case{"59 seconds", 59s, 0}, Case{"1 minute", 60s, 3},
          Case{"30 minutes", 30min, 90}, Case{"2 hours", 2h, 360}, Case{"5 hours", 5h, 360}}) {
        PlayerPrefs::DeleteAll();
        Data* data = Make();
        data->SetLastOnlineTime();
        now += c.away;
        data->StartTimeLoop();
        EXPECT_EQ(data->GetFans(), c.fans) << c.name;
        engine::Destroy(data->gameObject());
        world->Step();
    }
}

TEST_F(LumoDataManagerTest, AFirstRunOrAnUnreadableLastOnlineTimeGivesNoOfflineFans) {
    for (const char* stored :
         {"", "3/10/2024 12:00:00 PM", "2024-03-10T12:00:00", "2024-02-30T12:00:00Z"}) {
        PlayerPrefs::DeleteAll();
        if (*stored) PlayerPrefs::SetString(Data::kLastOnlineTime, stored);
        Data* data = Make();
        data->StartTimeLoop();
        EXPECT_EQ(data->GetFans(), 0) << '"' << stored << '"';
        engine::Destroy(data->gameObject());
        world->Step();
    }
}

TEST_F(LumoDataManagerTest, OneTimeLoopGivesTenFansAMinuteHoweverOftenItIsStarted) {
    Data* data = Make();
    data->StartTimeLoop();
    data->StartTimeLoop();
    data->StartTimeLoop();
    EXPECT_TRUE(data->TimeLoopRunning());
    EXPECT_EQ(PlayerPrefs::GetString(Data::kLastOnlineTime), Data::FormatMoment(now));
    Run(59);
    EXPECT_EQ(data->GetFans(), 0);
    Run(1);
    EXPECT_EQ(data->GetFans(), 10);
    Run(120);
    EXPECT_EQ(data->GetFans(), 30);
    // The loop keeps the last online moment current, so a restart after it stops counts only
    // the time really away.
    EXPECT_EQ(PlayerPrefs::GetString(Data::kLastOnlineTime), Data::FormatMoment(now));
    engine::Destroy(data->gameObject());
    world->Step();
    now += 10min;
    Data* next = Make();
    next->StartTimeLoop();
    EXPECT_EQ(next->GetFans(), 30 + 30);
}

TEST_F(LumoDataManagerTest, PriceMultipleAndShopGiftTables) {
    Data* data = Make();
    for (auto [count, multiple] : {std::pair{0, 1}, {1, 2}, {2, 4}, {3, 6}, {-2, 1}}) {
        PlayerPrefs::SetInt("Eraser", count);
        EXPECT_EQ(data->GetItemPriceMultiple("Eraser"), multiple) << count << " purchases";
    }
    PlayerPrefs::DeleteKey("Eraser");
    data->AddItemBuyCount("Eraser");
    data->AddItemBuyCount("Eraser");
    EXPECT_EQ(data->GetItemBuyCount("Eraser"), 2);
    EXPECT_EQ(data->GetItemBuyCount("Magnet"), 0);
    for (auto [count, gift] :
         {std::pair{0, 300}, {1, 500}, {59, 12100}, {60, 12300}, {61, 12300}, {100, 12300}}) {
        PlayerPrefs::SetInt(Data::kShopVideoCount, count);
        EXPECT_EQ(data->GetShopVideoGift(), gift) << count << " videos";
    }
    PlayerPrefs::DeleteKey(Data::kShopVideoCount);
    data->AddShopVideoCount();
    EXPECT_EQ(data->GetShopVideoGift(), 500);
}

TEST_F(LumoDataManagerTest, PostMarkersAndTheMainMarker) {
    Data* data = Make();
    PlayerPrefs::SetInt(Data::kPostAmount, 3);
    data->SetInsDate(1);
    EXPECT_EQ(data->GetInsDate(1), "2024-03-10");
    data->CheckShowInsRed();
    EXPECT_TRUE(data->GetShowInsRed(0));
    EXPECT_FALSE(data->GetShowInsRed(1));  // seen today
    EXPECT_TRUE(data->GetShowInsRed(2));
    EXPECT_TRUE(data->CheckMainInsRed());
    for (int i = 0; i < 3; ++i) data->SetShowInsRed(i, false);
    EXPECT_FALSE(data->CheckMainInsRed());
    // Fans gained since the player last looked also light the main marker.
    insRedRaises = 0;
    data->AddFans(5);
    data->AddFans(0);
    EXPECT_EQ(insRedRaises, 1);
    EXPECT_EQ(data->GetFansCount(), 5);
    EXPECT_TRUE(data->CheckMainInsRed());
    data->SetLastFansCount();
    EXPECT_EQ(insRedRaises, 2);
    EXPECT_EQ(data->GetFansCount(), 0);
    EXPECT_FALSE(data->CheckMainInsRed());
}

TEST_F(LumoDataManagerTest, MomentsParseBackTheSameWhateverTheLocale) {
    const Data::Clock::time_point moment = Data::Clock::from_time_t(1709985600) + 750ms;
    const std::string text = Data::FormatMoment(moment);
    EXPECT_EQ(text, "2024-03-09T12:00:00Z");
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    for (const char* locale : {"C", "de_DE.UTF-8", "zh_CN.UTF-8", "ar_EG.UTF-8"}) {
        std::setlocale(LC_ALL, locale);  // an unknown locale leaves the current one
        EXPECT_EQ(Data::FormatMoment(moment), text) << locale;
        ASSERT_TRUE(Data::ParseMoment(text).has_value()) << locale;
        EXPECT_EQ(*Data::ParseMoment(text), Data::Clock::from_time_t(1709985600)) << locale;
    }
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(Data::ParseMoment("2024-02-29T23:59:59Z"), Data::Clock::from_time_t(1709251199));
    for (const char* bad :
         {"", "2024-03-09 12:00:00Z", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
          "2024-03-09T24:00:00Z", "2024-03-09T12:00:00+08", "２024-03-09T12:00:00Z",
          "2024-3-9T12:00:00Z"})
        EXPECT_FALSE(Data::ParseMoment(bad).has_value()) << '"' << bad << '"';
}

TEST_F(LumoDataManagerTest, TheClockSettingStartsTheClockAndRefusesOtherText) {
    Data::SetClock({});
    Data::DeclareSettings();
    engine::Settings::Set(Data::kClockSetting, "2026-12-25T08:00:00Z");
    const Data::Clock::time_point start = *Data::ParseMoment("2026-12-25T08:00:00Z");
    const double realStart = world->Clock().realTime;
    Make();
    EXPECT_EQ(PlayerPrefs::GetString(Data::lastLoginTime), Data::FormatDay(start))
        << "the login day is written when the component is created";
    world->Step();
    world->Step();
    const auto ran = std::chrono::duration_cast<std::chrono::seconds>(Data::Now() - start).count();
    EXPECT_EQ(ran, static_cast<long long>(world->Clock().realTime))
        << "runs on with the real-time clock";
    EXPECT_GT(world->Clock().realTime, realStart);
    for (const char* bad : {"tomorrow", "2026-12-25", "2026-13-01T00:00:00Z"}) {
        engine::Settings::Set(Data::kClockSetting, bad);
        try {
            engine::Settings::CheckAll();
            ADD_FAILURE() << "'" << bad << "' was taken";
        } catch (const engine::SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find("channel.clock"), std::string::npos) << e.what();
        }
    }
    engine::Settings::ResetToDefaults();
}

}  // namespace
}  // namespace game
