#include "app/config_manager.h"

#include "publishing/ovrin_sdk.h"

namespace game {

bool ConfigManager::IsZephPromoEnabled() const { return OvrinSdk::GameConfig().gameplay_zephPromo != 0; }

std::string ConfigManager::newSequence() const { return OvrinSdk::GameConfig().gameplay_sequence1; }

}  // namespace game
