// Tests of CallbackList: order of handlers, removal of the last occurrence by owner and
// operation, changes made during a raise, destroyed owners, the guard around each handler, and
// the "event" trace line of a named list.
#include "engine/core/callback_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core_test_support.h"

namespace engine::coretest {
namespace {

using Strings = std::vector<std::string>;

// An owner with two operations that write "<name>.A" / "<name>.B" into a shared list.
class Handler : public Object {
  public:
    Handler(std::string name, Strings* log) : Object(std::move(name)), log_(log) {}
    void A() { log_->push_back(Name() + ".A"); }
    void B() { log_->push_back(Name() + ".B"); }
    void Fail() { throw std::runtime_error(Name() + " handler failed"); }

  private:
    Strings* log_;
};

class CallbackListTest : public CoreTest {
  protected:
    Strings Raise(CallbackList& list) {
        calls.clear();
        list.Raise();
        return calls;
    }
    Handler x{"x", &calls}, y{"y", &calls};
};

TEST_F(CallbackListTest, HandlersRunInOrderAndRemovalTakesTheLastOccurrence) {
    // Each step: '+' adds, '-' removes; then owner ('x'/'y') and operation ('A'/'B').
    struct Case {
        std::vector<std::string> steps;
        Strings expected;
    };
    const std::vector<Case> cases = {
        {{"+xA", "+xA"}, {"x.A", "x.A"}},
        {{"+xA", "+xB", "+xA", "-xA"}, {"x.A", "x.B"}},
        {{"+xA", "+xB", "+xA", "-xA", "-xA"}, {"x.B"}},
        {{"+xA", "+yA", "-xA"}, {"y.A"}},
        {{"+xA", "+xB", "-xA"}, {"x.B"}},
        {{"+xA", "-xB", "-yA"}, {"x.A"}},
        {{"-xA", "+xA"}, {"x.A"}},
    };
    for (const Case& c : cases) {
        CallbackList list;
        std::string trace;
        for (const std::string& s : c.steps) {
            trace += s + " ";
            Handler* owner = s[1] == 'x' ? &x : &y;
            auto method = s[2] == 'A' ? &Handler::A : &Handler::B;
            if (s[0] == '+') list.Add(owner, method);
            if (s[0] == '-') list.Remove(owner, method);
        }
        EXPECT_EQ(Raise(list), c.expected) << trace;
    }
}

TEST_F(CallbackListTest, ChangesDuringARaiseAffectOnlyLaterRaises) {
    CallbackList list;
    const int selfRemover = 0, adder = 0, laterRemover = 0;
    list.Add(&x, &selfRemover, [&] {
        calls.push_back("self-remover");
        list.Remove(&x, &selfRemover);
    });
    list.Add(&x, &adder, [&] {
        calls.push_back("adder");
        list.Add(&y, &Handler::A);
    });
    list.Add(&x, &laterRemover, [&] {
        calls.push_back("later-remover");
        list.Remove(&y, &Handler::B);
    });
    list.Add(&y, &Handler::B);

    EXPECT_EQ(Raise(list), (Strings{"self-remover", "adder", "later-remover", "y.B"}))
        << "the handler removed during the raise still ran; the one added did not";
    EXPECT_EQ(Raise(list), (Strings{"adder", "later-remover", "y.A"}));
}

TEST_F(CallbackListTest, ADestroyedOwnerIsSkippedAndAThrowingHandlerDoesNotStopTheRest) {
    CallbackList list;
    auto gone = std::make_unique<Handler>("gone", &calls);
    list.Add(gone.get(), &Handler::A);
    list.Add(&x, &Handler::Fail);
    list.Add(&y, &Handler::A);
    gone.reset();

    calls.clear();
    EXPECT_EQ(list.Raise(), 2);
    EXPECT_EQ(calls, (Strings{"y.A"}));
    EXPECT_EQ(Logged(LogLevel::Exception, "x handler failed"), 1);
}

TEST_F(CallbackListTest, ADestroyedComponentOwnerIsSkippedOnceTheFrameHasEnded) {
    CallbackList list;
    Recorder* r = Make("R");
    int ran = 0;
    list.Add(r, &ran, [&] { ++ran; });
    Destroy(r->gameObject());
    list.Raise();
    EXPECT_EQ(ran, 1) << "the owner lives until the end of the frame";
    world->Step();
    list.Raise();
    EXPECT_EQ(ran, 1);
}

TEST_F(CallbackListTest, AnOwnerlessHandlerIsRemovedByItsTokenOnly) {
    CallbackList list;
    const int token = 0, other = 0;
    list.Add(nullptr, &token, [&] { calls.push_back("ownerless"); });
    list.Remove(&x, &token);
    list.Remove(nullptr, &other);
    EXPECT_EQ(Raise(list), (Strings{"ownerless"}));
    list.Remove(nullptr, &token);
    EXPECT_TRUE(list.Empty());
}

TEST_F(CallbackListTest, ANamedListWritesAnEventLineWithItsLiveHandlerCount) {
    TraceCapture trace("event");
    CallbackList named("OnLevelWon"), unnamed;
    named.Raise();
    auto gone = std::make_unique<Handler>("gone", &calls);
    named.Add(gone.get(), &Handler::A);
    named.Add(&x, &Handler::A);
    named.Add(&y, &Handler::B);
    gone.reset();
    named.Raise();
    unnamed.Add(&x, &Handler::A);
    unnamed.Raise();

    ASSERT_EQ(trace.records.size(), 2u) << "an unnamed list is not traced";
    EXPECT_EQ(trace.records[0]["name"], "OnLevelWon");
    EXPECT_EQ(trace.records[0]["handlers"], 0) << "an empty list is traced too";
    EXPECT_EQ(trace.records[1]["handlers"], 2) << "a destroyed owner is not counted";
}

}  // namespace
}  // namespace engine::coretest
