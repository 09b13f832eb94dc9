// The level sequence: laps with positions 41 to 49 in place of 0 to 8, a level number that keeps
// counting across laps and content updates, progress that a game killed at any point of a lap
// wrap keeps whole, stage loads that fail cleanly, and a hundred load / finish cycles that hold
// one stage at a time.
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/preference_commit.h"
#include "engine/render/texture_cache.h"
#include "tests/levels/level_test_support.h"
#include "tests/support/killing_vfs.h"

namespace game::leveltest {
namespace {

struct SequenceCase {
    const char* name;
    int levels;    // entries in the sequence now
    int recorded;  // "SavedLength" before start-up
    int lap, index, fix;
    bool win;  // a level is won after start-up, before the next load
    // After start-up (and the win), then after the next load:
    int recordedAfter, fixAfter, indexAfterStart, lapAfterStart, levelNum;
    int position;  // loaded position, or -1 when no stage can be shown
    int indexAfterLoad, lapAfterLoad;
};

class SequenceTest : public LevelFixture, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SequenceTest, PicksTheStageAndKeepsTheNumber) {
    const SequenceCase& c = GetParam();
    SetSequence(c.levels);
    data.SetSavedLevelSequenceLength(c.recorded);
    data.SetLap(c.lap);
    data.SetLevelIndex(c.index);
    data.SetLevelNumUpdateFix(c.fix);

    levels.Init();
    if (c.win) levels.LevelNumRaising();
    EXPECT_EQ(data.SavedLevelSequenceLength(), c.recordedAfter);
    EXPECT_EQ(data.LevelNumUpdateFix(), c.fixAfter);
    EXPECT_EQ(data.LevelIndex(), c.indexAfterStart);
    EXPECT_EQ(data.Lap(), c.lapAfterStart);

