// Transform: position, Euler rotation and scale relative to the parent, and the ordered children.
// Every GameObject has exactly one, created with it and destroyed with it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A component that keeps something derived from its object's local scale (the UI's layout).
class LocalScaleListener {
  public:
    virtual ~LocalScaleListener() = default;
    virtual void OnLocalScaleChanged() = 0;
};

class Transform final : public Component {
  public:
    // Local values, relative to the parent (world units, degrees).
    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        ++changes_;
    }
    Vector3 LocalEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vector3 e) {
        localEuler_ = e;
        ++changes_;
    }
    Vector3 LocalScale() const { return localScale_; }
    // Tells the object's LocalScaleListener components of a change once FollowScale was called.
    void SetLocalScale(Vector3 s);
    void FollowScale() { scaleFollowed_ = true; }

    // World values.
    Vector3 Position() const;
    void SetPosition(Vector3 worldPosition);
    // Product of the scales up the hierarchy (exact without rotation).
    Vector3 LossyScale() const;
    Matrix4x4 LocalToWorldMatrix() const;
    // The inverse is kept (with the matrix it inverts) until this transform, an ancestor or the
    // tree changes: a child placed in world space each frame under a still parent inverts once.
    Matrix4x4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 local) const {
        return LocalToWorldMatrix().MultiplyPoint(local);
    }
    Vector3 InverseTransformPoint(Vector3 world) const {
        return WorldToLocalMatrix().MultiplyPoint(world);
    }

    // Hierarchy. The parent is nullptr for a root object of a scene.
    Transform* Parent() const { return parent_; }
    // Moves under `parent` (nullptr: a root of the active scene) as its last child; keeps the
    // local values unless `worldPositionStays`, which keeps the world position instead.
    // Activity changes that follow from the move run their callbacks.
    void SetParent(Transform* parent, bool worldPositionStays = false);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& Children() const { return children_; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Child by name, or by a relative path "A/B"; nullptr when absent.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;

    // Counts the changes that can move, show or hide things without touching their own fields:
    // the tree's shape (parents, sibling order, objects made or destroyed), activity, enabled
    // switches, components added or removed. Caches of what follows from the tree (the UI's
    // layout and draw list) are valid while it stays the same.
    static uint64_t Revision() { return revision_; }
    static void NoteChange() { ++revision_; }

  private:
    friend class GameObject;
    friend class World;
    friend class ObjectTemplate;
    // The matrices WorldToLocalMatrix keeps, and what they follow from: the tree's revision and
    // the sum of the local changes up to the root (each only grows, so an equal sum over the
    // same ancestors means none of them changed).
    struct Kept {
        uint64_t tree = 0, changes = 0;
        Matrix4x4 world, inverse;
    };
    uint64_t ChainChanges() const;
    const Kept* KeptMatrices() const;  // nullptr when none are kept or they are stale

    Vector3 localPosition_{};
    Vector3 localEuler_{};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    bool scaleFollowed_ = false;
    uint32_t changes_ = 0;  // counts the writes of the local values
    mutable std::unique_ptr<Kept> kept_;
    inline static uint64_t revision_ = 1;
};

}  // namespace engine
