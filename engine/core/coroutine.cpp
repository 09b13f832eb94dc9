/*
 * Runs coroutines cooperatively against the scheduler's clock. Launching puts a state record in
 * the list and resumes the body at once; each wait then arms that record with a kind, a frame and
 * perhaps a deadline or predicate. The two per-frame passes ask Ready which records may continue
 * and resume those. Ending or stopping a routine destroys its coroutine frame but leaves the
 * record marked done, and it is erased only once a pass has finished walking the list.
 */
#include "engine/core/coroutine.h"

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace engine {

void detail::WaitAwaiter::Arm(RoutineState& state) {
    state.wait = kind;
    // Ready demands a later frame than this one, so even a wait of 0 seconds skips the rest of the
    // current frame. A 0.5 s game wait armed in frame 10 at time 2.0 ends in the first later frame
    // whose time is at least 2.5.
    state.waitFrame = state.clock->frame;
    if (kind == WaitKind::GameTime) state.waitUntil = state.clock->gameTime + seconds;
    if (kind == WaitKind::RealTime) state.waitUntil = state.clock->realTime + seconds;
    state.predicate = std::move(predicate);
}

CoroutineScheduler::~CoroutineScheduler() {
    Clear();
}

void CoroutineScheduler::Clear() {
    // Destroying frames may run destructors that touch the scheduler: detach the list first.
    auto routines = std::move(routines_);
    routines_.clear();
    for (auto& r : routines)
        if (r->top) r->top.destroy();
}

CoroutineHandle CoroutineScheduler::Start(Coroutine routine, Behaviour* owner) {
    auto h = routine.Release();
    if (!h) return {};
    return Launch(h, &h.promise(), owner);
}

CoroutineHandle CoroutineScheduler::StartAsync(Async sequence) {
    auto h = sequence.Release();
    if (!h) return {};
    return Launch(h, &h.promise(), nullptr);
}

CoroutineHandle CoroutineScheduler::Launch(std::coroutine_handle<> top,
                                           detail::PromiseBase* promise, Behaviour* owner) {
    auto state = std::make_unique<detail::RoutineState>();
    state->id = nextId_++;
    state->clock = &clock_;
    state->top = top;
    state->current = top;
    state->topPromise = promise;
    state->owned = owner != nullptr;
    state->owner = owner;
    promise->root = state.get();
    detail::RoutineState& ref = *state;
    // Listed before the first resume, so the body can already be found by its id. The record lives
    // on the heap, so `ref` survives the vector growing when the body starts further routines.
    routines_.push_back(std::move(state));
    CoroutineHandle handle{ref.id};
    Resume(ref);  // runs at once until its first wait
    return handle;
}

void CoroutineScheduler::Resume(detail::RoutineState& state) {
    state.running = true;
    state.wait = WaitKind::None;
    state.predicate = nullptr;
    state.current.resume();
    state.running = false;
    if (state.done) {
        if (state.topPromise->error) Log::Exception(state.topPromise->error);
        // Only here, with the body suspended again, can a stop requested from inside it destroy
        // the frame.
        Finish(state);
    } else if (state.stopped) {
        Finish(state);
    }
}

void CoroutineScheduler::Finish(detail::RoutineState& state) {
    state.done = true;
    if (state.top) {
        // Emptying `top` first means a second Finish on this record, even from a destructor run by
        // destroy(), finds nothing to destroy.
        auto top = std::exchange(state.top, {});
        top.destroy();
    }
    needsCompact_ = true;
}

void CoroutineScheduler::Stop(CoroutineHandle handle) {
    for (auto& r : routines_) {
        if (r->id != handle.id || r->done) continue;
        r->stopped = true;
        if (!r->running) Finish(*r);
        return;
    }
}

void CoroutineScheduler::StopOwnedBy(const Behaviour* owner) {
    for (auto& r : routines_) {
        if (!r->owned || r->done) continue;
        Behaviour* o = r->owner.Get();
        // Routines whose owner no longer exists are ended too, whichever owner was asked for.
        if (o != owner && o != nullptr) continue;
        r->stopped = true;
        if (!r->running) Finish(*r);
    }
}

bool CoroutineScheduler::IsRunning(CoroutineHandle handle) const {
    for (const auto& r : routines_)
        if (r->id == handle.id) return !r->done && !r->stopped;
    return false;
}

bool CoroutineScheduler::Ready(detail::RoutineState& s, bool endOfFrame) {
    if (s.done || s.stopped || s.running) return false;
    if (s.owned && !s.owner) {  // owner destroyed without telling us
        Finish(s);
        return false;
    }
    // No frame comparison here: a routine that armed this wait earlier in the frame resumes in the
    // same frame.
    if (endOfFrame) return s.wait == WaitKind::EndOfFrame;
    if (s.wait == WaitKind::EndOfFrame || clock_.frame <= s.waitFrame) return false;
    switch (s.wait) {
        case WaitKind::None:
        case WaitKind::NextFrame:
            return true;
        case WaitKind::GameTime:
            return clock_.gameTime >= s.waitUntil;
        case WaitKind::RealTime:
            return clock_.realTime >= s.waitUntil;
        case WaitKind::Until:
            try {
                return !s.predicate || s.predicate();
            } catch (...) {
                Log::Exception(std::current_exception());
                Finish(s);
                return false;
            }
        case WaitKind::EndOfFrame:
            return false;
    }
    return false;
}

void CoroutineScheduler::ResumeFrame() {
    // Routines started during this pass wait for the next frame.
    const size_t count = routines_.size();
    // Indexing up to a fixed count stays valid when a resumed body appends to the list.
    for (size_t i = 0; i < count; ++i) {
        detail::RoutineState& s = *routines_[i];
        if (Ready(s, false)) Resume(s);
    }
    Compact();
}

void CoroutineScheduler::ResumeEndOfFrame() {
    const size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        detail::RoutineState& s = *routines_[i];
        if (Ready(s, true)) Resume(s);
    }
    Compact();
}

void CoroutineScheduler::Compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    std::erase_if(routines_, [](const auto& r) { return r->done; });
}

}  // namespace engine
