#include "engine/ui/button.h"

#include "engine/core/game_object.h"
#include "engine/core/trace.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/ui_cache.h"

namespace engine {

void Button::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

bool Button::ActiveAndAllowed() const {
    auto full = [this] {
        return IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
    };
    if (groupsTree_ != Transform::Revision() || groupsContent_ != UiCache::ContentRevision()) {
        groupsAllow_ = full();
        groupsTree_ = Transform::Revision();
        groupsContent_ = UiCache::ContentRevision();
    } else if (UiCache::Checking() && groupsAllow_ != full()) {
        UiCache::ReportMismatch("the activity of '" + gameObject()->Path() +
                                "' or the canvas groups above it changed what they allow");
    }
    return groupsAllow_;
}

bool Button::IsInteractable() const {
    return interactable && ActiveAndAllowed();
}

void Button::SetInteractable(bool on) {
    interactable = on;
    ApplyState();
}

Button::State Button::CurrentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (pointerDown_ && pointerInside_) return State::Pressed;
    if (pointerInside_) return State::Highlighted;
    return State::Normal;
}

void Button::ApplyState() {
    Graphic* g = targetGraphic.Get();
    if (!g || transition != Transition::ColorTint) return;
    switch (CurrentState()) {
        case State::Normal:
            g->SetTint(normalColor);
            break;
        case State::Highlighted:
            g->SetTint(highlightedColor);
            break;
        case State::Pressed:
            g->SetTint(pressedColor);
            break;
        case State::Disabled:
            g->SetTint(disabledColor);
            break;
    }
}

void Button::OnEnable() {
    ApplyState();
}

void Button::OnDisable() {
    pointerInside_ = pointerDown_ = false;
    if (Graphic* g = targetGraphic.Get(); g && transition == Transition::ColorTint)
        g->SetTint(normalColor);
}

// Canvas groups and the interactable switch can change at any time: keep the tint current.
void Button::LateUpdate() {
    ApplyState();
}

void Button::OnPointerDown(PointerEventData&) {
    pointerDown_ = true;
    ApplyState();
}

void Button::OnPointerUp(PointerEventData&) {
    pointerDown_ = false;
    ApplyState();
}

void Button::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    if (Trace::Active()) Trace::Emit("ui", {{"op", "click"}, {"path", gameObject()->Path()}});
    onClick.Raise();
}

void Button::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    ApplyState();
}

void Button::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    ApplyState();
}

}  // namespace engine
