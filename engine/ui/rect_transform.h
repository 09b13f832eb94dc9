// RectTransform: the layout rectangle of a UI object, placed inside its parent's rectangle (or
// the canvas) by anchors, a pivot, an anchored position and a size delta, in canvas units (the
// canvas's reference pixels). The object's Transform keeps its role for the hierarchy; of its
// values only the local scale (x, y) applies to UI objects, around the pivot. An object under a
// canvas without a RectTransform takes its parent's rectangle.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_cache.h"

namespace engine {

class Canvas;
class RectTransform;

// Reports a change of one rectangle's layout field to it.
struct RectLayoutNote {
    RectTransform* owner = nullptr;
    void operator()() const;
};
template <class T>
using RectValue = Tracked<T, RectLayoutNote>;

// Where a UI object sits on the screen: screen point = origin + scale * local point, and its
// rectangle in local units (canvas units, pivot at the origin).
struct UiFrame {
    Vector2 origin;
    Vector2 scale{1, 1};
    Rect local;
    // The local rectangle in back-buffer pixels (origin bottom left).
    Rect ToScreen() const;
    // A screen point in local units.
    Vector2 ToLocal(Vector2 screenPoint) const;
};

// The frame is kept between frames: a write to a layout field marks the rectangle and everything
// beneath it out of date, and a change of the tree, a local scale, a canvas or the screen size
// puts every frame out of date; an out-of-date frame is recomputed when it is next asked for.
class RectTransform : public Component, public ScreenElement, public LocalScaleListener {
  public:
    // ---- editor fields (canvas units; anchors and pivot as fractions of the parent's size) ----
    RectValue<Vector2> anchorMin{RectLayoutNote{this}, {0.5f, 0.5f}};
    RectValue<Vector2> anchorMax{RectLayoutNote{this}, {0.5f, 0.5f}};
    RectValue<Vector2> pivot{RectLayoutNote{this}, {0.5f, 0.5f}};
    // The pivot's offset from the anchors' reference point (the anchors lerped by the pivot).
    RectValue<Vector2> anchoredPosition{RectLayoutNote{this}, {0, 0}};
    // Size minus the size of the anchor box (with equal anchors: just the size).
    RectValue<Vector2> sizeDelta{RectLayoutNote{this}, {100, 100}};

    // Fills the parent: anchors (0, 0)-(1, 1), no offset.
    void Stretch();
    // The size in canvas units.
    Vector2 Size() const { return SizeOf(); }
    // Rectangle on the back buffer in pixels, origin bottom left (ScreenElement).
    Rect ScreenRect() const override;
    // Position and scale of this rectangle on the screen.
    UiFrame Frame() const { return FrameOf(this); }
    // The root canvas above this object, or nullptr when it is not under one.
    Canvas* RootCanvas() const;

    // The frame of any object: its RectTransform's, its parent's when it has none, the root
    // canvas's for the canvas object, the whole back buffer (scale 1) outside any canvas.
    static UiFrame FrameOf(const GameObject* object);
    static UiFrame FrameOf(const RectTransform* rect);
    // The same computed in full, without the kept frames (what the checking compares with).
    static UiFrame ComputeFrameOf(const GameObject* object);

    // Puts this rectangle's frame and those of everything beneath it out of date (the layout
    // fields do it on every change).
    void SetLayoutDirty();
    void OnLocalScaleChanged() override;

  private:
    struct Stamp {
        uint64_t tree = 0, epoch = 0;
        int width = 0, height = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp CurrentStamp();
    const UiFrame& CachedFrame() const;
    Vector2 SizeOf() const;

    mutable UiFrame frame_;
    mutable Stamp stamp_;
    mutable bool dirty_ = true;
};

}  // namespace engine
