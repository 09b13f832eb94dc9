// GameObject: a named scene object with a Transform, a layer, an active flag and components.
// Created with GameObject::Create or by instantiating a template; destroyed with
// Object::Destroy semantics (World::Destroy), which takes effect at the end of the frame.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
  public:
    // A new active object: a child of `parent`, or a root of the active scene.
    static GameObject* Create(std::string name, Transform* parent = nullptr);

    Transform* transform() const { return transform_; }
    Scene* scene() const;

    bool ActiveSelf() const { return activeSelf_; }
    // Active itself and every ancestor active (and not being built from a template).
    bool ActiveInHierarchy() const;
    // Activating runs Awake/OnEnable beneath; deactivating runs OnDisable and stops routines.
    void SetActive(bool active);

    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    // Adds a component (constructed with `args`); it wakes at once if the object is active.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* component = owned.get();
        Attach(std::move(owned));
        return component;
    }
    void Attach(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->Children())
            if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // The object's path from its scene root, e.g. "/Canvas/Settings/Button".
    std::string Path() const;
    bool DestroyPending() const { return destroyPending_; }

  private:
    friend class World;
    friend class Transform;
    friend class Scene;
    friend class ObjectTemplate;
    explicit GameObject(std::string name);
    ~GameObject() override;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* child : transform_->Children())
            child->gameObject()->CollectInChildren(out, includeInactive);
    }

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;  // roots only; children ask their root
    bool activeSelf_ = true;
    bool building_ = false;  // being built from a template: no callbacks yet
    bool destroyPending_ = false;
    int layer_ = 0;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace engine
