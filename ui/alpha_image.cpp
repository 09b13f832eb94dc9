/*
 * Steps a dimming image's opacity frame by frame in a coroutine that its caller runs, and drives a
 * material's alpha from a curve on every update.
 */
#include "ui/alpha_image.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/ui/image.h"

namespace game {

engine::Coroutine AlphaImage::AlphaImageAnim(bool state) {
    if (state) {
        image->SetEnabled(true);
        image->color.a = kShownAlpha;
        co_await engine::NextFrame();
        co_return;
    }
    while (image->color.a > 0) {
        image->color.a = std::max(0.0f, image->color.a - kFadeStep);
        co_await engine::NextFrame();
    }
    // Reached even when alpha is already 0 at the start, so the image still goes off.
    image->SetEnabled(false);
    co_await engine::NextFrame();
}

void BackLight::Update() {
    alpha = animationCurve.Evaluate(static_cast<float>(engine::Time::GameTime() * speed));
    if (lightMat) lightMat->SetColor("_Color", {0, 0, 0, alpha});
}

}  // namespace game
