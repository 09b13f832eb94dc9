#include "app/startup.h"

#include "app/app_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "erasing/erasing_logic.h"
#include "publishing/ovrin_sdk.h"
#include "ui/erasing_ui.h"

namespace game {

void LoadingScene::Update() {
    // The first update comes before the boot screen's first frame is drawn; the second, after.
    if (updates_ < 2 && ++updates_ == 2) engine::World::Current().Scenes().PrefetchScene("Game");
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
