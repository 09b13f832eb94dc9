// EventManager: the one place through which the game's parts notify each other. Three groups of
// callback lists (erasing, settings, adverts), made anew by Init, plus six lists of its own that
// exist from the start. Every list carries its exact name, so each raise is traced, except the
// stroke's cues for the drawing sound, raised on every frame of a rub: the sound lines they
// cause are their trace.
#pragma once

#include <memory>

#include "engine/assets/config_asset.h"
#include "engine/core/callback_list.h"

namespace game {

using engine::CallbackList;

class ErasingEvents : public engine::Object {
  public:
    ErasingEvents() : engine::Object("ErasingEvents") {}

    CallbackList LoadLevel{"LoadLevel"};
    CallbackList OnLevelLoaded{"OnLevelLoaded"};
    CallbackList OnLevelStarted{"OnLevelStarted"};
    CallbackList StartGameSegment{"StartGameSegment"};
    CallbackList OnStepWon{"OnStepWon"};
    CallbackList OnLevelWon{"OnLevelWon"};
    CallbackList OnLevelWon2{"OnLevelWon2"};
    CallbackList OnAttemptCanceled{"OnAttemptCanceled"};
    CallbackList OnLevelFinished{"OnLevelFinished"};
    CallbackList OnHintClicked{"OnHintClicked"};
    // The stroke's cues for the drawing sound: a press starts rubbing an object out, goes on at
    // drawingVolume (0 ... 1, set just before each OnDrawingVolumeChanged), stops. Not traced by
    // name: the scratch's own sound lines show them.
    CallbackList OnDrawingStarted;
    CallbackList OnDrawingVolumeChanged;
    CallbackList OnDrawingStopped;
    float drawingVolume = 0;

    // Raises OnLevelFinished, then LoadLevel (the next button, level tools, debug slider).
    void FinishStage();
    // Raises LoadLevel (the first handler of OnGameLoaded, added by the level manager).
    void StartNextStage();
};

class SettingsEvents : public engine::Object {
  public:
    SettingsEvents() : engine::Object("SettingsEvents") {}

    CallbackList VibroStateChanged{"VibroStateChanged"};
    CallbackList SoundStateChanged{"SoundStateChanged"};
    CallbackList MusicStateChanged{"MusicStateChanged"};
    CallbackList NoAdsClicked{"NoAdsClicked"};
    CallbackList NoAdsWasBought{"NoAdsWasBought"};
    CallbackList RestorePurchases{"RestorePurchases"};
};

class AdEvents : public engine::Object {
  public:
    AdEvents() : engine::Object("AdEvents") {}

    CallbackList PingResolved{"PingResolved"};
    CallbackList PingFailed{"PingFailed"};
    CallbackList PingStarted{"PingStarted"};
    CallbackList OnRewardVideoStarted{"OnRewardVideoStarted"};
    CallbackList OnRewardedReturnedTrue{"OnRewardedReturnedTrue"};
    CallbackList OnRewardedReturnedFalse{"OnRewardedReturnedFalse"};
    CallbackList OnInterstitialStarted{"OnInterstitialStarted"};
    CallbackList OnInterstitialFinished{"OnInterstitialFinished"};
    // A full-screen advert of the channel SDK (any caller) took the screen / gave it back.
    CallbackList OnChannelAdvertOpened{"OnChannelAdvertOpened"};
    CallbackList OnChannelAdvertClosed{"OnChannelAdvertClosed"};
    CallbackList BadConnectionPopUp{"BadConnectionPopUp"};
    CallbackList NoConnectionPopUp{"NoConnectionPopUp"};
};

class EventManager : public engine::ConfigAsset {
  public:
    // The groups: empty references until Init makes them (reaching through one then throws
    // MissingReferenceError); Init replaces them, dropping every handler they had.
    engine::Ref<ErasingEvents> erasingEvents;
    engine::Ref<SettingsEvents> settingsEvents;
    engine::Ref<AdEvents> adEvents;

    CallbackList OnGameLoaded{"OnGameLoaded"};
    CallbackList OnDebugShowRequest{"OnDebugShowRequest"};
    CallbackList OnDebugHideRequest{"OnDebugHideRequest"};
    CallbackList OnUiClickedSound{"OnUiClickedSound"};
    CallbackList ShowRateUs{"ShowRateUs"};
    CallbackList ChangeEraserIcon{"ChangeEraserIcon"};

    // Creates the three groups anew, all their lists empty; the six lists above keep theirs.
    void Init();

  private:
    std::unique_ptr<ErasingEvents> _erasingEvents;
    std::unique_ptr<SettingsEvents> _settingsEvents;
    std::unique_ptr<AdEvents> _adEvents;
};

}  // namespace game
