#include "channel/channel_types.h"

#include "app/event_manager.h"
#include "channel/lumo_channel.h"
#include "channel/lumo_manager.h"
#include "engine/assets/reflection.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"
#include "ui/float_text.h"

namespace game {

void RegisterChannelTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.Component<LumoChannel>("LumoChannel")
        .Field("isTest", &LumoChannel::isTest)
        .Field("isPingCe", &LumoChannel::isPingCe);
    r.Component<LumoManager>("LumoManager")
        .Field("pushItem", &LumoManager::pushItem)
        .Field("load_msg", &LumoManager::load_msg)
        .Field("quitObj", &LumoManager::quitObj)
        .Field("vivoFkObj", &LumoManager::vivoFkObj)
        .Field("vivoEmail", &LumoManager::vivoEmail)
        .Field("floatText", &LumoManager::floatText)
        .Field("Banner", &LumoManager::Banner)
        .Field("m_eventManager", &LumoManager::m_eventManager)
        .Field("quitCloseButton", &LumoManager::quitCloseButton)
        .Field("quitGameButton", &LumoManager::quitGameButton)
        .Field("vivoFkCloseButton", &LumoManager::vivoFkCloseButton);
}

}  // namespace game
