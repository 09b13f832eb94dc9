// LevelManager: picks the level the player plays (laps after the end of the sequence, content
// updates that keep the shown number), loads its stage template through the addressable loader,
// instantiates it, distils it into DataManager.levelData, and destroys and releases it when the
// level is finished. One stage is loaded at a time.
#pragma once

#include <vector>

#include "engine/assets/addressables.h"
#include "engine/assets/config_asset.h"
#include "engine/core/coroutine.h"
#include "engine/core/game_object.h"

namespace game {

class EventManager;
class DataManager;
class ConfigManager;
class LevelSequence;
class LevelObject;
class StageComponent;

class LevelManager : public engine::ConfigAsset {
  public:
    static constexpr const char* kAnchorKey = "Assets/Game Objects Level/AddressablesAnchor.prefab";
    // In every lap after the first, sequence positions 0..8 are replaced by 41..49.
    static constexpr int kLapShiftFirst = 0, kLapShiftLast = 8, kLapShift = 41;

    engine::AssetPtr<EventManager> eventManager;
    engine::AssetPtr<DataManager> dataManager;
    engine::AssetPtr<LevelSequence> serializedLevelSequence;
    engine::AssetPtr<ConfigManager> configManager;

    engine::Ref<engine::GameObject> _currentStage;
    engine::Ref<StageComponent> _stageComponent;
    engine::LoadHandle _asset;
    std::vector<LevelObject*> levelSequence;
    std::vector<LevelObject*> _sequenceArrayTemp;
    int _curIndex = 0;

    int CurIndex() const { return _curIndex; }

    void Init();
    // Handler of LoadLevel: starts the stage load and returns at its first wait.
    void LoadStage();
    // Handler of OnLevelWon: the level index moves on (a lap is added past the end).
    void LevelNumRaising();
    // The sequence position shown for stored index `index` (already within the sequence) in `lap`.
    static int PositionOf(int index, int lap);
    // Starts decoding the art of the stage the stored progress points at.
    void PrefetchNextStage();
    // The addressable key of that stage in `sequence`; empty when there is none.
    static std::string NextStageKey(DataManager& d, const std::vector<LevelObject*>& sequence);
    // Handler of OnLevelFinished: the stage is destroyed and released, unused assets unloaded.
    void OnStageFinished();
    void Release();

    void CopyLevelSequence();
    bool WasContentUpdated() const;
    void OnContentUpdate();
    // The sequence is shorter than the length recorded last time (entries were taken out).
    bool WasContentShortened() const;
    // Records the new length and moves the correction so the shown number neither goes back nor
    // jumps; an index past the new end goes on into the next lap.
    void OnContentShortened();
    void GetNewSequenceFromConfigs() {}

    // Fills DataManager.levelData from the stage on screen, then raises OnLevelLoaded. A stage that
    // breaks the authoring rules is reported (file and object path) and taken down instead.
    void TransferStageDataToDataManager();

  private:
    engine::Async LoadStageAsync();
    void DropStage();
};

}  // namespace game
