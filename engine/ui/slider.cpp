#include "engine/ui/slider.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/trace.h"
#include "engine/ui/canvas_group.h"

namespace engine {

float Slider::Clamp(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(std::isnan(v) ? lo : v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::NormalizedValue() const {
    if (maxValue == minValue) return 0;
    return mathf::Clamp01((Value() - minValue) / (maxValue - minValue));
}

void Slider::Set(float v, bool notify) {
    SetFrom(Value(), v, notify);
}

void Slider::SetFrom(float before, float v, bool notify) {
    value_ = Clamp(v);
    UpdateVisuals();
    if (!notify || value_ == before) return;
    if (Trace::Active())
        Trace::Emit("ui", {{"op", "value"}, {"path", gameObject()->Path()}, {"value", value_}});
    onValueChanged.Raise(value_);
}

// The value as it read before the change is what a notification compares against.
void Slider::SetMinValue(float v) {
    const float before = Value();
    minValue = v;
    SetFrom(before, value_, true);
}

void Slider::SetMaxValue(float v) {
    const float before = Value();
    maxValue = v;
    SetFrom(before, value_, true);
}

void Slider::SetWholeNumbers(bool on) {
    const float before = Value();
    wholeNumbers = on;
    SetFrom(before, value_, true);
}

bool Slider::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

void Slider::Awake() {
    SetValueWithoutNotify(value_);
}
void Slider::OnEnable() {
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float t = NormalizedValue();
    const bool horizontal =
        direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const bool reversed =
        direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const int axis = horizontal ? 0 : 1;
    auto setAxis = [axis](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        if (reversed)
            setAxis(lo, 1 - t);
        else
            setAxis(hi, t);
        fill->anchorMin = lo;
        fill->anchorMax = hi;
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        const float at = reversed ? 1 - t : t;
        setAxis(lo, at);
        setAxis(hi, at);
        handle->anchorMin = lo;
        handle->anchorMax = hi;
    }
}

void Slider::MoveTo(Vector2 p) {
    const RectTransform* track = nullptr;
    if (RectTransform* h = handleRect.Get(); h && h->transform()->Parent())
        track = h->transform()->Parent()->gameObject()->GetComponent<RectTransform>();
    if (!track)
        if (RectTransform* f = fillRect.Get(); f && f->transform()->Parent())
            track = f->transform()->Parent()->gameObject()->GetComponent<RectTransform>();
    const Rect r = track ? track->ScreenRect() : RectTransform::FrameOf(gameObject()).ToScreen();
    const bool horizontal =
        direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const float length = horizontal ? r.width : r.height;
    if (length <= 0) return;
    float t = horizontal ? (p.x - r.x) / length : (p.y - r.y) / length;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (IsInteractable()) MoveTo(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) MoveTo(e.position);
}

}  // namespace engine
