// UiSystem: joins the UI to a world's frame. In the UI-dispatch step it lets the current event
// system route the primary pointer; as an overlay of the scene renderer (after the cameras) it
// draws the root canvases into the back buffer. One per world, owned by whoever runs the frame
// (the runner, a test); without a renderer (logic-only) it routes but draws nothing.
#pragma once

#include "engine/core/world.h"
#include "engine/ui/canvas.h"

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
    World& world_;
    SceneRenderer* renderer_;
    int hook_ = 0;
};

}  // namespace engine
