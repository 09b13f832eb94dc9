// The event hub: lists raise their handlers in order, changes during a raise wait for the next
// one, Init makes the groups anew and keeps the top-level lists, FinishStage always loads on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "app/event_manager.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"

namespace game {
namespace {

// Writes its name to a log that several listeners can share, which makes the order between them
// checkable. `extra` runs after the entry is written, so a test can change lists from inside a
// handler. The log is not owned and must outlive the listener.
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
    // The event groups don't exist before Init, so without this call the tests would fail on their
    // first use of a group.
    void SetUp() override { events.Init(); }
    // Declared before the manager, so it is built first and destroyed after it.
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
    // Taking the first copy would leave B, A; the expected A, B shows that the last one went.
    won.Remove(&a, &Listener::Handle);
    won.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"})) << "removing takes the last copy";
}

TEST_F(EventManagerTest, ChangesDuringARaiseAffectOnlyLaterRaises) {
    auto& e = *events.erasingEvents;
    Listener remover(&log, "Check"), after(&log, "After"), show(&log, "Show");
    // Like the rate-us check: during OnLevelFinished it removes itself and adds a win handler.
    remover.extra = [&] {
        // Both changes happen while OnLevelFinished is being raised: the removal touches the list
        // in progress, the addition a different one.
        e.OnLevelFinished.Remove(&remover, &Listener::Handle);
        e.OnLevelWon.Add(&show, &Listener::Handle);
    };
    e.OnLevelFinished.Add(&remover, &Listener::Handle);
    e.OnLevelFinished.Add(&after, &Listener::Handle);
    Listener loader(&log, "Load");
    e.LoadLevel.Add(&loader, &Listener::Handle);

    // FinishStage raises OnLevelFinished and then LoadLevel. OnLevelWon is not among them, so
    // "Show" stays out of the log until that list is raised by hand below.
    e.FinishStage();
    EXPECT_EQ(log, (std::vector<std::string>{"Check", "After", "Load"}))
        << "the handler after a self-removing one still runs; the new win handler waits";
    log.clear();
    e.FinishStage();
    EXPECT_EQ(log, (std::vector<std::string>{"After", "Load"}));
    log.clear();
    // The remover ran in the first FinishStage only, so it added the win handler once and one
    // "Show" is expected.
    e.OnLevelWon.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"Show"})) << "first runs at the next win";
}

// A group is nothing but its callback lists, one after another, so the lists a test names must
// fill it end to end: a list added to the group and not named fails here, instead of slipping
// past the checks that use the names.
template <class Group>
void ExpectNamesEveryList(const Group& group, std::vector<CallbackList*> lists) {
    // front() and back() below are undefined on an empty vector, so the helper returns here in
    // that case.
    ASSERT_FALSE(lists.empty());
    // Sorted by address, so callers may name the lists in whatever order they like.
    std::sort(lists.begin(), lists.end());
    // Byte offset of a list from the start of its group.
    const auto at = [&](const CallbackList* l) {
        return reinterpret_cast<const char*>(l) - reinterpret_cast<const char*>(&group);
    };
    constexpr std::ptrdiff_t kList = sizeof(CallbackList);
    // The lists are expected to fill the space from the end of the engine::Object base to the end
    // of the group.
    const std::ptrdiff_t base = sizeof(engine::Object), end = sizeof(Group);
    // A gap smaller than one list is accepted as alignment padding. With a base of 8 bytes and
    // lists of 64, say, the first list sits at 8 and gives 0; an unnamed list in front would push
    // it to 72 and give 64, which fails.
    EXPECT_LT(at(lists.front()) - base, kList) << "a list before " << lists.front()->Name();
    // Neighbours must be exactly one list apart: an unnamed list between them doubles the
    // distance, and a list named twice gives 0.
    for (size_t k = 1; k < lists.size(); ++k)
        EXPECT_EQ(at(lists[k]) - at(lists[k - 1]), kList)
            << "a list between " << lists[k - 1]->Name() << " and " << lists[k]->Name();
    // The same allowance at the end: tail padding passes, room for a whole list doesn't.
    EXPECT_LT(end - (at(lists.back()) + kList), kList) << "a list after " << lists.back()->Name();
}

