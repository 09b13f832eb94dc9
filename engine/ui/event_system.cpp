#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> all;
    return all;
}

// Runs `call` on every enabled handler of interface I on `go`; returns whether there was one.
template <class I, class F>
bool Execute(GameObject* go, F&& call) {
    if (!go) return false;
    bool any = false;
    const auto& components = go->Components();
    // Handlers may add components: walk by index over the ones present now.
    const size_t count = components.size();
    for (size_t i = 0; i < count && i < components.size(); ++i) {
        Component* c = components[i].get();
        auto* handler = ComponentCast<I>(c);
        if (!handler || !c->IsActiveAndEnabled()) continue;
        any = true;
        try {
            call(*handler);
        } catch (...) {
            Log::Exception(std::current_exception());
        }
    }
    return any;
}

template <class I>
bool HasHandler(const GameObject* go) {
    for (const auto& c : go->Components())
        if (ComponentCast<I>(c.get()) && c->IsActiveAndEnabled()) return true;
    return false;
}

// The object at or above `go` that has a handler of interface I, or nullptr.
template <class I>
GameObject* HandlerAbove(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->Parent())
        if (HasHandler<I>(t->gameObject())) return t->gameObject();
    return nullptr;
}

// Sends to the nearest object at or above `go` with a handler; returns that object.
template <class I, class F>
GameObject* ExecuteHierarchy(GameObject* go, F&& call) {
    GameObject* target = HandlerAbove<I>(go);
    if (target) Execute<I>(target, call);
    return target;
}

}  // namespace

// ---- finding what the pointer is over --------------------------------------------------------

void EventSystem::RaycastAll(Vector2 p, std::vector<Graphic*>& out) {
    out.clear();
    const std::vector<CanvasItem>& items = Canvas::DrawList();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->graphic->raycastTarget && it->blocksRaycasts && it->graphic->HitTest(p))
            out.push_back(it->graphic);
}

Graphic* EventSystem::Raycast(Vector2 p) {
    const std::vector<CanvasItem>& items = Canvas::DrawList();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->graphic->raycastTarget && it->blocksRaycasts && it->graphic->HitTest(p))
            return it->graphic;
    return nullptr;
}

// ---- the current event system ----------------------------------------------------------------

EventSystem* EventSystem::Current() {
    return Systems().empty() ? nullptr : Systems().back();
}

bool EventSystem::IsPointerOverUi() {
    EventSystem* es = Current();
    return es && es->overUi_;
}

bool EventSystem::PressWasOnUi() {
    EventSystem* es = Current();
    return es && es->pressWasOnUi_;
}

void EventSystem::OnEnable() {
    std::erase(Systems(), this);
    Systems().push_back(this);
}

void EventSystem::OnDisable() {
    std::erase(Systems(), this);
    pressed_.Reset();
    dragTarget_.Reset();
    hovered_.clear();
    pressActive_ = dragging_ = false;
    hitStamp_ = {};
}

EventSystem::~EventSystem() {
    std::erase(Systems(), this);
}

