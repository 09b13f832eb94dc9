// A channel manager (LumoManager) wired as the game scene wires it, for the channel tests: its
// advert slots (push item, native advert), quit dialog with its two buttons, vivo feedback panel
// with its e-mail label and close button, and banner, all built asleep under one root so that
// the caller can set what else it needs before waking it with `root->SetActive(true)`.
#pragma once

#include "app/event_manager.h"
#include "channel/lumo_manager.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"

namespace game::testsupport {

struct ChannelManagerRig {
    engine::GameObject* root = nullptr;  // inactive until the caller wakes it
    LumoManager* manager = nullptr;
};

// Builds the manager in the current world, its hub `events` (which must outlive the world).
inline ChannelManagerRig BuildChannelManager(EventManager& events) {
    using engine::GameObject;
    GameObject* root = GameObject::Create("LumoManager");
    root->SetActive(false);
    auto child = [](const char* name, GameObject* parent) {
        return GameObject::Create(name, parent->transform());
    };
    auto* m = root->AddComponent<LumoManager>();
    m->m_eventManager = &events;
    m->pushItem = child("PushItem", root)->AddComponent<engine::RectTransform>();
    m->load_msg = child("NativeAd", root)->AddComponent<engine::RectTransform>();
    m->quitObj = child("QuitDialog", root);
    m->quitCloseButton = child("Continue", m->quitObj.Get())->AddComponent<engine::Button>();
    m->quitGameButton = child("Quit", m->quitObj.Get())->AddComponent<engine::Button>();
    m->vivoFkObj = child("VivoFeedback", root);
    m->vivoEmail = child("Email", m->vivoFkObj.Get())->AddComponent<engine::TextLabel>();
    m->vivoFkCloseButton = child("Close", m->vivoFkObj.Get())->AddComponent<engine::Button>();
    m->Banner = child("Banner", root);
    return {root, m};
}

}  // namespace game::testsupport
