#include "app/startup.h"

#include "app/app_manager.h"
#include "app/data_manager.h"
#include "engine/assets/addressables.h"
#include "engine/assets/asset_database.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "erasing/erasing_logic.h"
#include "levels/level_manager.h"
#include "levels/level_sequence.h"
#include "publishing/ovrin_sdk.h"
#include "ui/erasing_ui.h"

namespace game {

void LoadingScene::Update() {
    // The first update comes before the boot screen's first frame is drawn; the second, after.
    if (updates_ < 2 && ++updates_ == 2) {
        engine::World::Current().Scenes().PrefetchScene("Game");
        // The stage the saved progress plays first, from the assets the boot screen made.
        engine::AssetDatabase& db = engine::AssetDatabase::Current();
        const auto& made = db.LoadedConfigs();
        if (made.contains("DataManager") && made.contains("LevelSequence")) {
            const std::string key =
                LevelManager::NextStageKey(*db.Get<DataManager>("DataManager"),
                                           db.Get<LevelSequence>("LevelSequence")->levels);
            if (!key.empty()) engine::Addressables::Current().Prefetch(key);
        }
    }
    if (OvrinSdk::IsInitialized() && !loading) GotoGame();
}

void LoadingScene::GotoGame() {
    loading =
        engine::World::Current().Scenes().LoadSceneAsync("Game", engine::LoadSceneMode::Single);
}

void ErasingModule::Init() {
    erasingLogic->Init();
    erasingUi->Init();
}

void Loader::Start() {
    appManager->Init();
    _erasingModule->gameObject()->SetActive(true);
    _erasingModule->Init();
}

}  // namespace game
