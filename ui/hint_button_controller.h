// HintButtonController: the two looks of the hint button. Loading (off sprite, not interactable)
// from the hint's click until the request ends; default (on sprite, interactable) when the video
// ends either way, when a connection pop-up is raised and when the level is won. The button's
// visibility is the game screen's business, not this component's.
#pragma once

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"

namespace game {

class EventManager;
class ButtonController;

class HintButtonController : public engine::Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    engine::AssetPtr<EventManager> eventManager;  // event hub (lives for the run)
    engine::Ref<ButtonController> hintButton;     // the hint button (required)

    // Off sprite, then not interactable.
    void ShowLoadingState();
    // On sprite, then interactable.
    void RevertDefaultState();

  protected:
    // Subscribes to the hub's groups, which exist only once start-up has made them.
    void Start() override;
};

}  // namespace game
