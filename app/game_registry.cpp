#include "app/game_registry.h"

#include "app/app_types.h"
#include "channel/channel_types.h"
#include "channel/lumo_data_manager.h"
#include "channel/lumo_manager.h"
#include "engine/render/text.h"
#include "erasing/erasing_types.h"
#include "feedback/feedback_types.h"
#include "levels/level_types.h"
#include "publishing/ad_controller_types.h"
#include "publishing/analytics_types.h"
#include "publishing/connection_manager.h"
#include "publishing/connection_types.h"
#include "publishing/ovrin_app.h"
#include "publishing/publishing_types.h"
#include "ui/text_style_types.h"
#include "ui/ui_game_types.h"
#include "ui/widget_types.h"

namespace game {

void RegisterGameTypes() {
    RegisterLevelTypes();
    RegisterErasingTypes();
    RegisterFeedbackTypes();
    RegisterAdControllerTypes();
    RegisterAnalyticsTypes();
    RegisterUiGameTypes();
    RegisterChannelTypes();
    RegisterWidgetTypes();
    RegisterConnectionTypes();
    RegisterAppTypes();
    RegisterTextStyleTypes();
    RegisterPublishingTypes();
}

void DeclareGameSettings() {
    OvrinApp::DeclareSettings();
    LumoManager::DeclareSettings();
    LumoDataManager::DeclareSettings();
    ConnectionManager::DeclareSettings();
}

void OnApplicationStart() {
    // A Chinese text in the Latin style (a tester's language switch, an English device reading
    // Chinese texts) takes the characters the Latin face lacks from the Chinese style's face.
    engine::TextRenderer::SetFallbackFont("Noto Sans CJK SC", "zh-cn");
    OvrinApp::init();
}

}  // namespace game
