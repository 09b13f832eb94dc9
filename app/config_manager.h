// ConfigManager: reads the publishing SDK's remote game configuration and chooses the text style.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/config_asset.h"

namespace game {

class DataManager;
class LocalizationStyleConfig;

class ConfigManager : public engine::ConfigAsset {
public:
    engine::AssetPtr<DataManager> dataManager;
    std::vector<LocalizationStyleConfig*> localizationStyleConfig;

    // The remote switch for the sister-title promotion (gameplay_zephPromo non-zero).
    bool IsZephPromoEnabled() const;
    // The remote replacement sequence text (gameplay_sequence1); nothing reads it yet.
    std::string newSequence() const;
};

}  // namespace game
