#include "publishing/ovrin_controller.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/core/world.h"
#include "publishing/ovrin_sdk.h"

namespace game {
namespace {

// Raising means invoking the list when it has a subscriber, nothing otherwise.
void RaiseIfAny(engine::CallbackList& list) {
    if (!list.Empty()) list.Raise();
}

}  // namespace

void OvrinController::Init() {
    AdEvents& ads = *m_eventManager->adEvents;
    ads.PingFailed.Add(this, &OvrinController::ShowNoConnectionPopUp);
    ads.PingResolved.Add(this, &OvrinController::WaitBeforeBadConnectionPopUp);
}

bool OvrinController::IsRewardedAvailable(const std::string& placement) {
    if (rewardedAvailability) return rewardedAvailability(placement);
    return OvrinSdk::IsRewardedAvailable(placement);
}

void OvrinController::ShowReward(const std::string& placement,
                                 std::function<void(bool success)> callback) {
    currAdPlace = placement;
    currCallback = std::move(callback);
    RaiseIfAny(m_eventManager->adEvents->PingStarted);
}

bool OvrinController::IsInterstitialAvailable(const std::string& placement) {
    return OvrinSdk::IsInterstitialAvailable(placement) && !OvrinSdk::IsPremium();
}

// The callback is unused; the signature is the one the game calls.
void OvrinController::ShowInterstitial(
    const std::string& placement,
    std::function<void()> /*isCloseCallback*/) {  // NOLINT(performance-unnecessary-value-param)
    if (dataManager->LevelNum() < kFirstInterstitialLevel) return;
    if (!IsInterstitialAvailable(placement)) return;
    RaiseIfAny(m_eventManager->adEvents->OnInterstitialStarted);
    EventManager* hub = m_eventManager.Required();
    OvrinSdk::ShowInterstitial(placement,
                               [hub] { RaiseIfAny(hub->adEvents->OnInterstitialFinished); });
}

void OvrinController::ShowRateUsPopup() {
    OvrinSdk::ShowRatePrompt();
}

void OvrinController::ShowNoConnectionPopUp() {
    RaiseIfAny(m_eventManager->adEvents->NoConnectionPopUp);
}

void OvrinController::ShowBadConnectionPopUp() {
    RaiseIfAny(m_eventManager->adEvents->BadConnectionPopUp);
}

void OvrinController::WaitBeforeBadConnectionPopUp() {
    engine::World::Current().StartAsync(AvailabilitySequence());
}

// Up to three questions with two waits between them; the placement and callback are read from
// the fields each time, so a newer request's values win.
engine::Async OvrinController::AvailabilitySequence() {
    for (int question = 0; question < 3; ++question) {
        if (question > 0) co_await engine::Delay(kRetryDelay);
        if (IsRewardedAvailable(currAdPlace.value_or(""))) {
            ShowCurrentReward();
            co_return;
        }
    }
    if (dataManager->GameSegment()) ShowBadConnectionPopUp();
}

void OvrinController::ShowCurrentReward() {
    if (!dataManager->GameSegment()) return;
    OvrinSdk::ShowRewarded(currAdPlace.value_or(""), currCallback);
    RaiseIfAny(m_eventManager->adEvents->OnRewardVideoStarted);
}

}  // namespace game
