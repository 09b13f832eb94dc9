// Slider: a value between minValue and maxValue (optionally whole numbers), shown by a fill
// rectangle and a handle along a track, set by pressing or dragging along the track. The value
// is always clamped (and rounded); onValueChanged is raised only when the value really changes,
// whether by the pointer or by SetValue. The track is the handle's parent rectangle (else the
// fill's parent, else the slider's own).
#pragma once

#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_callbacks.h"

namespace engine {

void RegisterUiTypes();

class Slider : public Behaviour, public IPointerDownHandler, public IDragHandler {
  public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    // ---- editor fields ------------------------------------------------------------------------
    Ref<RectTransform> fillRect;    // stretched from the start of the track to the value
    Ref<RectTransform> handleRect;  // placed at the value along the track
    Direction direction = Direction::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;

    // Raised with the new value whenever it changes.
    ValueCallbackList<float> onValueChanged;

    // The value, clamped to the bounds (and rounded for whole numbers).
    float Value() const { return Clamp(value_); }
    // Sets the value (clamped, rounded); notifies only when it differs from the current one.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // Position of the value between the bounds, 0..1.
    float NormalizedValue() const;
    void SetNormalizedValue(float t) {
        SetValue(minValue + (maxValue - minValue) * mathf::Clamp01(t));
    }
    // Changing a bound or the rounding keeps the value inside (notifying if it moves).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool on);
    // Interactable, active and enabled, and allowed by the canvas groups above.
    bool IsInteractable() const;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    friend void RegisterUiTypes();
    float Clamp(float v) const;
    void Set(float v, bool notify);
    void SetFrom(float before, float v, bool notify);
    void UpdateVisuals();
    void MoveTo(Vector2 screenPoint);
    float value_ = 0;
};

}  // namespace engine
