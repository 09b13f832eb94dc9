// UiSystem: joins the UI to a world's frame. In the UI-dispatch step it lets the current event
// system route the primary pointer; as an overlay of the scene renderer (after the cameras) it
// draws the root canvases into the back buffer. One per world, owned by whoever runs the frame
// (the runner, a test); without a renderer (logic-only) it routes but draws nothing. What a pass
// drew is kept and sent again while neither the UI nor any drawn graphic's inputs changed.
#pragma once

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {

class SceneRenderer;

class UiSystem final : public FrameSystem {
  public:
    // Joins `world`'s frame and, when given, draws through `renderer`; both must outlive it.
    explicit UiSystem(World& world, SceneRenderer* renderer = nullptr);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    void UiDispatch() override;
    // Draws every root canvas into the bound target now (the overlay hook).
    void DrawCanvases();

  private:
    // What the kept pass followed from besides the graphics' own inputs: the tree, the UI
    // fields (with the draw list and the groups' alphas), the rectangles and the screen.
    struct Stamp {
        uint64_t tree = 0, content = 0, moves = 0;
        int width = 0, height = 0;
        bool operator==(const Stamp&) const = default;
    };
    // Draws every item into `record`; false when a graphic failed (logged).
    static bool Build(const std::vector<CanvasItem>& items, UiPassRecord& record);

    World& world_;
    SceneRenderer* renderer_;
    int hook_ = 0;
    UiPassRecord kept_, check_;
    Stamp stamp_;
    bool keptValid_ = false;
};

}  // namespace engine
