// InteractableArea: the play area of the game screen, a full-screen UI element under the
// buttons, so a press that begins on a button never reaches it. While a press that began here
// lasts, `inInteractableArea` is set (the UI delivers the release to the element that got the
// press, wherever the pointer is).
#pragma once

#include "engine/core/component.h"
#include "engine/ui/event_system.h"

namespace game {

class InteractableArea : public engine::Behaviour,
                         public engine::IPointerDownHandler,
                         public engine::IPointerUpHandler {
  public:
    bool inInteractableArea = false;

    void OnPointerDown(engine::PointerEventData&) override { inInteractableArea = true; }
    void OnPointerUp(engine::PointerEventData&) override { inInteractableArea = false; }
};

}  // namespace game
