// Coroutines on C++20 co_await.
//   Coroutine: a timed routine owned by a Behaviour (Behaviour::StartCoroutine), stopped when the
//              owner is destroyed or its object deactivated.
//   Async:     an asynchronous sequence tied to no component (World::StartAsync).
// Both read straight down and may await each other, NextFrame, EndOfFrame, WaitSeconds (game
// clock), WaitSecondsRealtime, WaitUntil, Delay (real-time seconds) and load operations
// (anything derived from AsyncOperation). They resume on the main thread, once per frame, in the
// order they were started. An exception that escapes ends the routine and is logged at level
// exception. Awaiting never completes in the same frame it began (except EndOfFrame).
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Behaviour;

// A load or other operation that finishes on a later frame.
class AsyncOperation {
  public:
    virtual ~AsyncOperation() = default;
    virtual bool IsDone() const = 0;
    // 0..1.
    virtual float Progress() const { return IsDone() ? 1.0f : 0.0f; }
};

enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime, Until };

// The clocks routines wait on, owned by the world.
struct FrameClock {
    long long frame = 0;  // frames since start-up, 1 in the first frame
    double gameTime = 0;  // seconds, scaled
    double realTime = 0;  // seconds, unscaled
};

namespace detail {

struct PromiseBase;

// One running routine: its frames, what it waits for, and who owns it.
struct RoutineState {
    uint64_t id = 0;
    const FrameClock* clock = nullptr;
    std::coroutine_handle<> top;
    std::coroutine_handle<> current;
    PromiseBase* topPromise = nullptr;
    WaitKind wait = WaitKind::None;
    long long waitFrame = 0;
    double waitUntil = 0;
    std::function<bool()> predicate;
    Ref<Behaviour> owner;
    bool owned = false;
    bool running = false;
    bool done = false;
    bool stopped = false;
};

struct PromiseBase {
    RoutineState* root = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation) {
                p.root->current = p.continuation;
                return p.continuation;
            }
            p.root->done = true;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

// Common body of Coroutine and Async: owns its frame until handed to the scheduler.
template <class Derived>
class Task {
  public:
    struct promise_type : PromiseBase {
        Derived get_return_object() {
            return Derived(std::coroutine_handle<promise_type>::from_promise(*this));
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Task() {
        if (h_) h_.destroy();
    }

    // Awaiting a task from another routine runs it as a sub-routine; its exception propagates.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        PromiseBase& pp = parent.promise();
        h_.promise().root = pp.root;
        h_.promise().continuation = parent;
        pp.root->current = h_;
        return h_;
    }
    void await_resume() {
        if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
    }

    // Hands the frame over (the scheduler owns it from then on).
    Handle Release() { return std::exchange(h_, {}); }

  private:
    Handle h_;
};

// Shared by the waits: records the condition on the running routine and suspends.
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        Arm(*h.promise().root);
    }
    void await_resume() const noexcept {}
    void Arm(RoutineState& state);
};

}  // namespace detail

class Coroutine : public detail::Task<Coroutine> {
  public:
    using Task::Task;
};

class Async : public detail::Task<Async> {
  public:
    using Task::Task;
};

// Identifies a started routine; stale handles are harmless.
struct CoroutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// Waits.
inline detail::WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame};
}
inline detail::WaitAwaiter EndOfFrame() {
    return {WaitKind::EndOfFrame};
}
// Game-clock seconds: scaled by the time scale, never ends while the time scale is 0.
inline detail::WaitAwaiter WaitSeconds(double seconds) {
    return {WaitKind::GameTime, seconds};
}
inline detail::WaitAwaiter WaitSecondsRealtime(double seconds) {
    return {WaitKind::RealTime, seconds};
}
// Real-time seconds, for asynchronous sequences.
inline detail::WaitAwaiter Delay(double seconds) {
    return {WaitKind::RealTime, seconds};
}
// Checked once a frame, from the next frame on.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {WaitKind::Until, 0, std::move(condition)};
}
// Awaiting an operation waits until it is done.
template <class T>
requires std::is_base_of_v<AsyncOperation, T> detail::WaitAwaiter operator co_await(
    std::shared_ptr<T> op) {
    return WaitUntil([op] { return op->IsDone(); });
}

// Runs every routine of one world. Owned by World; use it through Behaviour and World.
class CoroutineScheduler {
  public:
    explicit CoroutineScheduler(const FrameClock& clock) : clock_(clock) {}
    ~CoroutineScheduler();

    CoroutineHandle Start(Coroutine routine, Behaviour* owner);
    CoroutineHandle StartAsync(Async sequence);
    void Stop(CoroutineHandle handle);
    void StopOwnedBy(const Behaviour* owner);
    bool IsRunning(CoroutineHandle handle) const;

    // The coroutine phase of a frame and the end-of-frame phase.
    void ResumeFrame();
    void ResumeEndOfFrame();

    size_t Count() const { return routines_.size(); }
    void Clear();
    const FrameClock& Clock() const { return clock_; }

  private:
    CoroutineHandle Launch(std::coroutine_handle<> top, detail::PromiseBase* promise,
                           Behaviour* owner);
    void Resume(detail::RoutineState& state);
    void Finish(detail::RoutineState& state);
    void Compact();
    bool Ready(detail::RoutineState& state, bool endOfFrame);

    const FrameClock& clock_;
    std::vector<std::unique_ptr<detail::RoutineState>> routines_;
    uint64_t nextId_ = 1;
    bool needsCompact_ = false;
};

}  // namespace engine