GameObject* EventSystem::CurrentSelectedGameObject() const {
    return selected_.Get();
}
GameObject* EventSystem::PressedObject() const {
    return pressed_.Get();
}
GameObject* EventSystem::HoveredObject() const {
    return lastHit_.Get();
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    if (selected_.Get() == object) return;
    GameObject* old = selected_.Get();
    selected_ = object;
    if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    // A deselect handler may have selected something else meanwhile; respect the latest choice.
    if (object && selected_.Get() == object)
        Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

// ---- routing ---------------------------------------------------------------------------------

void EventSystem::Process(const InputState& input) {
    PointerEventData data;
    data.position = input.PointerPosition();
    data.delta = data.position - lastPosition_;
    // What the pointer is over changes only when it moves or the UI does.
    const HitStamp stamp{data.position,           Transform::Revision(), UiCache::ContentRevision(),
                         UiCache::MoveRevision(), Screen::Width(),       Screen::Height()};
    GameObject* hit = lastHit_.Get();
    if (!(stamp == hitStamp_)) {
        Graphic* graphic = Raycast(data.position);
        hit = graphic ? graphic->gameObject() : nullptr;
        hitStamp_ = stamp;
        UiCache::NoteRecompute();
    } else if (UiCache::Checking()) {
        Graphic* graphic = Raycast(data.position);
        if (GameObject* now = graphic ? graphic->gameObject() : nullptr; now != hit)
            UiCache::ReportMismatch(
                "the pointer is over '" + (now ? now->Path() : std::string("nothing")) +
                "', kept as over '" + (hit ? hit->Path() : std::string("nothing")) + "'");
    }
    overUi_ = hit != nullptr;
    lastHit_ = hit;
    data.pointerCurrentRaycast = hit;
    data.pressPosition = pressPosition_;

    if (input.PointerDown()) Press(data, hit);
    if (pressActive_ && input.PointerHeld() && !input.PointerDown()) Hold(data);
    if (input.PointerUp() && pressActive_) Release(data, hit);
    lastPosition_ = data.position;
}

void EventSystem::Press(PointerEventData& data, GameObject* hit) {
    pressActive_ = true;
    pressWasOnUi_ = hit != nullptr;
    pressPosition_ = data.pressPosition = data.position;
    dragging_ = false;
    UpdateHover(data, hit);
    // Pressing elsewhere than the selected object deselects it; a selectable takes the selection.
    SetSelectedGameObject(HandlerAbove<ISelectHandler>(hit));
    GameObject* target = ExecuteHierarchy<IPointerDownHandler>(
        hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    if (!target) target = HandlerAbove<IPointerClickHandler>(hit);
    pressed_ = target;
    clickEligible_ = target != nullptr;
    dragTarget_ = HandlerAbove<IDragHandler>(hit);
    data.pointerPress = target;
}

void EventSystem::Hold(PointerEventData& data) {
    data.pointerPress = pressed_.Get();
    UpdateHover(data, data.pointerCurrentRaycast);
    GameObject* drag = dragTarget_.Get();
    if (!drag) return;
    bool began = false;
    if (!dragging_) {
        const Vector2 moved = data.position - pressPosition_;
        if (moved.Magnitude() < dragThreshold) return;
        dragging_ = began = true;
        data.dragging = true;
        // Dragging something other than what took the press cancels its click.
        if (drag != pressed_.Get()) clickEligible_ = false;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
    }
    data.dragging = true;
    if (began || data.delta.x != 0 || data.delta.y != 0)
        Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::Release(PointerEventData& data, GameObject* hit) {
    GameObject* pressed = pressed_.Get();
    data.pointerPress = pressed;
    data.dragging = dragging_;
    if (pressed)
        Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    if (pressed && clickEligible_ && HandlerAbove<IPointerClickHandler>(hit) == pressed)
        Execute<IPointerClickHandler>(pressed,
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    if (dragging_)
        if (GameObject* drag = dragTarget_.Get())
            Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    pressed_.Reset();
    dragTarget_.Reset();
    pressActive_ = dragging_ = clickEligible_ = false;
    // A touch leaves the screen: the pointer is over nothing any more.
    UpdateHover(data, nullptr);
}

// Enter and exit for every object on the hit's chain that the pointer newly reaches or leaves.
void EventSystem::UpdateHover(PointerEventData& data, GameObject* hit) {
    hoverScratch_.clear();
    for (Transform* t = hit ? hit->transform() : nullptr; t; t = t->Parent())
        hoverScratch_.push_back(t->gameObject());
    auto contains = [](const std::vector<Ref<GameObject>>& list, GameObject* go) {
        return std::any_of(list.begin(), list.end(),
                           [go](const Ref<GameObject>& r) { return r.Get() == go; });
    };
    for (const Ref<GameObject>& old : hovered_)
        if (GameObject* go = old.Get(); go && !contains(hoverScratch_, go))
            Execute<IPointerExitHandler>(go,
                                         [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    for (auto it = hoverScratch_.rbegin(); it != hoverScratch_.rend(); ++it)
        if (GameObject* go = it->Get(); go && !contains(hovered_, go))
            Execute<IPointerEnterHandler>(go,
                                          [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    std::swap(hovered_, hoverScratch_);
}

}  // namespace engine
