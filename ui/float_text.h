// Floating toast messages: UIFloatText keeps a pool of toast objects made from one template and
// shows each message for 1.2 s of real time, the newest beneath the ones already shown;
// FloatTextItem is the toast itself (it grows, fades in and rises when shown). Toasts are
// created only when the pool is empty and are never destroyed while the queue lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/object_template.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/core/math.h"
#include "engine/render/sprite.h"

namespace engine {
class CanvasGroup;
}

namespace game {

class FloatTextItem : public engine::Behaviour {
  public:
    // ---- editor fields ---------------------------------------------------------------------
    float aniTime = 0;                    // seconds of the show animation, real time
    engine::Ref<engine::CanvasGroup> cg;  // the toast's group alpha

    // Target position in canvas units (anchored position), fixed when the toast is created.
    engine::Vector3 yPos{};

    static constexpr float kStartScale = 0.5f, kStartAlpha = 0.3f, kAnimationLength = 1.0f;
    static constexpr float kScaleRate = 7.5f, kScaleSnap = 0.001f;
    static constexpr float kAlphaRate = 5.0f, kAlphaSnap = 0.05f;
    static constexpr float kPositionRate = 10.0f, kPositionSnap = 0.1f, kRise = 300.0f;
    static constexpr float kPadding = 100.0f, kHeight = 65.0f;  // canvas units

    // The first child's label shows `txt`; the toast's rectangle becomes (text width + 100, 65).
    // `img` is accepted and not shown.
    void SetText(const std::string& txt, const std::shared_ptr<engine::Sprite>& img = nullptr);

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Coroutine Animate();
    // One step of the show animation by `dt` real seconds.
    void StepAnimation(float dt);
};

class UIFloatText : public engine::Behaviour {
  public:
    // ---- editor fields ---------------------------------------------------------------------
    std::shared_ptr<const engine::ObjectTemplate> item;  // the toast template (a FloatTextItem)

    // ---- run-time state (toasts are children of this object) --------------------------------
    std::vector<engine::Ref<FloatTextItem>> itemPool;  // idle toasts, the last is used first
    std::vector<engine::Ref<FloatTextItem>> curShow;   // toasts on screen, oldest first

    static constexpr double kShowSeconds = 1.2;  // real time

    // Shows `txt` in a pooled toast for 1.2 s (`img` is passed on, not shown). Throws
    // MissingReferenceError when the template is not set, or LoadError when it has no
    // FloatTextItem (nothing is left behind).
    void ShowFloatTxt(const std::string& txt, const std::shared_ptr<engine::Sprite>& img = nullptr);

  private:
    engine::Coroutine HideLater(engine::Ref<FloatTextItem> toast);
};

}  // namespace game
