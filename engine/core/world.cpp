#include "engine/core/world.h"

#include <stdexcept>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace engine {
namespace {

World* g_current = nullptr;

// Runs one engine callback inside the guard: an exception is logged and the engine goes on.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        Log::Exception(std::current_exception());
    }
}

}  // namespace

// ---- construction -------------------------------------------------------------------------------

World::World(WorldOptions options) : options_(options), scheduler_(clock_), previous_(g_current) {
    g_current = this;
    startTime_ = lastFrameStart_ = std::chrono::steady_clock::now();
    scenes_ = std::make_unique<SceneManager>(*this);
    Trace::SetClock([this] { return clock_.frame; }, [this] { return clock_.gameTime; });
}

World::~World() {
    scheduler_.Clear();
    scenes_->UnloadAll();
    ProcessPendingDestroys();
    scheduler_.Clear();
    scenes_.reset();
    g_current = previous_;
    if (g_current) {
        World* w = g_current;
        Trace::SetClock([w] { return w->clock_.frame; }, [w] { return w->clock_.gameTime; });
    } else {
        Trace::SetClock(nullptr, nullptr);
    }
}

World& World::Current() {
    if (!g_current) throw std::logic_error("no engine world exists");
    return *g_current;
}

World* World::CurrentOrNull() {
    return g_current;
}

void World::AddSystem(FrameSystem* system) {
    systems_.push_back(system);
}
void World::RemoveSystem(FrameSystem* system) {
    std::erase(systems_, system);
}

double World::RealtimeSinceStartup() const {
    if (options_.virtualClock) return clock_.realTime;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime_).count();
}

// ---- the frame ----------------------------------------------------------------------------------

void World::AdvanceClock() {
    ++clock_.frame;
    double step;
    if (options_.virtualClock) {
        // The real clock is not read: only the pacing of a real-clock run looks at frame starts.
        step = clock_.frame == 1 ? 0.0 : options_.fixedStep;
        clock_.realTime += step;
    } else {
        const auto now = std::chrono::steady_clock::now();
        step =
            clock_.frame == 1 ? 0.0 : std::chrono::duration<double>(now - lastFrameStart_).count();
        clock_.realTime = std::chrono::duration<double>(now - startTime_).count();
        lastFrameStart_ = now;
    }
    unscaledDelta_ = static_cast<float>(step);
    double gameStep = std::min(step, options_.maximumDeltaTime) * timeScale_;
    deltaTime_ = static_cast<float>(gameStep);
    clock_.gameTime += gameStep;
}

bool World::Runs(const Behaviour* b) {
    // An object destroyed during the frame goes at its end, and runs until then.
    return b && b->enableCalled_ && !b->destroyPending_;
}

void World::Suspend() {
    if (suspended_) return;
    suspended_ = true;
    suspendedAt_ = std::chrono::steady_clock::now();
}

void World::Resume() {
    if (!suspended_) return;
    suspended_ = false;
    const auto away = std::chrono::steady_clock::now() - suspendedAt_;
    startTime_ += away;
    lastFrameStart_ += away;
}

void World::Step() {
    if (suspended_) {
        ForSystems([](FrameSystem& s) { s.PlatformEvents(); });
        return;
    }
    AdvanceClock();
    // Behaviours created from here on wait for the next frame.
    frameSerial_ = nextSerial_;
    for (int kind = 0; kind < kListKinds; ++kind) {
        walkEnd_[kind] = lists_[kind].size();
        walkNext_[kind] = 0;
    }

    ForSystems([](FrameSystem& s) { s.PlatformEvents(); });
    Guarded([&] { scenes_->Tick(); });
    ForSystems([](FrameSystem& s) { Guarded([&] { s.Loads(); }); });
    input_.BeginFrame();
    ForSystems([](FrameSystem& s) { Guarded([&] { s.UiDispatch(); }); });

    // The walks go by the members: a behaviour linked during a callback moves the places.
    std::vector<Behaviour*>& starting = lists_[kStarting];
    for (size_t& i = walkNext_[kStarting]; i < walkEnd_[kStarting];) {
        Behaviour* b = starting[i++];
        if (!Runs(b)) continue;
        b->started_ = true;
        Drop(kStarting, b);
        Guarded([&] { b->Start(); });
    }
    // An empty Update or LateUpdate marks its behaviour (which is still there: it did nothing).
    std::vector<Behaviour*>& updating = lists_[kUpdating];
    for (size_t& i = walkNext_[kUpdating]; i < walkEnd_[kUpdating];) {
        Behaviour* b = updating[i++];
        if (!Runs(b) || !b->started_) continue;
        Guarded([&] { b->Update(); });
        if (b->emptyUpdate_ && updating[i - 1] == b) Drop(kUpdating, b);
    }
    scheduler_.ResumeFrame();
    std::vector<Behaviour*>& lateUpdating = lists_[kLateUpdating];
    for (size_t& i = walkNext_[kLateUpdating]; i < walkEnd_[kLateUpdating];) {
        Behaviour* b = lateUpdating[i++];
        if (!Runs(b) || !b->started_) continue;
        Guarded([&] { b->LateUpdate(); });
        if (b->emptyLateUpdate_ && lateUpdating[i - 1] == b) Drop(kLateUpdating, b);
    }
    ForSystems([](FrameSystem& s) { Guarded([&] { s.Render(); }); });
    scheduler_.ResumeEndOfFrame();
    ProcessPendingDestroys();
    CompactBehaviours();
    ForSystems([](FrameSystem& s) { Guarded([&] { s.Present(); }); });

    if (options_.pace && !options_.virtualClock && targetFrameRate_ > 0) {
        auto frameEnd =
            lastFrameStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(1.0 / targetFrameRate_));
        std::this_thread::sleep_until(frameEnd);
    }
}