TEST_F(EventManagerTest, InitEmptiesTheGroupsAndKeepsTheTopLevelLists) {
    Listener h(&log, "H");
    // These lists are members of the manager itself, so their addresses stay good across Init.
    std::vector<CallbackList*> top = {&events.OnGameLoaded,       &events.OnDebugShowRequest,
                                      &events.OnDebugHideRequest, &events.OnUiClickedSound,
                                      &events.ShowRateUs,         &events.ChangeEraserIcon};
    // A function and not a stored vector, because Init replaces the group: each call takes the
    // addresses from the group that exists at that moment. The two lambdas after it work the same
    // way.
    auto erasing = [&] {
        auto& e = *events.erasingEvents;
        return std::vector<CallbackList*>{
            &e.LoadLevel,       &e.OnLevelLoaded, &e.OnLevelStarted,   &e.StartGameSegment,
            &e.OnStepWon,       &e.OnLevelWon,    &e.OnLevelWon2,      &e.OnAttemptCanceled,
            &e.OnLevelFinished, &e.OnHintClicked, &e.OnDrawingStarted, &e.OnDrawingVolumeChanged,
            &e.OnDrawingStopped};
    };
    auto settings = [&] {
        auto& s = *events.settingsEvents;
        return std::vector<CallbackList*>{&s.VibroStateChanged, &s.SoundStateChanged,
                                          &s.MusicStateChanged, &s.NoAdsClicked,
                                          &s.NoAdsWasBought,    &s.RestorePurchases};
    };
    auto ads = [&] {
        auto& a = *events.adEvents;
        return std::vector<CallbackList*>{&a.PingResolved,
                                          &a.PingFailed,
                                          &a.PingStarted,
                                          &a.OnRewardVideoStarted,
                                          &a.OnRewardedReturnedTrue,
                                          &a.OnRewardedReturnedFalse,
                                          &a.OnInterstitialStarted,
                                          &a.OnInterstitialFinished,
                                          &a.OnChannelAdvertOpened,
                                          &a.OnChannelAdvertClosed,
                                          &a.BadConnectionPopUp,
                                          &a.NoConnectionPopUp};
    };
    auto groupLists = [&] {
        std::vector<CallbackList*> all = erasing();
        for (CallbackList* l : settings()) all.push_back(l);
        for (CallbackList* l : ads()) all.push_back(l);
        return all;
    };
    // Run before any handler is added, so the emptiness check after Init is known to cover every
    // list.
    ExpectNamesEveryList(*events.erasingEvents, erasing());
    ExpectNamesEveryList(*events.settingsEvents, settings());
    ExpectNamesEveryList(*events.adEvents, ads());
    for (CallbackList* l : groupLists()) l->Add(&h, &Listener::Handle);
    for (CallbackList* l : top) l->Add(&h, &Listener::Handle);
    // This reference doesn't keep the group alive; it turns false once the group is gone, which
    // the last check relies on.
    engine::Ref<ErasingEvents> old = events.erasingEvents;

    events.Init();
    // groupLists() now yields the lists of the new groups, while `top` still points at the same
    // lists as before.
    for (CallbackList* l : groupLists()) EXPECT_TRUE(l->Empty()) << l->Name();
    for (CallbackList* l : top) EXPECT_EQ(l->Count(), 1u) << l->Name();
    EXPECT_FALSE(old) << "the old group is gone";
}

TEST_F(EventManagerTest, EveryRaiseIsTracedWithTheListNameAndHandlerCount) {
    std::vector<std::pair<std::string, int>> raised;
    int id = engine::Trace::AddListener([&](const engine::Trace::Record& r) {
        // Other kinds of trace record are skipped, so only raises are compared.
        if (r["kind"] == "event") raised.emplace_back(r["name"], r["handlers"]);
    });
    Listener loader(&log, "Load");
    events.erasingEvents->LoadLevel.Add(&loader, &Listener::Handle);
    events.erasingEvents->FinishStage();  // no OnLevelFinished handlers: LoadLevel all the same
    // The lambda refers to the local `raised`, so it must be unregistered before the test ends.
    engine::Trace::RemoveListener(id);
    EXPECT_EQ(raised,
              (std::vector<std::pair<std::string, int>>{{"OnLevelFinished", 0}, {"LoadLevel", 1}}));
    EXPECT_EQ(log, (std::vector<std::string>{"Load"}));
}

// Uses plain TEST because the fixture's SetUp would already have called Init.
TEST(EventManagerGroups, AreAbsentUntilInit) {
    EventManager events;
    EXPECT_FALSE(events.erasingEvents);
    // The empty reference throws when it is dereferenced, before a list is reached.
    EXPECT_THROW(events.erasingEvents->LoadLevel.Raise(), engine::MissingReferenceError);
    EXPECT_EQ(events.OnGameLoaded.Raise(), 0) << "the top-level lists exist from the start";
}

}  // namespace
}  // namespace game
