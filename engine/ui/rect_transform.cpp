#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {
namespace {

// The canvas that defines the screen frame for `object`: the object's own canvas when no
// canvas lies above it.
const Canvas* RootCanvasOn(const GameObject* object) {
    auto* canvas = object->GetComponent<Canvas>();
    return canvas && canvas->Enabled() && canvas->IsRootCanvas() ? canvas : nullptr;
}

UiFrame ScreenFrame() {
    return {{0, 0}, {1, 1}, {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}};
}

UiFrame CanvasFrame(const Canvas& canvas) {
    const float s = canvas.ScaleFactor();
    return {{0, 0}, {s, s},
            {0, 0, static_cast<float>(Screen::Width()) / s, static_cast<float>(Screen::Height()) / s}};
}

UiFrame ChildFrame(const UiFrame& parent, const RectTransform& rt) {
    const Rect& p = parent.local;
    const Vector2 aMin{p.x + rt.anchorMin.x * p.width, p.y + rt.anchorMin.y * p.height};
    const Vector2 aMax{p.x + rt.anchorMax.x * p.width, p.y + rt.anchorMax.y * p.height};
    const Vector2 box = aMax - aMin;
    const Vector2 size{box.x + rt.sizeDelta.x, box.y + rt.sizeDelta.y};
    const Vector2 pivotAt{aMin.x + box.x * rt.pivot.x + rt.anchoredPosition.x,
                          aMin.y + box.y * rt.pivot.y + rt.anchoredPosition.y};
    const Vector3 s = rt.transform()->LocalScale();
    UiFrame f;
    f.origin = {parent.origin.x + parent.scale.x * pivotAt.x, parent.origin.y + parent.scale.y * pivotAt.y};
    f.scale = {parent.scale.x * s.x, parent.scale.y * s.y};
    f.local = {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
    return f;
}

}  // namespace

Rect UiFrame::ToScreen() const {
    float x0 = origin.x + scale.x * local.x, x1 = origin.x + scale.x * (local.x + local.width);
    float y0 = origin.y + scale.y * local.y, y1 = origin.y + scale.y * (local.y + local.height);
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

Vector2 UiFrame::ToLocal(Vector2 p) const {
    return {scale.x != 0 ? (p.x - origin.x) / scale.x : 0, scale.y != 0 ? (p.y - origin.y) / scale.y : 0};
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

Rect RectTransform::ScreenRect() const { return FrameOf(this).ToScreen(); }

Vector2 RectTransform::SizeOf() const {
    UiFrame f = FrameOf(this);
    return {f.local.width, f.local.height};
}

Canvas* RectTransform::RootCanvas() const {
    for (const Transform* t = transform(); t; t = t->Parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->Enabled() && c->IsRootCanvas()) return c;
    return nullptr;
}

UiFrame RectTransform::FrameOf(const RectTransform* rect) { return FrameOf(rect->gameObject()); }

UiFrame RectTransform::FrameOf(const GameObject* object) {
    if (const Canvas* canvas = RootCanvasOn(object)) return CanvasFrame(*canvas);
    const Transform* parent = object->transform()->Parent();
    const UiFrame parentFrame = parent ? FrameOf(parent->gameObject()) : ScreenFrame();
    const auto* rt = object->GetComponent<RectTransform>();
    return rt ? ChildFrame(parentFrame, *rt) : parentFrame;
}

}  // namespace engine
