/*
 * Connects the settings buttons to the stored player settings, the event hub, the channel layer
 * and the publishing SDK. Awake adds the handlers, hides the view and draws the icons; after that
 * the handlers run from clicks. The player data holds the sound, music and vibration states, and
 * the panel keeps no copy of them, only its own debug flag.
 */
#include "ui/settings_panel.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "channel/lumo_manager.h"
#include "engine/assets/reflection.h"
#include "engine/ui/button.h"
#include "publishing/ovrin_sdk.h"
#include "ui/button_controller.h"

namespace game {

// The quoted names are the keys the fields are registered under, so renaming a member does not
// rename its key. _debugState is not registered and starts as false.
void RegisterSettingsPanelType() {
    engine::TypeRegistry::Instance()
        .Component<SettingsPanel>("SettingsPanel")
        .Field("m_eventManager", &SettingsPanel::m_eventManager)
        .Field("m_dataManager", &SettingsPanel::m_dataManager)
        .Field("m_settingsButton", &SettingsPanel::m_settingsButton)
        .Field("m_vibroButton", &SettingsPanel::m_vibroButton)
        .Field("m_soundButton", &SettingsPanel::m_soundButton)
        .Field("m_musicButton", &SettingsPanel::m_musicButton)
        .Field("m_debugButton", &SettingsPanel::m_debugButton)
        .Field("settingView", &SettingsPanel::settingView)
        .Field("closeSettingBtn", &SettingsPanel::closeSettingBtn)
        .Field("revokeGdprButton", &SettingsPanel::revokeGdprButton);
}

// ---- lifecycle ----------------------------------------------------------------------------------

void SettingsPanel::Awake() {
    m_soundButton->OnClicked.Add(this, &SettingsPanel::ToggleSound);
    m_musicButton->OnClicked.Add(this, &SettingsPanel::ToggleMusic);
    m_vibroButton->OnClicked.Add(this, &SettingsPanel::ToggleVibro);
    m_debugButton->OnClicked.Add(this, &SettingsPanel::ToggleDebug);
    m_settingsButton->OnClicked.Add(this, &SettingsPanel::OpenSettingView);
    closeSettingBtn->onClick.Add(this, &SettingsPanel::CloseSettingView);
    if (revokeGdprButton) revokeGdprButton->onClick.Add(this, &SettingsPanel::RevokeGdpr);
    // SetActive is called directly rather than through CloseSettingView, which would also raise
    // the click sound and hide the advert.
    settingView->SetActive(false);
    UpdateIcons();
}

// ---- switches -----------------------------------------------------------------------------------

void SettingsPanel::ToggleSound() {
    DataManager& data = *m_dataManager;
    data.SetIsSoundOn(!data.IsSoundOn());
    // The sprite takes the value read back after the setter, so it shows what the data holds, not
    // what was asked for.
    m_soundButton->SetOnOffSprite(data.IsSoundOn());
}

void SettingsPanel::ToggleMusic() {
    DataManager& data = *m_dataManager;
    data.SetIsMusicOn(!data.IsMusicOn());
    m_musicButton->SetOnOffSprite(data.IsMusicOn());
    m_eventManager->settingsEvents->MusicStateChanged.Raise();
}

void SettingsPanel::ToggleVibro() {
    DataManager& data = *m_dataManager;
    data.SetIsVibroOn(!data.IsVibroOn());
    m_vibroButton->SetOnOffSprite(data.IsVibroOn());
}

// The flag picks the event before it flips: false raises the show request, then becomes true. A
// handler that reads DebugState during the raise still sees the old value.
void SettingsPanel::ToggleDebug() {
    EventManager& events = *m_eventManager;
    (_debugState ? events.OnDebugHideRequest : events.OnDebugShowRequest).Raise();
    _debugState = !_debugState;
}

void SettingsPanel::UpdateIcons() {
    const DataManager& data = *m_dataManager;
    // Only getters are used on the data, so redrawing the icons stores nothing.
    m_soundButton->SetOnOffSprite(data.IsSoundOn());
    m_vibroButton->SetOnOffSprite(data.IsVibroOn());
    m_musicButton->SetOnOffSprite(data.IsMusicOn());
}

// ---- the view -----------------------------------------------------------------------------------

void SettingsPanel::OpenSettingView() {
    settingView->SetActive(true);
    LumoManager::Instance()->ShowNativeAd();
}

void SettingsPanel::CloseSettingView() {
    settingView->SetActive(false);
    m_eventManager->OnUiClickedSound.Raise();
    LumoManager::Instance()->HideNativeAd();
}

void SettingsPanel::RevokeGdpr() {
    OvrinSdk::RevokeConsent();
}

}  // namespace game
