/*
 * Fades a pop-up's canvas group from whatever alpha it has, with StartFade keeping the handle of
 * the one running fade so that a reversal carries on from mid-way instead of jumping.
 */
#include "ui/base_pop_up.h"

#include <algorithm>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace game {

void BasePopUp::Awake() {
    if (!_canvasGroup) _canvasGroup = GetComponent<engine::CanvasGroup>();
}

bool BasePopUp::Fading() const {
    // The handle stays set after a fade ends, so the scheduler has to be asked too.
    return _fade && engine::World::Current().Coroutines().IsRunning(_fade);
}

void BasePopUp::StartFade(bool show, std::function<void()> callback) {
    if (_fade) StopCoroutine(std::exchange(_fade, {}));
    _fade = StartCoroutine(PopUpAnimation(show, std::move(callback)));
}

engine::Coroutine BasePopUp::PopUpAnimation(bool show, std::function<void()> callback) {
    if (show) {
        _canvasGroup->blocksRaycasts = true;
        while (_canvasGroup->alpha < 1) {
            _canvasGroup->alpha = std::min(1.0f, _canvasGroup->alpha + kShowStep);
            co_await engine::NextFrame();
        }
        // Set only at full opacity; a show that is stopped earlier never gets here.
        _canvasGroup->interactable = true;
    } else {
        _canvasGroup->interactable = false;
        _canvasGroup->blocksRaycasts = false;
        while (_canvasGroup->alpha > 0) {
            _canvasGroup->alpha = std::max(0.0f, _canvasGroup->alpha - kHideStep);
            co_await engine::NextFrame();
        }
    }
    co_await engine::NextFrame();
    if (callback) callback();
}

}  // namespace game
