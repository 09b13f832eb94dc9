#include "feedback/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "feedback/sound_config.h"

namespace game {

// ---- start-up -----------------------------------------------------------------------------------

void SoundManager::Init() {
    GetSoundData();
    MakeAudioSources();
    EventManager& events = *eventManager;
    ErasingEvents& erasing = *events.erasingEvents;
    AdEvents& ads = *events.adEvents;
    events.OnGameLoaded.Add(this, &SoundManager::BackgroundMusic);
    events.settingsEvents->MusicStateChanged.Add(this, &SoundManager::MusicStateChanged);
    erasing.OnLevelWon.Add(this, &SoundManager::WinSound);
    erasing.OnLevelWon2.Add(this, &SoundManager::WinSound2);
    erasing.OnLevelFinished.Add(this, &SoundManager::NextLevelSound);
    erasing.OnStepWon.Add(this, &SoundManager::StepWonSound);
    events.OnUiClickedSound.Add(this, &SoundManager::UiSound);
    ads.OnRewardVideoStarted.Add(this, &SoundManager::PauseMusic);
    ads.OnRewardedReturnedFalse.Add(this, &SoundManager::BackgroundMusic);
    ads.OnRewardedReturnedTrue.Add(this, &SoundManager::BackgroundMusic);
    ads.OnInterstitialStarted.Add(this, &SoundManager::PauseMusic);
    ads.OnInterstitialFinished.Add(this, &SoundManager::BackgroundMusic);
    // Every full-screen advert holds the scratch too, and the channel's adverts (the hint's video
    // among them) raise none of the events above.
    ads.OnRewardVideoStarted.Add(this, &SoundManager::PauseForAdvert);
    ads.OnInterstitialStarted.Add(this, &SoundManager::PauseForAdvert);
    ads.OnRewardedReturnedFalse.Add(this, &SoundManager::ResumeAfterAdvert);
    ads.OnRewardedReturnedTrue.Add(this, &SoundManager::ResumeAfterAdvert);
    ads.OnInterstitialFinished.Add(this, &SoundManager::ResumeAfterAdvert);
    ads.OnChannelAdvertOpened.Add(this, &SoundManager::PauseForAdvert);
    ads.OnChannelAdvertClosed.Add(this, &SoundManager::ResumeAfterAdvert);
    erasing.OnLevelStarted.Add(this, &SoundManager::BackgroundMusic);
    erasing.OnDrawingStarted.Add(this, &SoundManager::DrawingSound);
    erasing.OnDrawingVolumeChanged.Add(this, &SoundManager::FollowDrawingVolume);
    erasing.OnDrawingStopped.Add(this, &SoundManager::StopDrawingSound);
}

void SoundManager::GetSoundData() {
    const SoundConfig& config = *sound;
    winClip = config.winSound;
    winClip2 = config.winSound2;
    failClip = config.failSound;
    uIClip = config.UISound;
    stepWonClip = config.stepWonSound;
    nextLevelClip = config.nextLevelSound;
    musicClip = config.backgroundMusic;
    drawingClip = config.drawingSound;
}

engine::AudioSource* SoundManager::MakePlayer(const char* name,
                                              engine::Ref<engine::GameObject>& object) {
    engine::GameObject* made = engine::GameObject::Create(name, soundMusicHolder->transform());
    object = made;
    return made->AddComponent<engine::AudioSource>();
}

void SoundManager::MakeAudioSources() {
    const SoundConfig& config = *sound;
    soundMusicHolder = engine::GameObject::Create("Sounds And Music");

    engine::AudioSource* game = MakePlayer("Game Sounds", soundObject);
    game->volume = config.soundsVolume;
    audioSource = game;

    engine::AudioSource* ui = MakePlayer("UISounds", soundObjectForUi);
    ui->volume = config.uiVolume;
    audioSourceForUi = ui;

    engine::AudioSource* drawing = MakePlayer("DrawingSounds", soundObjectForDrawing);
    drawing->loop = true;
    drawing->clip = drawingClip;
    audioSourceForDrawing = drawing;

    engine::AudioSource* music = MakePlayer("MusicSource", soundObjectMusic);
    music->volume = config.musicVolume;
    music->loop = true;
    audioSourceForMusic = music;
}

// ---- effects ------------------------------------------------------------------------------------

void SoundManager::PlayEffect(const engine::Ref<engine::AudioSource>& player,
                              const std::shared_ptr<engine::AudioClip>& clip) {
    engine::AudioSource* source = player.Get();
    if (!source || !dataManager->IsSoundOn()) return;
    source->clip = clip;
    source->Play();
}

void SoundManager::WinSound() {
    PlayEffect(audioSource, winClip);
}
void SoundManager::WinSound2() {
    PlayEffect(audioSource, winClip2);
}
void SoundManager::StepWonSound() {
    PlayEffect(audioSource, stepWonClip);
}
void SoundManager::NextLevelSound() {
    PlayEffect(audioSource, nextLevelClip);
}
void SoundManager::FailSound() {
    PlayEffect(audioSource, failClip);
}
void SoundManager::HintSound() {
    PlayEffect(audioSource, hintClip);
}
void SoundManager::UiSound() {
    PlayEffect(audioSourceForUi, uIClip);
}

// ---- music --------------------------------------------------------------------------------------

void SoundManager::BackgroundMusic() {
    engine::AudioSource* music = audioSourceForMusic.Get();
    if (!music || !dataManager->IsMusicOn() || music->isPlaying()) return;
    music->clip = musicClip;
    if (music->isPaused()) {
        music->UnPause();  // after an advert the tune goes on where it was held
    } else {
        music->Play();
    }
}

void SoundManager::MusicStateChanged() {
    if (dataManager->IsMusicOn()) {
        BackgroundMusic();
        return;
    }
    engine::AudioSource* music = audioSourceForMusic.Get();
    if (music && (music->isPlaying() || music->isPaused())) music->Stop();
}

void SoundManager::PauseMusic() {
    if (engine::AudioSource* music = audioSourceForMusic.Get()) music->Pause();
}

void SoundManager::PauseForAdvert() {
    engine::AudioSource* music = audioSourceForMusic.Get();
    if (music && music->isPlaying()) music->Pause();
    engine::AudioSource* drawing = audioSourceForDrawing.Get();
    if (drawing && drawing->isPlaying()) drawing->Pause();
}

void SoundManager::ResumeAfterAdvert() {
    BackgroundMusic();
    engine::AudioSource* drawing = audioSourceForDrawing.Get();
    if (drawing && drawing->isPaused() && dataManager->IsSoundOn()) drawing->UnPause();
}

// ---- drawing sound ------------------------------------------------------------------------------

void SoundManager::DrawingSound() {
    engine::AudioSource* drawing = audioSourceForDrawing.Get();
    if (!drawing || !dataManager->IsSoundOn() || drawing->isPlaying()) return;
    if (drawing->clip) drawing->SetTime(drawingClipTime);
    drawing->Play();
}

void SoundManager::StopDrawingSound() {
    engine::AudioSource* drawing = audioSourceForDrawing.Get();
    if (!drawing || !dataManager->IsSoundOn() || !(drawing->isPlaying() || drawing->isPaused()))
        return;
    drawingClipTime = static_cast<float>(drawing->time());
    drawing->Stop();  // a scratch held by an advert ends too
}

void SoundManager::ChangedDrawingVolume(float volume) {
    engine::AudioSource* drawing = audioSourceForDrawing.Get();
    if (!drawing || !dataManager->IsSoundOn() || !drawing->isPlaying()) return;
    const float target = std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, drawingMaxVolume);
    drawing->volume += (target - drawing->volume) * kDrawingVolumeSmoothing;
}

void SoundManager::FollowDrawingVolume() {
    ChangedDrawingVolume(eventManager->erasingEvents->drawingVolume);
}

}  // namespace game