    LoadAndWait();
    EXPECT_EQ(data.LevelIndex(), c.indexAfterLoad);
    EXPECT_EQ(data.Lap(), c.lapAfterLoad);
    EXPECT_EQ(data.LevelNum(), c.levelNum);
    if (c.position >= 0) {
        EXPECT_EQ(levels.CurIndex(), c.position);
        EXPECT_EQ(data.curLevelIndex, c.position);
        EXPECT_TRUE(levels._currentStage) << "the stage is on screen";
        EXPECT_EQ(loaded, 1);
        EXPECT_TRUE(logs.Errors().empty()) << logs.Errors().front();
    } else {
        EXPECT_FALSE(levels._currentStage);
        EXPECT_EQ(loaded, 0) << "no OnLevelLoaded";
        EXPECT_EQ(logs.Errors().size(), 1u) << "the failure reaches the log";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Laps, SequenceTest,
    ::testing::Values(
        //            levels rec lap idx fix win | rec fix idx lap num | pos idx lap
        SequenceCase{"FreshInstall", 60, 0, 0, 0, 0, false, 60, 0, 0, 0, 1, 0, 0, 0},
        SequenceCase{"WinAtTheEnd", 60, 60, 0, 59, 0, true, 60, 0, 0, 1, 61, 41, 0, 1},
        SequenceCase{"LapPositionEight", 60, 60, 1, 8, 0, false, 60, 0, 8, 1, 69, 49, 8, 1},
        SequenceCase{"LapPositionNine", 60, 60, 1, 9, 0, false, 60, 0, 9, 1, 70, 9, 9, 1},
        SequenceCase{"IndexOf130", 60, 60, 0, 130, 0, false, 60, 0, 130, 0, 71, 10, 10, 1},
        SequenceCase{"GrowthInALaterLap", 60, 50, 2, 10, 0, false, 60, 60, 50, 0, 111, 50, 50, 0},
        SequenceCase{"ASecondGrowth", 70, 60, 1, 3, 60, false, 70, 63, 60, 0, 124, 60, 60, 0},
        SequenceCase{"GrowthInTheFirstPass", 60, 50, 0, 20, 0, false, 60, 0, 20, 0, 21, 20, 20, 0},
        SequenceCase{"Shrinking", 50, 60, 0, 55, 0, false, 50, 0, 5, 1, 56, 46, 5, 1},
        SequenceCase{"ShrinkInTheFirstPass", 50, 60, 0, 20, 0, false, 50, 0, 20, 0, 21, 20, 20, 0},
        SequenceCase{"ShrinkInALaterLap", 50, 60, 2, 10, 0, false, 50, 20, 10, 2, 131, 10, 10, 2},
        SequenceCase{"ShrinkThenWin", 50, 60, 2, 49, 0, true, 50, 20, 0, 3, 171, 41, 0, 3},
        SequenceCase{"GrowthAfterAShrink", 70, 50, 2, 10, 20, false, 70, 80, 50, 0, 131, 50, 50, 0},
        SequenceCase{"TooShortForALap", 45, 45, 1, 5, 0, false, 45, 0, 5, 1, 51, -1, 5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelFixture, TheLevelManagerHandlesComeFirst) {
    SetSequence(50);
    levels.Init();
    auto& e = *events.erasingEvents;
    EXPECT_EQ(e.LoadLevel.Count(), 1u);
    EXPECT_EQ(e.OnLevelFinished.Count(), 1u);
    EXPECT_EQ(e.OnLevelWon.Count(), 1u);
    EXPECT_EQ(events.OnGameLoaded.Count(), 1u);
    Frames(4);
    EXPECT_EQ(loader->ReferenceCount(LevelManager::kAnchorKey), 1) << "the anchor stays loaded";
    EXPECT_EQ(levels.levelSequence.size(), 50u);
    levels.levelSequence.pop_back();
    EXPECT_EQ(sequence.levels.size(), 50u) << "the runtime copy never touches the asset";
}

TEST_F(LevelFixture, AHundredCyclesHoldOneStageAtATime) {
    SetSequence(50);
    levels.Init();
    events.OnGameLoaded.Raise();
    Frames(4);
    size_t liveAfterFirst = 0, heapAfterTen = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_TRUE(levels._currentStage) << "cycle " << cycle;
        EXPECT_EQ(loader->LoadedCount(), 2u) << "the anchor and the stage on screen";
        events.erasingEvents->FinishStage();
        Frames(4);
        if (cycle == 0) liveAfterFirst = engine::Object::LiveCount();
        if (cycle == 10) heapAfterTen = mallinfo2().uordblks;
        EXPECT_EQ(engine::Object::LiveCount(), liveAfterFirst) << "cycle " << cycle;
        EXPECT_LE(db->CachedTemplateCount(), 2u);
    }
    EXPECT_EQ(loaded, 101);
    EXPECT_LT(mallinfo2().uordblks, heapAfterTen + size_t{256} * 1024)
        << "memory in use does not grow";
    EXPECT_TRUE(logs.Errors().empty());
}

// A game killed anywhere in the save that follows the win at the end of a lap comes back at the
// won level or the next one, never a lap further: the lap and the index reach the disk together.
TEST_F(LevelFixture, AKillDuringTheLapWrapKeepsTheLapAndTheIndexTogether) {
    SetSequence(60);
    const fs::path save = dir / "killed" / "prefs.db";
    int operations = -1;  // the changing file operations of the whole save, once known
    int kills = 0;
    for (int killAfter = 0; operations < 0 || killAfter <= operations; ++killAfter) {
        SCOPED_TRACE(fmt::format("killed after operation {}", killAfter));
        fs::remove_all(save.parent_path());
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The game: at level 60 of 60, the stage on screen; it is won, and the frame ends.
            close(pipeFds[0]);
            engine::testsupport::InstallKillingVfs();
            auto prefs = engine::PreferenceStore::Open(save);
            engine::PlayerPrefs::Use(prefs.get());
            engine::PreferenceFrameCommit saveEachFrame(*world, *prefs);
            data.SetProgress({.savedLength = 60, .lap = 0, .levelIndex = 59});
            levels.Init();
            events.OnGameLoaded.Raise();
            Frames(4);
            engine::testsupport::KillAfterChangingOperation(killAfter);
            if (killAfter == 0) raise(SIGKILL);
            events.erasingEvents->OnLevelWon.Raise();
            Frames(1);
            const int count = engine::testsupport::ChangingOperations();
            _exit(write(pipeFds[1], &count, sizeof count) == sizeof count ? 0 : 1);
        }
        close(pipeFds[1]);
        int count = -1;
        const bool finished = read(pipeFds[0], &count, sizeof count) == sizeof count;
        close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (finished) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            ASSERT_GT(count, 0) << "the win wrote nothing";
            if (operations < 0) operations = count;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
            ++kills;
        }

        auto after = engine::PreferenceStore::Open(save);
        const std::pair<int, int> lapAndIndex{after->GetInt(DataManager::kLap, -1),
                                              after->GetInt(DataManager::kLevel, -1)};
        const std::pair<int, int> before{0, 59}, won{1, 0};
        if (finished || killAfter == operations) {
            EXPECT_EQ(lapAndIndex, won) << "the win was saved";
        } else {
            EXPECT_TRUE(lapAndIndex == before || lapAndIndex == won)
                << "lap " << lapAndIndex.first << ", index " << lapAndIndex.second;
        }
        EXPECT_EQ(after->GetInt(DataManager::kSavedLength, -1), 60);
    }
    EXPECT_GT(kills, 1) << "the save was killed at every one of its operations";
}

TEST_F(LevelFixture, AnEmptySequenceFailsCleanly) {
    SetSequence(0);
    levels.Init();
    LoadAndWait();
    EXPECT_EQ(loaded, 0);
    ASSERT_EQ(logs.Errors().size(), 1u);
    EXPECT_NE(logs.Errors()[0].find("empty"), std::string::npos) << logs.Errors()[0];
}

TEST_F(LevelFixture, AMissingStageFailsWithoutShowingAnything) {
    SetSequence(50, "stages/missing");
    levels.Init();
    LoadAndWait();
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(levels._currentStage);
    EXPECT_FALSE(logs.Errors().empty());
}

// The win starts decoding the next stage's art, so the load behind the next button decodes
// nothing itself; art both stages share stays decoded across the change.
TEST_F(LevelFixture, AWinPrefetchesTheArtOfTheNextStage) {
    const fs::path gradient = fs::path(RUBOUT_TEST_FIXTURES) / "render" / "gradient.png";
    fs::create_directories(dir / "assets/art");
    for (const char* name : {"shared", "first", "second"})
        fs::copy_file(gradient, dir / "assets/art" / (std::string(name) + ".png"));
    auto stage = [](const char* own) {
        return std::string(R"({"name": "Stage", "components": [
            {"type": "StageComponent", "arrayOfErasingObjects": ["/Picture/Thing#SpriteRenderer"],
             "disableWhenErased": "/Picture/Back"}],
          "children": [{"name": "Picture", "children": [
            {"name": "Back", "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/shared"}]},
            {"name": "Thing", "components": [{"type": "SpriteRenderer", "sprite": "sprite:art/)") +
               own + R"("}], "children": [{"name": "Answer", "active": false}]}]}]})";
    };
    Write("assets/stages/one.json", stage("first"));
    Write("assets/stages/two.json", stage("second"));
    SetSequence(2, "stages/one");
    entries[1]->level = "stages/two";
    levels.Init();
    events.OnGameLoaded.Raise();
    Frames(4);
    ASSERT_TRUE(levels._currentStage) << (logs.Errors().empty() ? "" : logs.Errors().front());

    engine::TextureCache& cache = engine::TextureCache::Instance();
    const fs::path second = db->FileOf("art/second", ".png"),
                   shared = db->FileOf("art/shared", ".png");
    EXPECT_FALSE(cache.IsPrefetched(second));
    events.erasingEvents->OnLevelWon.Raise();
    EXPECT_TRUE(cache.IsPrefetched(second));
    EXPECT_TRUE(cache.IsPrefetched(shared)) << "held, since the stage on screen uses it";
    cache.WaitIdle();
    cache.ResetStats();
    events.erasingEvents->FinishStage();
    Frames(4);
    ASSERT_TRUE(levels._currentStage);
    EXPECT_EQ(data.curLevelIndex, 1);
    const engine::TextureCache::Stats s = cache.GetStats();
    EXPECT_EQ(s.callerDecodes, 0) << "nothing decoded on the main thread";
    EXPECT_EQ(s.decodes, 0) << "the shared art was not decoded again";
    EXPECT_EQ(s.prefetchedHits, 1);
    EXPECT_TRUE(logs.Errors().empty());
}

}  // namespace
}  // namespace game::leveltest
