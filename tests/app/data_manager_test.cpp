// The player data store: progress and switches under their keys with their defaults, the shown
// level number, and the switch announcements.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/platform/preferences.h"
#include "levels/level_sequence.h"
#include "tests/support/game_rig.h"

namespace game {
namespace {

// Derives from engine::Object because a callback list takes its handler as an object and a member
// function.
struct Counter : engine::Object {
    int count = 0;
    void Count() { ++count; }
};

class DataManagerTest : public ::testing::Test, public testsupport::GameRig {
  protected:
    // The rig supplies the store, the events and the data manager; 60 is the number of levels it
    // starts with.
    DataManagerTest() : GameRig("data", 60) {}
};

TEST_F(DataManagerTest, AFreshInstallStartsAtLevelOneWithEverythingOn) {
    EXPECT_EQ(data.LevelIndex(), 0);
    EXPECT_EQ(data.Lap(), 0);
    EXPECT_EQ(data.LevelNumUpdateFix(), 0);
    EXPECT_EQ(data.SavedLevelSequenceLength(), 0);
    EXPECT_EQ(data.NewSequenceString(), "");
    // The stored index counts from 0 and the shown number from 1.
    EXPECT_EQ(data.LevelNum(), 1);
    EXPECT_TRUE(data.IsSoundOn());
    EXPECT_TRUE(data.IsMusicOn());
    EXPECT_TRUE(data.IsVibroOn());
}

TEST_F(DataManagerTest, LevelNumCountsAcrossLapsAndUpdates) {
    struct Case {
        int index, lap, fix, levels, expected;
    };
    // The expected number is index + lap * levels + fix + 1: the last case gives 3 + 60 + 60 + 1 =
    // 124. In lap 0 the sequence length drops out, so index 4 shows as 5 with 60 levels and with
    // 12.
    for (Case c : {Case{0, 0, 0, 60, 1}, Case{4, 0, 0, 60, 5}, Case{4, 0, 0, 12, 5},
                   Case{2, 1, 0, 60, 63}, Case{50, 0, 60, 60, 111}, Case{3, 1, 60, 60, 124}}) {
        SetLevels(c.levels);
        data.SetLevelIndex(c.index);
        data.SetLap(c.lap);
        data.SetLevelNumUpdateFix(c.fix);
        EXPECT_EQ(data.LevelNum(), c.expected)
            << "index " << c.index << " lap " << c.lap << " fix " << c.fix << " of " << c.levels;
        // Laps are left out of this one: the last case gives 3 + 60 = 63, not 123.
        EXPECT_EQ(data.LevelIndexWithUpdateFix(), c.index + c.fix);
    }
    // These are the values the last case of the loop left behind.
    EXPECT_EQ(store->GetInt("Level"), 3) << "progress lives under its keys";
    EXPECT_EQ(store->GetInt("Lap"), 1);
    EXPECT_EQ(store->GetInt("LevelNumUpdateFix"), 60);
}

TEST_F(DataManagerTest, SwitchesReadNonZeroAsOnAndWriteOneOrZero) {
    // Member pointers let one loop body check all three switches, each with its key, getter,
    // setter and announcement list.
    struct Switch {
        const char* key;
        bool (DataManager::*get)() const;
        void (DataManager::*set)(bool);
        CallbackList SettingsEvents::*changed;
    };
    for (Switch s : {Switch{"Sound", &DataManager::IsSoundOn, &DataManager::SetIsSoundOn,
                            &SettingsEvents::SoundStateChanged},
                     Switch{"Music", &DataManager::IsMusicOn, &DataManager::SetIsMusicOn,
                            &SettingsEvents::MusicStateChanged},
                     Switch{"Vibration", &DataManager::IsVibroOn, &DataManager::SetIsVibroOn,
                            &SettingsEvents::VibroStateChanged}}) {
        SCOPED_TRACE(s.key);
        Counter counter;
        ((*events.settingsEvents).*s.changed).Add(&counter, &Counter::Count);
        // Written straight to the store, past the setter, so nothing is announced; the count of 1
        // below comes from the setter alone.
        store->SetInt(s.key, 7);
        EXPECT_TRUE((data.*s.get)()) << "another tool's 7 still reads as on";
        (data.*s.set)(true);
        EXPECT_EQ(store->GetInt(s.key), 1);
        EXPECT_EQ(counter.count, 1) << "setting a switch to its value still announces it once";
        (data.*s.set)(false);
        EXPECT_EQ(store->GetInt(s.key), 0);
        EXPECT_FALSE((data.*s.get)());
        EXPECT_EQ(counter.count, 2);
    }
}

TEST_F(DataManagerTest, TheLoadingTuneFollowsTheMusicSwitch) {
    data.SetIsMusicOn(false);
    // The fallback is the opposite of the expected value, so a missing key fails the check instead
    // of passing by accident.
    EXPECT_EQ(store->GetInt(DataManager::kLoadingMusic, 1), 0);
    data.SetIsMusicOn(true);
    EXPECT_EQ(store->GetInt(DataManager::kLoadingMusic, 0), 1);
    // Switched off before the tune had its copy: start-up brings the copy in step.
    store->SetInt(DataManager::kMusic, 0);
    // The music switch was written directly and its copy deleted, so only Init can produce the 0
    // expected next.
    store->DeleteKey(DataManager::kLoadingMusic);
    data.Init();
    EXPECT_EQ(store->GetInt(DataManager::kLoadingMusic, 1), 0);
}

TEST_F(DataManagerTest, InitResetsTheStageFieldsAndTheStyleFallsBack) {
    // Both fields are moved off their reset values first; otherwise the checks would pass even if
    // Init did nothing.
    data.SetGameSegment(true);
    data.SetStageIndex(3);
    data.Init();
    EXPECT_FALSE(data.GameSegment());
    EXPECT_EQ(data.StageIndex(), 0);
    EXPECT_EQ(data.LocalizationConfig(), nullptr);
}

}  // namespace
}  // namespace game
