/*
 * Connects the channel edition's scene objects to LumoManager: a loading screen, the start screen,
 * store and legal buttons, advert slot markers and background music. The buttons add their click
 * handlers in Awake and remove them in OnDestroy, and each click ends with the manager's click
 * sound. The start screen and the slot markers act on enable and undo it on disable, keeping the
 * manager they found so that they can tell when it has gone. Blockers and the start screen meet
 * only through the manager and checkPush.
 */
#include "channel/lumo_screens.h"

#include "channel/lumo_channel.h"
#include "channel/lumo_manager.h"
#include "channel/lumo_names.h"
#include "channel/lumo_sdk.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/load_error.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/preferences.h"
#include "engine/ui/art_residency.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"

namespace game {

// ---- loading scene ------------------------------------------------------------------------------

std::string LumoLoadingScene::TextFor(int percent) {
    return std::string(kPrefix) + std::to_string(percent) + "%";
}

void LumoLoadingScene::Awake() {
    currentProgress = 0;
    targetProgress = 0;
    fillImg->fillAmount = 0;
    txt->text = TextFor(0);
    StartCoroutine(LoadRoutine());
}

// Counts a percentage up while the next scene loads behind it. The scene is held back until the
// display has reached 100 and one more wait has passed, so the player sees a full bar before the
// switch.
engine::Coroutine LumoLoadingScene::LoadRoutine() {
    co_await engine::WaitSecondsRealtime(kWaitSeconds);
    loading = engine::World::Current().Scenes().LoadSceneAsync(kNextScene);
    if (!loading) co_return;  // the scene manager logged what was wrong with the build list
    loading->SetAllowSceneActivation(false);
    for (;;) {
        const float p = loading->Progress();
        // While activation is held back, 0.9 is taken as loaded. Below it the progress is scaled
        // to a percentage, so 0.5 sets the target to 50; from there the last stretch to 100 takes
        // 50 steps.
        if (p < 0.9f) {
            targetProgress = static_cast<int>(p * 100);
            co_await CountUp();
            // CountUp returns without waiting when the target has already been reached. This wait
            // guarantees a frame per turn; without it the loop would spin and block the game while
            // progress stands still.
            co_await engine::NextFrame();
            continue;
        }
        targetProgress = 100;
        co_await CountUp();
        co_await engine::WaitSecondsRealtime(kWaitSeconds);
        loading->SetAllowSceneActivation(true);
        co_return;
    }
}

// Moves one percent per frame, so a jump in loading progress still appears as a steady count. The
// shown number never falls: a target at or below it ends the routine at once.
engine::Coroutine LumoLoadingScene::CountUp() {
    while (currentProgress < targetProgress) {
        ++currentProgress;
        txt->text = TextFor(currentProgress);
        fillImg->fillAmount = static_cast<float>(currentProgress) / 100.0f;
        co_await engine::EndOfFrame();
    }
}

// ---- start screen -------------------------------------------------------------------------------

void LumoStartUI::Awake() {
    LumoManager* manager = LumoManager::Instance().Required();
    manager->ShowBanner();
    startBtn->onClick.Add(this, &LumoStartUI::OnStartClick);
    // The manager outlives scenes, so its flag lets the home event go out only once even if this
    // screen is created again. Setting it also makes the back key work in LumoManager::Update.
    if (!manager->reportInMain) {
        LumoStatistics::CustomEvent(LumoEvent::app_home_show, "1");
        manager->reportInMain = true;
    }
}

void LumoStartUI::OnDestroy() {
    if (startBtn) startBtn->onClick.Remove(this, &LumoStartUI::OnStartClick);
}

void LumoStartUI::OnStartClick() {
    // Deactivating runs OnDisable, which hides the push item and stops listening for checkPush.
    gameObject()->SetActive(false);
    // The start screen shows once a run: its art goes as it closes.
    engine::ReleaseArtBeneath(*gameObject());
    LumoManager::Instance()->PlayClickSound();
}

// The manager is kept for OnDisable, which may run when the singleton can no longer be asked for.
void LumoStartUI::OnEnable() {
    _manager = LumoManager::Instance();
    _manager->SetPushItem(true);
    LumoGameEvent::checkPush.Add(this, &LumoStartUI::ShowPush);
}

void LumoStartUI::OnDisable() {
    // Unsubscribing keeps a blocker that closes later from bringing the push item back over
    // another screen.
    LumoGameEvent::checkPush.Remove(this, &LumoStartUI::ShowPush);
    // While the world ends the manager may already be gone: then there is nothing to hide.
    if (_manager) _manager->SetPushItem(false);
}

// Needs no look at the blockers: checkPush is raised only when their list is empty.
void LumoStartUI::ShowPush() {
    LumoManager::Instance()->SetPushItem(true);
}

// ---- store buttons ------------------------------------------------------------------------------

void LumoOppoMoreGameBtn::Awake() {
    // The button exists in every build of the scene but stays active only on the oppo channel. Its
    // label is optional, hence the test below.
    gameObject()->SetActive(LumoChannel::Instance()->channel() == Channel::oppo);
    if (oppoTxt) oppoTxt->text = LumoManager::Instance()->GetOppoConfig();
    btnCom->onClick.Add(this, &LumoOppoMoreGameBtn::OnClick);
}

void LumoOppoMoreGameBtn::OnDestroy() {
    // During teardown the button may be destroyed before this component, so the reference is
    // tested first.
    if (btnCom) btnCom->onClick.Remove(this, &LumoOppoMoreGameBtn::OnClick);
}

void LumoOppoMoreGameBtn::OnClick() {
    LumoManager* manager = LumoManager::Instance().Required();
    manager->OpenMoreGame();
    manager->PlayClickSound();
}

void LumoVivoFeedbackBtn::Awake() {
    // Active only on the vivo channel. The panel it opens belongs to the manager, whose HideVivoFk
    // closes it.
    gameObject()->SetActive(LumoChannel::Instance()->channel() == Channel::vivo);
    btnCom->onClick.Add(this, &LumoVivoFeedbackBtn::OnClick);
}

void LumoVivoFeedbackBtn::OnDestroy() {
    if (btnCom) btnCom->onClick.Remove(this, &LumoVivoFeedbackBtn::OnClick);
}

void LumoVivoFeedbackBtn::OnClick() {
    LumoManager* manager = LumoManager::Instance().Required();
    manager->ShowVivoFk();
    manager->PlayClickSound();
}

void PrivacyPolicyButton::Awake() {
    ppBtn->onClick.Add(this, &PrivacyPolicyButton::OnClick);
}

void PrivacyPolicyButton::OnDestroy() {
    if (ppBtn) ppBtn->onClick.Remove(this, &PrivacyPolicyButton::OnClick);
}

void PrivacyPolicyButton::OnClick() {
    LumoManager* manager = LumoManager::Instance().Required();
    manager->OpenPrivacyPolicy();
    manager->PlayClickSound();
}

void UserAgreementButton::Awake() {
    uaBtn->onClick.Add(this, &UserAgreementButton::OnClick);
}

void UserAgreementButton::OnDestroy() {
    if (uaBtn) uaBtn->onClick.Remove(this, &UserAgreementButton::OnClick);
}

void UserAgreementButton::OnClick() {
    LumoManager* manager = LumoManager::Instance().Required();
    manager->OpenUserAgree();
    manager->PlayClickSound();
}

// ---- advert slot markers ------------------------------------------------------------------------

void LumoPushItemLimit::OnEnable() {
    _manager = LumoManager::Instance();
    // Hides first, then registers. With two blockers enabled, disabling one leaves the other
    // listed and the item hidden; disabling the second empties the list and raises checkPush.
    _manager->SetPushItem(false);
    _manager->AddPushLimit(this);
}

void LumoPushItemLimit::OnDisable() {
    // The manager may already be gone while the world ends; then no list is left to update.
    if (_manager) _manager->LessAndCheckPush(this);
}

// There is one native slot and no count of its users: the quit dialog shares it, and the first to
// hide it hides it for all.
void LumoShowNative::OnEnable() {
    _manager = LumoManager::Instance();
    _manager->ShowNativeAd();
}

void LumoShowNative::OnDisable() {
    if (_manager) _manager->HideNativeAd();
}

// ---- background music ---------------------------------------------------------------------------

void LumoAudioManager::Awake() {
    if (!instance) instance = this;
    // With no stored choice the default of 1 turns the music on.
    SetSound(engine::PlayerPrefs::GetInt(kMusicKey, 1) > 0);
}

// Applies the choice without storing it; writing kMusicKey is left to the caller. Turning on music
// that already plays changes nothing, so the track does not start over.
void LumoAudioManager::SetSound(bool open) {
    openSound = open;
    if (open) {
        if (!isPlayingMusic) PlayMusic();
        return;
    }
    isPlayingMusic = false;
    audioSource->volume = 0;
    audioSource->Stop();
}

void LumoAudioManager::PlayMusic() {
    if (isPlayingMusic || !openSound) return;
    // The clip is loaded on first use and kept. A failed load is logged and leaves both the clip
    // and isPlayingMusic unset, so the game goes on in silence and a later call tries again.
    if (!clip) {
        try {
            clip = engine::Resources::Load<engine::AudioClip>(kClipPath);
        } catch (const engine::LoadError& e) {
            engine::Log::Error(std::string("LumoAudioManager: no music at '") + kClipPath +
                               "': " + e.what());
        }
    }
    if (!clip) return;
    isPlayingMusic = true;
    audioSource->loop = true;
    audioSource->clip = clip;
    // SetSound(false) left the volume at 0, so it must be raised again before playing.
    audioSource->volume = 1;
    audioSource->pitch = 1;
    audioSource->Play();
}

}  // namespace game