// ---- lifecycle ----------------------------------------------------------------------------------

void World::Register(Behaviour* b) {
    b->registered_ = true;
    b->serial_ = nextSerial_++;
    ++behaviourCount_;
    if (b->enableCalled_) Link(b);
}

void World::Link(Behaviour* b) {
    if (!b->registered_) return;
    if (!b->started_) Insert(kStarting, b);
    if (!b->emptyUpdate_) Insert(kUpdating, b);
    if (!b->emptyLateUpdate_) Insert(kLateUpdating, b);
}

void World::Unlink(Behaviour* b) {
    for (int kind = 0; kind < kListKinds; ++kind) Drop(static_cast<ListKind>(kind), b);
}

void World::Insert(ListKind kind, Behaviour* b) {
    if (b->slots_[kind] >= 0) return;
    std::vector<Behaviour*>& list = lists_[kind];
    // Mostly the newest goes last; one enabled again goes back among the others.
    size_t at = list.size();
    while (at > 0 && (!list[at - 1] || list[at - 1]->serial_ > b->serial_)) --at;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), b);
    for (size_t i = at; i < list.size(); ++i)
        if (list[i]) list[i]->slots_[kind] = static_cast<int>(i);
    // Registered before the frame: the frame's walk takes it if it has not passed its place.
    if (b->serial_ < frameSerial_) ++walkEnd_[kind];
    if (at < walkNext_[kind]) ++walkNext_[kind];
}

void World::SetEnableCalled(Component* c, bool called) {
    c->enableCalled_ = called;
    if (auto* b = ComponentCast<Behaviour>(c)) {
        if (called) {
            Link(b);
        } else {
            Unlink(b);
        }
    }
}

void World::Drop(ListKind kind, Behaviour* b) {
    int& slot = b->slots_[kind];
    if (slot < 0) return;
    lists_[kind][static_cast<size_t>(slot)] = nullptr;
    slot = -1;
    listDirty_[kind] = true;
}

void World::Unregister(Behaviour* b) {
    if (!b->registered_) return;
    b->registered_ = false;
    Unlink(b);
    --behaviourCount_;
}

void World::CompactBehaviours() {
    for (int kind = 0; kind < kListKinds; ++kind) {
        if (!listDirty_[kind]) continue;
        listDirty_[kind] = false;
        size_t out = 0;
        std::vector<Behaviour*>& list = lists_[kind];
        for (Behaviour* b : list) {
            if (!b) continue;
            b->slots_[kind] = static_cast<int>(out);
            list[out++] = b;
        }
        list.resize(out);
    }
}

void World::WakeComponent(Component* c) {
    if (!c->awoken_) {
        c->awoken_ = true;
        if (auto* b = dynamic_cast<Behaviour*>(c)) Register(b);
        Guarded([&] { c->Awake(); });
    }
    if (c->enabled_ && !c->enableCalled_ && !c->destroyPending_ &&
        c->gameObject_->ActiveInHierarchy()) {
        SetEnableCalled(c, true);
        Guarded([&] { c->OnEnable(); });
    }
}

void World::SetComponentEnabled(Component* c, bool enabled) {
    if (c->enabled_ == enabled) return;
    c->enabled_ = enabled;
    if (auto* b = ComponentCast<Behaviour>(c); !b || b->SwitchShapesTree()) Transform::NoteChange();
    if (enabled) {
        if (c->gameObject_->ActiveInHierarchy()) WakeComponent(c);
    } else if (c->enableCalled_) {
        SetEnableCalled(c, false);
        Guarded([&] { c->OnDisable(); });
    }
}

void World::NotifyActivated(GameObject* go) {
    Activate(go);
}
void World::NotifyDeactivated(GameObject* go) {
    Deactivate(go);
}

