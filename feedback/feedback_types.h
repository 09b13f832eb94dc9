// Registers the sound and vibration asset types (SoundConfig, SoundManager, VibrationManager)
// with the loader.
#pragma once

namespace game {

void RegisterFeedbackTypes();

}  // namespace game
