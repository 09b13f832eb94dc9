/*
 * Switches the hint button between its loading and default looks as hub events arrive. Start
 * connects the events: a hint click leads to ShowLoadingState, the five others to
 * RevertDefaultState. The spinner object's active flag is the only link to Update, which animates
 * while it is set and otherwise returns at once.
 */
#include "ui/hint_button_controller.h"

#include <cmath>

#include "app/event_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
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
    if (engine::Image* spinner = loadingSpinner.Get()) {
        spinner->fillAmount = 0;
        spinner->gameObject()->SetActive(true);
    }
}

void HintButtonController::RevertDefaultState() {
    hintButton->SetOnOffSprite(true);
    hintButton->SetInteractable(true);
    if (engine::Image* spinner = loadingSpinner.Get()) spinner->gameObject()->SetActive(false);
}

void HintButtonController::Update() {
    engine::Image* spinner = loadingSpinner.Get();
    if (!spinner || !spinner->gameObject()->ActiveSelf()) return;
    // The ring fills clockwise from where the last sweep ended, so it seems to chase itself.
    spinner->fillAmount += kSpinnerTurnsPerSecond * engine::Time::UnscaledDeltaTime();
    // fmod keeps the overshoot, so 1.01 goes on from 0.01 and the sweep does not stutter. Adding 3
    // modulo 4 steps the origin back by one without going negative: 2 becomes 1, and 0 becomes 3.
    if (spinner->fillAmount >= 1) {
        spinner->fillAmount = std::fmod(spinner->fillAmount, 1.0f);
        spinner->fillOrigin = (spinner->fillOrigin + 3) % 4;  // top, right, bottom, left
    }
}

}  // namespace game
