/*
 * Raises the stage changes and rebuilds the hub's three event groups.
 */
#include "app/event_manager.h"

namespace game {

void ErasingEvents::FinishStage() {
    OnLevelFinished.Raise();
    LoadLevel.Raise();
}

void ErasingEvents::StartNextStage() {
    LoadLevel.Raise();
}

void EventManager::Init() {
    _erasingEvents = std::make_unique<ErasingEvents>();
    _settingsEvents = std::make_unique<SettingsEvents>();
    _adEvents = std::make_unique<AdEvents>();
    // These references own nothing, so each Init must point them at the new groups.
    erasingEvents = _erasingEvents.get();
    settingsEvents = _settingsEvents.get();
    adEvents = _adEvents.get();
}

}  // namespace game
