#include "ui/rate_us_manager.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "publishing/ovrin_controller.h"

namespace game {

void RateUsManager::Init() {
    // The hub's groups are new at every entry into the game scene, and so are our handlers.
    _checks = 1;
    _shows = 0;
    m_events->erasingEvents->OnLevelFinished.Add(this, &RateUsManager::Check);
}

void RateUsManager::Check() {
    const int level = m_data->LevelNum();
    if (level == m_rateUsLevel) {
        m_events->erasingEvents->OnLevelWon.Add(this, &RateUsManager::Show);
        ++_shows;
        if (!rateUsPrefab) throw engine::MissingReferenceError("ObjectTemplate");
        rateUsPrefab->Instantiate();
    } else if (level > m_rateUsLevel) {
        m_events->erasingEvents->OnLevelFinished.Remove(this, &RateUsManager::Check);
        _checks = 0;
    }
}

void RateUsManager::Show() {
    m_ovrinController->ShowRateUsPopup();
    // The SDK's prompt is inert in this edition: the game's own pop-up asks the player.
    if (!m_events->ShowRateUs.Empty()) m_events->ShowRateUs.Raise();
    Unsubscribe();
}

void RateUsManager::Unsubscribe() {
    m_events->erasingEvents->OnLevelFinished.Remove(this, &RateUsManager::Check);
    m_events->erasingEvents->OnLevelWon.Remove(this, &RateUsManager::Show);
    _checks = 0;
    if (_shows > 0) --_shows;
}

}  // namespace game
