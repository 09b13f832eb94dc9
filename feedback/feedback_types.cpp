#include "feedback/feedback_types.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/reflection.h"
#include "feedback/sound_config.h"
#include "feedback/sound_manager.h"
#include "feedback/vibration_manager.h"

namespace game {

void RegisterFeedbackTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Asset<SoundConfig>("SoundConfig")
        .Field("winSound", &SoundConfig::winSound)
        .Field("winSound2", &SoundConfig::winSound2)
        .Field("failSound", &SoundConfig::failSound)
        .Field("UISound", &SoundConfig::UISound)
        .Field("stepWonSound", &SoundConfig::stepWonSound)
        .Field("nextLevelSound", &SoundConfig::nextLevelSound)
        .Field("backgroundMusic", &SoundConfig::backgroundMusic)
        .Field("soundsVolume", &SoundConfig::soundsVolume)
        .Field("uiVolume", &SoundConfig::uiVolume)
        .Field("musicVolume", &SoundConfig::musicVolume)
        .Field("drawingSound", &SoundConfig::drawingSound);
    r.Asset<SoundManager>("SoundManager")
        .Field("eventManager", &SoundManager::eventManager)
        .Field("dataManager", &SoundManager::dataManager)
        .Field("sound", &SoundManager::sound);
    r.Asset<VibrationManager>("VibrationManager")
        .Field("eventManager", &VibrationManager::eventManager)
        .Field("dataManager", &VibrationManager::dataManager);
}

}  // namespace game
