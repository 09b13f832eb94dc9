/*
 * Exposes only the two asset references of AnalyticsManager by name; its measurement fields are
 * not registered and start from their in-class defaults.
 */
#include "publishing/analytics_types.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/reflection.h"
#include "publishing/analytics_manager.h"

namespace game {

void RegisterAnalyticsTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Asset<AnalyticsManager>("AnalyticsManager")
        .Field("m_eventManager", &AnalyticsManager::m_eventManager)
        .Field("m_dataManager", &AnalyticsManager::m_dataManager);
}

}  // namespace game
