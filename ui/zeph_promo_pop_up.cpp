/*
 * Connects the promotion pop-up's two buttons: one opens the store link and then closes, the other
 * just closes.
 */
#include "ui/zeph_promo_pop_up.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/os.h"
#include "ui/button_controller.h"

namespace game {

void ZephPromoPopUp::Start() {
    m_playButton.Required()->OnClicked.Add(this, &ZephPromoPopUp::OpenStore);
    m_closeButton.Required()->OnClicked.Add(this, &ZephPromoPopUp::Close);
}

void ZephPromoPopUp::OpenStore() {
    if (storeLink.empty()) {
        engine::Log::Warning("ZephPromoPopUp: no store link set; nothing to open");
    } else {
        engine::Os::OpenUrl(storeLink);
    }
    // Runs after both branches, so the play button takes the pop-up down even when no link is set.
    Close();
}

void ZephPromoPopUp::Close() {
    engine::World::Current().Destroy(gameObject());
}

}  // namespace game
