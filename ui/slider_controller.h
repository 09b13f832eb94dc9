// SliderController: wraps a platform slider for the debug tools. Two value lists: DragMoved on
// every change of the value (by the finger or by Value writes) and DragEnded with the value when
// the finger is lifted. It sits on the slider's own object so that the release ends up here.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/event_system.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_callbacks.h"

namespace game {

class SliderController : public engine::Behaviour, public engine::IPointerUpHandler {
  public:
    // The slider's new (clamped) value, on every change.
    engine::ValueCallbackList<float> DragMoved;
    // The slider's value when the pointer is released on this object.
    engine::ValueCallbackList<float> DragEnded;

    // ---- editor fields ------------------------------------------------------------------------
    engine::Ref<engine::Slider> slider;  // the wrapped slider (required)

    float MinValue() const { return slider->minValue; }
    void SetMinValue(float value) { slider->SetMinValue(value); }
    float MaxValue() const { return slider->maxValue; }
    void SetMaxValue(float value) { slider->SetMaxValue(value); }
    // Writing a different value makes the slider report it, which raises DragMoved.
    float Value() const { return slider->Value(); }
    void SetValue(float value) { slider->SetValue(value); }
    // The slider's interactable switch.
    bool Active() const { return slider->interactable; }
    void SetActive(bool active) { slider->interactable = active; }
    // This component is active and enabled; writing (de)activates this object.
    bool Visible() const { return IsActiveAndEnabled(); }
    void SetVisible(bool visible);

    void OnPointerUp(engine::PointerEventData& eventData) override;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void OnValueChanged(float value);
};

}  // namespace game
