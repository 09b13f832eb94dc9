// UiManager: records the sequence length at start-up and runs the sister-title promo check.
#pragma once

#include <memory>

#include "engine/assets/config_asset.h"
#include "engine/assets/object_template.h"
#include "engine/core/game_object.h"

namespace game {

class DataManager;
class EventManager;
class ConfigManager;

class UiManager : public engine::ConfigAsset {
  public:
    engine::AssetPtr<DataManager> dataManager;
    engine::AssetPtr<EventManager> eventManager;
    engine::AssetPtr<ConfigManager> configManager;
    std::shared_ptr<const engine::ObjectTemplate> zephPromoPopUp;

    int _totalLevels = 0;
    // The promo popup on screen, if any (empty once it is closed or destroyed).
    engine::Ref<engine::GameObject> _zephPromo;

    // _totalLevels = the number of levels in the sequence; the promo check then runs each time a
    // level has loaded (so the popup greets the player on the last entry of the sequence).
    void Init();
    void OnLevelLoaded() { CheckZephOne(); }
    // On the last entry of the sequence, with the promotion switched on remotely, shows the
    // sister-title promo popup (at most one: while one is up it is returned again); otherwise
    // does nothing and returns nullptr. A load of another level destroys the popup of the last.
    engine::GameObject* CheckZephOne();
};

}  // namespace game
