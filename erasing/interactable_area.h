// InteractableArea: the play area of the game screen. It is a UI element under the buttons, so a
// press that begins on a button never reaches it; while a press that began here lasts,
// `inInteractableArea` is set (the release comes back to the element that got the press).
#pragma once

#include "engine/core/component.h"

namespace game {

class InteractableArea : public engine::Behaviour {
public:
    bool inInteractableArea = false;

    void OnPointerDown() { inInteractableArea = true; }
    void OnPointerUp() { inInteractableArea = false; }
};

}  // namespace game
