// ErasingUi: the game screen around the play field. Shows the stage title and the level label when
// a stage arrives, the hint button from level 3 when the hint video is ready, the timed win
// presentation with its next button, the dimming image between stages, the no-ads button state,
// the connection pop-ups and the tester controls. It only listens to the event hub and raises
// FinishStage and OnHintClicked; it never calls the gameplay or the loader itself.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"
#include "ui/routine.h"

namespace engine {
class Button;
class CanvasGroup;
class InputField;
class TextLabel;
}  // namespace engine

namespace game {

class AlphaImage;
class ButtonController;
class ConnectionPopUp;
class DataManager;
class EventManager;

class ErasingUi : public engine::Behaviour {
  public:
    // ---- editor fields (references live as long as the game scene) ---------------------------
    engine::AssetPtr<EventManager> eventManager;  // event hub (lives for the run)
    engine::AssetPtr<DataManager> dataManager;    // player data (lives for the run)
    engine::Ref<engine::GameObject> startUIObj;   // made active by Init, never hidden here
    engine::Ref<engine::GameObject> settleUI;     // result panel shown after a win
    engine::Ref<ButtonController> nextButton;     // next button of the result panel
    engine::Ref<ButtonController> hintButton;
    engine::Ref<ButtonController> noAdsButton;
    engine::Ref<engine::CanvasGroup> aniTop;          // upper block of the win presentation
    engine::Ref<engine::CanvasGroup> aniMid;          // middle block, faded in with aniTop
    engine::Ref<engine::Button> cutLvBtn;             // tester: one level back; may be empty
    engine::Ref<engine::Button> addLvBtn;             // tester: one level forward; may be empty
    engine::Ref<engine::Button> changeLanguageBtn;    // tester: language switch; may be empty
    engine::Ref<engine::InputField> inputLv;          // tester: jump to a level; may be empty
    engine::Ref<engine::TextLabel> levelText;         // localised stage title
    engine::Ref<engine::TextLabel> levelNum;          // "<level word> N"
    engine::Ref<engine::TextLabel> levelDesc;         // description of the level just won
    engine::Ref<ConnectionPopUp> badConnectionPopUp;  // may be empty
    engine::Ref<ConnectionPopUp> noConnectionPopUp;   // may be empty
    engine::Ref<AlphaImage> alphaImage;               // dimming image between stages
    std::string localizationID_Level = "level_word";  // key of the word before the number
    engine::Ref<engine::GameObject> testObj;  // tester controls, shown only in channel test mode

    // Seconds from the win to OnLevelWon2 and the result panel.
    static constexpr double kWinPanelDelay = 2.0;
    // Seconds from the result panel to the start of the block fade-in.
    static constexpr double kBlockFadeDelay = 0.25;
    // Opacity added to both blocks per pass (one pass a frame, not scaled by time).
    static constexpr float kBlockFadeStep = 0.05f;
    // Seconds from the end of the block fade-in to the next button.
    static constexpr double kNextButtonDelay = 1.0;
    // Seconds from a stage's arrival to the hint readiness check (level 3 onwards).
    static constexpr double kHintDelay = 0.5;
    // The first level number that offers the hint button.
    static constexpr int kFirstHintLevel = 3;
    static constexpr const char* kHintVideo = "dj_mfzs";
    static constexpr const char* kLevelWinAd = "level_win";
    static constexpr const char* kLevelUpOppoAd = "level_up_oppo";

    // Wires the handlers, applies the no-ads state, shows the start screen and the test object.
    // Called once by start-up, after the gameplay and the application managers.
    void Init();

    // ---- handlers (public for the tests and tools) -------------------------------------------
    void OnStageLoaded();
    void OnStageWon();
    void HideHintButton();
    void AlphaImageState(bool state);
    void CheckNoAdsButtonState();
    // The purchase page of the store opens (NoAdsClicked; a toast names it).
    void OnNoAdsButtonClicked();
    void OnNoAdsWasBought();
    void OnNextButtonClicked();
    void OnHintButtonClicked();
    void OnCutLvBtnClick();
    void OnAddLvBtnClick();
    void OnLvInputChanged(std::string text);
    void OnChangeLanguageClick();

    // A decimal integer with optional sign and surrounding blanks that fits 32 bits, else empty.
    static std::optional<int> ParseLevelInput(const std::string& text);
    // True from a next-button tap until the next stage arrives (a second tap is ignored).
    bool StageFinishing() const { return _stageFinishing; }

  private:
    engine::Coroutine StageLoadedSequence();
    engine::Coroutine StageWonSequence();
    void ShowBadConnectionPopUp();
    void ShowNoConnectionPopUp();
    void OnLvInputEnded(const std::string& text) { OnLvInputChanged(text); }

    Routine _alphaRoutine{this};   // the dimming image's running fade
    bool _stageFinishing = false;  // see StageFinishing()
};

}  // namespace game
