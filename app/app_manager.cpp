/*
 * Starts the managers one after another, then the UI event system, and finally announces that the
 * game is loaded. Traced opens each step and, through gStep, closes the timing of the one before.
 * An exception from a step leaves the later ones unrun, so OnGameLoaded is not raised.
 */
#include "app/app_manager.h"

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "app/ui_manager.h"
#include "engine/core/input.h"
#include "engine/core/startup_profile.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "feedback/sound_manager.h"
#include "feedback/vibration_manager.h"
#include "levels/level_manager.h"
#include "publishing/analytics_manager.h"
#include "publishing/connection_manager.h"
#include "publishing/ovrin_controller.h"
#include "ui/rate_us_manager.h"

namespace game {
namespace {

// The step running now, which the start-up profile times when the next one begins.
const char* gStep = "the scene up to the app manager";

// One "init" trace line per start-up step, so a run shows the sequence.
void Traced(const char* name) {
    // gStep still names the step that has just ended; were it set first, the time would go to the
    // wrong step.
    engine::StartupProfile::Mark(gStep);
    gStep = name;
    engine::Trace::Emit("init", {{"name", name}});
}

}  // namespace

void AppManager::Init() {
    engine::Time::SetTargetFrameRate(60);
    engine::Input::SetMultiTouchEnabled(false);
    Traced("EventManager");
    // Must come before UiManager::Init, which adds a handler through erasingEvents: that reference
    // is empty until this call and would throw.
    eventManager->Init();
    Traced("DataManager");
    dataManager->Init();
    Traced("LevelManager");
    levelManager->Init();
    Traced("UiManager");
    uiManager->Init();
    Traced("SoundManager");
    soundManager->Init();
    Traced("VibrationManager");
    vibrationManager->Init();
    Traced("ConnectionManager");
    connectionManager->Init();
    Traced("RateUsManager");
    rateUsManager->Init();
    Traced("OvrinController");
    ovrinController->Init();
    Traced("AnalyticsManager");
    analyticsManager->Init();
    Traced("EventSystem");
    if (!eventSystem) throw engine::MissingReferenceError("ObjectTemplate");
    eventSystem->Instantiate();
    eventManager->OnGameLoaded.Raise();
    // No Traced call follows to close the last step, so it is marked by hand.
    engine::StartupProfile::Mark("EventSystem, game loaded (music)");
}

}  // namespace game
