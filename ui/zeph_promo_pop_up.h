// ZephPromoPopUp: the pop-up that shows our sister title to a player who reached the last level
// of the sequence (made by UiManager when the promotion is switched on remotely). Its art and one
// line of text, a button that opens the sister title's store page and a close button; either
// button takes the pop-up down (it is destroyed, not hidden).
#pragma once

#include <string>

#include "engine/core/component.h"

namespace game {

class ButtonController;

class ZephPromoPopUp : public engine::Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    engine::Ref<ButtonController> m_playButton;   // opens storeLink, then closes
    engine::Ref<ButtonController> m_closeButton;  // closes
    std::string storeLink;                        // the sister title's store page

    // Opens the store page (when set) and closes.
    void OpenStore();
    // Destroys the pop-up at the end of the frame.
    void Close();

  protected:
    void Start() override;
};

}  // namespace game
