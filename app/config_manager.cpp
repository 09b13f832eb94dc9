/*
 * Answers questions about the remote game configuration and the device language, and hands
 * DataManager the text style that suits that language. Nothing is cached here, so each call asks
 * the SDK or the platform again.
 */
#include "app/config_manager.h"

#include <fmt/format.h>

#include <stdexcept>

#include "app/data_manager.h"
#include "publishing/ovrin_sdk.h"

namespace game {

bool ConfigManager::IsZephPromoEnabled() const {
    return OvrinSdk::GameConfig().gameplay_zephPromo != 0;
}

std::string ConfigManager::newSequence() const {
    return OvrinSdk::GameConfig().gameplay_sequence1;
}

engine::SystemLanguage ConfigManager::CurrentLang() const {
    return engine::Os::Language();
}

void ConfigManager::SetLocalizationStyle() {
    size_t entry = 0;
    switch (CurrentLang()) {
        case engine::SystemLanguage::English:
            entry = 0;
            break;
        case engine::SystemLanguage::Chinese:
        case engine::SystemLanguage::ChineseSimplified:
        case engine::SystemLanguage::ChineseTraditional:
            entry = 1;
            break;
        default:
            // Returns before the check below, so a device set to French does not throw even when
            // the style list is empty.
            return;
    }
    // The size is tested first, so the index stays in range: a Chinese device with one style gives
    // 1 >= 1 and throws.
    if (entry >= localizationStyleConfig.size() || !localizationStyleConfig[entry]) {
        throw std::runtime_error(
            fmt::format("ConfigManager.localizationStyleConfig has no style at entry {} ({} for "
                        "{}); it holds {}",
                        entry, entry == 0 ? "English" : "Chinese",
                        engine::SystemLanguageName(CurrentLang()), localizationStyleConfig.size()));
    }
    dataManager->SetLocalizationConfig(localizationStyleConfig[entry]);
}

}  // namespace game
