// RateUsPopup: the game's own rate-us pop-up, made from its template by the rate-us manager when
// the player reaches the rate-us level and presented when ShowRateUs is raised. A header, a text,
// a bar of stars, a rate button (usable once a star is chosen; four stars or more open the
// game's store page) and a close button that cannot be used in the first 3 s of the showing.
#pragma once

#include <string>

#include "engine/assets/config_asset.h"
#include "engine/core/coroutine.h"
#include "engine/ui/text_label.h"
#include "ui/base_pop_up.h"

namespace game {

class EventManager;
class StarsBar;
class ButtonController;

class RateUsPopup : public BasePopUp {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    engine::AssetPtr<EventManager> _eventManager;  // event hub (lives for the run)
    engine::Ref<StarsBar> m_stars;
    engine::Ref<ButtonController> m_rateButton;
    engine::Ref<ButtonController> m_closeButton;
    engine::Ref<engine::TextLabel> headerText;
    std::string headerId;  // localisation key of the header
    engine::Ref<engine::TextLabel> rateUsText;
    std::string rateUsId;  // localisation key of the text

    // Seconds from ShowRateUs to the fade-in, and from the fade-in to the close button's.
    static constexpr double kShowDelay = 1.0;
    static constexpr double kCloseButtonDelay = 3.0;

    // The store's app-details web page of this game (application id from the OS).
    static std::string GooglePlayLink();

  protected:
    void Start() override;

  private:
    void Show();
    engine::Coroutine Presentation();
    void OnRated();
    void Submit();
    void Hide();
    bool CanReview() const;
    void Review() const;

    engine::CoroutineHandle _presentation;  // the running presentation, or empty
};

}  // namespace game
