// AppManager: the root configuration asset. Holds every manager and runs the start-up sequence of
// the game scene in its fixed order; the order in which managers add their handlers to the shared
// callback lists follows from it.
#pragma once

#include <memory>

#include "engine/assets/config_asset.h"
#include "engine/assets/object_template.h"

namespace game {

class EventManager;
class DataManager;
class ConfigManager;
class UiManager;
class LevelManager;
class SoundManager;
class VibrationManager;
class ConnectionManager;
class RateUsManager;
class OvrinController;
class AnalyticsManager;

class AppManager : public engine::ConfigAsset {
  public:
    engine::AssetPtr<LevelManager> levelManager;
    engine::AssetPtr<EventManager> eventManager;
    engine::AssetPtr<DataManager> dataManager;
    // The UI input event system, instantiated at the end of Init.
    std::shared_ptr<const engine::ObjectTemplate> eventSystem;
    engine::AssetPtr<SoundManager> soundManager;
    engine::AssetPtr<VibrationManager> vibrationManager;
    engine::AssetPtr<ConnectionManager> connectionManager;
    engine::AssetPtr<ConfigManager> configManager;
    engine::AssetPtr<UiManager> uiManager;
    engine::AssetPtr<RateUsManager> rateUsManager;
    engine::AssetPtr<OvrinController> ovrinController;
    engine::AssetPtr<AnalyticsManager> analyticsManager;

    // 60 frames a second, multi-touch off, every manager's Init in order, the event system,
    // then OnGameLoaded. Runs once per entry into the game scene.
    void Init();
};

}  // namespace game
