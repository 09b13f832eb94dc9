/*
 * Relays a platform button's clicks to a callback list and the shared click sound, and gives the
 * button its press, sprite and fade effects. Two images are involved: press scale and sprites go
 * to the button's target graphic, while fades and pointer hits go to _image, which Awake looks up
 * on this object. Show, Hide and SetStateWithNoAnim share the _transition handle, and each stops
 * the fade it finds there before changing anything.
 */
#include "ui/button_controller.h"

#include "app/event_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace game {

// ---- lifecycle ----------------------------------------------------------------------------------

void ButtonController::Awake() {
    if (m_button) m_button->onClick.Add(this, &ButtonController::Click);
    _image = GetComponent<engine::Image>();
}

void ButtonController::OnDestroy() {
    if (m_button) m_button->onClick.Remove(this, &ButtonController::Click);
}

// ---- clicks and press feedback ------------------------------------------------------------------

void ButtonController::Click() {
    if (!OnClicked.Empty()) OnClicked.Raise();
    if (m_eventManager && !m_eventManager->OnUiClickedSound.Empty())
        m_eventManager->OnUiClickedSound.Raise();
}

void ButtonController::OnPointerDown(engine::PointerEventData&) {
    SetTargetScale(kPressedScale);
}
void ButtonController::OnPointerUp(engine::PointerEventData&) {
    SetTargetScale(1);
}
void ButtonController::OnPointerEnter(engine::PointerEventData&) {}

engine::Image* ButtonController::TargetImage() const {
    if (!m_button || !m_button->targetGraphic) return nullptr;
    // The target may be a graphic of another kind, which gives null here; SetOnOffSprite then does
    // nothing, though SetTargetScale still scales it.
    return dynamic_cast<engine::Image*>(m_button->targetGraphic.Get());
}

void ButtonController::SetTargetScale(float scale) const {
    if (!m_button || !m_button->targetGraphic) return;
    m_button->targetGraphic->transform()->SetLocalScale({scale, scale, scale});
}

// ---- state --------------------------------------------------------------------------------------

bool ButtonController::Visible() const {
    return m_button && m_button->IsActiveAndEnabled();
}

void ButtonController::SetVisible(bool visible) {
    // SetOnOffSprite and SetInteractable skip a missing button, but this one throws.
    if (!m_button) throw engine::MissingReferenceError("Button");
    m_button->gameObject()->SetActive(visible);
}

void ButtonController::SetStateWithNoAnim(bool enabled) {
    if (!_image) return;
    // A fade left running would overwrite the colour below on its next step.
    if (_transition) StopCoroutine(std::exchange(_transition, {}));
    _image->color = {1, 1, 1, enabled ? 1.0f : 0.0f};
    _image->raycastTarget = enabled;
}

void ButtonController::SetOnOffSprite(bool state) {
    if (!m_button) return;
    if (engine::Image* image = TargetImage())
        image->sprite = state ? onStateSprite : offStateSprite;
}

void ButtonController::SetRaycastTarget(bool enabled) {
    if (_image) _image->raycastTarget = enabled;
}

void ButtonController::SetInteractable(bool enabled) {
    if (m_button) m_button->SetInteractable(enabled);
}

// ---- fades --------------------------------------------------------------------------------------

void ButtonController::Show() {
    StartTransition(true);
}
void ButtonController::Hide() {
    StartTransition(false);
}

bool ButtonController::Transitioning() const {
    // The handle isn't cleared when a fade finishes by itself, so a set handle alone doesn't mean
    // one is running.
    return _transition && engine::World::Current().Coroutines().IsRunning(_transition);
}

void ButtonController::StartTransition(bool show) {
    if (_transition) StopCoroutine(std::exchange(_transition, {}));
    _transition = StartCoroutine(TransitionAnim(show));
}

engine::Coroutine ButtonController::TransitionAnim(bool show) {
    if (!_image) throw engine::MissingReferenceError("Image");
    if (show) {
        while (_image->color.a < 1) {
            _image->color.a += kFadeStep;
            co_await engine::NextFrame();
        }
        // The added steps need not land on exactly 1, and they touch alpha only, so the end colour
        // is written whole.
        _image->color = {1, 1, 1, 1};
        _image->raycastTarget = true;
        co_await engine::NextFrame();
    } else {
        // Off before the first step, so a button that is fading out can't be hit.
        _image->raycastTarget = false;
        while (_image->color.a > 0) {
            _image->color.a -= kFadeStep;
            co_await engine::NextFrame();
        }
        _image->color = {1, 1, 1, 0};
        co_await engine::NextFrame();
    }
}

}  // namespace game
