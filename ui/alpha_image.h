// Two screen decorations: AlphaImage, the game screen's dimming image that shows at once and fades
// out a step a frame, and BackLight, a glow whose material colour pulses along a curve.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/render/animation_curve.h"
#include "engine/render/material.h"

namespace engine {
class Image;
}

namespace game {

class AlphaImage : public engine::Behaviour {
  public:
    // ---- editor fields ---------------------------------------------------------------------
    engine::AnimationCurve animationCurve;  // kept for the authoring; not read
    engine::Ref<engine::Image> image;       // the dimming image

    static constexpr float kShownAlpha = 0.8f;
    static constexpr float kFadeStep = 0.1f;  // alpha per frame

    // A timed routine for the caller to run (it owns it). true: the image on at alpha 0.8,
    // finished on the next frame. false: alpha down 0.1 a frame; at 0 or less the image goes
    // off and the routine finishes on the next frame.
    engine::Coroutine AlphaImageAnim(bool state);
};

class BackLight : public engine::Behaviour {
  public:
    // ---- editor fields ---------------------------------------------------------------------
    engine::AnimationCurve animationCurve;
    int speed = 1;
    std::shared_ptr<engine::Material> lightMat;  // shared; its _Color is written each frame
    float alpha = 0;                             // last value written

  protected:
    // alpha = curve at game clock * speed; the material's main colour = (0, 0, 0, alpha).
    void Update() override;
};

}  // namespace game
