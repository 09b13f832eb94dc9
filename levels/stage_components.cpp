#include "levels/stage_components.h"

#include "engine/core/input.h"

namespace game {

using engine::SystemLanguage;

int LevelWithLocalizeText::SlotOf(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Russian:
            return 1;
        case SystemLanguage::German:
            return 2;
        case SystemLanguage::French:
            return 3;
        case SystemLanguage::Spanish:
            return 4;
        case SystemLanguage::Italian:
            return 5;
        case SystemLanguage::Portuguese:
            return 6;
        case SystemLanguage::Japanese:
            return 7;
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
        case SystemLanguage::ChineseTraditional:
            return 8;
        case SystemLanguage::Korean:
            return 9;
        default:
            return 0;
    }
}

void LevelWithLocalizeText::DoAdditionalActions() {
    _systemLanguage = engine::Os::Language();
    stageComponent = GetComponent<StageComponent>();
    const size_t slot = static_cast<size_t>(SlotOf(_systemLanguage));
    SpriteRendererRef chosen = erasingObjPerLanguage.at(slot);
    stageComponent->arrayOfErasingObjects.at(0) = chosen;
    stageComponent->nonPlayableErasingObjects = nonPlayObjPerLanguage.at(slot);
    chosen->SetEnabled(true);
    stageComponent->nonPlayableErasingObjects->SetActive(true);
}

namespace Levels_Crutches {

void ElectroChainCrutch::Update() {
    electroGameObj->SetActive(!engine::Input::PointerHeld());
}

}  // namespace Levels_Crutches

}  // namespace game
