// ConfigManager: reads the publishing SDK's remote game configuration and chooses the text style.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/config_asset.h"
#include "engine/platform/os.h"

namespace game {

class DataManager;
class LocalizationStyleConfig;

class ConfigManager : public engine::ConfigAsset {
  public:
    engine::AssetPtr<DataManager> dataManager;
    // Text styles: entry 0 English, entry 1 Chinese (assets, alive for the run).
    std::vector<LocalizationStyleConfig*> localizationStyleConfig;

    // Chooses the text style of the device language into the data store: English entry 0, any
    // Chinese entry 1; other languages leave the active style as it is and read no entry. A
    // missing entry throws std::runtime_error naming it (the style stays as it was).
    void SetLocalizationStyle();
    // The device's system language as the platform reports it.
    engine::SystemLanguage CurrentLang() const;

    // The remote switch for the sister-title promotion (gameplay_zephPromo non-zero).
    bool IsZephPromoEnabled() const;
    // The remote replacement sequence text (gameplay_sequence1); nothing reads it yet.
    std::string newSequence() const;
};

}  // namespace game
