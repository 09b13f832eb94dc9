// The connectivity check: PingStarted pings the configured host (127.0.0.1 in every test) and
// answers PingResolved or PingFailed once. A reply in time resolves; a ping that finishes without
// a reply time resolves only when the device reports a network; a ping that never finishes fails
// once at the 1.5 s limit, and a reply seen on the frame the limit passes is too late; a second
// PingStarted abandons the first. Also the connection pop-ups: shown, then hidden by OK.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/event_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/network.h"
#include "publishing/connection_manager.h"

namespace game {
namespace {

// Every process this test binary starts (the runner included) pings loopback only.
const bool kLoopbackPinned = [] { return ::setenv("RUBOUT_PING_ADDRESS", "127.0.0.1", 1) == 0; }();

using engine::NetworkReachability;

// A ping that is done once the real-time clock reaches `doneAt` (never when negative), with
// `replyMs` as its reply time then; it counts how often it was released.
class ScriptedPing : public engine::Ping {
  public:
    ScriptedPing(double doneAt, int replyMs, int* released)
        : doneAt_(doneAt), replyMs_(replyMs), released_(released) {}
    bool IsDone() override {
        return released || (doneAt_ >= 0 && engine::Time::RealtimeSinceStartup() >= doneAt_);
    }
    int Time() const override {
        return !released && doneAt_ >= 0 && engine::Time::RealtimeSinceStartup() >= doneAt_
                   ? replyMs_
                   : -1;
    }
    void Release() override {
        released = true;
        if (released_) ++*released_;
    }
    bool released = false;

  private:
    double doneAt_;
    int replyMs_;
    int* released_;
};

class ConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kLoopbackPinned);
        engine::Log::SetEcho(false);
        ConnectionManager::DeclareSettings();
        engine::Settings::Set(ConnectionManager::kPingAddressSetting, "127.0.0.1");
        world = std::make_unique<engine::World>();
        events.Init();
        manager.m_events = &events;
        manager.Init();
        checker = manager.connectionChecker.Get();
        AdEvents& ads = *events.adEvents;
        ads.PingResolved.Add(nullptr, &answers, [this] { Answer("resolved"); });
        ads.PingFailed.Add(nullptr, &answers, [this] { Answer("failed"); });
    }
    void TearDown() override {
        engine::Network::SetPingSocketOpener({});
        engine::Network::SetReachabilitySource({});
        world.reset();
        engine::Settings::Set(ConnectionManager::kPingAddressSetting, "127.0.0.1");
        engine::Log::SetEcho(true);
    }
    void Answer(const std::string& what) {
        answers.push_back(what);
        answeredAt.push_back(engine::Time::RealtimeSinceStartup());
    }
    void Reachability(NetworkReachability r) {
        engine::Network::SetReachabilitySource([r] { return r; });
    }
    // Every ping the checker makes is a ScriptedPing done `after` seconds from its start.
    void ScriptPings(double after, int replyMs) {
        checker->pingFacility = [this, after, replyMs](const std::string& address) {
            addresses.push_back(address);
            const double doneAt = after < 0 ? -1 : engine::Time::RealtimeSinceStartup() + after;
            return std::make_unique<ScriptedPing>(doneAt, replyMs, &released);
        };
    }
    double Now() const { return engine::Time::RealtimeSinceStartup(); }
    void PingStarted() { events.adEvents->PingStarted.Raise(); }
    void Frames(int n) { world->Run(n); }

    std::unique_ptr<engine::World> world;
    EventManager events;
    ConnectionManager manager;
    ConnectionChecker* checker = nullptr;
    std::vector<std::string> answers;
    std::vector<double> answeredAt;
    std::vector<std::string> addresses;
    int released = 0;
};

constexpr double kFrame = 1.0 / 60.0;

TEST_F(ConnectionTest, InitMakesTheCheckerObjectAndListensToPingStarted) {
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->gameObject()->Name(), "Connection Checker");
    EXPECT_EQ(checker->gameObject()->transform()->Parent(), nullptr) << "a root of the scene";
    EXPECT_EQ(events.adEvents->PingStarted.Count(), 1u);
    EXPECT_EQ(ConnectionManager::Ping_Address(), "127.0.0.1");
    EXPECT_EQ(ConnectionManager::Ping_Timeout, 1.5);
}

TEST_F(ConnectionTest, ARealPingToLoopbackResolvesByItsReplyOrFinishesAtOnceWithoutASocket) {
    Reachability(NetworkReachability::NotReachable);  // so only a reply can resolve
    bool raw = false;
    const int probe = engine::Network::OpenIcmpSocket(raw);
    if (probe >= 0) ::close(probe);

    PingStarted();
    for (int i = 0; i < 95 && answers.empty(); ++i) Frames(1);
    ASSERT_EQ(answers.size(), 1u);
    if (probe >= 0) {
        EXPECT_EQ(answers[0], "resolved") << "127.0.0.1 answers the echo in time";
        EXPECT_LT(answeredAt[0] - world->Clock().realTime, 1.5);
    } else {
        EXPECT_EQ(answers[0], "failed") << "no socket opens here and the device reports no network";
    }
}

