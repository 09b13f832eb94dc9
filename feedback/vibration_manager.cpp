#include "feedback/vibration_manager.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/platform/haptics.h"

namespace game {

void Taptic::LightFeedback() const {
    engine::Haptics::LightFeedback();
}

void VibrationManager::Init() {
    taptic = std::make_unique<Taptic>();
    taptic->SetDevice(Taptic::Device::Android);
    ErasingEvents& erasing = *eventManager->erasingEvents;
    erasing.OnLevelWon.Add(this, &VibrationManager::WinVibro);
    erasing.OnStepWon.Add(this, &VibrationManager::WinVibro);
}

void VibrationManager::WinVibro() {
    if (taptic && dataManager->IsVibroOn()) taptic->LightFeedback();
}

}  // namespace game
