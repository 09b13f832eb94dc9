// Routine: keeps at most one timed routine running on an owner component and announces its end.
// Starting a new one stops the running one silently (no OnEnd). The routine belongs to the owner:
// it stops when the owner is destroyed or deactivated, and when the Routine itself goes away.
#pragma once

#include <cstdint>

#include "engine/core/callback_list.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"

namespace game {

class Routine {
  public:
    // `owner` runs the routines; fixed for the Routine's life.
    explicit Routine(engine::Behaviour* owner) : owner(owner) {}
    ~Routine() { Stop(); }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    // Raised when a routine started here runs to its end (not when it is stopped).
    engine::CallbackList OnEnd;
    // The running routine, or empty.
    engine::CoroutineHandle routine;
    engine::Ref<engine::Behaviour> owner;

    // Stop(), then run `enumerator` on the owner; at its end OnEnd (if it has handlers), then
    // Stop(). Throws MissingReferenceError when the owner is gone.
    void Start(engine::Coroutine enumerator);
    // Stops the running routine, if any.
    void Stop();
    // True while a routine runs.
    bool Active() const { return static_cast<bool>(routine); }

  private:
    engine::Coroutine Run(engine::Coroutine enumerator, uint64_t generation);
    uint64_t _generation = 0;  // of the routine started last
    uint64_t _ended = 0;       // of the routine that ran to its end last
};

}  // namespace game
