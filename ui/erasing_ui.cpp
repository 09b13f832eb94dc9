/*
 * Runs the game screen's reactions to the event hub: Init subscribes, and from then on events and
 * taps drive the rest. A loaded stage sets the texts, hides the last result and, after a pause,
 * decides on the hint button; a won stage plays a timed sequence that brings in the next button.
 * That button, like each tester control, calls FinishStage, so the stage change itself is left to
 * the hub. _stageFinishing links the two halves: a tap on the next button sets it and the arrival
 * of a stage clears it.
 */
#include "ui/erasing_ui.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "channel/lumo_channel.h"
#include "channel/lumo_manager.h"
#include "channel/lumo_sdk.h"
#include "engine/ui/art_residency.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text_label.h"
#include "publishing/connection_pop_up.h"
#include "publishing/ovrin_sdk.h"
#include "ui/alpha_image.h"
#include "ui/button_controller.h"

namespace game {

// ---- start-up -----------------------------------------------------------------------------------

void ErasingUi::Init() {
    ErasingEvents& erasing = *eventManager->erasingEvents;
    AdEvents& ads = *eventManager->adEvents;
    SettingsEvents& settings = *eventManager->settingsEvents;
    erasing.OnLevelLoaded.Add(this, &ErasingUi::OnStageLoaded);
    erasing.OnLevelWon.Add(this, &ErasingUi::OnStageWon);
    ads.OnRewardedReturnedTrue.Add(this, &ErasingUi::HideHintButton);
    ads.BadConnectionPopUp.Add(this, &ErasingUi::ShowBadConnectionPopUp);
    ads.NoConnectionPopUp.Add(this, &ErasingUi::ShowNoConnectionPopUp);
    // What is passed on is the address, not the value 0: the two statics have different addresses,
    // which stay valid after Init returns.
    static const int kDimOff = 0, kDimOn = 0;
    erasing.OnLevelStarted.Add(this, &kDimOff, [this] { AlphaImageState(false); });
    erasing.OnLevelFinished.Add(this, &kDimOn, [this] { AlphaImageState(true); });
    settings.NoAdsWasBought.Add(this, &ErasingUi::OnNoAdsWasBought);
    nextButton->OnClicked.Add(this, &ErasingUi::OnNextButtonClicked);
    hintButton->OnClicked.Add(this, &ErasingUi::OnHintButtonClicked);
    noAdsButton->OnClicked.Add(this, &ErasingUi::OnNoAdsButtonClicked);
    CheckNoAdsButtonState();
    if (cutLvBtn) cutLvBtn->onClick.Add(this, &ErasingUi::OnCutLvBtnClick);
    if (addLvBtn) addLvBtn->onClick.Add(this, &ErasingUi::OnAddLvBtnClick);
    if (changeLanguageBtn) changeLanguageBtn->onClick.Add(this, &ErasingUi::OnChangeLanguageClick);
    if (inputLv) inputLv->onEndEdit.Add(this, &ErasingUi::OnLvInputChanged);

    if (startUIObj) startUIObj->SetActive(true);
    if (testObj) testObj->SetActive(LumoChannel::Instance()->isTest);
}

// ---- the stage loop -----------------------------------------------------------------------------

void ErasingUi::OnStageLoaded() {
    _stageFinishing = false;
    StartCoroutine(StageLoadedSequence());
}

engine::Coroutine ErasingUi::StageLoadedSequence() {
    DataManager& data = *dataManager;
    levelText->text = OvrinSdk::LocalizedText(data.levelData.LocalizeID);
    levelNum->text =
        OvrinSdk::LocalizedText(localizationID_Level) + " " + std::to_string(data.LevelNum());
    nextButton->gameObject()->SetActive(false);
    settleUI->SetActive(false);
    // Levels 1 and 2 end here with the hint button off; level 3 goes on to the wait.
    if (data.LevelNum() < kFirstHintLevel) {
        HideHintButton();
        co_return;
    }
    co_await engine::WaitSeconds(kHintDelay);
    // Asked after the delay, so the answer is the one current when the button would appear.
    if (LumoManager::Instance()->IsADReady(kHintVideo, false))
        hintButton->Show();
    else
        HideHintButton();
}

void ErasingUi::OnStageWon() {
    StartCoroutine(StageWonSequence());
}

engine::Coroutine ErasingUi::StageWonSequence() {
    DataManager& data = *dataManager;
    hintButton->Hide();
    levelDesc->text = OvrinSdk::LevelDescription(data.curLevelIndex + 1);
    // Zeroed before the panel is switched on, so neither block shows at full opacity ahead of the
    // fade.
    aniTop->alpha = 0;
    aniMid->alpha = 0;
    const Channel channel = LumoChannel::Instance()->channel();
    // The result panel's art, let go while the stage played, decodes while the win plays.
    engine::PrefetchArtBeneath(*settleUI.Get());
    co_await engine::WaitSeconds(kWinPanelDelay);
    eventManager->erasingEvents->OnLevelWon2.Raise();
    settleUI->SetActive(true);
    co_await engine::WaitSeconds(kBlockFadeDelay);
    // From 0 at 0.05 a pass this takes about 20 frames, however long they are; it goes on until
    // both blocks reach 1.
    while (aniTop->alpha < 1 || aniMid->alpha < 1) {
        aniTop->alpha += kBlockFadeStep;
        aniMid->alpha += kBlockFadeStep;
        co_await engine::NextFrame();  // one frame's time step
    }
    co_await engine::WaitSeconds(kNextButtonDelay);
    nextButton->gameObject()->SetActive(true);
    nextButton->Show();
    // On the oppo channel the ad comes with the next button; OnNextButtonClicked returns early
    // there and shows its own ad on the other channels only.
    if (channel == Channel::oppo && LumoAds::IsEnabledAtLevel(kLevelUpOppoAd, data.LevelNum() - 1))
        LumoManager::Instance()->ShowAD(kLevelUpOppoAd);
}

void ErasingUi::OnNextButtonClicked() {
    if (_stageFinishing) return;  // the stage is already on its way out
    // Set ahead of FinishStage: should a stage load within that call, OnStageLoaded clears the
    // flag, and setting it afterwards would block the next button for the whole new stage.
    _stageFinishing = true;
    eventManager->erasingEvents->FinishStage();
    if (LumoChannel::Instance()->channel() == Channel::oppo) return;
    if (LumoAds::IsEnabledAtLevel(kLevelWinAd, dataManager->LevelNum() - 1))
        LumoManager::Instance()->ShowAD(kLevelWinAd);
}

// ---- hint, dimming, no-ads, pop-ups -------------------------------------------------------------

void ErasingUi::OnHintButtonClicked() {
    ErasingEvents& erasing = *eventManager->erasingEvents;
    if (!erasing.OnHintClicked.Empty()) erasing.OnHintClicked.Raise();
}

void ErasingUi::HideHintButton() {
    hintButton->SetStateWithNoAnim(false);
}

void ErasingUi::AlphaImageState(bool state) {
    _alphaRoutine.Start(alphaImage->AlphaImageAnim(state));
}

void ErasingUi::CheckNoAdsButtonState() {
    // Can only hide the button; without premium its state is left as it is.
    if (OvrinSdk::IsPremium()) noAdsButton->SetStateWithNoAnim(false);
}

void ErasingUi::OnNoAdsButtonClicked() {
    eventManager->settingsEvents->NoAdsClicked.Raise();
    // The event has gone out by now, so a missing manager costs only the toast.
    if (LumoManager* lumo = LumoManager::Instance().Get())
        lumo->ShowStorePageToast("no_ads_button");
}

void ErasingUi::OnNoAdsWasBought() {
    noAdsButton->SetStateWithNoAnim(false);
}

void ErasingUi::ShowBadConnectionPopUp() {
    if (badConnectionPopUp) badConnectionPopUp->Show();
}

void ErasingUi::ShowNoConnectionPopUp() {
    if (noConnectionPopUp) noConnectionPopUp->Show();
}

// ---- tester controls ----------------------------------------------------------------------------

void ErasingUi::OnCutLvBtnClick() {
    DataManager& data = *dataManager;
    // Index 5 goes to 4; index 0 stays at 0 rather than turning negative.
    data.SetLevelIndex(data.LevelIndex() - 1 < 0 ? 0 : data.LevelIndex() - 1);
    eventManager->erasingEvents->FinishStage();
}

void ErasingUi::OnAddLvBtnClick() {
    dataManager->SetLevelIndex(dataManager->LevelIndex() + 1);
    eventManager->erasingEvents->FinishStage();
}

std::optional<int> ErasingUi::ParseLevelInput(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but never resets it, so an old ERANGE would reject good
    // input.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE) return std::nullopt;
    for (const char* p = end; *p; ++p)
        if (*p != ' ' && *p != '\t') return std::nullopt;
    // long long has at least 64 bits, so 3000000000 parses without ERANGE and is turned away here.
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// By value: onEndEdit binds methods that take its value type.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void ErasingUi::OnLvInputChanged(std::string text) {
    const std::optional<int> value = ParseLevelInput(text);
    // Levels are typed from 1 and stored from 0, so 7 becomes index 6. Unreadable text, 0 and
    // negatives leave the stage running.
    if (!value || *value <= 0) return;
    dataManager->SetLevelIndex(*value - 1);
    eventManager->erasingEvents->FinishStage();
}

void ErasingUi::OnChangeLanguageClick() {
    OvrinConfig& config = OvrinSdk::Config();
    config.overrideSystemLanguage = config.overrideSystemLanguage == OvrinLanguage::English
                                        ? OvrinLanguage::ChineseSimplified
                                        : OvrinLanguage::English;
    OvrinSdk::ChangeLanguage(config.overrideSystemLanguage);
    // The title and level label are localised only in StageLoadedSequence, so the new language
    // reaches them with the next stage.
    eventManager->erasingEvents->FinishStage();
}

}  // namespace game
