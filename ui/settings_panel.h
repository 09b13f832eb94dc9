// SettingsPanel: the settings button of the game screen and the settings view it opens. The view
// holds the sound, music and vibration switches (persisted in the player data, whose setters
// notify the sound and vibration managers), the debug switch that asks the debug panel to show
// or hide, a consent-withdrawal button and a close button. While the view is open the channel
// layer shows its native advert. Not for the debug panel itself (see DebugController).
#pragma once

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {
class Button;
}  // namespace engine

namespace game {

class ButtonController;
class DataManager;
class EventManager;

// Registers SettingsPanel and its fields with the scene loader.
void RegisterSettingsPanelType();

class SettingsPanel : public engine::Behaviour {
  public:
    // ---- editor fields (scene references live as long as the game scene) -------------------
    engine::AssetPtr<EventManager> m_eventManager;   // event hub (lives for the run)
    engine::AssetPtr<DataManager> m_dataManager;     // persisted switches (lives for the run)
    engine::Ref<ButtonController> m_settingsButton;  // opens the view (required)
    engine::Ref<ButtonController> m_vibroButton;     // vibration switch (required)
    engine::Ref<ButtonController> m_soundButton;     // sound-effects switch (required)
    engine::Ref<ButtonController> m_musicButton;     // music switch (required)
    engine::Ref<ButtonController> m_debugButton;     // debug panel switch (required)
    engine::Ref<engine::GameObject> settingView;     // the view; closed when created (required)
    engine::Ref<engine::Button> closeSettingBtn;     // plain button closing the view (required)
    // Plain button of the view that withdraws the data-processing consent; may be empty.
    engine::Ref<engine::Button> revokeGdprButton;

    // ---- handlers (public for the tests and tools) ---------------------------------------------
    // Each flips its stored setting (the setter persists it and raises its change notification)
    // and shows the setting read back on its switch.
    void ToggleSound();
    // Also raises MusicStateChanged a second time (its handler reads the stored setting).
    void ToggleMusic();
    void ToggleVibro();
    // Raises OnDebugShowRequest or OnDebugHideRequest, alternating, show first.
    void ToggleDebug();
    // Opens the view, then asks the channel layer for its native advert.
    void OpenSettingView();
    // Closes the view, plays the UI click (the close button is a plain button), hides the advert.
    void CloseSettingView();
    // The three switches' on/off sprites from the stored settings.
    void UpdateIcons();
    // Asks the publishing SDK to withdraw the player's data-processing consent.
    void RevokeGdpr();

    // True while the debug panel has been asked to show (not persisted).
    bool DebugState() const { return _debugState; }

  protected:
    // Wires the switches and buttons, closes the view and shows the stored settings.
    void Awake() override;

  private:
    bool _debugState = false;
};

}  // namespace game
