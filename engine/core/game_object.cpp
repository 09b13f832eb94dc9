/*
 * Keeps the tree of game objects consistent: parent and child links, scene root lists, active
 * state and matrices kept for reuse. The links live in the Transforms, so the GameObject methods
 * climb parent_ to find the scene, the path or the active state. Create and SetParent list an
 * object in one place, either its parent's children_ or the roots_ of the scene held in scene_.
 * SetActive and SetParent compare the active state before and after, and notify the World only
 * when it differs, once flags and links are final.
 */
#include "engine/core/game_object.h"

#include "engine/core/coroutine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

// ---- Component / Behaviour ----------------------------------------------------------------------

Transform* Component::transform() const {
    // Needs an attached component: gameObject_ is set by Attach, or by the GameObject constructor
    // for its Transform, and is not checked here.
    return gameObject_->transform();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->ActiveInHierarchy();
}

void Behaviour::SetEnabled(bool enabled) {
    World::Current().SetComponentEnabled(this, enabled);
}

CoroutineHandle Behaviour::StartCoroutine(Coroutine routine) {
    // Only the object's state counts, not enabled_. On refusal the caller gets a handle with id 0,
    // and the routine's frame is destroyed with the by-value parameter without having run.
    if (!gameObject()->ActiveInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   gameObject()->Name() + "' is inactive");
        return {};
    }
    return World::Current().Coroutines().Start(std::move(routine), this);
}

void Behaviour::StopCoroutine(CoroutineHandle handle) {
    World::Current().Coroutines().Stop(handle);
}

void Behaviour::StopAllCoroutines() {
    World::Current().Coroutines().StopOwnedBy(this);
}

// ---- GameObject ---------------------------------------------------------------------------------

GameObject::GameObject(std::string name) : Object(std::move(name)) {
    // The Transform is owned by components_ like any other component and comes first in it;
    // transform_ is just a quick pointer to it.
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    t->SetName(Name());
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto* go = new GameObject(std::move(name));
    if (parent) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
    } else {
        Scene& scene = World::Current().Scenes().ActiveScene();
        go->scene_ = &scene;
        scene.roots_.push_back(go);
    }
    Transform::NoteChange();
    return go;
}

Scene* GameObject::scene() const {
    // Only a root carries scene_, since SetParent clears it on a child, so the answer comes from
    // the topmost ancestor.
    const GameObject* g = this;
    while (g->transform_->parent_) g = g->transform_->parent_->gameObject();
    return g->scene_;
}

