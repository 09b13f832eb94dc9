#include "ui/hint_button_controller.h"

#include "app/event_manager.h"
#include "ui/button_controller.h"

namespace game {

void HintButtonController::Start() {
    ErasingEvents& erasing = *eventManager->erasingEvents;
    AdEvents& ads = *eventManager->adEvents;
    erasing.OnHintClicked.Add(this, &HintButtonController::ShowLoadingState);
    ads.BadConnectionPopUp.Add(this, &HintButtonController::RevertDefaultState);
    ads.NoConnectionPopUp.Add(this, &HintButtonController::RevertDefaultState);
    ads.OnRewardedReturnedTrue.Add(this, &HintButtonController::RevertDefaultState);
    ads.OnRewardedReturnedFalse.Add(this, &HintButtonController::RevertDefaultState);
    erasing.OnLevelWon.Add(this, &HintButtonController::RevertDefaultState);
}

void HintButtonController::ShowLoadingState() {
    hintButton->SetOnOffSprite(false);
    hintButton->SetInteractable(false);
}

void HintButtonController::RevertDefaultState() {
    hintButton->SetOnOffSprite(true);
    hintButton->SetInteractable(true);
}

}  // namespace game
