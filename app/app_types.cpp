/*
 * Tells the type registry which asset and component types the application frame has and which of
 * their members it can reach by name. Asset or Component names a type, and the Field calls chained
 * to it pair a text name with a pointer to a member. The compiler checks that the member exists
 * but not that the text beside it fits, so take care when renaming or swapping entries.
 */
#include "app/app_types.h"

#include "app/app_manager.h"
#include "app/config_manager.h"
#include "app/data_manager.h"
#include "app/event_manager.h"
#include "app/startup.h"
#include "app/ui_manager.h"
#include "engine/assets/reflection.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text_label.h"
#include "erasing/erasing_logic.h"
#include "feedback/sound_manager.h"
#include "feedback/vibration_manager.h"
#include "levels/level_manager.h"
#include "levels/level_sequence.h"
#include "publishing/analytics_manager.h"
#include "publishing/connection_manager.h"
#include "publishing/connection_pop_up.h"
#include "publishing/ovrin_controller.h"
#include "ui/alpha_image.h"
#include "ui/button_controller.h"
#include "ui/erasing_ui.h"
#include "ui/localization_style_config.h"
#include "ui/rate_us_manager.h"

namespace game {

void RegisterAppTypes() {
    // Held by reference so that the registrations reach the shared instance and not a local copy.
    auto& r = engine::TypeRegistry::Instance();
    // No fields: Init makes the event groups, and the other lists are constructed with the object.
    r.Asset<EventManager>("EventManager");
    // Only the editor references are registered; the stage state and the active text style are set
    // by code while the game runs.
    r.Asset<DataManager>("DataManager")
        .Field("levelSequence", &DataManager::levelSequence)
        .Field("eventManager", &DataManager::eventManager)
        .Field("defaultLcalizationStyleConfig", &DataManager::defaultLcalizationStyleConfig);
    // The order inside localizationStyleConfig matters, since SetLocalizationStyle picks a style
    // by its position.
    r.Asset<ConfigManager>("ConfigManager")
        .Field("dataManager", &ConfigManager::dataManager)
        .Field("localizationStyleConfig", &ConfigManager::localizationStyleConfig);
    // _totalLevels and _zephPromo are left out because Init and CheckZephOne set them.
    r.Asset<UiManager>("UiManager")
        .Field("dataManager", &UiManager::dataManager)
        .Field("eventManager", &UiManager::eventManager)
        .Field("configManager", &UiManager::configManager)
        .Field("zephPromoPopUp", &UiManager::zephPromoPopUp);
    // This order does not decide the start-up order, which is fixed in AppManager::Init: uiManager
    // is listed ninth here but started fourth.
    r.Asset<AppManager>("AppManager")
        .Field("eventManager", &AppManager::eventManager)
        .Field("dataManager", &AppManager::dataManager)
        .Field("levelManager", &AppManager::levelManager)
        .Field("eventSystem", &AppManager::eventSystem)
        .Field("soundManager", &AppManager::soundManager)
        .Field("vibrationManager", &AppManager::vibrationManager)
        .Field("connectionManager", &AppManager::connectionManager)
        .Field("configManager", &AppManager::configManager)
        .Field("uiManager", &AppManager::uiManager)
        .Field("rateUsManager", &AppManager::rateUsManager)
        .Field("ovrinController", &AppManager::ovrinController)
        .Field("analyticsManager", &AppManager::analyticsManager);
    // No fields: it asks for the scene and assets by name as it runs, and GotoGame fills its
    // loading member.
    r.Component<LoadingScene>("LoadingScene");
    r.Component<ErasingModule>("ErasingModule")
        .Field("erasingLogic", &ErasingModule::erasingLogic)
        .Field("erasingUi", &ErasingModule::erasingUi);
    r.Component<ErasingUi>("ErasingUi")
        .Field("eventManager", &ErasingUi::eventManager)
        .Field("dataManager", &ErasingUi::dataManager)
        .Field("startUIObj", &ErasingUi::startUIObj)
        .Field("settleUI", &ErasingUi::settleUI)
        .Field("nextButton", &ErasingUi::nextButton)
        .Field("hintButton", &ErasingUi::hintButton)
        .Field("noAdsButton", &ErasingUi::noAdsButton)
        .Field("aniTop", &ErasingUi::aniTop)
        .Field("aniMid", &ErasingUi::aniMid)
        .Field("cutLvBtn", &ErasingUi::cutLvBtn)
        .Field("addLvBtn", &ErasingUi::addLvBtn)
        .Field("changeLanguageBtn", &ErasingUi::changeLanguageBtn)
        .Field("inputLv", &ErasingUi::inputLv)
        .Field("levelText", &ErasingUi::levelText)
        .Field("levelNum", &ErasingUi::levelNum)
        .Field("levelDesc", &ErasingUi::levelDesc)
        .Field("badConnectionPopUp", &ErasingUi::badConnectionPopUp)
        .Field("noConnectionPopUp", &ErasingUi::noConnectionPopUp)
        .Field("alphaImage", &ErasingUi::alphaImage)
        .Field("localizationID_Level", &ErasingUi::localizationID_Level)
        .Field("testObj", &ErasingUi::testObj);
    // Loader::Start needs both references: it runs the managers' start-up through appManager, then
    // activates _erasingModule and calls its Init.
    r.Component<Loader>("Loader")
        .Field("appManager", &Loader::appManager)
        .Field("_erasingModule", &Loader::_erasingModule);
}

}  // namespace game
