// The event hub: lists raise their handlers in order, changes during a raise wait for the next
// one, Init makes the groups anew and keeps the top-level lists, FinishStage always loads on.
#include <gtest/gtest.h>

#include "app/event_manager.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"

namespace game {
namespace {

struct Listener : engine::Object {
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::function<void()> extra;
    Listener(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void Handle() {
        log->push_back(name);
        if (extra) extra();
    }
};

class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override { events.Init(); }
    engine::World world;
    EventManager events;
    std::vector<std::string> log;
};

TEST_F(EventManagerTest, HandlersRunInOrderAndTwiceWhenAddedTwice) {
    Listener a(&log, "A"), b(&log, "B");
    auto& won = events.erasingEvents->OnLevelWon;
    won.Add(&a, &Listener::Handle);
    won.Add(&b, &Listener::Handle);
    won.Add(&a, &Listener::Handle);
    won.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));
    log.clear();
    won.Remove(&a, &Listener::Handle);
    won.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"})) << "removing takes the last copy";
}

TEST_F(EventManagerTest, ChangesDuringARaiseAffectOnlyLaterRaises) {
    auto& e = *events.erasingEvents;
    Listener remover(&log, "Check"), after(&log, "After"), show(&log, "Show");
    // Like the rate-us check: during OnLevelFinished it removes itself and adds a win handler.
    remover.extra = [&] {
        e.OnLevelFinished.Remove(&remover, &Listener::Handle);
        e.OnLevelWon.Add(&show, &Listener::Handle);
    };
    e.OnLevelFinished.Add(&remover, &Listener::Handle);
    e.OnLevelFinished.Add(&after, &Listener::Handle);
    Listener loader(&log, "Load");
    e.LoadLevel.Add(&loader, &Listener::Handle);

    e.FinishStage();
    EXPECT_EQ(log, (std::vector<std::string>{"Check", "After", "Load"}))
        << "the handler after a self-removing one still runs; the new win handler waits";
    log.clear();
    e.FinishStage();
    EXPECT_EQ(log, (std::vector<std::string>{"After", "Load"}));
    log.clear();
    e.OnLevelWon.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"Show"})) << "first runs at the next win";
}

TEST_F(EventManagerTest, InitEmptiesTheGroupsAndKeepsTheTopLevelLists) {
    Listener h(&log, "H");
    std::vector<CallbackList*> top = {&events.OnGameLoaded,     &events.OnDebugShowRequest,
                                      &events.OnDebugHideRequest, &events.OnUiClickedSound,
                                      &events.ShowRateUs,       &events.ChangeEraserIcon};
    auto groupLists = [&] {
        auto& e = *events.erasingEvents;
        auto& s = *events.settingsEvents;
        auto& a = *events.adEvents;
        return std::vector<CallbackList*>{
            &e.LoadLevel, &e.OnLevelLoaded, &e.OnLevelStarted, &e.StartGameSegment, &e.OnStepWon,
            &e.OnLevelWon, &e.OnLevelWon2, &e.OnAttemptCanceled, &e.OnLevelFinished, &e.OnHintClicked,
            &s.VibroStateChanged, &s.SoundStateChanged, &s.MusicStateChanged, &s.NoAdsClicked,
            &s.NoAdsWasBought, &s.RestorePurchases, &a.PingResolved, &a.PingFailed, &a.PingStarted,
            &a.OnRewardVideoStarted, &a.OnRewardedReturnedTrue, &a.OnRewardedReturnedFalse,
            &a.OnInterstitialStarted, &a.OnInterstitialFinished, &a.BadConnectionPopUp,
            &a.NoConnectionPopUp};
    };
    ASSERT_EQ(groupLists().size(), 26u);
    for (CallbackList* l : groupLists()) l->Add(&h, &Listener::Handle);
    for (CallbackList* l : top) l->Add(&h, &Listener::Handle);
    engine::Ref<ErasingEvents> old = events.erasingEvents;

    events.Init();
    for (CallbackList* l : groupLists()) EXPECT_TRUE(l->Empty()) << l->Name();
    for (CallbackList* l : top) EXPECT_EQ(l->Count(), 1u) << l->Name();
    EXPECT_FALSE(old) << "the old group is gone";
}

TEST_F(EventManagerTest, EveryRaiseIsTracedWithTheListNameAndHandlerCount) {
    std::vector<std::pair<std::string, int>> raised;
    int id = engine::Trace::AddListener([&](const engine::Trace::Record& r) {
        if (r["kind"] == "event") raised.emplace_back(r["name"], r["handlers"]);
    });
    Listener loader(&log, "Load");
    events.erasingEvents->LoadLevel.Add(&loader, &Listener::Handle);
    events.erasingEvents->FinishStage();  // no OnLevelFinished handlers: LoadLevel all the same
    engine::Trace::RemoveListener(id);
    EXPECT_EQ(raised, (std::vector<std::pair<std::string, int>>{{"OnLevelFinished", 0}, {"LoadLevel", 1}}));
    EXPECT_EQ(log, (std::vector<std::string>{"Load"}));
}

TEST(EventManagerGroups, AreAbsentUntilInit) {
    EventManager events;
    EXPECT_FALSE(events.erasingEvents);
    EXPECT_THROW(events.erasingEvents->LoadLevel.Raise(), engine::MissingReferenceError);
    EXPECT_EQ(events.OnGameLoaded.Raise(), 0) << "the top-level lists exist from the start";
}

}  // namespace
}  // namespace game