bool GameObject::ActiveInHierarchy() const {
    // One inactive or still building object anywhere up the chain is enough: with A inactive,
    // A/B/C gives false for C even if B and C have activeSelf_ set.
    for (const GameObject* g = this; g;) {
        if (!g->activeSelf_ || g->building_) return false;
        Transform* p = g->transform_->parent_;
        g = p ? p->gameObject() : nullptr;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Under an inactive parent both values are false, so the flag changes but nobody is notified;
    // it takes effect when the ancestors become active.
    bool was = ActiveInHierarchy();
    activeSelf_ = active;
    Transform::NoteChange();
    bool now = ActiveInHierarchy();
    if (was && !now) World::Current().NotifyDeactivated(this);
    if (!was && now) World::Current().NotifyActivated(this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    if (c->Name().empty()) c->SetName(Name());
    // Stored before waking, so code run by the wake-up already finds the component through
    // GetComponent. The raw pointer stays good when the vector grows, because the component itself
    // doesn't move.
    components_.push_back(std::move(component));
    Transform::NoteChange();
    if (ActiveInHierarchy()) World::Current().WakeComponent(c);
}

std::string GameObject::Path() const {
    std::string path;
    for (const GameObject* g = this; g;) {
        path.insert(0, "/" + g->Name());
        Transform* p = g->transform_->parent_;
        g = p ? p->gameObject() : nullptr;
    }
    return path;
}

// ---- Transform ----------------------------------------------------------------------------------

uint64_t Transform::ChainChanges() const {
    // The counters only grow, so for an unchanged chain an equal sum means nothing moved: 2 + 5 +
    // 1 = 8 becomes 9 when the middle one changes.
    uint64_t sum = 0;
    for (const Transform* t = this; t; t = t->parent_) sum += t->changes_;
    return sum;
}

const Transform::Kept* Transform::KeptMatrices() const {
    // The sum alone could match by chance after reparenting, so the tree revision must match too.
    if (!kept_ || kept_->tree != revision_ || kept_->changes != ChainChanges()) return nullptr;
    return kept_.get();
}

Matrix4x4 Transform::WorldToLocalMatrix() const {
    if (const Kept* kept = KeptMatrices()) return kept->inverse;
    if (!kept_) kept_ = std::make_unique<Kept>();
    // The stamps below are written last: LocalToWorldMatrix consults the same kept_, and with
    // fresh stamps it would return the old matrix.
    kept_->world = LocalToWorldMatrix();
    kept_->inverse = kept_->world.Inverse();
    kept_->tree = revision_;
    kept_->changes = ChainChanges();
    return kept_->inverse;
}

// Climbs until an ancestor has valid kept matrices or the root is reached. The result is not
// stored here; only WorldToLocalMatrix fills kept_.
Matrix4x4 Transform::LocalToWorldMatrix() const {
    if (const Kept* kept = KeptMatrices()) return kept->world;
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localEuler_, localScale_);
    return parent_ ? parent_->LocalToWorldMatrix() * local : local;
}

Vector3 Transform::Position() const {
    return parent_ ? parent_->LocalToWorldMatrix().MultiplyPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 worldPosition) {
    // A local position is in the parent's space, hence the parent's inverse and not this
    // transform's own; for a root the two spaces are the same.
    SetLocalPosition(parent_ ? parent_->WorldToLocalMatrix().MultiplyPoint(worldPosition)
                             : worldPosition);
}

Vector3 Transform::LossyScale() const {
    Vector3 s = localScale_;
    // Multiplies the scales up the chain and leaves rotation out: 2 under a parent of 3 gives 6.
    for (Transform* p = parent_; p; p = p->parent_) s = s.Scale(p->localScale_);
    return s;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::SetLocalScale(Vector3 s) {
    if (s == localScale_) return;
    localScale_ = s;
    ++changes_;
    if (!scaleFollowed_) return;
    // By index: a listener may add components.
    const auto& components = gameObject()->components_;
    for (size_t i = 0; i < components.size(); ++i)
        if (auto* listener = ComponentCast<LocalScaleListener>(components[i].get()))
            listener->OnLocalScaleChanged();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // IsChildOf counts the transform itself, so this also refuses making an object its own parent.
    // A loop would keep every climb up parent_ from ending.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("cannot make '" + gameObject()->Name() + "' a child of its own descendant '" +
                   parent->gameObject()->Name() + "'");
        return;
    }
    GameObject* go = gameObject();
    bool was = go->ActiveInHierarchy();
    // Both values must be read before the links change, as they depend on the old parent.
    Vector3 world = Position();

    if (parent_) {
        std::erase(parent_->children_, this);
    } else if (go->scene_) {
        std::erase(go->scene_->roots_, go);
    }
    parent_ = parent;
    NoteChange();
    if (parent) {
        parent->children_.push_back(this);
        go->scene_ = nullptr;
    } else {
        // A detached object joins the active scene, which may differ from the one it was in.
        Scene& scene = World::Current().Scenes().ActiveScene();
        go->scene_ = &scene;
        scene.roots_.push_back(go);
    }
    // Only the position is preserved; local rotation and scale stay as they are and now apply
    // under the new parent.
    if (worldPositionStays) SetPosition(world);

    bool now = go->ActiveInHierarchy();
    if (was && !now) World::Current().NotifyDeactivated(go);
    if (!was && now) World::Current().NotifyActivated(go);
}

int Transform::SiblingIndex() const {
    const std::vector<Transform*>* list = nullptr;
    std::vector<Transform*> roots;
    if (parent_) {
        list = &parent_->children_;
    } else if (Scene* s = gameObject()->scene_) {
        // Scenes list GameObjects, so their transforms are gathered first to share the search
        // below. An object in no list gets 0.
        for (GameObject* g : s->roots_) roots.push_back(g->transform());
        list = &roots;
    }
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i] == this) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto move = [&](auto& list, auto item) {
        // Removed before clamping, so the index counts places in the list without the item: moving
        // A to 2 in A, B, C leaves B, C and gives B, C, A.
        std::erase(list, item);
        size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
        NoteChange();
    };
    if (parent_) {
        move(parent_->children_, this);
    } else if (Scene* s = gameObject()->scene_) {
        move(s->roots_, gameObject());
    }
}

void Transform::SetAsLastSibling() {
    // Far beyond any real list, so the clamp puts it at the end.
    SetSiblingIndex(1 << 30);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts are skipped, so "/A//B" equals "A/B", and an empty path returns this
        // transform.
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->gameObject()->Name() == part) {
                next = c;
                break;
            }
        // The first child with a matching name is final: if it lacks the rest of the path, a later
        // sibling of the same name is not tried.
        if (!next) return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}

}  // namespace engine
