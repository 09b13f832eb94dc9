/*
 * Drives the inherited fade and the optional circle together, with the OK button subscribed in
 * Awake and unsubscribed in OnDestroy.
 */
#include "publishing/connection_pop_up.h"

#include "ui/button_controller.h"
#include "ui/small_animation.h"

namespace game {

void ConnectionPopUp::Awake() {
    BasePopUp::Awake();
    okButton->OnClicked.Add(this, &ConnectionPopUp::Hide);
    // The circle runs only while the pop-up is shown.
    if (animCircle) animCircle->SetEnabled(false);
}

void ConnectionPopUp::OnDestroy() {
    // The button may already be gone at this point, so the reference is tested first.
    if (okButton) okButton->OnClicked.Remove(this, &ConnectionPopUp::Hide);
}

void ConnectionPopUp::Show() {
    StartFade(true);
    if (animCircle) animCircle->SetEnabled(true);
}

void ConnectionPopUp::Hide() {
    StartFade(false);
    if (animCircle) animCircle->SetEnabled(false);
}

}  // namespace game
