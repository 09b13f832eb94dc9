#include "erasing/erasing_pointer.h"

#include <cmath>

#include "app/event_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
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
    const bool mouse = engine::Input::PointerIsMouse();
    const engine::Vector2 screen = engine::Input::PointerPosition();
    if (interactableArea->inInteractableArea && engine::Input::PointerHeld()) {
        engine::Vector2 target =
            Tools::PointerPos({screen.x, screen.y, 0}, *_mainCam.Required(), mouse);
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
    // With a mouse the eraser is the cursor over the play area (not over a button): it follows the
    // mouse there between presses too, and the system cursor is hidden.
    if (!mouse) return;
    if (_wasInPlayableZone) {
        engine::Input::State().SetCursorHidden(true);
    } else if (OverPlayArea(screen)) {
        engine::Input::State().SetCursorHidden(true);
        const engine::Vector2 at =
            Tools::PointerPos({screen.x, screen.y, 0}, *_mainCam.Required(), true);
        pointerTransform->SetPosition({at.x, at.y, 0});
        _spriteRenderer->SetEnabled(true);
    } else {
        _spriteRenderer->SetEnabled(false);
    }
}

bool ErasingPointer::OverPlayArea(engine::Vector2 screen) const {
    const engine::Graphic* hit = engine::EventSystem::Raycast(screen);
    return hit && interactableArea && hit->gameObject() == interactableArea->gameObject();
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