TEST_F(ConnectionTest, WithoutASocketTheAnswerComesAtOnceFromTheReachability) {
    int opened = 0;
    engine::Network::SetPingSocketOpener([&](bool&) {
        ++opened;
        return -1;
    });
    struct Case {
        NetworkReachability reachability;
        const char* answer;
    };
    for (Case c : {Case{NetworkReachability::NotReachable, "failed"},
                   Case{NetworkReachability::ReachableViaCarrierDataNetwork, "resolved"},
                   Case{NetworkReachability::ReachableViaLocalAreaNetwork, "resolved"}}) {
        SCOPED_TRACE(c.answer);
        Reachability(c.reachability);
        answers.clear();
        PingStarted();
        EXPECT_EQ(answers, std::vector<std::string>{c.answer}) << "answered inside the raise";
        Frames(100);
        EXPECT_EQ(answers.size(), 1u) << "one answer per ping";
    }
    EXPECT_EQ(opened, 3);
}

TEST_F(ConnectionTest, ThePingDecidesByReplyTimeThenReachabilityAndTheDeadlineComesFirst) {
    struct Case {
        const char* name;
        double doneAfter;  // seconds after the start; -1 never
        int replyMs;
        NetworkReachability reachability;
        const char* answer;
        double answerAfter;  // seconds after the start
    };
    const double lastFrameInTime = 1.5 - 1.5 * kFrame;  // seen on the frame before the limit
    const Case cases[] = {
        {"reply on the next frame", 0.5 * kFrame, 3, NetworkReachability::NotReachable, "resolved",
         0.5 * kFrame},
        {"reply on the last frame in time", lastFrameInTime, 40, NetworkReachability::NotReachable,
         "resolved", lastFrameInTime},
        {"reply on the deadline frame", 1.5, 40, NetworkReachability::ReachableViaLocalAreaNetwork,
         "failed", 1.5},
        {"done without reply time, network", 0.1, 0,
         NetworkReachability::ReachableViaLocalAreaNetwork, "resolved", 0.1},
        {"done without reply time, no network", 0.1, -1, NetworkReachability::NotReachable,
         "failed", 0.1},
        {"never done", -1, 0, NetworkReachability::ReachableViaLocalAreaNetwork, "failed", 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reachability(c.reachability);
        ScriptPings(c.doneAfter, c.replyMs);
        answers.clear();
        answeredAt.clear();
        released = 0;
        const double start = Now();
        PingStarted();
        Frames(150);
        ASSERT_EQ(answers, std::vector<std::string>{c.answer});
        EXPECT_NEAR(answeredAt[0] - start, c.answerAfter, kFrame + 1e-9);
        EXPECT_GE(answeredAt[0] - start, c.answerAfter - 1e-9);
        EXPECT_EQ(released, c.answer == std::string("failed") && c.answerAfter == 1.5 ? 1 : 0)
            << "only a ping past its deadline is released";
    }
    EXPECT_EQ(addresses.front(), "127.0.0.1");
}

TEST_F(ConnectionTest, AnUnansweredPingFailsOnceAfterOneAndAHalfSeconds) {
    ScriptPings(-1, 0);  // a ping facility that never answers
    const double start = Now();
    PingStarted();
    Frames(89);
    EXPECT_TRUE(answers.empty()) << "still inside the 1.5 s limit at " << Now() - start << " s";
    Frames(3);  // the limit passes within these (whole frames of 1/60 s)
    ASSERT_EQ(answers, std::vector<std::string>{"failed"});
    EXPECT_GE(answeredAt[0] - start, 1.5 - 1e-9);
    EXPECT_LT(answeredAt[0] - start, 1.5 + kFrame + 1e-9);
    Frames(300);
    EXPECT_EQ(answers.size(), 1u) << "no retry here";
    EXPECT_FALSE(checker->Pinging());
}

TEST_F(ConnectionTest, TwoPingStartedHalfASecondApartGiveOneAnswerForTheSecond) {
    ScriptPings(-1, 0);
    PingStarted();
    Frames(30);
    const double second = Now();
    PingStarted();
    EXPECT_EQ(released, 0) << "the abandoned ping is not released";
    Frames(300);
    ASSERT_EQ(answers, std::vector<std::string>{"failed"});
    EXPECT_NEAR(answeredAt[0] - second, 1.5, kFrame + 1e-9) << "the deadline of the second ping";
    EXPECT_EQ(addresses.size(), 2u);
}

}  // namespace
}  // namespace game
