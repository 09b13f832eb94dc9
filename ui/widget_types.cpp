/*
 * Describes the widget, pop-up and rate-us types to the type registry, pairing name strings with
 * member pointers. Scene objects are registered as components, while RateUsManager is registered
 * as an asset. Callback lists such as DragMoved, Clicked and Rated are not bound; code subscribes
 * to them at run time.
 */
#include "ui/widget_types.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/reflection.h"
#include "engine/render/render_fields.h"
#include "publishing/ovrin_controller.h"
#include "ui/base_pop_up.h"
#include "ui/button_controller.h"
#include "ui/hint_button_controller.h"
#include "ui/rate_us_manager.h"
#include "ui/rate_us_popup.h"
#include "ui/slider_controller.h"
#include "ui/stars_bar.h"
#include "ui/zeph_promo_pop_up.h"

namespace game {

void RegisterWidgetTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Component<ButtonController>("ButtonController")
        .Field("m_eventManager", &ButtonController::m_eventManager)
        .Field("m_button", &ButtonController::m_button)
        .Field("onStateSprite", &ButtonController::onStateSprite)
        .Field("offStateSprite", &ButtonController::offStateSprite);
    // One reference is enough, because the controller's range, value and active switch are all
    // read from and written to the wrapped slider.
    r.Component<SliderController>("SliderController").Field("slider", &SliderController::slider);
    r.Component<HintButtonController>("HintButtonController")
        .Field("eventManager", &HintButtonController::eventManager)
        .Field("hintButton", &HintButtonController::hintButton)
        .Field("loadingSpinner", &HintButtonController::loadingSpinner);
    r.Component<BasePopUp>("BasePopUp").Field("_canvasGroup", &BasePopUp::_canvasGroup);
    // `image` and `button` are left out because OnEnable looks them up on the star's own object.
    r.Component<StarItem>("StarItem")
        .Field("m_emptySprite", &StarItem::m_emptySprite)
        .Field("m_fullSprite", &StarItem::m_fullSprite)
        .Field("m_defaultState", &StarItem::m_defaultState);
    // The order of this list carries meaning: the star at index 0 rates 1, the one at index 4
    // rates 5.
    r.Component<StarsBar>("StarsBar").Field("m_stars", &StarsBar::m_stars);
    // Names BasePopUp as its base, which is registered above with `_canvasGroup`; that field is
    // therefore not repeated in this list.
    r.Component<RateUsPopup>("RateUsPopup")
        .Base<BasePopUp>()
        .Field("_eventManager", &RateUsPopup::_eventManager)
        .Field("m_stars", &RateUsPopup::m_stars)
        .Field("m_rateButton", &RateUsPopup::m_rateButton)
        .Field("m_closeButton", &RateUsPopup::m_closeButton)
        .Field("headerText", &RateUsPopup::headerText)
        .Field("headerId", &RateUsPopup::headerId)
        .Field("rateUsText", &RateUsPopup::rateUsText)
        .Field("rateUsId", &RateUsPopup::rateUsId);
    // No base is named here, since this pop-up derives directly from engine::Behaviour and not
    // from BasePopUp.
    r.Component<ZephPromoPopUp>("ZephPromoPopUp")
        .Field("m_playButton", &ZephPromoPopUp::m_playButton)
        .Field("m_closeButton", &ZephPromoPopUp::m_closeButton)
        .Field("storeLink", &ZephPromoPopUp::storeLink);
    r.Asset<RateUsManager>("RateUsManager")
        .Field("m_events", &RateUsManager::m_events)
        .Field("m_data", &RateUsManager::m_data)
        .Field("m_ovrinController", &RateUsManager::m_ovrinController)
        .Field("rateUsPrefab", &RateUsManager::rateUsPrefab);
}

}  // namespace game
