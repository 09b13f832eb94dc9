#include "channel/lumo_advert_card.h"

#include <cmath>

#include "channel/lumo_sdk.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/platform/os.h"
#include "publishing/ovrin_sdk.h"

namespace game {

void LumoAdvertCard::Update() {
    engine::GameObject& shownCard = *card.Required();
    const std::string open = engine::Os::Headless() ? std::string() : LumoAds::OpenFullScreen();
    if (open.empty()) {
        if (!_shown.empty()) shownCard.SetActive(false);
        _shown.clear();
        return;
    }
    if (open != _shown) {
        _shown = open;
        _openedAt = engine::Time::UnscaledTime();
        _secondsLeft = -1;
        if (placement) placement->text = OvrinSdk::LocalizedText(kPlacementKey, &open);
        shownCard.SetActive(true);
    }
    const double seconds = engine::Settings::GetDouble("channel.ad_seconds");
    const int left = std::max(
        0, static_cast<int>(std::ceil(seconds - (engine::Time::UnscaledTime() - _openedAt))));
    if (left != _secondsLeft && countdown) {
        _secondsLeft = left;
        const std::string number = std::to_string(left);
        countdown->text = OvrinSdk::LocalizedText(kCountdownKey, &number);
    }
}

}  // namespace game
