// Tests of timed routines and asynchronous sequences: waits on the game clock and on real time
// under different time scales, stopping (by handle, by destroying or deactivating the owner),
// exceptions, sub-routines, the end-of-frame phase, and the rule that a wait never completes in
// the frame it began.
#include "engine/core/coroutine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/core/time.h"

namespace engine::coretest {
namespace {

using Strings = std::vector<std::string>;

// Sets a flag when the routine frame that holds it is destroyed.
struct FrameSentinel {
    bool* gone;
    ~FrameSentinel() { *gone = true; }
};

std::string At(const std::string& text) {
    return text + " @" + std::to_string(Time::FrameCount());
}

// A step of 1/8 s and no clamp, so that every wait below ends on an exact frame.
class CoroutineTest : public CoreTest {
  protected:
    WorldOptions Options() const override {
        WorldOptions o;
        o.fixedStep = 0.125;
        o.maximumDeltaTime = 1.0;
        return o;
    }
};

Coroutine WaitThenMark(detail::WaitAwaiter wait, long long* endedAt) {
    co_await wait;
    *endedAt = Time::FrameCount();
}

TEST_F(CoroutineTest, WaitsEndWhenTheirClockHasAdvancedFarEnough) {
    // Started after frame 1 (clocks at 0); frame k is (k - 1) steps of 1/8 s in.
    struct Case {
        const char* name;
        float timeScale;
        detail::WaitAwaiter wait;
        long long endFrame;  // 0: never within 20 frames
    };
    const std::vector<Case> cases = {
        {"game clock at scale 1", 1.0f, WaitSeconds(0.5), 5},
        {"game clock at scale 0.5", 0.5f, WaitSeconds(0.5), 9},
        {"game clock at scale 2", 2.0f, WaitSeconds(0.5), 3},
        {"game clock frozen at scale 0", 0.0f, WaitSeconds(0.5), 0},
        {"real time at scale 0", 0.0f, WaitSecondsRealtime(0.5), 5},
        {"real time at scale 0.5", 0.5f, WaitSecondsRealtime(0.5), 5},
        {"delay at scale 0", 0.0f, Delay(0.5), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        world->SetTimeScale(c.timeScale);
        Recorder* owner = Make("Owner");
        world->Step();
        long long endedAt = 0;
        owner->StartCoroutine(WaitThenMark(c.wait, &endedAt));
        world->Run(19);
        EXPECT_EQ(endedAt, c.endFrame);
    }
}

Coroutine Loop(int* ticks, bool* frameGone) {
    // Read by its destructor, when the coroutine's frame goes: the analyser does not see it.
    FrameSentinel sentinel{frameGone};  // NOLINT(clang-analyzer-deadcode.DeadStores)
    for (;;) {
        ++*ticks;
        co_await NextFrame();
    }
}

TEST_F(CoroutineTest, ARoutineStopsByHandleOnDestroyAndOnDeactivationButNotWhenDisabled) {
    struct Case {
        const char* name;
        std::function<void(Recorder* owner, CoroutineHandle handle)> stop;
        int ticksAfterThreeFrames;  // 3 at the time of stopping
    };
    auto parentOf = [](Recorder* r) { return r->transform()->Parent()->gameObject(); };
    const std::vector<Case> cases = {
        {"StopCoroutine", [](Recorder* r, CoroutineHandle h) { r->StopCoroutine(h); }, 3},
        {"StopAllCoroutines", [](Recorder* r, CoroutineHandle) { r->StopAllCoroutines(); }, 3},
        {"object deactivated",
         [](Recorder* r, CoroutineHandle) { r->gameObject()->SetActive(false); }, 3},
        {"parent deactivated", [&](Recorder* r, CoroutineHandle) { parentOf(r)->SetActive(false); },
         3},
        // Destroy takes effect at the end of the next frame, which still resumes the routine.
        {"component destroyed", [](Recorder* r, CoroutineHandle) { Destroy(r); }, 4},
        {"object destroyed", [](Recorder* r, CoroutineHandle) { Destroy(r->gameObject()); }, 4},
        {"parent destroyed", [&](Recorder* r, CoroutineHandle) { Destroy(parentOf(r)); }, 4},
        {"component disabled (keeps running)",
         [](Recorder* r, CoroutineHandle) { r->SetEnabled(false); }, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Recorder* parent = Make("Parent");
        Recorder* owner = Make("Owner", parent->transform());
        Ref<GameObject> ownerObject(owner->gameObject());
        world->Step();
        int ticks = 0;
        bool frameGone = false;
        CoroutineHandle handle = owner->StartCoroutine(Loop(&ticks, &frameGone));
        world->Run(2);
        ASSERT_EQ(ticks, 3);

        c.stop(owner, handle);
        world->Run(3);
        EXPECT_EQ(ticks, c.ticksAfterThreeFrames);
        const bool stops = c.ticksAfterThreeFrames < 6;
        EXPECT_EQ(frameGone, stops) << "a stopped routine's frame is freed";
        EXPECT_EQ(world->Coroutines().IsRunning(handle), !stops);

        if (stops && ownerObject) {  // reactivation does not bring it back
            parent->gameObject()->SetActive(true);
            ownerObject->SetActive(true);
            world->Run(2);
            EXPECT_EQ(ticks, c.ticksAfterThreeFrames);
        }
    }
}

Coroutine BreakOnSecondStep(int* steps) {
    ++*steps;
    co_await NextFrame();
    ++*steps;
    throw std::runtime_error("routine broke on step 2");
}

Coroutine BreakAtOnce() {
    throw std::runtime_error("routine broke before its first wait");
    co_return;
}

Coroutine WaitOnABrokenCondition(int* steps) {
    co_await WaitUntil([]() -> bool { throw std::runtime_error("condition broke"); });
    ++*steps;
}

Async BreakingSequence() {
    co_await Delay(0.1);
    throw std::runtime_error("sequence broke");
}

TEST_F(CoroutineTest, AnExceptionEndsTheRoutineAndIsLoggedAsAnException) {
    Recorder* owner = Make("Owner", nullptr, true, true);
    int steps = 0;
    CoroutineHandle handle = owner->StartCoroutine(BreakOnSecondStep(&steps));
    owner->StartCoroutine(BreakAtOnce());
    owner->StartCoroutine(WaitOnABrokenCondition(&steps));
    world->StartAsync(BreakingSequence());
    EXPECT_EQ(Logged(LogLevel::Exception, "routine broke before its first wait"), 1);
    Frame(4);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(Logged(LogLevel::Exception, "routine broke on step 2"), 1);
    EXPECT_EQ(Logged(LogLevel::Exception, "condition broke"), 1);
    EXPECT_EQ(Logged(LogLevel::Exception, "sequence broke"), 1);
    EXPECT_FALSE(world->Coroutines().IsRunning(handle));
    EXPECT_EQ(world->Coroutines().Count(), 0u);
    EXPECT_EQ(Only(calls, {"Update"}).size(), 4u) << "the owner goes on";
}

TEST_F(CoroutineTest, StartingARoutineOnAnInactiveObjectIsRefusedWithAnError) {
    Recorder* owner = Make("Sleepy");
    owner->gameObject()->SetActive(false);
    int ticks = 0;
    bool frameGone = false;
    EXPECT_FALSE(owner->StartCoroutine(Loop(&ticks, &frameGone)));
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(Logged(LogLevel::Error, "'Sleepy' is inactive"), 1);
}

// Owns routines without writing anything.
class SilentOwner : public Behaviour {};

Coroutine Child(Strings* log, bool fail, bool* frameGone) {
    FrameSentinel sentinel{frameGone};
    log->push_back("child begins");
    co_await NextFrame();
    log->push_back(At("child resumes"));
    if (fail) throw std::runtime_error("child broke");
}

Coroutine Parent(Strings* log, bool fail, bool catchIt, bool* childGone) {
    log->push_back("parent begins");
    try {
        co_await Child(log, fail, childGone);
        log->push_back(At("parent after child"));
    } catch (const std::exception& e) {
        if (!catchIt) throw;
        log->push_back(std::string("parent caught ") + e.what());
    }
    co_await NextFrame();
    log->push_back(At("parent ends"));
}

TEST_F(CoroutineTest, AwaitingARoutineRunsItAsASubRoutineAndPassesItsExceptionUp) {
    struct Case {
        const char* name;
        bool fail, catchIt;
        Strings expected;
        int exceptionsLogged;
    };
    const std::vector<Case> cases = {
        {"child succeeds",
         false,
         false,
         {"parent begins", "child begins", "frame 1", "child resumes @1", "parent after child @1",
          "frame 2", "parent ends @2", "frame 3"},
         0},
        {"child fails, parent catches",
         true,
         true,
         {"parent begins", "child begins", "frame 1", "child resumes @1",
          "parent caught child broke", "frame 2", "parent ends @2", "frame 3"},
         0},
        {"child fails, nobody catches",
         true,
         false,
         {"parent begins", "child begins", "frame 1", "child resumes @1", "frame 2", "frame 3"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        calls.clear();
        logs.Clear();
        auto* owner = GameObject::Create("Owner")->AddComponent<SilentOwner>();
        bool childGone = false;
        owner->StartCoroutine(Parent(&calls, c.fail, c.catchIt, &childGone));
        Frame(3);
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(Logged(LogLevel::Exception, "child broke"), c.exceptionsLogged);
        EXPECT_TRUE(childGone);
    }
}

TEST_F(CoroutineTest, StoppingAParentWhileItsChildWaitsFreesBoth) {
    Recorder* owner = Make("Owner");
    bool childGone = false;
    Strings log;
    CoroutineHandle handle = owner->StartCoroutine(Parent(&log, false, false, &childGone));
    owner->StopCoroutine(handle);
    EXPECT_TRUE(childGone);
    Frame(2);
    EXPECT_EQ(log, (Strings{"parent begins", "child begins"}));
}

Coroutine MarkPhases(Strings* log) {
    log->push_back("routine begins");
    co_await EndOfFrame();
    log->push_back("routine at end of frame");
    co_await NextFrame();
    log->push_back("routine on next frame");
}

TEST_F(CoroutineTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
    Recorder* r = Make("R", nullptr, true, true);
    r->hook = [&](std::string_view callback) {
        if (callback == "Update" && Time::FrameCount() == 2) r->StartCoroutine(MarkPhases(&calls));
    };
    Frame(3);
    EXPECT_EQ(calls, (Strings{"R.Awake", "R.OnEnable", "frame 1", "R.Start", "R.Update",
                              "R.LateUpdate", "frame 2", "R.Update", "routine begins",
                              "R.LateUpdate", "routine at end of frame", "frame 3", "R.Update",
                              "routine on next frame", "R.LateUpdate"}));
}

// An operation that is already done.
struct FinishedOperation : AsyncOperation {
    bool IsDone() const override { return true; }
};

enum class Wait { NextFrame, ZeroSeconds, ZeroRealtime, ZeroDelay, TrueCondition, DoneOperation };

template <class Task>
Task AwaitOnce(Wait wait, long long* began, long long* resumed) {
    *began = Time::FrameCount();
    switch (wait) {
        case Wait::NextFrame:
            co_await NextFrame();
            break;
        case Wait::ZeroSeconds:
            co_await WaitSeconds(0);
            break;
        case Wait::ZeroRealtime:
            co_await WaitSecondsRealtime(0);
            break;
        case Wait::ZeroDelay:
            co_await Delay(0);
            break;
        case Wait::TrueCondition:
            co_await WaitUntil([] { return true; });
            break;
        case Wait::DoneOperation:
            co_await std::make_shared<FinishedOperation>();
            break;
    }
    *resumed = Time::FrameCount();
}

Coroutine AtEndOfFrame(Wait wait, long long* began, long long* resumed) {
    co_await EndOfFrame();
    co_await AwaitOnce<Coroutine>(wait, began, resumed);
}

TEST_F(CoroutineTest, AWaitNeverCompletesInTheFrameItBegan) {
    const std::vector<std::pair<Wait, const char*>> waits = {
        {Wait::NextFrame, "NextFrame"},           {Wait::ZeroSeconds, "WaitSeconds(0)"},
        {Wait::ZeroRealtime, "Realtime(0)"},      {Wait::ZeroDelay, "Delay(0)"},
        {Wait::TrueCondition, "WaitUntil(true)"}, {Wait::DoneOperation, "a done operation"}};
    enum class From { Update, EndOfFrame, AsyncSequence };
    for (const auto& [waitKind, waitName] : waits) {
        const Wait wait = waitKind;  // a structured binding is not captured by every compiler
        for (From from : {From::Update, From::EndOfFrame, From::AsyncSequence}) {
            SCOPED_TRACE(std::string(waitName) + " from phase " +
                         std::to_string(static_cast<int>(from)));
            Restart();
            Recorder* r = Make("R");
            long long began = 0, resumed = 0;
            r->hook = [&, wait, from](std::string_view callback) {
                if (callback != "Update" || Time::FrameCount() != 2) return;
                if (from == From::Update)
                    r->StartCoroutine(AwaitOnce<Coroutine>(wait, &began, &resumed));
                if (from == From::EndOfFrame)
                    r->StartCoroutine(AtEndOfFrame(wait, &began, &resumed));
                if (from == From::AsyncSequence)
                    world->StartAsync(AwaitOnce<Async>(wait, &began, &resumed));
            };
            world->Run(4);
            EXPECT_EQ(began, 2);
            EXPECT_EQ(resumed, 3);
        }
    }
}

}  // namespace
}  // namespace engine::coretest
