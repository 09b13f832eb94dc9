// Tests of the component lifecycle as the world runs it: the order of Awake / OnEnable / Start /
// Update / LateUpdate / OnDisable / OnDestroy across nested objects, activation and deactivation
// of parents, deferred Awake on inactive objects, destroy and create during a frame, weak
// references, and the guard that logs a failing callback and goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.h"
#include "engine/core/time.h"

namespace engine::coretest {
namespace {

using Strings = std::vector<std::string>;
using LifecycleTest = CoreTest;

TEST_F(LifecycleTest, ActivatingAParentWakesTheTreeDepthFirstAndSkipsInactiveChildren) {
    Recorder* r1 = Make("R1", nullptr, false);
    GameObject* root = r1->gameObject();
    root->AddComponent<Recorder>(&calls, "R2");
    Recorder* c1 = Make("C1", root->transform());
    Make("G1", c1->transform());
    Recorder* d1 = Make("D1", root->transform(), false);
    EXPECT_TRUE(calls.empty()) << "nothing wakes beneath an inactive root";

    root->SetActive(true);
    EXPECT_EQ(calls, (Strings{"R1.Awake", "R1.OnEnable", "R2.Awake", "R2.OnEnable", "C1.Awake",
                              "C1.OnEnable", "G1.Awake", "G1.OnEnable"}));

    calls.clear();
    root->SetActive(false);
    EXPECT_EQ(calls, (Strings{"R1.OnDisable", "R2.OnDisable", "C1.OnDisable", "G1.OnDisable"}));

    calls.clear();
    root->SetActive(true);
    EXPECT_EQ(calls, (Strings{"R1.OnEnable", "R2.OnEnable", "C1.OnEnable", "G1.OnEnable"}))
        << "Awake runs once; reactivation only enables";

    calls.clear();
    d1->gameObject()->SetActive(true);
    EXPECT_EQ(calls, (Strings{"D1.Awake", "D1.OnEnable"})) << "Awake deferred until first active";

    calls.clear();
    Frame();
    EXPECT_EQ(calls,
              (Strings{"frame 1", "R1.Start", "R2.Start", "C1.Start", "G1.Start", "D1.Start"}));
}

TEST_F(LifecycleTest, DeactivatingAChildUnderAnInactiveParentRunsNothing) {
    Recorder* parent = Make("P");
    Recorder* child = Make("C", parent->transform());
    parent->gameObject()->SetActive(false);
    calls.clear();

    child->gameObject()->SetActive(false);
    parent->gameObject()->SetActive(true);
    EXPECT_EQ(calls, (Strings{"P.OnEnable"})) << "the inactive child stays asleep";
    child->gameObject()->SetActive(true);
    EXPECT_EQ(calls, (Strings{"P.OnEnable", "C.OnEnable"}));
}

TEST_F(LifecycleTest, ADisabledBehaviourAwakesButStartsOnlyOnceEnabled) {
    GameObject* go = GameObject::Create("A");
    go->SetActive(false);
    auto* a = go->AddComponent<Recorder>(&calls, "A", true);
    a->SetEnabled(false);
    go->SetActive(true);
    Frame();
    a->SetEnabled(true);
    Frame(2);
    a->SetEnabled(false);
    Frame();
    EXPECT_EQ(calls, (Strings{"A.Awake", "frame 1", "A.OnEnable", "frame 2", "A.Start", "A.Update",
                              "A.LateUpdate", "frame 3", "A.Update", "A.LateUpdate", "A.OnDisable",
                              "frame 4"}));
}

TEST_F(LifecycleTest, StartRunsOnceBeforeTheFirstUpdateAndOnTheFrameAfterCreation) {
    Recorder* a = Make("A", nullptr, true, true);
    a->hook = [&](std::string_view callback) {
        if (callback == "Update" && Time::FrameCount() == 2) Make("B", nullptr, true, true);
    };
    Frame(3);
    EXPECT_EQ(calls,
              (Strings{"A.Awake", "A.OnEnable", "frame 1", "A.Start", "A.Update", "A.LateUpdate",
                       "frame 2", "A.Update", "B.Awake", "B.OnEnable", "A.LateUpdate", "frame 3",
                       "B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyDuringUpdateTakesEffectAtTheEndOfTheFrame) {
    Recorder* killer = Make("K", nullptr, true, true);
    Recorder* victim = Make("V");
    Make("VC", victim->transform());
    Ref<GameObject> victimRef(victim->gameObject());
    Ref<Recorder> victimRecorder(victim);
    Recorder* created = nullptr;
    bool aliveAfterDestroy = false, aliveInLateUpdate = false;
    killer->hook = [&](std::string_view callback) {
        if (Time::FrameCount() != 2) return;
        if (callback == "Update") {
            Destroy(victimRef.Get());
            aliveAfterDestroy = static_cast<bool>(victimRef);
            created = Make("N", nullptr, true, true);
        } else if (callback == "LateUpdate") {
            aliveInLateUpdate = static_cast<bool>(victimRef);
        }
    };
    Frame(3);

    EXPECT_TRUE(aliveAfterDestroy) << "the Ref stays valid for the rest of the frame";
    EXPECT_TRUE(aliveInLateUpdate);
    EXPECT_FALSE(victimRef) << "the Ref empties once the frame has ended";
    EXPECT_FALSE(victimRecorder);
    EXPECT_EQ(Only(calls, {"OnDisable", "OnDestroy"}),
              (Strings{"V.OnDisable", "VC.OnDisable", "V.OnDestroy", "VC.OnDestroy"}));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(Only(calls, {"Awake", "Start", "Update"}),
              (Strings{"K.Awake", "V.Awake", "VC.Awake", "K.Start", "V.Start", "VC.Start",
                       "K.Update", "K.Update", "N.Awake", "N.Start", "K.Update", "N.Update"}))
        << "an object created in Update gets its first Update on the next frame";
    EXPECT_THROW(victimRef->Name(), MissingReferenceError);
}

// The world stops calling an empty Update or LateUpdate once it has run; the others keep their
// order across the drops, objects made and destroyed, and a behaviour enabled late.
struct OnlyLate : Behaviour {
    std::vector<std::string>* log = nullptr;
    void LateUpdate() override { log->push_back(gameObject()->Name() + ".LateUpdate"); }
};
struct Quiet : Behaviour {};

TEST_F(LifecycleTest, EmptyFrameCallbacksDropOutAndTheRestKeepTheirOrder) {
    Make("A", nullptr, true, true);
    auto* quiet = GameObject::Create("Q")->AddComponent<Quiet>();
    GameObject::Create("L")->AddComponent<OnlyLate>()->log = &calls;
    Recorder* late = Make("D", nullptr, true, true);
    late->SetEnabled(false);
    Make("B", nullptr, true, true);
    Frame(2);
    Destroy(quiet->gameObject());
    late->SetEnabled(true);
    Frame();
    Make("C", nullptr, true, true);
    Frame();
    EXPECT_EQ(
        Only(calls, {"Start", "Update", "LateUpdate"}),
        (Strings{"A.Start",      "B.Start",      "A.Update",     "B.Update",     "A.LateUpdate",
                 "L.LateUpdate", "B.LateUpdate",  // frame 1
                 "A.Update",     "B.Update",     "A.LateUpdate", "L.LateUpdate",
                 "B.LateUpdate",  // frame 2
                 "D.Start",      "A.Update",     "D.Update",     "B.Update",     "A.LateUpdate",
                 "L.LateUpdate", "D.LateUpdate", "B.LateUpdate",  // frame 3
                 "C.Start",      "A.Update",     "D.Update",     "B.Update",     "C.Update",
                 "A.LateUpdate", "L.LateUpdate", "D.LateUpdate", "B.LateUpdate", "C.LateUpdate"}));
    EXPECT_EQ(world->BehaviourCount(), 5u);
}

// A behaviour switched off leaves the frame's lists and goes back to its place by creation order
// when switched on again, also in the middle of a frame: it runs the rest of that frame's steps
// that have not passed its place, whether the switch came from before or after it, from Start,
// Update or LateUpdate, or off and on again in one callback. Four behaviours A B C D; the target
// is off before the frame, switched on (or toggled) by the actor in the given callback.
TEST_F(LifecycleTest, ABehaviourSwitchedOnMidFrameRunsWhatTheFrameHasNotPassed) {
    struct Case {
        const char* name;
        int actor, target;
        const char* callback;  // of the actor, in the frame watched
        bool started;          // the target had started before it was switched off
        bool toggle;           // the actor switches it off and on again (the target was on)
        Strings frame;         // the Start / Update / LateUpdate calls of the frame watched
    };
    const std::vector<Case> cases = {
        {"later one, from Update", 0, 2, "Update", true, false,
         {"A.Update", "B.Update", "C.Update", "D.Update", "A.LateUpdate", "B.LateUpdate",
          "C.LateUpdate", "D.LateUpdate"}},
        {"earlier one, from Update", 2, 0, "Update", true, false,
         {"B.Update", "C.Update", "D.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate",
          "D.LateUpdate"}},
        {"the one just before, from Update", 2, 1, "Update", true, false,
         {"A.Update", "C.Update", "D.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate",
          "D.LateUpdate"}},
        {"earlier one, from LateUpdate", 3, 1, "LateUpdate", true, false,
         {"A.Update", "C.Update", "D.Update", "A.LateUpdate", "C.LateUpdate", "D.LateUpdate"}},
        {"later one, from LateUpdate", 0, 3, "LateUpdate", true, false,
         {"A.Update", "B.Update", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate",
          "D.LateUpdate"}},
        {"off and on again, earlier one", 2, 0, "Update", true, true,
         {"A.Update", "B.Update", "C.Update", "D.Update", "A.LateUpdate", "B.LateUpdate",
          "C.LateUpdate", "D.LateUpdate"}},
        {"off and on again, itself", 1, 1, "Update", true, true,
         {"A.Update", "B.Update", "C.Update", "D.Update", "A.LateUpdate", "B.LateUpdate",
          "C.LateUpdate", "D.LateUpdate"}},
        {"off and on again, later one", 0, 3, "Update", true, true,
         {"A.Update", "B.Update", "C.Update", "D.Update", "A.LateUpdate", "B.LateUpdate",
          "C.LateUpdate", "D.LateUpdate"}},
        {"not started, later one, from Start", 0, 2, "Start", false, false,
         {"A.Start", "B.Start", "C.Start", "D.Start", "A.Update", "B.Update", "C.Update",
          "D.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate", "D.LateUpdate"}},
        {"not started, earlier one, from Start", 2, 0, "Start", false, false,
         {"B.Start", "C.Start", "D.Start", "B.Update", "C.Update", "D.Update", "B.LateUpdate",
          "C.LateUpdate", "D.LateUpdate"}},
        {"not started, earlier one, from Update", 3, 1, "Update", false, false,
         {"A.Start", "C.Start", "D.Start", "A.Update", "C.Update", "D.Update", "A.LateUpdate",
          "C.LateUpdate", "D.LateUpdate"}},
    };
    const char* labels[] = {"A", "B", "C", "D"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        calls.clear();
        std::vector<Recorder*> r;
        for (const char* label : labels) r.push_back(Make(label, nullptr, true, true));
        Recorder* target = r[static_cast<size_t>(c.target)];
        const int watched = c.started ? 2 : 1;
        if (!c.toggle) {
            if (c.started) Frame();
            target->SetEnabled(false);
        } else {
            Frame();
        }
        r[static_cast<size_t>(c.actor)]->hook = [&, target](std::string_view callback) {
            if (world->Clock().frame != watched || callback != c.callback) return;
            if (c.toggle) target->SetEnabled(false);
            target->SetEnabled(true);
        };
        calls.clear();
        Frame();
        EXPECT_EQ(Only(calls, {"Start", "Update", "LateUpdate"}), c.frame);
        // And the next frame runs all four in order.
        calls.clear();
        for (Recorder* each : r) each->hook = nullptr;
        Frame();
        const Strings next = Only(calls, {"Update", "LateUpdate"});
        EXPECT_EQ(next, (Strings{"A.Update", "B.Update", "C.Update", "D.Update", "A.LateUpdate",
                                 "B.LateUpdate", "C.LateUpdate", "D.LateUpdate"}));
    }
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObjectAndTheOtherComponents) {
    Recorder* a = Make("A", nullptr, true, true);
    auto* b = a->gameObject()->AddComponent<Recorder>(&calls, "B", true);
    Ref<Recorder> aRef(a);
    Frame();
    calls.clear();

    Destroy(a);
    EXPECT_EQ(a->gameObject()->GetComponent<Recorder>(), b) << "gone from lookups at once";
    EXPECT_TRUE(aRef) << "but alive until the frame ends";
    Frame();
    EXPECT_EQ(calls,
              (Strings{"frame 2", "B.Update", "B.LateUpdate", "A.OnDisable", "A.OnDestroy"}));
    EXPECT_FALSE(aRef);
    EXPECT_EQ(b->gameObject()->GetComponents<Recorder>().size(), 1u);
    EXPECT_EQ(world->BehaviourCount(), 1u);
}

TEST_F(LifecycleTest, DestroyingATransformIsRefusedWithAClearError) {
    GameObject* go = GameObject::Create("Holder");
    Destroy(go->transform());
    Frame();
    EXPECT_EQ(Logged(LogLevel::Error, "Transform of 'Holder'"), 1);
    EXPECT_NE(go->GetComponent<Transform>(), nullptr);
}

TEST_F(LifecycleTest, OnDestroyRunsOnlyForComponentsThatAwoke) {
    Recorder* parent = Make("P");
    Make("Sleeper", parent->transform(), false);
    Destroy(parent->gameObject());
    Frame();
    EXPECT_EQ(Only(calls, {"OnDestroy"}), (Strings{"P.OnDestroy"}));
}

template <class T>
class Tagged : public Behaviour {};

TEST_F(LifecycleTest, ReachingThroughAnEmptyRefNamesTheType) {
    struct Case {
        std::string expected;
        std::function<void(GameObject*)> reach;
    };
    const std::vector<Case> cases = {
        {"'Recorder'",
         [&](GameObject* go) {
             Ref<Recorder> ref(go->GetComponent<Recorder>());
             Destroy(go);
             Frame();
             (void)ref->Label();
         }},
        {"'GameObject'",
         [&](GameObject* go) {
             Ref<GameObject> ref(go);
             Destroy(go);
             Frame();
             (void)ref->Name();
         }},
        {"'Tagged<engine::GameObject>'",
         [&](GameObject* go) {
             Ref<Tagged<GameObject>> ref(go->AddComponent<Tagged<GameObject>>());
             Destroy(go);
             Frame();
             (void)ref->Name();
         }},
        {"'Recorder'", [](GameObject*) { (void)Ref<Recorder>()->Label(); }},
    };
    for (const Case& c : cases) {
        Recorder* r = Make("Target");
        try {
            c.reach(r->gameObject());
            ADD_FAILURE() << "no MissingReferenceError for " << c.expected;
        } catch (const MissingReferenceError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

// Object A throws from one callback; B, beside it, must still get every callback, and the
// failure must reach the log at level exception with its message.
TEST_F(LifecycleTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
    const Strings callbacks = {"Awake",      "OnEnable",  "Start",    "Update",
                               "LateUpdate", "OnDisable", "OnDestroy"};
    for (const std::string& failing : callbacks) {
        SCOPED_TRACE(failing);
        calls.clear();
        logs.Clear();
        GameObject* a = GameObject::Create("A");
        a->SetActive(false);
        a->AddComponent<Recorder>(&calls, "A", true, failing);
        a->AddComponent<Recorder>(&calls, "A2", true);
        Recorder* b = Make("B", nullptr, true, true);
        a->SetActive(true);
        Frame(2);
        Destroy(a);
        Destroy(b->gameObject());
        Frame();

        EXPECT_EQ(Logged(LogLevel::Exception, "A." + failing + " failed"),
                  failing == "Update" || failing == "LateUpdate" ? 3 : 1);
        for (const std::string& c : callbacks) {
            EXPECT_EQ(Only(calls, {c}).size(), c == "Update" || c == "LateUpdate" ? 9u : 3u)
                << c << " of every object (the failing one included) runs in full";
        }
    }
}

// Lookups by type id must answer as dynamic_cast does, with the pointer adjusted, for every
// concrete type seen again: bases, interfaces mixed in second (a non-zero offset), unrelated
// types, and types met first through another lookup.
struct Clickable {
    virtual ~Clickable() = default;
    int clicks = 0;
};
struct Plain : Component {};
struct Button : Behaviour, Clickable {};
struct BigButton final : Button {
    long padding[4] = {};
};

TEST_F(LifecycleTest, LookupsByTypeIdAnswerAsDynamicCastDoes) {
    GameObject* go = GameObject::Create("Widgets");
    Plain* plain = go->AddComponent<Plain>();
    Button* button = go->AddComponent<Button>();
    BigButton* big = go->AddComponent<BigButton>();
    for (int round = 0; round < 2; ++round) {  // the second round answers from what it knows
        SCOPED_TRACE(round ? "known types" : "first sight");
        for (Component* c : std::vector<Component*>{plain, button, big, go->transform()}) {
            EXPECT_EQ(ComponentCast<Clickable>(c), dynamic_cast<Clickable*>(c));
            EXPECT_EQ(ComponentCast<Button>(c), dynamic_cast<Button*>(c));
            EXPECT_EQ(ComponentCast<Behaviour>(c), dynamic_cast<Behaviour*>(c));
            EXPECT_EQ(ComponentCast<const BigButton>(static_cast<const Component*>(c)),
                      dynamic_cast<const BigButton*>(c));
        }
    }
    EXPECT_NE(static_cast<void*>(ComponentCast<Clickable>(big)), static_cast<void*>(big))
        << "the offset is applied";
    EXPECT_EQ(go->GetComponent<Clickable>(), static_cast<Clickable*>(button));
    EXPECT_EQ(go->GetComponents<Button>(), (std::vector<Button*>{button, big}));
    EXPECT_EQ(ComponentCast<Plain>(static_cast<Component*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace engine::coretest
