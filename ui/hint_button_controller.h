// HintButtonController: the two looks of the hint button. Loading (off sprite, not interactable)
// from the hint's click until the request ends; default (on sprite, interactable) when the video
// ends either way, when a connection pop-up is raised and when the level is won. The button's
// visibility is the game screen's business, not this component's.
#pragma once

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/ui/image.h"

namespace game {

class EventManager;
class ButtonController;

class HintButtonController : public engine::Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    engine::AssetPtr<EventManager> eventManager;  // event hub (lives for the run)
    engine::Ref<ButtonController> hintButton;     // the hint button (required)
    // A radially filled ring, shown and sweeping while loading (optional).
    engine::Ref<engine::Image> loadingSpinner;

    static constexpr float kSpinnerTurnsPerSecond = 0.8f;  // on the real-time clock

    // Off sprite, then not interactable; the spinner shows.
    void ShowLoadingState();
    // On sprite, then interactable; the spinner hides.
    void RevertDefaultState();

  protected:
    // Subscribes to the hub's groups, which exist only once start-up has made them.
    void Start() override;
    void Update() override;
};

}  // namespace game
