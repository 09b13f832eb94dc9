// The erasing gameplay under a finger, shared by the erasing and frame benchmarks: the objects
// the game scene has (the erasing rig), a stage with one 4 x 4 unit erasable object, and a finger
// sweeping it back and forth a tenth of a unit a frame, never finishing it.
#pragma once

#include <memory>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/asset_database.h"
#include "engine/core/world.h"
#include "engine/render/device.h"
#include "engine/render/scene_renderer.h"
#include "erasing/erasing_logic.h"
#include "erasing/interactable_area.h"
#include "levels/level_sequence.h"

namespace engine::bench {

class ErasingScene {
  public:
    // On `device` (made by the caller, width x height back buffer); `logic` may be a subclass.
    ErasingScene(
        std::unique_ptr<GraphicsDevice> device,
        std::unique_ptr<game::ErasingLogic> logic = std::make_unique<game::ErasingLogic>());
    ~ErasingScene();
    ErasingScene(const ErasingScene&) = delete;
    ErasingScene& operator=(const ErasingScene&) = delete;

    // One stroke frame: the finger moves a tenth of a unit (it stays down).
    void StrokeFrame();
    // Lifts the finger; later IdleFrame calls draw the stage with nobody touching it.
    void LiftFinger();
    void IdleFrame();

    // Back-buffer pixels of the finger, and the world point under the brush (one unit higher).
    Vector2 Finger() const;
    Vector2 BrushWorld() const { return {x_, 0.0f}; }
    // World units per back-buffer pixel (the main camera shows 9.6 units of height).
    float UnitsPerPixel() const {
        return 9.6f / static_cast<float>(device_->BackBuffer().Height());
    }

    GraphicsDevice& Device() { return *device_; }
    game::ErasingLogic& Logic() { return *logic_; }
    World& GetWorld() { return *world_; }
    // Draw calls made before the cameras in the last frame.
    int DrawsBeforeCameras() const { return drawsBeforeCameras_; }

  private:
    std::unique_ptr<GraphicsDevice> device_;
    std::unique_ptr<World> world_;
    std::unique_ptr<AssetDatabase> db_;
    std::unique_ptr<SceneRenderer> renderer_;
    game::EventManager events_;
    game::DataManager data_;
    game::LevelSequence sequence_;
    game::ErasingLogic* logic_ = nullptr;
    game::InteractableArea* area_ = nullptr;
    float x_ = 0, direction_ = 1;
    int drawsBeforeCameras_ = 0;
};

}  // namespace engine::bench