void World::Activate(GameObject* go) {
    Ref<GameObject> self(go);
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->destroyPending_) continue;
        WakeComponent(c);
        if (!self || !go->ActiveInHierarchy()) return;  // a callback deactivated it
    }
    const std::vector<Transform*> children = go->transform_->children_;
    for (Transform* child : children) {
        if (!self || !go->ActiveInHierarchy()) return;
        if (child->parent_ != go->transform_) continue;
        GameObject* cg = child->gameObject();
        if (cg->activeSelf_) Activate(cg);
    }
}

void World::Deactivate(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (auto* b = dynamic_cast<Behaviour*>(c)) scheduler_.StopOwnedBy(b);
        // NOLINTNEXTLINE(clang-analyzer-core.NullDereference): an object holds no null components
        if (!c->enableCalled_) continue;
        SetEnableCalled(c, false);
        Guarded([&] { c->OnDisable(); });
    }
    const std::vector<Transform*> children = go->transform_->children_;
    for (Transform* child : children) {
        if (child->parent_ != go->transform_) continue;
        GameObject* cg = child->gameObject();
        if (cg->activeSelf_ && !cg->building_) Deactivate(cg);
    }
}

// ---- destruction --------------------------------------------------------------------------------

void World::Destroy(Object* object) {
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->destroyPending_) return;
        go->destroyPending_ = true;
        pendingDestroy_.push_back(go->Handle());
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroying the Transform of '" + c->gameObject()->Name() +
                       "' is not permitted; destroy the GameObject instead");
            return;
        }
        if (c->destroyPending_) return;
        c->destroyPending_ = true;
        pendingDestroy_.push_back(c->Handle());
        return;
    }
    Log::Error("'" + object->Name() + "' is an asset and cannot be destroyed");
}

void World::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyNow(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (!dynamic_cast<Transform*>(c)) DestroyComponentNow(c);
    }
}

void World::ProcessPendingDestroys() {
    // Destroys requested by OnDestroy run in the same pass (a few rounds at most).
    for (int round = 0; round < 8 && !pendingDestroy_.empty(); ++round) {
        destroyScratch_.swap(pendingDestroy_);
        for (ObjectHandle h : destroyScratch_) {
            Object* o = Object::Resolve(h);
            if (!o) continue;  // went with its parent
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                DestroyNow(go);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                DestroyComponentNow(c);
            }
        }
        destroyScratch_.clear();
    }
}

void World::DestroyNow(GameObject* go) {
    Ref<GameObject> self(go);
    go->destroyPending_ = true;
    if (go->ActiveInHierarchy()) Deactivate(go);
    if (!self) return;
    CallOnDestroy(go);
    if (!self) return;
    Transform::NoteChange();
    // Detach from the parent or the scene, then free the tree.
    if (Transform* p = go->transform_->parent_) {
        std::erase(p->children_, go->transform_);
        go->transform_->parent_ = nullptr;
    } else if (go->scene_) {
        std::erase(go->scene_->roots_, go);
        go->scene_ = nullptr;
    }
    DeleteTree(go);
}

void World::CallOnDestroy(GameObject* go) {
    go->destroyPending_ = true;
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (!c->awoken_) continue;
        c->awoken_ = false;  // OnDestroy runs once
        Guarded([&] { c->OnDestroy(); });
    }
    const std::vector<Transform*> children = go->transform_->children_;
    for (Transform* child : children)
        if (child->parent_ == go->transform_) CallOnDestroy(child->gameObject());
}

void World::DeleteTree(GameObject* go) {
    for (Transform* child : go->transform_->children_) {
        child->parent_ = nullptr;
        DeleteTree(child->gameObject());
    }
    go->transform_->children_.clear();
    for (auto& c : go->components_) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
            scheduler_.StopOwnedBy(b);
            Unregister(b);
        }
    }
    delete go;
}

void World::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject_;
    Ref<Component> self(c);
    if (c->enableCalled_) {
        SetEnableCalled(c, false);
        Guarded([&] { c->OnDisable(); });
    }
    if (self && c->awoken_) {
        c->awoken_ = false;
        Guarded([&] { c->OnDestroy(); });
    }
    if (!self) return;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        scheduler_.StopOwnedBy(b);
        Unregister(b);
    }
    std::erase_if(go->components_, [c](const auto& owned) { return owned.get() == c; });
    Transform::NoteChange();
}

void World::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    if (go->transform_->parent_) {
        Log::Warning("DontDestroyOnLoad only works for root objects; '" + go->Name() +
                     "' has a parent");
        return;
    }
    Scene& keep = scenes_->KeepAliveScene();
    if (go->scene_ == &keep) return;
    if (go->scene_) std::erase(go->scene_->roots_, go);
    go->scene_ = &keep;
    keep.roots_.push_back(go);
}

}  // namespace engine
