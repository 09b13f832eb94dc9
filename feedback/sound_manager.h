// SoundManager: plays the game's sound effects and background music. Init makes four audio
// players under a new scene object "Sounds And Music" in the game scene (they go with it) and
// subscribes to the event hub; from then on it only reacts to events, gated by the sound-effects
// and music switches of DataManager. Every effect except the UI click shares one player, so a new
// effect cuts off the one still playing. Every operation does nothing while its player does not
// exist (before Init, or once the game scene is gone). Main thread only.
#pragma once

#include <memory>

#include "engine/assets/config_asset.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"

namespace game {

class DataManager;
class EventManager;
class SoundConfig;

class SoundManager : public engine::ConfigAsset {
  public:
    // ---- editor references ----
    engine::AssetPtr<EventManager> eventManager;
    engine::AssetPtr<DataManager> dataManager;
    engine::AssetPtr<SoundConfig> sound;  // clips and volumes

    // ---- runtime: the players (weak; empty once the game scene is gone) ----
    engine::Ref<engine::GameObject> soundMusicHolder;        // "Sounds And Music"
    engine::Ref<engine::GameObject> soundObject;             // "Game Sounds"
    engine::Ref<engine::GameObject> soundObjectForUi;        // "UISounds"
    engine::Ref<engine::GameObject> soundObjectForDrawing;   // "DrawingSounds"
    engine::Ref<engine::GameObject> soundObjectMusic;        // "MusicSource"
    engine::Ref<engine::AudioSource> audioSource;            // game effects, soundsVolume
    engine::Ref<engine::AudioSource> audioSourceForUi;       // button clicks, uiVolume
    engine::Ref<engine::AudioSource> audioSourceForDrawing;  // looping scratch while rubbing
    engine::Ref<engine::AudioSource> audioSourceForMusic;    // looping music, musicVolume

    // ---- runtime: clips copied from the config at Init (hintClip has no source: silent) ----
    std::shared_ptr<engine::AudioClip> winClip, winClip2, failClip, stepWonClip, uIClip, hintClip,
        nextLevelClip, drawingClip, musicClip;
    float drawingClipTime = 0;   // seconds into the drawing clip where it resumes
    float drawingMaxVolume = 1;  // upper bound of the drawing player's volume

    // Share of the way the drawing volume moves towards its target on each ChangedDrawingVolume.
    static constexpr float kDrawingVolumeSmoothing = 0.4f;

    // ---- start-up ----
    // Copies the clips, makes the players, then subscribes the handlers (see the .cpp for the
    // list).
    void Init();
    void GetSoundData();
    void MakeAudioSources();

    // ---- effects: each plays only when sound effects are on ----
    void WinSound();
    void WinSound2();
    void StepWonSound();
    void NextLevelSound();
    void FailSound();
    void HintSound();
    void UiSound();

    // ---- music ----
    // Starts the music unless music is off or it already plays (resumes it after a pause).
    void BackgroundMusic();
    // The music switch changed: start the music when on, stop it when off.
    void MusicStateChanged();
    // An advert starts: pause the music whatever the switches say.
    void PauseMusic();
    // A full-screen advert took the screen: the music and the scratch both hold where they are.
    void PauseForAdvert();
    // The advert gave the screen back: the music goes on (if on) and a held scratch resumes.
    void ResumeAfterAdvert();

    // ---- drawing sound (driven by the erase stroke through the erasing events) ----
    // A press starts rubbing out an object: resume the scratch where it last stopped.
    void DrawingSound();
    // The press ends: remember the position and stop.
    void StopDrawingSound();
    // While the scratch plays: moves the drawing volume 40% of the way to `volume` clamped to
    // 0 ... drawingMaxVolume. The stroke decides the volume it wants.
    void ChangedDrawingVolume(float volume);
    // The stroke's OnDrawingVolumeChanged: ChangedDrawingVolume to the erasing events'
    // drawingVolume.
    void FollowDrawingVolume();

  private:
    void PlayEffect(const engine::Ref<engine::AudioSource>& player,
                    const std::shared_ptr<engine::AudioClip>& clip);
    engine::AudioSource* MakePlayer(const char* name, engine::Ref<engine::GameObject>& object);
};

}  // namespace game
