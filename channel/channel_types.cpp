#include "channel/channel_types.h"

#include "app/event_manager.h"
#include "channel/lumo_advert_card.h"
#include "channel/lumo_channel.h"
#include "channel/lumo_data_manager.h"
#include "channel/lumo_manager.h"
#include "channel/lumo_screens.h"
#include "engine/assets/reflection.h"
#include "engine/audio/audio_source.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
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
    // No scene carries it yet (nothing of this game shows its gifts or fans); registered so
    // that a screen which does can place it.
    r.Component<LumoDataManager>("LumoDataManager");

    // ---- the channel screens --------------------------------------------------------------------
    r.Component<LumoLoadingScene>("LumoLoadingScene")
        .Field("txt", &LumoLoadingScene::txt)
        .Field("fillImg", &LumoLoadingScene::fillImg);
    r.Component<LumoAdvertCard>("LumoAdvertCard")
        .Field("card", &LumoAdvertCard::card)
        .Field("placement", &LumoAdvertCard::placement)
        .Field("countdown", &LumoAdvertCard::countdown);
    r.Component<LumoStartUI>("LumoStartUI").Field("startBtn", &LumoStartUI::startBtn);
    r.Component<LumoOppoMoreGameBtn>("LumoOppoMoreGameBtn")
        .Field("btnCom", &LumoOppoMoreGameBtn::btnCom)
        .Field("oppoTxt", &LumoOppoMoreGameBtn::oppoTxt);
    r.Component<LumoVivoFeedbackBtn>("LumoVivoFeedbackBtn")
        .Field("btnCom", &LumoVivoFeedbackBtn::btnCom);
    r.Component<PrivacyPolicyButton>("PrivacyPolicyButton")
        .Field("ppBtn", &PrivacyPolicyButton::ppBtn);
    r.Component<UserAgreementButton>("UserAgreementButton")
        .Field("uaBtn", &UserAgreementButton::uaBtn);
    r.Component<LumoPushItemLimit>("LumoPushItemLimit");
    r.Component<LumoShowNative>("LumoShowNative");
    r.Component<LumoAudioManager>("LumoAudioManager")
        .Field("audioSource", &LumoAudioManager::audioSource);
}

}  // namespace game
