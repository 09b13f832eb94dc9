#include "ui/routine.h"

namespace game {

void Routine::Start(engine::Coroutine enumerator) {
    Stop();
    const uint64_t generation = ++_generation;
    engine::CoroutineHandle handle = owner->StartCoroutine(Run(std::move(enumerator), generation));
    // A routine with no wait has already ended inside StartCoroutine.
    if (_ended != generation && _generation == generation) routine = handle;
}

void Routine::Stop() {
    if (!routine) return;
    if (engine::Behaviour* o = owner.Get()) o->StopCoroutine(routine);
    routine = {};
}

engine::Coroutine Routine::Run(engine::Coroutine enumerator, uint64_t generation) {
    co_await enumerator;
    _ended = generation;
    if (!OnEnd.Empty()) OnEnd.Raise();
    // Stop() of the routine that just ended: only if no handler has started a new one.
    if (_generation == generation) routine = {};
}

}  // namespace game
