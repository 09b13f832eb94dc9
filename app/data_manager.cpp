/*
 * Reads and writes the player's saved values through PlayerPrefs and works out the level numbers
 * from them. The feedback setters store first and raise their event second, so a handler that
 * reads the switch gets the new value. They reach the event through settingsEvents, so
 * EventManager::Init must have run before them.
 */
#include "app/data_manager.h"

#include <vector>

#include "app/event_manager.h"
#include "engine/platform/preferences.h"
#include "levels/level_sequence.h"

namespace game {

using engine::PlayerPrefs;

void DataManager::Init() {
    _gameSegment = false;
    _stageIndex = 0;
    // A switch set before the loading tune followed it: bring the tune's copy in step.
    const int music = IsMusicOn() ? 1 : 0;
    // With nothing saved both switches read 1 and nothing is written; with Music saved as 0 and no
    // copy yet, the copy reads 1 and is set to 0.
    if (PlayerPrefs::GetInt(kLoadingMusic, 1) != music) PlayerPrefs::SetInt(kLoadingMusic, music);
}

int DataManager::LevelIndex() const {
    return PlayerPrefs::GetInt(kLevel, 0);
}
void DataManager::SetLevelIndex(int value) {
    PlayerPrefs::SetInt(kLevel, value);
}
int DataManager::Lap() const {
    return PlayerPrefs::GetInt(kLap, 0);
}
void DataManager::SetLap(int value) {
    PlayerPrefs::SetInt(kLap, value);
}

bool DataManager::IsSoundOn() const {
    // A missing key counts as on, as it does for music and vibration.
    return PlayerPrefs::GetInt(kSound, 1) != 0;
}
void DataManager::SetIsSoundOn(bool on) {
    PlayerPrefs::SetInt(kSound, on ? 1 : 0);
    eventManager->settingsEvents->SoundStateChanged.Raise();
}

bool DataManager::IsMusicOn() const {
    return PlayerPrefs::GetInt(kMusic, 1) != 0;
}
void DataManager::SetIsMusicOn(bool on) {
    const std::pair<std::string_view, engine::PreferenceStore::Value> values[] = {
        {kMusic, on ? 1 : 0}, {kLoadingMusic, on ? 1 : 0}};
    PlayerPrefs::SetValues(values);
    eventManager->settingsEvents->MusicStateChanged.Raise();
}

bool DataManager::IsVibroOn() const {
    return PlayerPrefs::GetInt(kVibration, 1) != 0;
}
void DataManager::SetIsVibroOn(bool on) {
    PlayerPrefs::SetInt(kVibration, on ? 1 : 0);
    eventManager->settingsEvents->VibroStateChanged.Raise();
}

int DataManager::SavedLevelSequenceLength() const {
    return PlayerPrefs::GetInt(kSavedLength, 0);
}
void DataManager::SetSavedLevelSequenceLength(int value) {
    PlayerPrefs::SetInt(kSavedLength, value);
}
std::string DataManager::NewSequenceString() const {
    return PlayerPrefs::GetString(kNewSequence, "");
}
void DataManager::SetNewSequenceString(const std::string& value) {
    PlayerPrefs::SetString(kNewSequence, value);
}
int DataManager::LevelNumUpdateFix() const {
    return PlayerPrefs::GetInt(kLevelNumUpdateFix, 0);
}
void DataManager::SetLevelNumUpdateFix(int value) {
    PlayerPrefs::SetInt(kLevelNumUpdateFix, value);
}

void DataManager::SetProgress(const ProgressChange& change) {
    std::vector<std::pair<std::string_view, engine::PreferenceStore::Value>> values;
    const std::pair<const char*, const std::optional<int>&> fields[] = {
        {kSavedLength, change.savedLength},
        {kLevelNumUpdateFix, change.levelNumUpdateFix},
        {kLap, change.lap},
        {kLevel, change.levelIndex},
    };
    // Tests whether a value was named, not whether it is non-zero, so a levelIndex of 0 is still
    // written; unnamed values are left out of the change.
    for (const auto& [key, value] : fields)
        if (value) values.emplace_back(key, *value);
    PlayerPrefs::SetValues(values);
}

int DataManager::NumOfLevels() const {
    return static_cast<int>(levelSequence->levels.size());
}

// With 50 levels, index 4, fix 3 and lap 2 this gives 4 + 3 + 2 * 50 + 1 = 108. The sequence
// length is read afresh, so a longer sequence raises the number of a player past lap 0.
int DataManager::LevelNum() const {
    return LevelIndex() + LevelNumUpdateFix() + Lap() * NumOfLevels() + 1;
}

// Zero-based and without the laps: 7 for the same values.
int DataManager::LevelIndexWithUpdateFix() const {
    return LevelIndex() + LevelNumUpdateFix();
}

// The active style is null until SetLocalizationConfig is given one, so a device language that
// ConfigManager has no style for gets the default.
LocalizationStyleConfig* DataManager::LocalizationConfig() const {
    return _localizationStyleConfig ? _localizationStyleConfig
                                    : defaultLcalizationStyleConfig.Get();
}

}  // namespace game
