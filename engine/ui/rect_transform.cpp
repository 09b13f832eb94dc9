#include "engine/ui/rect_transform.h"

#include <algorithm>

#include <fmt/format.h>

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
    return {{0, 0},
            {1, 1},
            {0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}};
}

UiFrame CanvasFrame(const Canvas& canvas) {
    const float s = canvas.ScaleFactor();
    return {
        {0, 0},
        {s, s},
        {0, 0, static_cast<float>(Screen::Width()) / s, static_cast<float>(Screen::Height()) / s}};
}

UiFrame ChildFrame(const UiFrame& parent, const RectTransform& rt) {
    const Rect& p = parent.local;
    const Vector2 anchorMin = rt.anchorMin, anchorMax = rt.anchorMax, pivot = rt.pivot;
    const Vector2 anchoredPosition = rt.anchoredPosition, sizeDelta = rt.sizeDelta;
    const Vector2 aMin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    const Vector2 aMax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    const Vector2 box = aMax - aMin;
    const Vector2 size{box.x + sizeDelta.x, box.y + sizeDelta.y};
    const Vector2 pivotAt{aMin.x + box.x * pivot.x + anchoredPosition.x,
                          aMin.y + box.y * pivot.y + anchoredPosition.y};
    const Vector3 s = rt.transform()->LocalScale();
    UiFrame f;
    f.origin = {parent.origin.x + parent.scale.x * pivotAt.x,
                parent.origin.y + parent.scale.y * pivotAt.y};
    f.scale = {parent.scale.x * s.x, parent.scale.y * s.y};
    f.local = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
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
    return {scale.x != 0 ? (p.x - origin.x) / scale.x : 0,
            scale.y != 0 ? (p.y - origin.y) / scale.y : 0};
}

Rect RectTransform::ScreenRect() const {
    return FrameOf(this).ToScreen();
}

Vector2 RectTransform::SizeOf() const {
    UiFrame f = FrameOf(this);
    return {f.local.width, f.local.height};
}

Canvas* RectTransform::RootCanvas() const {
    for (const Transform* t = transform(); t; t = t->Parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>();
            c && c->Enabled() && c->IsRootCanvas())
            return c;
    return nullptr;
}

namespace {

bool SameFrame(const UiFrame& a, const UiFrame& b) {
    return a.origin == b.origin && a.scale == b.scale && a.local == b.local;
}

}  // namespace

void RectLayoutNote::operator()() const {
    if (owner) owner->SetLayoutDirty();
    UiCache::NoteMove();
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

void RectTransform::SetLayoutDirty() {
    // A dirty rectangle's descendants are dirty already: a frame is only recomputed after its
    // parent's, and each write marks the whole subtree.
    struct Mark {
        static void Below(const Transform* t) {
            for (const Transform* child : t->Children()) {
                auto* rt = child->gameObject()->GetComponent<RectTransform>();
                if (rt && rt->dirty_) continue;
                if (rt) rt->dirty_ = true;
                Below(child);
            }
        }
    };
    if (dirty_) return;
    dirty_ = true;
    Mark::Below(transform());
}

void RectTransform::OnLocalScaleChanged() {
    SetLayoutDirty();
    UiCache::NoteMove();
}

RectTransform::Stamp RectTransform::CurrentStamp() {
    return {Transform::Revision(), UiCache::LayoutEpoch(), Screen::Width(), Screen::Height()};
}

const UiFrame& RectTransform::CachedFrame() const {
    const Stamp now = CurrentStamp();
    if (dirty_ || !(stamp_ == now)) {
        const GameObject* object = gameObject();
        object->transform()->FollowScale();
        if (const Canvas* canvas = RootCanvasOn(object)) {
            frame_ = CanvasFrame(*canvas);
        } else {
            const Transform* parent = object->transform()->Parent();
            frame_ = ChildFrame(parent ? FrameOf(parent->gameObject()) : ScreenFrame(), *this);
        }
        stamp_ = now;
        dirty_ = false;
        UiCache::NoteRecompute();
    } else if (UiCache::Checking()) {
        const UiFrame full = ComputeFrameOf(gameObject());
        if (!SameFrame(full, frame_))
            UiCache::ReportMismatch(fmt::format(
                "the frame of '{}' is ({}, {}) {}x{}, kept as ({}, {}) {}x{}", gameObject()->Path(),
                full.origin.x, full.origin.y, full.local.width, full.local.height, frame_.origin.x,
                frame_.origin.y, frame_.local.width, frame_.local.height));
    }
    return frame_;
}

UiFrame RectTransform::FrameOf(const RectTransform* rect) {
    return rect->CachedFrame();
}

UiFrame RectTransform::FrameOf(const GameObject* object) {
    if (const auto* rt = object->GetComponent<RectTransform>()) return rt->CachedFrame();
    if (const Canvas* canvas = RootCanvasOn(object)) return CanvasFrame(*canvas);
    const Transform* parent = object->transform()->Parent();
    return parent ? FrameOf(parent->gameObject()) : ScreenFrame();
}

UiFrame RectTransform::ComputeFrameOf(const GameObject* object) {
    if (const Canvas* canvas = RootCanvasOn(object)) return CanvasFrame(*canvas);
    const Transform* parent = object->transform()->Parent();
    const UiFrame parentFrame = parent ? ComputeFrameOf(parent->gameObject()) : ScreenFrame();
    const auto* rt = object->GetComponent<RectTransform>();
    return rt ? ChildFrame(parentFrame, *rt) : parentFrame;
}

}  // namespace engine
