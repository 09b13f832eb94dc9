/*
 * Passes start-up on to the game: type registration becomes one call per subsystem, no run
 * settings are declared, and application start runs the app's init.
 */
#include "tools/runner/game_registry.h"

#include "app/app_types.h"
#include "erasing/erasing_types.h"
#include "feedback/feedback_types.h"
#include "levels/level_types.h"
#include "publishing/ovrin_app.h"

namespace game {

void RegisterGameTypes() {
    RegisterLevelTypes();
    RegisterErasingTypes();
    RegisterFeedbackTypes();
    RegisterAppTypes();
}

void DeclareGameSettings() {}

void OnApplicationStart() { OvrinApp::init(); }

}  // namespace game
