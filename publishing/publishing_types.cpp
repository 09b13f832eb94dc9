/*
 * Registers the OvrinProgressBar component with the engine's type registry, tying each field name
 * to the member it fills; the strings are independent of the members, so renaming a member in C++
 * leaves the registered name as it was.
 */
#include "publishing/publishing_types.h"

#include "app/config_manager.h"
#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/assets/reflection.h"
#include "publishing/ovrin_progress_bar.h"

namespace game {

void RegisterPublishingTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Component<OvrinProgressBar>("OvrinProgressBar")
        .Field("dataManager", &OvrinProgressBar::dataManager)
        .Field("configManager", &OvrinProgressBar::configManager)
        .Field("eventManager", &OvrinProgressBar::eventManager)
        .Field("_canvasGroup", &OvrinProgressBar::_canvasGroup)
        .Field("m_progressBar", &OvrinProgressBar::m_progressBar)
        .Field("m_label", &OvrinProgressBar::m_label)
        .Field("localId", &OvrinProgressBar::localId);
}

}  // namespace game
