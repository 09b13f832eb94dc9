// ConnectionPopUp: the no-connection and bad-connection pop-ups of the game screen. Show fades the
// pop-up in and starts its optional circle animation; the OK button (or Hide) fades it out and
// stops the circle. The game screen decides when each is shown.
#pragma once

#include "engine/core/component.h"
#include "ui/base_pop_up.h"

namespace game {

class ButtonController;
class SmallAnimation;

class ConnectionPopUp : public BasePopUp {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    engine::Ref<ButtonController> okButton;  // hides the pop-up (required)
    engine::Ref<SmallAnimation> animCircle;  // optional; runs while the pop-up is shown

    // Fade in (no completion callback); the circle animation on.
    void Show();
    // Fade out; the circle animation off.
    void Hide();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace game
