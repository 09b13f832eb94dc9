// Button: a pressable UI element. A click (press and release over it) raises onClick when the
// button is interactable, enabled, and every canvas group above it allows interaction. Its
// target graphic is tinted by state: normal, highlighted (pointer over it), pressed (held down
// over it), disabled. A non-interactable button still takes the press, so nothing beneath it
// gets it.
#pragma once

#include "engine/core/callback_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {

class Button : public Behaviour,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
  public:
    enum class Transition { None, ColorTint };
    enum class State { Normal, Highlighted, Pressed, Disabled };

    // ---- editor fields ------------------------------------------------------------------------
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // the image tinted by state; may be empty
    Transition transition = Transition::ColorTint;
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Raised on every click; handlers are bound to owners (see CallbackList).
    CallbackList onClick{};

    // Interactable here, active and enabled, and allowed by the canvas groups above.
    bool IsInteractable() const;
    void SetInteractable(bool on);
    State CurrentState() const;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

  private:
    void ApplyState();
    // Whether the button is active and enabled and the canvas groups above allow interaction,
    // kept while the tree and the UI fields stay the same (the tint is applied every frame, the
    // hierarchy and the groups asked only after a change).
    bool ActiveAndAllowed() const;
    bool pointerInside_ = false, pointerDown_ = false;
    mutable uint64_t groupsTree_ = 0, groupsContent_ = 0;
    mutable bool groupsAllow_ = true;
};

}  // namespace engine
