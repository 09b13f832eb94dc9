// World: one running game. Owns the clocks, the input state, every scene object (through its
// scenes), the behaviour list, the coroutine scheduler and the pending destroys, and runs frames:
//   platform events -> loads -> input -> UI dispatch -> Start -> Update -> coroutines and
//   asynchronous sequences -> LateUpdate -> render -> end-of-frame routines -> pending destroys
//   -> present and frame pacing
// Objects created during a frame get their first Start/Update on the next one. Exactly one world
// is current at a time (the engine's static facades reach it); tests make their own.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/coroutine.h"
#include "engine/core/input.h"
#include "engine/core/scene.h"

namespace engine {

class GameObject;
class Component;
class Behaviour;

// A subsystem that takes part in the frame (platform, addressables, UI, renderer, audio).
class FrameSystem {
  public:
    virtual ~FrameSystem() = default;
    virtual void PlatformEvents() {}
    virtual void Loads() {}
    virtual void UiDispatch() {}
    virtual void Render() {}
    virtual void Present() {}
};

struct WorldOptions {
    // Virtual clocks advance a fixed step a frame (headless, tests); otherwise the real clock.
    bool virtualClock = true;
    double fixedStep = 1.0 / 60.0;
    // Largest real frame step passed on to the game clock (a stall does not jump the game).
    double maximumDeltaTime = 1.0 / 10.0;
    // Sleep to honour the target frame rate (real clock only).
    bool pace = false;
};

class World {
  public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();  // throws std::logic_error when no world exists
    static World* CurrentOrNull();

    // Runs one frame.
    void Step();
    // Runs `frames` frames.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) Step();
    }

    void AddSystem(FrameSystem* system);  // not owned; runs in the order added
    void RemoveSystem(FrameSystem* system);

    // Object lifetime. Destroy takes effect at the end of the frame (a GameObject goes with its
    // children and components); DestroyImmediate at once (use with care).
    void Destroy(Object* object);
    void DestroyImmediate(Object* object);
    void DontDestroyOnLoad(GameObject* root);

    SceneManager& Scenes() { return *scenes_; }
    CoroutineScheduler& Coroutines() { return scheduler_; }
    CoroutineHandle StartAsync(Async sequence) {
        return scheduler_.StartAsync(std::move(sequence));
    }
    InputState& GetInput() { return input_; }
    const FrameClock& Clock() const { return clock_; }

    float DeltaTime() const { return deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDelta_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    double RealtimeSinceStartup() const;
    // While suspended (the app is in the background) a Step only runs the systems' platform
    // step: the clock, behaviours, coroutines and drawing stand still. Resume takes the time
    // spent suspended out of the real clock too, so nothing sees a jump.
    void Suspend();
    void Resume();
    bool Suspended() const { return suspended_; }
    const WorldOptions& Options() const { return options_; }

    // Diagnostics.
    size_t BehaviourCount() const { return behaviourCount_; }
    size_t PendingDestroyCount() const { return pendingDestroy_.size(); }

    // Engine internals used by GameObject and Component.
    void NotifyActivated(GameObject* object);
    void NotifyDeactivated(GameObject* object);
    void WakeComponent(Component* component);
    void SetComponentEnabled(Component* component, bool enabled);
    void DestroyNow(GameObject* object);

  private:
    // Enabled, active, and not a component waiting to be destroyed.
    static bool Runs(const Behaviour* behaviour);
    void DestroyComponentNow(Component* component);
    void Deactivate(GameObject* object);
    void Activate(GameObject* object);
    void CallOnDestroy(GameObject* object);
    void DeleteTree(GameObject* object);
    void Register(Behaviour* behaviour);
    void Unregister(Behaviour* behaviour);
    // The behaviours of one step of the frame, in the order they were registered.
    enum ListKind { kStarting, kUpdating, kLateUpdating, kListKinds };
    void Drop(ListKind kind, Behaviour* behaviour);
    // A behaviour joins the lists it belongs to when it is enabled and active, and leaves them
    // when it stops being so: a frame walks only what may run.
    void Link(Behaviour* behaviour);
    void Unlink(Behaviour* behaviour);
    // Puts it back in its place by registration order, keeping a running walk of the list on the
    // behaviour it was at.
    void Insert(ListKind kind, Behaviour* behaviour);
    // Whether it was enabled and active for its last callback: `Component::enableCalled_` as it
    // changes, with the behaviour's lists following it.
    void SetEnableCalled(Component* component, bool called);
    void AdvanceClock();
    void ProcessPendingDestroys();
    void CompactBehaviours();
    template <class F>
    void ForSystems(F f) {
        for (size_t i = 0; i < systems_.size(); ++i) f(*systems_[i]);
    }

    WorldOptions options_;
    FrameClock clock_;
    float deltaTime_ = 0, unscaledDelta_ = 0, timeScale_ = 1;
    int targetFrameRate_ = -1;
    std::chrono::steady_clock::time_point startTime_, lastFrameStart_;
    CoroutineScheduler scheduler_;
    InputState input_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<FrameSystem*> systems_;
    // Every registered behaviour that has not started yet, that may have an Update, that may have
    // a LateUpdate (an empty one is dropped when it first runs): nullptr where one was dropped,
    // compacted at frame end.
    std::vector<Behaviour*> lists_[kListKinds];
    bool listDirty_[kListKinds] = {};
    // While a frame walks the lists: the end of what it walks (the behaviours registered before
    // the frame) and the next place it looks at.
    size_t walkEnd_[kListKinds] = {};
    size_t walkNext_[kListKinds] = {};
    uint64_t nextSerial_ = 0, frameSerial_ = 0;  // registration order; the first of this frame
    size_t behaviourCount_ = 0;
    bool suspended_ = false;
    std::chrono::steady_clock::time_point suspendedAt_;
    std::vector<ObjectHandle> pendingDestroy_;
    std::vector<ObjectHandle> destroyScratch_;
    World* previous_ = nullptr;
};

// Shorthands on the current world.
inline void Destroy(Object* object) {
    World::Current().Destroy(object);
}
inline void DontDestroyOnLoad(GameObject* root) {
    World::Current().DontDestroyOnLoad(root);
}

}  // namespace engine
