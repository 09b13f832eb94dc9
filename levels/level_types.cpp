#include "levels/level_types.h"

#include "app/config_manager.h"
#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/reflection.h"
#include "engine/render/render_fields.h"
#include "levels/level_manager.h"
#include "levels/level_sequence.h"
#include "levels/stage_components.h"

namespace game {

void RegisterLevelTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Asset<LevelObject>("LevelObject").Field("level", &LevelObject::level);
    r.Asset<LevelSequence>("LevelSequence").Field("levels", &LevelSequence::levels);
    r.Asset<LevelManager>("LevelManager")
        .Field("eventManager", &LevelManager::eventManager)
        .Field("dataManager", &LevelManager::dataManager)
        .Field("serializedLevelSequence", &LevelManager::serializedLevelSequence)
        .Field("configManager", &LevelManager::configManager);
    r.Component<StageComponent>("StageComponent")
        .Field("arrayOfErasingObjects", &StageComponent::arrayOfErasingObjects)
        .Field("nonPlayableErasingObjects", &StageComponent::nonPlayableErasingObjects)
        .Field("disableWhenErased", &StageComponent::disableWhenErased)
        .Field("levelText", &StageComponent::levelText)
        .Field("localizeID", &StageComponent::localizeID)
        .Field("enableOnFinish", &StageComponent::enableOnFinish)
        .Field("blockBounds", &StageComponent::blockBounds)
        .Field("hasAdditionalOptions", &StageComponent::hasAdditionalOptions);
    r.Component<CustomLevelSettings>("CustomLevelSettings")
        .Field("extendedSize", &CustomLevelSettings::extendedSize)
        .Field("offsetPos", &CustomLevelSettings::offsetPos)
        .Field("customErasingPercent", &CustomLevelSettings::customErasingPercent);
    r.Component<AdditionalLevelOptions>("AdditionalLevelOptions");
    r.Component<LevelWithLocalizeText>("LevelWithLocalizeText")
        .Base<AdditionalLevelOptions>()
        .Field("erasingObjPerLanguage", &LevelWithLocalizeText::erasingObjPerLanguage)
        .Field("nonPlayObjPerLanguage", &LevelWithLocalizeText::nonPlayObjPerLanguage);
    r.Component<StageState>("StageState");
    r.Component<Levels_Crutches::ElectroChainCrutch>("Levels_Crutches.ElectroChainCrutch")
        .Field("electroGameObj", &Levels_Crutches::ElectroChainCrutch::electroGameObj);
}

}  // namespace game
