// Looping curve-driven motions for stage sprites and screen decorations: SmallAnimation (a
// rotation, a slide, a fade, a scale pulse or a straight move to a point, after an optional
// delay, undone when disabled) and WinObjAnim (a win object flying to a world point). Each frame
// they write the transform (or the sprite colour) of their own object; they touch no game state.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "engine/render/animation_curve.h"

namespace engine {
class SpriteRenderer;
}

namespace game {

// The property a small animation drives (values as authored in the stage templates).
enum class AnimType { zRot = 0, xPos = 1, yPos = 2, colorAnim = 3, exactPos = 4, scale = 5 };

class SmallAnimation : public engine::Behaviour {
  public:
    using Step = void (SmallAnimation::*)();

    // ---- editor fields ---------------------------------------------------------------------
    engine::AnimationCurve animationCurve;  // value by curve seconds (times speed)
    int speed = 1;                          // curve time multiplier; exactPos: speed * 0.1 a frame
    AnimType _animType = AnimType::zRot;
    engine::Vector2 exactPos{};  // local target of exactPos
    float delayBeforeStart = 0;  // seconds before the motion runs
    // Needed for colorAnim; its colour is restored when disabled. May be empty otherwise.
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    bool deleteFirstKeyAfterStart = false;  // drop the first key once the second is passed

    // ---- run-time state --------------------------------------------------------------------
    float zRot = 0, xPos = 0, yPos = 0, alphaCol = 0;  // last values written
    Step anim = nullptr;                               // chosen when first run
    engine::Ref<engine::Transform> _transform;
    engine::Vector3 startPos{}, startRot{}, startScale{1, 1, 1};  // local values when first run
    engine::Color startColor{}, color{};
    float time = 0;             // minus (game clock at enable + delayBeforeStart)
    float timeBeforeDelay = 0;  // frame time accumulated since creation, never reset

    // The curve value this frame: at the seconds since the delay after the last enable, times
    // speed.
    float CurveValue() const;

  protected:
    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

  private:
    void ZRot();
    void XPos();
    void YPos();
    void ColorAnim();
    void ExactPos();
    void Scale();
    bool _recorded = false;  // Start has recorded the values OnDisable restores
};

class WinObjAnim : public engine::Behaviour {
  public:
    using Step = void (WinObjAnim::*)();

    // ---- editor fields ---------------------------------------------------------------------
    engine::AnimationCurve animationCurve;
    int speed = 1;
    AnimType _animType = AnimType::zRot;  // zRot, xPos or yPos
    engine::Vector2 finalPos{};           // world position to reach

    // ---- run-time state --------------------------------------------------------------------
    float zRot = 0, xPos = 0, yPos = 0;
    Step anim = nullptr;  // prepared when first run; the frame step only flies to finalPos
    engine::Ref<engine::Transform> _transform;
    engine::Vector3 startPos{}, startRot{};

    // World units per second of the flight to finalPos.
    static constexpr float kApproachSpeed = 1.0f;

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void ZRot();
    void XPos();
    void YPos();
};

// Moves `from` straight toward `to` by at most `maxStep`.
engine::Vector2 MoveTowards(engine::Vector2 from, engine::Vector2 to, float maxStep);

}  // namespace game
