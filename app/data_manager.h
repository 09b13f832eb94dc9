// DataManager: what the player keeps between runs (progress and the three feedback switches),
// read from and written to the preference store on every access, and the runtime state of the
// stage on screen. Switch setters announce the change through the event hub every time.
#pragma once

#include <optional>
#include <string>

#include "engine/assets/config_asset.h"
#include "engine/core/math.h"
#include "levels/level_data.h"

namespace game {

class EventManager;
class LevelSequence;
class LocalizationStyleConfig;

class DataManager : public engine::ConfigAsset {
  public:
    // Editor references.
    engine::AssetPtr<LevelSequence> levelSequence;
    engine::AssetPtr<EventManager> eventManager;
    engine::AssetPtr<LocalizationStyleConfig> defaultLcalizationStyleConfig;

    // Runtime state.
    engine::Vector2 _levelAndStage{};
    LevelData levelData{};
    int curLevelIndex = 0;

    // Preference keys.
    static constexpr const char* kLevel = "Level";
    static constexpr const char* kLap = "Lap";
    static constexpr const char* kSound = "Sound";
    static constexpr const char* kMusic = "Music";
    // The loading screen's tune reads its own copy of the music switch; the switch writes both.
    static constexpr const char* kLoadingMusic = "LumoMusic";
    static constexpr const char* kVibration = "Vibration";
    static constexpr const char* kSavedLength = "SavedLength";
    static constexpr const char* kNewSequence = "NewSequence";
    static constexpr const char* kLevelNumUpdateFix = "LevelNumUpdateFix";

    // GameSegment = false, StageIndex = 0.
    void Init();

    int StageIndex() const { return _stageIndex; }
    void SetStageIndex(int value) { _stageIndex = value; }
    bool GameSegment() const { return _gameSegment; }
    void SetGameSegment(bool value) { _gameSegment = value; }

    // Persisted values (one store access each).
    int LevelIndex() const;
    void SetLevelIndex(int value);
    int Lap() const;
    void SetLap(int value);
    bool IsSoundOn() const;
    void SetIsSoundOn(bool on);  // raises SoundStateChanged
    bool IsMusicOn() const;
    void SetIsMusicOn(bool on);  // raises MusicStateChanged
    bool IsVibroOn() const;
    void SetIsVibroOn(bool on);  // raises VibroStateChanged
    int SavedLevelSequenceLength() const;
    void SetSavedLevelSequenceLength(int value);
    std::string NewSequenceString() const;
    void SetNewSequenceString(const std::string& value);
    int LevelNumUpdateFix() const;
    void SetLevelNumUpdateFix(int value);

    // The progress values that move together. A change names the ones it writes; SetProgress
    // stores them as one change, so they reach the disk together or not at all (a game killed
    // half-way through a lap wrap must not keep the new lap with the old index).
    struct ProgressChange {
        std::optional<int> savedLength, levelNumUpdateFix, lap, levelIndex;
    };
    void SetProgress(const ProgressChange& change);

    // Computed.
    int NumOfLevels() const;
    // The 1-based level number shown to the player.
    int LevelNum() const;
    int LevelIndexWithUpdateFix() const;
    LocalizationStyleConfig* LocalizationConfig() const;
    void SetLocalizationConfig(LocalizationStyleConfig* config) {
        _localizationStyleConfig = config;
    }

  private:
    int _stageIndex = 0;
    bool _gameSegment = false;
    LocalizationStyleConfig* _localizationStyleConfig = nullptr;
};

}  // namespace game
