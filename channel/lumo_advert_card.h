// LumoAdvertCard: what a tester at a window sees while the channel SDK shows a full-screen
// advert: a card over the whole screen naming the advert's position and counting down the
// seconds it stays open ("channel.ad_seconds"). The card swallows presses like a real advert.
// Headless runs show nothing (their adverts close at once).
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/ui/text_label.h"

namespace game {

class LumoAdvertCard : public engine::Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    engine::Ref<engine::GameObject> card;      // shown while an advert is open (required)
    engine::Ref<engine::TextLabel> placement;  // "Advert: <position>"
    engine::Ref<engine::TextLabel> countdown;  // whole seconds left

    static constexpr const char* kPlacementKey = "advert_card_placement";
    static constexpr const char* kCountdownKey = "advert_card_countdown";

  protected:
    void Update() override;

  private:
    std::string _shown;     // the position on the card; "" while hidden
    double _openedAt = 0;   // real time the card appeared
    int _secondsLeft = -1;  // as written on the card
};

}  // namespace game
