// RateUsManager: decides when the player is asked to rate the game. It watches level ends; when
// the level number reaches the rate-us level it creates the rate-us pop-up and arms itself for
// the next win, which asks the publishing SDK for its rate prompt and presents the game's own
// pop-up (ShowRateUs). Then it stops watching until the next start of the application. A player
// whose level number is already past the rate-us level at the first finish is never asked.
#pragma once

#include <memory>

#include "engine/assets/config_asset.h"
#include "engine/assets/object_template.h"

namespace game {

class EventManager;
class DataManager;
class OvrinController;

class RateUsManager : public engine::ConfigAsset {
  public:
    // ---- editor references (assets and templates, alive for the run) ------------------------
    engine::AssetPtr<EventManager> m_events;
    engine::AssetPtr<DataManager> m_data;                        // LevelNum
    engine::AssetPtr<OvrinController> m_ovrinController;         // the SDK's rate prompt
    std::shared_ptr<const engine::ObjectTemplate> rateUsPrefab;  // the game's rate-us pop-up

    // The level number at which the flow fires; fixed, not set in the data asset.
    const int m_rateUsLevel = 3;

    // Adds Check to OnLevelFinished. Once per entry into the game scene, after the hub's Init.
    void Init();

    // Whether Check is still watching level ends / Show is armed for the next win.
    bool Watching() const { return _checks > 0; }
    int ArmedShows() const { return _shows; }

  private:
    void Check();
    void Show();
    void Unsubscribe();

    int _checks = 0;  // copies of Check in OnLevelFinished
    int _shows = 0;   // copies of Show in OnLevelWon
};

}  // namespace game
