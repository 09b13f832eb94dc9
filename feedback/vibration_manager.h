// VibrationManager: a light haptic tap each time an erasing object is cleared (every won step and
// the won level), when the vibration switch of DataManager is on. The tap goes through Taptic, the
// game's handle on the device's vibrator, which the manager creates at Init and keeps for the run.
// Main thread only.
#pragma once

#include <memory>

#include "engine/assets/config_asset.h"

namespace game {

class DataManager;
class EventManager;

// The haptics plugin as the game sees it: made for one kind of device, asked for light taps.
class Taptic {
  public:
    enum class Device { None, Android, Ios };

    void SetDevice(Device device) { _device = device; }
    Device GetDevice() const { return _device; }
    // One short, light vibration (the platform's haptics; traced as {"op": "light"}).
    void LightFeedback() const;

  private:
    Device _device = Device::None;
};

class VibrationManager : public engine::ConfigAsset {
  public:
    // ---- editor references ----
    engine::AssetPtr<EventManager> eventManager;
    engine::AssetPtr<DataManager> dataManager;  // IsVibroOn, read at every tap

    // Made by Init (for an Android device), owned by the manager for the rest of the run.
    std::unique_ptr<Taptic> taptic;

    // Creates the plugin object, then adds WinVibro to OnLevelWon and to OnStepWon.
    void Init();
    // One light tap when vibration is on; finishes within the raise that calls it. Nothing
    // before Init.
    void WinVibro();
};

}  // namespace game
