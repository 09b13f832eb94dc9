// ErasingPointer: the eraser sprite that floats one world unit above the finger (right at a mouse
// cursor, which it then stands in for) while a press on the play area lasts, trailing it (30 % of
// the way each frame) and wobbling between -31 and -14 degrees. Its sprite's size is also the
// brush. The debug panel cycles its looks.
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/sprite.h"

namespace engine {
class Camera;
class SpriteRenderer;
}  // namespace engine

namespace game {

class EventManager;
class InteractableArea;

class ErasingPointer : public engine::Behaviour {
  public:
    engine::AssetPtr<EventManager> eventManager;
    std::vector<std::shared_ptr<engine::Sprite>> eraserIcons;
    engine::Ref<InteractableArea> interactableArea;

    engine::Vector3 pos{};
    engine::Vector3 oldPos{};
    engine::Ref<engine::Camera> _mainCam;
    engine::Ref<engine::Transform> pointerTransform;
    engine::Ref<engine::SpriteRenderer> _spriteRenderer;
    int zRot = 0;
    int zSpeed = 1;
    bool _wasInPlayableZone = false;
    int currentEraserIconNum = 0;

    // The next look (the debug panel's button).
    void ChangeEraserIcon();
    void EraserAnim();

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    bool OverPlayArea(engine::Vector2 screen) const;
};

}  // namespace game
