// Canvas: the root of a screen-space UI drawn over the game after the cameras. Its rectangle is
// the whole back buffer; its units are pixels of a reference resolution, scaled to the back
// buffer by matching its width, its height or a blend of the two. Root canvases draw by sorting
// order (then creation order); inside one, the tree draws in hierarchy order, later siblings on
// top. A canvas under another canvas is laid out and drawn as part of its parent's tree.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/ui_cache.h"

namespace engine {

class Graphic;
class Canvas;

// One graphic of the canvas pass, with what its canvas groups make of it.
struct CanvasItem {
    Graphic* graphic;
    Canvas* canvas;  // its root canvas
    float alpha;     // product of the group alphas above it
    bool blocksRaycasts;
    bool interactable;
};

class Canvas : public Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    // Reference size in canvas units; a zero component means one unit per pixel.
    UiLayoutValue<Vector2> referenceResolution{Vector2{1080, 1920}};
    // 0 = match the width, 1 = match the height, between: a logarithmic blend.
    UiLayoutValue<float> matchWidthOrHeight{0.0f};
    // Root canvases with a higher order draw later (on top) and are hit first.
    UiValue<int> sortingOrder{0};

    // Back-buffer pixels per canvas unit.
    float ScaleFactor() const;
    // True when no enabled canvas lies above this one.
    bool IsRootCanvas() const;

    // Enabled canvases on active objects, in the order they were enabled.
    static const std::vector<Canvas*>& All();
    // Enabled root canvases in drawing order (bottom first); fills `out`.
    static void RootsInDrawOrder(std::vector<Canvas*>& out);
    // Every enabled graphic on an active object under a root canvas, in drawing order (bottom
    // first): canvases by sorting order, then each tree depth first in sibling order.
    static void CollectDrawList(std::vector<CanvasItem>& out);
    // The same list, kept while nothing it follows from changed (the tree, the canvas groups,
    // the sorting orders, the hit switches); what the frame draws and the pointer hits.
    static const std::vector<CanvasItem>& DrawList();

    ~Canvas() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
