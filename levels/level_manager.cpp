#include "levels/level_manager.h"

#include <fmt/format.h>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/art_residency.h"
#include "levels/level_sequence.h"
#include "levels/stage_check.h"
#include "levels/stage_components.h"

namespace game {

using engine::Log;

// ---- start-up -----------------------------------------------------------------------------------

void LevelManager::Init() {
    CopyLevelSequence();
    if (WasContentUpdated())
        OnContentUpdate();
    else if (WasContentShortened())
        OnContentShortened();
    eventManager->OnGameLoaded.Add(eventManager->erasingEvents.Required(),
                                   &ErasingEvents::StartNextStage);
    eventManager->erasingEvents->LoadLevel.Add(this, &LevelManager::LoadStage);
    eventManager->erasingEvents->OnLevelFinished.Add(this, &LevelManager::OnStageFinished);
    eventManager->erasingEvents->OnLevelWon.Add(this, &LevelManager::LevelNumRaising);
    // Kept loaded for the rest of the run; the handle is not kept.
    engine::Addressables::Current().LoadAssetAsync(kAnchorKey);
}

void LevelManager::CopyLevelSequence() {
    _sequenceArrayTemp = serializedLevelSequence->levels;
    levelSequence = _sequenceArrayTemp;
}

bool LevelManager::WasContentUpdated() const {
    return dataManager->SavedLevelSequenceLength() < dataManager->NumOfLevels();
}

void LevelManager::OnContentUpdate() {
    DataManager& d = *dataManager;
    const int saved = d.SavedLevelSequenceLength();
    const int n = d.NumOfLevels();
    if (saved == 0) {
        d.SetProgress({.savedLength = n, .levelNumUpdateFix = 0});
        return;
    }
    // The number the player sees, with the new length already recorded.
    const int lap = d.Lap(), index = d.LevelIndex(), fix = d.LevelNumUpdateFix();
    if (index + fix + lap * n + 1 <= saved || lap < 1) {
        d.SetProgress({.savedLength = n});
        return;
    }
    d.SetProgress({.savedLength = n,
                   .levelNumUpdateFix = fix + index + saved * (lap - 1),
                   .lap = 0,
                   .levelIndex = saved});
}

bool LevelManager::WasContentShortened() const {
    return dataManager->SavedLevelSequenceLength() > dataManager->NumOfLevels();
}

void LevelManager::OnContentShortened() {
    DataManager& d = *dataManager;
    const int saved = d.SavedLevelSequenceLength();
    const int n = d.NumOfLevels();
    if (n <= 0) return;  // nothing can be played; LoadStage reports it
    // The number the player saw, with the old length.
    const int lap = d.Lap(), index = d.LevelIndex(), fix = d.LevelNumUpdateFix();
    const int shown = index + fix + lap * saved + 1;
    // An index past the new end goes into the next lap, as the next load would put it.
    const int newLap = index > n - 1 ? lap + 1 : lap;
    const int newIndex = index > n - 1 ? index % n : index;
    // The correction takes up what the shorter laps no longer count, so the number stays put and
    // the next win adds one; a later growth then starts from this length.
    d.SetProgress({.savedLength = n,
                   .levelNumUpdateFix = shown - (newIndex + newLap * n + 1),
                   .lap = newLap,
                   .levelIndex = newIndex});
}

// ---- the level loop -----------------------------------------------------------------------------

void LevelManager::LoadStage() {
    engine::World::Current().StartAsync(LoadStageAsync());
}

engine::Async LevelManager::LoadStageAsync() {
    DataManager& d = *dataManager;
    const int n = d.NumOfLevels();
    if (n <= 0) throw std::logic_error("the level sequence is empty: no stage can be loaded");
    // Past the end: one more lap, however far past. The remainder keeps the sign of the index.
    const int stored = d.LevelIndex();
    const int index = stored % n;
    const int lap = stored > n - 1 ? d.Lap() + 1 : d.Lap();
    if (stored > n - 1) {
        d.SetProgress({.lap = lap, .levelIndex = index});
    } else {
        d.SetLevelIndex(index);
    }
    const int position = PositionOf(index, lap);
    _curIndex = position;
    if (position < 0 || position >= static_cast<int>(levelSequence.size()))
        throw std::out_of_range(
            fmt::format("level position {} is outside the sequence of {} entries", position,
                        levelSequence.size()));
    _asset = engine::Addressables::Current().LoadAssetAsync(
        levelSequence[static_cast<size_t>(position)]->level);
    d.curLevelIndex = _curIndex;
    engine::LoadHandle load = _asset;
    co_await load;
    if (load->Status() != engine::LoadStatus::Succeeded)
        throw std::runtime_error(fmt::format("the stage of level position {} did not load: {}",
                                             position, load->Error()));
    _currentStage = load->Result()->Instantiate();
    // What the win reveals shows at once: the stage's art stays decoded while it plays.
    engine::KeepArtBeneathResident(*_currentStage.Get());
    TransferStageDataToDataManager();
}

int LevelManager::PositionOf(int index, int lap) {
    return lap >= 1 && index >= kLapShiftFirst && index <= kLapShiftLast ? index + kLapShift
                                                                         : index;
}

void LevelManager::PrefetchNextStage() {
    const std::string key = NextStageKey(*dataManager, levelSequence);
    if (!key.empty()) engine::Addressables::Current().Prefetch(key);
}

std::string LevelManager::NextStageKey(DataManager& d, const std::vector<LevelObject*>& sequence) {
    const int n = d.NumOfLevels();
    if (n <= 0) return {};
    const int stored = d.LevelIndex();
    const int position = PositionOf(stored % n, stored > n - 1 ? d.Lap() + 1 : d.Lap());
    if (position < 0 || position >= static_cast<int>(sequence.size()) ||
        !sequence[static_cast<size_t>(position)])
        return {};
    return sequence[static_cast<size_t>(position)]->level;
}

void LevelManager::LevelNumRaising() {
    DataManager& d = *dataManager;
    const int n = d.NumOfLevels();
    const int next = d.LevelIndex() + 1;
    if (next > n - 1) {
        // The lap and the index are one change.
        d.SetProgress({.lap = d.Lap() + 1, .levelIndex = n > 0 ? next % n : next});
    } else {
        d.SetLevelIndex(next);
    }
    // The next stage's art decodes while the win plays, so the next button finds it ready.
    PrefetchNextStage();
}

void LevelManager::OnStageFinished() {
    if (_currentStage) engine::World::Current().Destroy(_currentStage.Get());
    Release();
    engine::GC::Collect();
    engine::Resources::UnloadUnusedAssets();
}

void LevelManager::Release() {
    if (_asset) engine::Addressables::Current().Release(_asset);
    _asset.reset();
}

void LevelManager::DropStage() {
    if (_currentStage) engine::World::Current().DestroyImmediate(_currentStage.Get());
    _currentStage.Reset();
    _stageComponent.Reset();
    Release();
}

// ---- the stage transfer -------------------------------------------------------------------------

namespace {

// Active sprite renderers on `root` and beneath it, in hierarchy order.
std::vector<SpriteRendererRef> ActiveRenderers(engine::GameObject* root) {
    std::vector<SpriteRendererRef> out;
    for (engine::SpriteRenderer* r : root->GetComponentsInChildren<engine::SpriteRenderer>(false))
        out.emplace_back(r);
    return out;
}

struct Settings {
    engine::Vector2 zone{};
    engine::Vector3 offset{};
    float percent = 0;
};

Settings SettingsOf(engine::GameObject* go) {
    Settings s;
    if (auto* c = go->GetComponent<CustomLevelSettings>()) {
        s.zone = c->extendedSize;
        s.offset = {c->offsetPos.x, c->offsetPos.y, 0};
        s.percent = c->customErasingPercent;
    }
    return s;
}

}  // namespace

void LevelManager::TransferStageDataToDataManager() {
    engine::GameObject* stage = _currentStage.Get();
    if (!stage) return;
    const std::string file =
        _asset && _asset->Result() ? _asset->Result()->File() : std::string("(stage)");
    // A template that breaks the authoring rules is reported and taken down: no masks, no
    // OnLevelLoaded, nothing left instantiated.
    std::vector<StageProblem> problems = CheckStageRules(stage);
    if (!problems.empty()) {
        for (const StageProblem& p : problems)
            Log::Error(fmt::format("malformed stage {} at {}: {}", file, p.objectPath, p.problem));
        DropStage();
        return;
    }

    // 1-2: the description, rewritten first by the stage's own options when asked.
    auto* sc = stage->GetComponent<StageComponent>();
    _stageComponent = sc;
    if (sc->hasAdditionalOptions)
        if (auto* options = stage->GetComponent<AdditionalLevelOptions>())
            options->DoAdditionalActions();
    const auto& erasables = sc->arrayOfErasingObjects;

    // 3-10.
    LevelData& data = dataManager->levelData;
    const size_t n = erasables.size();
    data.ArrayOfErasingSpriteRenderers = erasables;
    data.EnableWhenErasedArray.assign(n, {});
    data.ExtendedZonesArray.assign(n, {});
    data.OffsetPosArray.assign(n, {});
    data.CustomErasingPercent.assign(n, 0.0f);
    data.Hints.assign(n, {});
    data.DisableWhenErasedPerIndex.assign(n, {});
    data.NonPlayableErasingObjectsPerIndex.assign(n, {});
    data.LevelText = sc->levelText;
    data.LocalizeID = sc->localizeID;
    data.EnableOnFinish = sc->enableOnFinish ? sc->enableOnFinish : GameObjectRef();
    if (!sc->nonPlayableErasingObjects) {
        data.HasNonPlayableErasingObjects = false;
        data.NonPlayableErasingObjects.clear();
    } else {
        data.HasNonPlayableErasingObjects = true;
        data.NonPlayableErasingObjects = ActiveRenderers(sc->nonPlayableErasingObjects.Get());
        data.NonPlayExtendedZonesArray.clear();
        data.NonPlayOffsetPosArray.clear();
        for (const auto& r : data.NonPlayableErasingObjects) {
            Settings s = SettingsOf(r->gameObject());
            data.NonPlayExtendedZonesArray.push_back(s.zone);
            data.NonPlayOffsetPosArray.push_back(s.offset);
        }
    }
    data.HasBlockBounds = static_cast<bool>(sc->blockBounds);
    data.BlockBounds =
        sc->blockBounds ? ActiveRenderers(sc->blockBounds.Get()) : std::vector<SpriteRendererRef>{};
    data.DisableWhenErased = sc->disableWhenErased;
    for (size_t i = 0; i < n; ++i) {
        engine::Transform* t = erasables[i]->transform();
        data.EnableWhenErasedArray[i] = t->GetChild(0)->gameObject();
        if (t->ChildCount() > 2) {
            data.DisableWhenErasedPerIndex[i] = t->GetChild(2)->gameObject();
            data.NonPlayableErasingObjectsPerIndex[i] = t->GetChild(3)->gameObject();
        }
        Settings s = SettingsOf(erasables[i]->gameObject());
        data.ExtendedZonesArray[i] = s.zone;
        data.OffsetPosArray[i] = s.offset;
        data.CustomErasingPercent[i] = s.percent;
    }

    // 11.
    eventManager->erasingEvents->OnLevelLoaded.Raise();
}

}  // namespace game
