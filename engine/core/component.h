// Component and Behaviour: what scene objects are made of. Lifecycle callbacks are optional
// overrides, called by the engine in the order documented in docs/engine.md:
//   Awake      once, when the component exists on an object that is active in the hierarchy
//   OnEnable   each time it becomes enabled and active
//   Start      once, before its first Update (Behaviours only; the frame after creation)
//   Update / LateUpdate   each frame while enabled and active (Behaviours only)
//   OnDisable  each time it stops being enabled and active (also before OnDestroy)
//   OnDestroy  once, when destroyed, if Awake ran
// Every callback runs inside a guard: an exception is logged and the engine goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// dynamic_cast<T*>(c) by the component's type id: the first cast from each concrete type is a
// real dynamic_cast, whose answer (and the pointer adjustment, fixed for a concrete type) is kept
// for every later one. The UI walks, handler lookups and GetComponent run it per component per
// frame, where a dynamic_cast (a walk of the class graph comparing type names) would dominate.
template <class T, class C>
T* ComponentCast(C* c) {
    if (!c) return nullptr;
    struct Known {
        const std::type_info* type;
        std::ptrdiff_t offset;
        bool is;
    };
    thread_local std::vector<Known> known;
    const std::type_info* type = &typeid(*c);
    char* base = reinterpret_cast<char*>(const_cast<std::remove_const_t<C>*>(c));
    for (const Known& k : known)
        if (k.type == type) return k.is ? reinterpret_cast<T*>(base + k.offset) : nullptr;
    T* t = dynamic_cast<T*>(c);
    known.push_back({type,
                     t ? reinterpret_cast<char*>(const_cast<std::remove_const_t<T>*>(t)) - base : 0,
                     t != nullptr});
    return t;
}

class GameObject;
class Transform;
class World;
class Coroutine;
struct CoroutineHandle;

class Component : public Object {
  public:
    // The object this component belongs to; valid for the component's whole life.
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    // Plain components are always enabled; Behaviours can be switched.
    bool Enabled() const { return enabled_; }
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

  protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  private:
    friend class GameObject;
    friend class World;
    friend class Behaviour;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not since
    bool destroyPending_ = false;
};

class Behaviour : public Component {
  public:
    void SetEnabled(bool enabled);

    // Starts a timed routine owned by this component: it runs at once until its first wait and
    // is stopped when this component is destroyed or its object deactivated.
    CoroutineHandle StartCoroutine(Coroutine routine);
    void StopCoroutine(CoroutineHandle handle);
    void StopAllCoroutines();

  protected:
    // Whether switching it on or off can change what the tree's kept answers (the UI's layout,
    // draw list and hits) follow from; a class that nothing of those reads answers false, and
    // its switches do not count as changes of the tree.
    virtual bool SwitchShapesTree() const { return true; }
    virtual void Start() {}
    // The empty defaults tell the world they are empty: it calls them no more.
    virtual void Update() { emptyUpdate_ = true; }
    virtual void LateUpdate() { emptyLateUpdate_ = true; }

  private:
    friend class World;
    friend class GameObject;
    bool started_ = false;
    bool emptyUpdate_ = false;
    bool emptyLateUpdate_ = false;
    bool registered_ = false;  // with the world, from its Awake until it goes
    uint64_t serial_ = 0;      // its place in the registration order
    // Index in each of the world's lists (waiting to start, updating, late updating), or -1.
    int slots_[3] = {-1, -1, -1};
};

}  // namespace engine
