/*
 * Maps the connectivity classes to the names the loader knows them by, with the pop-up's entry
 * extending that of BasePopUp.
 */
#include "publishing/connection_types.h"

#include "app/event_manager.h"
#include "engine/assets/reflection.h"
#include "publishing/connection_manager.h"
#include "publishing/connection_pop_up.h"
#include "ui/button_controller.h"
#include "ui/small_animation.h"

namespace game {

void RegisterConnectionTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Asset<ConnectionManager>("ConnectionManager").Field("m_events", &ConnectionManager::m_events);
    // No fields are bound: the checker is added in code by ConnectionManager::Init.
    r.Component<ConnectionChecker>("ConnectionChecker");
    r.Component<ConnectionPopUp>("ConnectionPopUp")
        .Base<BasePopUp>()
        .Field("okButton", &ConnectionPopUp::okButton)
        .Field("animCircle", &ConnectionPopUp::animCircle);
}

}  // namespace game
