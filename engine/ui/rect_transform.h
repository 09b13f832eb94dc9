// RectTransform: the layout rectangle of a UI object, placed inside its parent's rectangle (or
// the canvas) by anchors, a pivot, an anchored position and a size delta, in canvas units (the
// canvas's reference pixels). The object's Transform keeps its role for the hierarchy; of its
// values only the local scale (x, y) applies to UI objects, around the pivot. An object under a
// canvas without a RectTransform takes its parent's rectangle.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/screen.h"

namespace engine {

class Canvas;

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

class RectTransform : public Component, public ScreenElement {
public:
    // ---- editor fields (canvas units; anchors and pivot as fractions of the parent's size) ----
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    // The pivot's offset from the anchors' reference point (the anchors lerped by the pivot).
    Vector2 anchoredPosition{0, 0};
    // Size minus the size of the anchor box (with equal anchors: just the size).
    Vector2 sizeDelta{100, 100};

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

private:
    Vector2 SizeOf() const;
};

}  // namespace engine
