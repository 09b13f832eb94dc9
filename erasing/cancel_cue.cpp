/*
 * Plays a short sideways shake, with a colour flash when the attempt was spoilt, on one sprite at
 * a time. A canceled attempt stores the sprite's position and colour at rest, Update works out
 * each frame from those stored values and the elapsed time, and Settle writes them back, so
 * repeated cues don't add up to a drift.
 */
#include "erasing/cancel_cue.h"

#include <cmath>

#include "app/event_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "erasing/erasing_logic.h"
#include "feedback/sound_manager.h"

namespace game {

void CancelCue::Awake() {
    if (!eventManager || !eventManager->erasingEvents) return;
    eventManager->erasingEvents->OnAttemptCanceled.Add(this, &CancelCue::OnAttemptCanceled);
    eventManager->erasingEvents->OnLevelStarted.Add(this, &CancelCue::Settle);
}

void CancelCue::OnDestroy() {
    Settle();
}

void CancelCue::OnAttemptCanceled() {
    if (!erasingLogic) return;
    const ErasingLogic::CanceledAttempt& attempt = erasingLogic->LastCanceled();
    // Must run before the rest values are read below: if the same object is still shaking, its
    // shifted place and reddened colour would be stored as its rest state.
    Settle();
    if (attempt.spoilt && soundManager) soundManager->FailSound();
    engine::SpriteRenderer* touched = attempt.touched.Get();
    if (!touched) return;  // a press on nothing in particular
    target_ = touched;
    restPosition_ = touched->transform()->LocalPosition();
    restColor_ = touched->color;
    flashing_ = attempt.spoilt;
    duration_ = flashing_ ? kSpoiltSeconds : kGentleSeconds;
    amplitude_ = flashing_ ? kSpoiltAmplitude : kGentleAmplitude;
    elapsed_ = 0;
}

void CancelCue::Update() {
    engine::SpriteRenderer* r = target_.Get();
    if (!r) return;
    elapsed_ += engine::Time::UnscaledDeltaTime();
    if (elapsed_ >= duration_) {
        Settle();
        return;
    }
    const float left = 1.0f - elapsed_ / duration_;  // the shake dies away
    const float phase = elapsed_ * kShakesPerSecond * 2.0f * 3.14159265f;
    const float dx = amplitude_ * left * std::sin(phase);
    r->transform()->SetLocalPosition({restPosition_.x + dx, restPosition_.y, restPosition_.z});
    if (flashing_) {
        // Squared, the tint fades faster than the shake: halfway through, left is 0.5 and k is
        // 0.25, so green stands at 1 - 0.65 * 0.25, about 0.84 of its rest value.
        const float k = left * left;
        r->color = {restColor_.r + (kFlash.r * restColor_.r - restColor_.r) * k,
                    restColor_.g + (kFlash.g * restColor_.g - restColor_.g) * k,
                    restColor_.b + (kFlash.b * restColor_.b - restColor_.b) * k, restColor_.a};
    }
}

void CancelCue::Settle() {
    if (engine::SpriteRenderer* r = target_.Get()) {
        r->transform()->SetLocalPosition(restPosition_);
        r->color = restColor_;
    }
    target_ = nullptr;
    flashing_ = false;
}

}  // namespace game
