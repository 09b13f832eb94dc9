/*
 * Turns a slider's value changes and the pointer's release into two callbacks, DragMoved and
 * DragEnded, each raised only when it has handlers.
 */
#include "ui/slider_controller.h"

#include "engine/core/game_object.h"

namespace game {

void SliderController::Awake() {
    if (slider) slider->onValueChanged.Add(this, &SliderController::OnValueChanged);
}

void SliderController::OnDestroy() {
    if (slider) slider->onValueChanged.Remove(this, &SliderController::OnValueChanged);
}

void SliderController::SetVisible(bool visible) {
    gameObject()->SetActive(visible);
}

void SliderController::OnValueChanged(float value) {
    if (!DragMoved.Empty()) DragMoved.Raise(value);
}

void SliderController::OnPointerUp(engine::PointerEventData&) {
    // The pointer event is not used; the final value is read from the slider itself.
    if (!DragEnded.Empty()) DragEnded.Raise(slider->Value());
}

}  // namespace game
