// VibrationManager: one light tap for every cleared object (won steps and the won level) while
// vibration is on, as the trace's "haptic" records show; nothing for a cancelled stroke.
#include "tests/feedback/feedback_test_support.h"

namespace game::feedbacktest {
namespace {

using engine::coretest::TraceCapture;

class VibrationManagerTest : public FeedbackFixture {
  protected:
    // What the erasing logic raises for a stage of `objects` objects, all cleared.
    void ClearStage(int objects) {
        for (int i = 1; i < objects; ++i) events.erasingEvents->OnStepWon.Raise();
        events.erasingEvents->OnLevelWon.Raise();
    }
};

TEST_F(VibrationManagerTest, InitMakesTheAndroidPluginAndSubscribesToBothWins) {
    EXPECT_EQ(vibration.taptic, nullptr);
    TraceCapture trace("haptic");
    vibration.WinVibro();
    EXPECT_TRUE(trace.records.empty()) << "no plugin before Init";
    InitManagers();
    ASSERT_NE(vibration.taptic, nullptr);
    EXPECT_EQ(vibration.taptic->GetDevice(), Taptic::Device::Android);
    EXPECT_EQ(events.erasingEvents->OnAttemptCanceled.Count(), 0u)
        << "a cancelled stroke has no handler";
}

TEST_F(VibrationManagerTest, EveryClearedObjectGivesOneTap) {
    InitManagers();
    struct Case {
        int objects;
        size_t taps;
    };
    for (Case c : {Case{1, 1}, Case{3, 3}, Case{5, 5}}) {
        TraceCapture trace("haptic");
        ClearStage(c.objects);
        ASSERT_EQ(trace.records.size(), c.taps) << c.objects << "-object stage";
        EXPECT_EQ(trace.records[0]["op"], "light");
    }
}

TEST_F(VibrationManagerTest, CancelledAndFailedStrokesNeverVibrate) {
    InitManagers();
    TraceCapture trace("haptic");
    events.erasingEvents->OnAttemptCanceled.Raise();
    events.erasingEvents->OnAttemptCanceled.Raise();
    sound.FailSound();
    events.erasingEvents->OnLevelFinished.Raise();
    EXPECT_TRUE(trace.records.empty());
}

TEST_F(VibrationManagerTest, OffGivesNoTapsAndOnAgainTapsAtTheNextObject) {
    StoreSwitches(true, true, false);
    InitManagers();
    TraceCapture trace("haptic");
    ClearStage(3);
    EXPECT_TRUE(trace.records.empty()) << "vibration off";
    data.SetIsVibroOn(true);
    EXPECT_TRUE(trace.records.empty()) << "switching on does not tap by itself";
    events.erasingEvents->OnStepWon.Raise();
    EXPECT_EQ(trace.records.size(), 1u) << "read at each tap: no restart needed";
}

}  // namespace
}  // namespace game::feedbacktest
