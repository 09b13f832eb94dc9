/*
 * Runs the rating pop-up from its wiring to its end. Start connects the hub, stars and buttons and
 * fills the texts; ShowRateUs then starts Presentation, which fades the pop-up in and later brings
 * up the close button. Both buttons lead to Hide, which stops a pending presentation and starts a
 * fade-out with a callback that destroys the object, so a pop-up serves one showing.
 */
#include "ui/rate_us_popup.h"

#include <utility>

#include "app/event_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/os.h"
#include "publishing/ovrin_sdk.h"
#include "ui/button_controller.h"
#include "ui/stars_bar.h"

namespace game {

std::string RateUsPopup::GooglePlayLink() {
    return "https://play.google.com/store/apps/details?id=" + engine::Os::ApplicationIdentifier();
}

// ---- set-up -------------------------------------------------------------------------------------

void RateUsPopup::Start() {
    _eventManager->ShowRateUs.Add(this, &RateUsPopup::Show);
    m_stars->Rated.Add(this, &RateUsPopup::OnRated);
    m_rateButton->OnClicked.Add(this, &RateUsPopup::Submit);
    m_closeButton->OnClicked.Add(this, &RateUsPopup::Hide);
    headerText->text = OvrinSdk::LocalizedText(headerId);
    rateUsText->text = OvrinSdk::LocalizedText(rateUsId);
    engine::Log::Info(headerText->text);
}

// ---- presentation -------------------------------------------------------------------------------

void RateUsPopup::Show() {
    // Raised again (several armed pop-ups), the presentation starts over rather than twice.
    if (_presentation) StopCoroutine(_presentation);
    _presentation = StartCoroutine(Presentation());
}

engine::Coroutine RateUsPopup::Presentation() {
    // Input is switched on before the wait, so the group already takes pointer hits during the
    // second before the fade-in.
    _canvasGroup->interactable = true;
    _canvasGroup->blocksRaycasts = true;
    co_await engine::WaitSecondsRealtime(kShowDelay);
    StartFade(true);
    m_closeButton->SetStateWithNoAnim(false);
    co_await engine::WaitSecondsRealtime(kCloseButtonDelay);
    // The button is checked again because it may have been destroyed during the 3 s wait.
    if (m_closeButton) m_closeButton->Show();
}

// ---- choosing and leaving -----------------------------------------------------------------------

void RateUsPopup::OnRated() {
    m_rateButton->SetOnOffSprite(true);
    m_rateButton->SetRaycastTarget(true);
}

bool RateUsPopup::CanReview() const {
    return m_stars->Rating() > 3;
}

void RateUsPopup::Review() const {
    engine::Os::OpenUrl(GooglePlayLink());
}

// A rating of 4 opens the store page and then hides the pop-up; 3, or 0 for no star chosen, only
// hides it.
void RateUsPopup::Submit() {
    if (m_stars->Rating() != 0 && CanReview()) Review();
    Hide();
}

void RateUsPopup::Hide() {
    // A presentation still waiting would fade the pop-up back in over the hide.
    if (_presentation) StopCoroutine(std::exchange(_presentation, {}));
    StartFade(false, [this] { engine::World::Current().Destroy(gameObject()); });
}

}  // namespace game
