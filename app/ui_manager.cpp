#include "app/ui_manager.h"

#include "app/config_manager.h"
#include "app/data_manager.h"
#include "app/event_manager.h"

namespace game {

void UiManager::Init() {
    _totalLevels = dataManager->NumOfLevels();
    eventManager->erasingEvents->OnLevelLoaded.Add(this, &UiManager::OnLevelLoaded);
}

engine::GameObject* UiManager::CheckZephOne() {
    if (_totalLevels != dataManager->LevelIndex() + 1 || !configManager->IsZephPromoEnabled()) return nullptr;
    if (!zephPromoPopUp) throw engine::MissingReferenceError("ObjectTemplate");
    // At most one: a reload of the last level while it is still up keeps that one.
    if (engine::GameObject* shown = _zephPromo.Get()) return shown;
    _zephPromo = zephPromoPopUp->Instantiate();
    return _zephPromo.Get();
}

}  // namespace game
