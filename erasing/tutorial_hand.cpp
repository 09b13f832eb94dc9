#include "erasing/tutorial_hand.h"

#include <algorithm>
#include <cmath>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/sprite_renderer.h"
#include "erasing/interactable_area.h"

namespace game {

void TutorialHand::Awake() {
    renderer_ = GetComponent<engine::SpriteRenderer>();
    if (renderer_) renderer_->SetEnabled(false);
    if (eventManager && eventManager->erasingEvents) {
        eventManager->erasingEvents->OnLevelStarted.Add(this, &TutorialHand::OnLevelStarted);
        eventManager->erasingEvents->OnLevelWon.Add(this, &TutorialHand::Hide);
    }
}

void TutorialHand::OnLevelStarted() {
    Hide();
    if (!renderer_ || !dataManager || dataManager->LevelNum() != kLevel) return;
    const LevelData& data = dataManager->levelData;
    if (data.ArrayOfErasingSpriteRenderers.empty() || !data.ArrayOfErasingSpriteRenderers[0])
        return;
    // Across the middle of the first object, a little below its centre line.
    const engine::Bounds b = data.ArrayOfErasingSpriteRenderers[0]->Bounds();
    const float reach = b.extents.x * 0.55f;
    const float y = b.center.y - b.extents.y * 0.15f;
    from_ = {b.center.x - reach, y};
    to_ = {b.center.x + reach, y};
    elapsed_ = 0;
    showing_ = true;
    engine::Log::Info("tutorial hand shown");
}

void TutorialHand::Hide() {
    if (showing_) engine::Log::Info("tutorial hand hidden");
    showing_ = false;
    if (renderer_) renderer_->SetEnabled(false);
}

void TutorialHand::Update() {
    if (!showing_) return;
    if (interactableArea &&
        interactableArea->inInteractableArea) {  // the first press on the picture
        Hide();
        return;
    }
    elapsed_ += engine::Time::UnscaledDeltaTime();
    const float t = std::fmod(elapsed_, kCycleSeconds);
    // 0-0.35 s comes down and presses, 0.35-1.75 s drags across and back, 1.75-2.1 s lifts,
    // then rests unseen until the next round.
    float along = 0, press = 0, alpha = 1;
    if (t < 0.35f) {
        press = t / 0.35f;
        alpha = press;
    } else if (t < 1.75f) {
        const float u = (t - 0.35f) / 1.4f;
        along =
            0.5f - 0.5f * std::cos(u * 2.0f * 3.14159265f * 0.75f);  // across, and a little back
        press = 1;
    } else if (t < 2.1f) {
        along = 0.5f - 0.5f * std::cos(2.0f * 3.14159265f * 0.75f);
        press = 1.0f - (t - 1.75f) / 0.35f;
        alpha = press;
    } else {
        alpha = 0;
    }
    const engine::Vector2 tip = from_ + (to_ - from_) * along;
    engine::Transform& tr = *transform();
    const float scale = 0.5f * (1.0f - 0.12f * press);  // a press squashes it a little
    tr.SetLocalScale({scale, scale, 1});
    tr.SetPosition({tip.x - kTipFromCentre.x * scale,
                    tip.y - kTipFromCentre.y * scale + 0.15f * (1.0f - press), 0});
    renderer_->color.a = alpha;
    renderer_->SetEnabled(alpha > 0);
}

}  // namespace game
