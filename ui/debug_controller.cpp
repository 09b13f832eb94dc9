/*
 * Lets a tester jump between levels through buttons and a slider, all working on one shared
 * number, levelNum. Dragging only rewrites that number and its label; the jump waits for the
 * release, when SetLevel stores the progress and finishes the stage. The two step buttons change
 * the number, move the slider and jump at once. Start does the wiring and then deactivates the
 * object, so the panel comes up through ShowPanel, and OnEnable reads the level afresh.
 */
#include "ui/debug_controller.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/reflection.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "publishing/ovrin_sdk.h"
#include "ui/slider_controller.h"

namespace game {

void RegisterDebugControllerType() {
    engine::TypeRegistry::Instance()
        .Component<DebugController>("DebugController")
        .Field("sliderController", &DebugController::sliderController)
        .Field("dataManager", &DebugController::dataManager)
        .Field("eventManager", &DebugController::eventManager)
        .Field("levelNumInSlider", &DebugController::levelNumInSlider)
        .Field("nextButton", &DebugController::nextButton)
        .Field("prevButton", &DebugController::prevButton)
        .Field("changeEraserIconButton", &DebugController::changeEraserIconButton);
}

// ---- lifecycle ----------------------------------------------------------------------------------

void DebugController::Start() {
    nextButton->onClick.Add(this, &DebugController::OnNextButtonClicked);
    prevButton->onClick.Add(this, &DebugController::OnPrevButtonClicked);
    if (changeEraserIconButton)
        changeEraserIconButton->onClick.Add(this, &DebugController::OnChangeEraserIconClicked);
    sliderController->DragMoved.Add(this, &DebugController::OnSliderMoved);
    sliderController->DragEnded.Add(this, &DebugController::OnSliderReleased);

    // The bounds go in before SetStartSliderState, further down, sets the position.
    sliderController->SetMinValue(1);
    sliderController->SetMaxValue(static_cast<float>(dataManager->NumOfLevels()));

    EventManager& events = *eventManager;
    events.erasingEvents->OnLevelLoaded.Add(this, &DebugController::SetStartSliderState);
    events.OnDebugHideRequest.Add(this, &DebugController::HidePanel);
    events.OnDebugShowRequest.Add(this, &DebugController::ShowPanel);
    events.OnDebugShowRequest.Add(this, &DebugController::HideBanner);

    SetStartSliderState();
    // Comes last; the subscriptions made above are what later bring the panel back through
    // ShowPanel.
    gameObject()->SetActive(false);
}

void DebugController::OnEnable() {
    SetStartSliderState();
}

// ---- level label and slider ---------------------------------------------------------------------

void DebugController::SetStartSliderState() {
    levelNum = dataManager->LevelNum();
    ChangeLevelNumUi(static_cast<float>(levelNum));
    sliderController->SetValue(static_cast<float>(levelNum));
}

void DebugController::ChangeLevelNumUi(float value) {
    // Truncation toward zero; values beyond 32 bits (or NaN) are pinned rather than undefined.
    constexpr float kMax = static_cast<float>(std::numeric_limits<int>::max());
    // As a float the int maximum rounds up to 2147483648, so the >= test below also pins that
    // value, which an int can't hold; the minimum, -2147483648, is exact.
    constexpr float kMin = static_cast<float>(std::numeric_limits<int>::min());
    if (std::isnan(value))
        levelNum = 0;
    else if (value >= kMax)
        levelNum = std::numeric_limits<int>::max();
    else if (value <= kMin)
        levelNum = std::numeric_limits<int>::min();
    else
        levelNum = static_cast<int>(value);
    // The longest result, -2147483648, takes 11 characters; to_chars adds no terminator, so the
    // label is filled from the range up to end.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, levelNum).ptr;  // no locale
    levelNumInSlider->text.assign(digits, end);
}

// ---- jumps --------------------------------------------------------------------------------------

void DebugController::SetLevel() {
    DataManager& data = *dataManager;
    // Only the top is capped here; the slider minimum of 1 and the guard in OnPrevButtonClicked
    // look after the bottom. With 50 levels, 51 becomes 50 and is stored as index 49.
    if (levelNum > data.NumOfLevels()) levelNum = data.NumOfLevels();
    data.SetProgress({.lap = 0, .levelIndex = levelNum - 1});
    eventManager->erasingEvents->FinishStage();
}

void DebugController::OnNextButtonClicked() {
    // At the last level this goes one past the end, and SetLevel brings it back, so that level is
    // chosen again.
    ChangeLevelNumUi(static_cast<float>(levelNum) + 1);
    sliderController->SetValue(static_cast<float>(levelNum));
    SetLevel();
}

void DebugController::OnPrevButtonClicked() {
    if (levelNum <= 1) return;
    ChangeLevelNumUi(static_cast<float>(levelNum) - 1);
    sliderController->SetValue(static_cast<float>(levelNum));
    SetLevel();
}

void DebugController::OnChangeEraserIconClicked() {
    CallbackList& change = eventManager->ChangeEraserIcon;
    if (!change.Empty()) change.Raise();
}

// ---- show and hide requests ---------------------------------------------------------------------

void DebugController::ShowPanel() {
    gameObject()->SetActive(true);
}

void DebugController::HidePanel() {
    gameObject()->SetActive(false);
}

void DebugController::HideBanner() {
    OvrinSdk::HideBanner();
}

}  // namespace game
