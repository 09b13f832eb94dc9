/*
 * Binds the names the asset loader looks up to OvrinController and its two asset references; the
 * state of a pending rewarded request is left unregistered.
 */
#include "publishing/ad_controller_types.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/reflection.h"
#include "publishing/ovrin_controller.h"

namespace game {

void RegisterAdControllerTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Asset<OvrinController>("OvrinController")
        .Field("m_eventManager", &OvrinController::m_eventManager)
        .Field("dataManager", &OvrinController::dataManager);
}

}  // namespace game
