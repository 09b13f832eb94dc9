#include "erasing/erasing_pointer.h"

#include <cmath>

#include "app/event_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "erasing/interactable_area.h"
#include "erasing/tools.h"

namespace game {

void ErasingPointer::Awake() {
    _mainCam = engine::Camera::Main();
    pointerTransform = transform();
    _spriteRenderer = GetComponent<engine::SpriteRenderer>();
    _spriteRenderer->SetEnabled(false);
    float z = std::fmod(transform()->LocalEulerAngles().z, 360.0f);
    if (z < 0) z += 360.0f;
    zRot = static_cast<int>(z);
    eventManager->ChangeEraserIcon.Add(this, &ErasingPointer::ChangeEraserIcon);
}

void ErasingPointer::OnEnable() {
    if (_spriteRenderer) _spriteRenderer->SetEnabled(false);
}

void ErasingPointer::Update() {
    if (interactableArea->inInteractableArea && engine::Input::PointerHeld()) {
        engine::Vector2 screen = engine::Input::PointerPosition();
        engine::Vector2 target = Tools::PointerPos({screen.x, screen.y, 0}, *_mainCam.Required());
        pos = {target.x, target.y, 0};
        if (_wasInPlayableZone) {
            oldPos = pointerTransform->Position();
            engine::Vector2 next = Tools::LerpPointerPos(oldPos.XY(), pos.XY());
            pointerTransform->SetPosition({next.x, next.y, 0});
            _spriteRenderer->SetEnabled(true);
            EraserAnim();
        } else {
            pointerTransform->SetPosition(pos);
            _wasInPlayableZone = true;
        }
    }
    if (engine::Input::PointerUp()) {
        _spriteRenderer->SetEnabled(false);
        _wasInPlayableZone = false;
    }
}

void ErasingPointer::EraserAnim() {
    if (zRot >= 346 || zRot < 330) zSpeed = -zSpeed;
    zRot += zSpeed;
    pointerTransform->SetLocalEulerAngles({0, 0, static_cast<float>(zRot)});
}

void ErasingPointer::ChangeEraserIcon() {
    if (eraserIcons.empty()) return;
    currentEraserIconNum = (currentEraserIconNum + 1) % static_cast<int>(eraserIcons.size());
    _spriteRenderer->sprite = eraserIcons[static_cast<size_t>(currentEraserIconNum)];
}

}  // namespace game
