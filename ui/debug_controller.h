// DebugController: the tester panel of the game screen. Hidden until the settings panel's debug
// switch asks for it; shows the current level number as a label and as a slider position, jumps
// to the level the tester picks (slider, previous, next; always into the first lap), cycles the
// eraser pointer's icons, and hides the publishing SDK's banner whenever it is asked to show.
#pragma once

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"

namespace engine {
class Button;
class TextLabel;
}  // namespace engine

namespace game {

class DataManager;
class EventManager;
class SliderController;

// Registers DebugController and its fields with the scene loader.
void RegisterDebugControllerType();

class DebugController : public engine::Behaviour {
  public:
    // ---- editor fields (scene references live as long as the game scene) -------------------
    engine::Ref<SliderController> sliderController;   // level slider (required)
    engine::AssetPtr<DataManager> dataManager;        // level progress (lives for the run)
    engine::AssetPtr<EventManager> eventManager;      // event hub (lives for the run)
    engine::Ref<engine::TextLabel> levelNumInSlider;  // the level number by the slider (required)
    engine::Ref<engine::Button> nextButton;           // plain button: one level up (required)
    engine::Ref<engine::Button> prevButton;           // plain button: one level down (required)
    engine::Ref<engine::Button> changeEraserIconButton;  // plain button: next eraser icon

    // ---- runtime state -------------------------------------------------------------------------
    int levelNum = 0;  // the level number shown, and the one a jump goes to (1-based)

    // ---- handlers (public for the tests and tools) ---------------------------------------------
    // levelNum, label and slider from the current LevelNum.
    void SetStartSliderState();
    // levelNum := value truncated to a whole number; the label shows it in plain digits.
    void ChangeLevelNumUi(float value);
    // Jumps to levelNum (at most NumOfLevels) in the first lap and finishes the current stage.
    void SetLevel();
    void OnNextButtonClicked();
    // Nothing at level 1.
    void OnPrevButtonClicked();
    // Raises ChangeEraserIcon when it has subscribers.
    void OnChangeEraserIconClicked();

  protected:
    // Wires buttons, slider and the hub (which start-up must have initialised), sets the slider's
    // bounds to the sequence, reads the level and hides the panel.
    void Start() override;
    // Re-reads the current level each time the panel is shown.
    void OnEnable() override;

  private:
    void OnSliderMoved(float value) { ChangeLevelNumUi(value); }
    void OnSliderReleased(float) { SetLevel(); }
    void ShowPanel();
    void HidePanel();
    void HideBanner();
};

}  // namespace game
