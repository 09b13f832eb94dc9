#include "app/startup.h"

#include "app/app_manager.h"
#include "app/data_manager.h"
#include "engine/assets/addressables.h"
#include "engine/assets/asset_database.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/shader_warm_up.h"
#include "erasing/erasing_logic.h"
#include "levels/level_manager.h"
#include "levels/level_sequence.h"
#include "publishing/ovrin_sdk.h"
#include "ui/erasing_ui.h"

namespace game {

namespace {

// What the game screen draws in its first frames that the boot screen never drew: the marks
// cleared (black into the one-channel marks target), the erasable picture over its marks, art
// copied for the progress grids, and a power-of-two sprite. Each is compiled by the driver at its
// first draw, in the frame the game screen appears, unless warmed up before.
std::vector<engine::WarmUpDraw> GameScreenDraws() {
    using engine::BlendMode;
    using engine::RenderTextureFormat;
    using engine::SampledKind;
    return {
        {"black", BlendMode::None, RenderTextureFormat::R8, {}},
        {"erasing",
         BlendMode::Alpha,
         RenderTextureFormat::ARGB32,
         {SampledKind::Rgba, SampledKind::R8}},
        {"sprite", BlendMode::None, RenderTextureFormat::ARGB32, {SampledKind::Rgba}},
        {"sprite", BlendMode::Alpha, RenderTextureFormat::ARGB32, {SampledKind::RgbaPowerOfTwo}},
    };
}

}  // namespace

LoadingScene::LoadingScene() = default;
LoadingScene::~LoadingScene() = default;

void LoadingScene::Update() {
    // The game screen's new draw states, one a frame after the boot screen's first frame, while
    // the boot frames wait for the publishing SDK.
    if (warmUp_ && !warmUp_->DrawNext()) warmUp_.reset();
    // The first update comes before the boot screen's first frame is drawn; the second, after.
    if (updates_ < 2 && ++updates_ == 2) {
        warmUp_ = std::make_unique<engine::ShaderWarmUp>(GameScreenDraws());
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
