/*
 * Drives small motions by writing positions, angles, scales or a sprite's alpha from the frame
 * update. In SmallAnimation, enabling fixes the curve's zero point, Start records the initial
 * values and picks one step method, and Update calls that step through `anim` once the delay has
 * passed. The curve steps add the curve value to a recorded start or use it directly, so nothing
 * accumulates from frame to frame. Disabling puts the recorded values back. WinObjAnim moves in
 * world space through MoveTowards, which the exactPos step also uses.
 */
#include "ui/small_animation.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/sprite_renderer.h"

namespace game {

// Returns `to` itself once it is within reach, so repeated calls do not overshoot. From (0,0) to
// (3,4) with maxStep 1, the distance is 5 and the result is (0.6, 0.8). The zero test matters for
// a negative maxStep, where the first test fails and the division would be by zero.
engine::Vector2 MoveTowards(engine::Vector2 from, engine::Vector2 to, float maxStep) {
    const engine::Vector2 d = to - from;
    const float distance = d.Magnitude();
    if (distance <= maxStep || distance == 0.0f) return to;
    return from + d * (maxStep / distance);
}

// ---- SmallAnimation ----------------------------------------------------------------------------

float SmallAnimation::CurveValue() const {
    // `time` holds the negated start moment, so the sum is the seconds since the delay ended.
    // Enabled at 10 with a delay of 2, `time` is -12; at 13 with speed 3 the curve is read at 3.
    const double t = (static_cast<double>(time) + engine::Time::GameTime()) * speed;
    return animationCurve.Evaluate(static_cast<float>(t));
}

void SmallAnimation::Start() {
    _transform = transform();
    startPos = _transform->LocalPosition();
    startRot = _transform->LocalEulerAngles();
    startScale = _transform->LocalScale();
    _recorded = true;
    if (spriteRenderer) {
        color = spriteRenderer->color;
        startColor = color;
    }
    switch (_animType) {
        case AnimType::zRot:
            anim = &SmallAnimation::ZRot;
            break;
        case AnimType::xPos:
            anim = &SmallAnimation::XPos;
            break;
        case AnimType::yPos:
            anim = &SmallAnimation::YPos;
            break;
        case AnimType::colorAnim:
            if (spriteRenderer) {
                anim = &SmallAnimation::ColorAnim;
            } else {
                engine::Log::Error("SmallAnimation on '" + gameObject()->Path() +
                                   "': colorAnim needs spriteRenderer; the animation does not run");
            }
            break;
        case AnimType::exactPos:
            anim = &SmallAnimation::ExactPos;
            break;
        case AnimType::scale:
            anim = &SmallAnimation::Scale;
            break;
    }
}

void SmallAnimation::OnEnable() {
    time = static_cast<float>(0.0 - (engine::Time::GameTime() + delayBeforeStart));
}

void SmallAnimation::Update() {
    timeBeforeDelay += engine::Time::DeltaTime();
    if (deleteFirstKeyAfterStart) {
        if (animationCurve.keys.size() < 2) {
            engine::Log::Error("SmallAnimation on '" + gameObject()->Path() +
                               "': deleteFirstKeyAfterStart needs a curve of two keys or more");
            deleteFirstKeyAfterStart = false;
        } else if (animationCurve.keys[1].time < timeBeforeDelay - delayBeforeStart) {
            // With a delay of 1 and the second key at 0.5, the first key goes once the accumulated
            // time exceeds 1.5. Clearing the flag limits this to one key, and erasing before the
            // step lets this frame already use the shortened curve.
            animationCurve.keys.erase(animationCurve.keys.begin());
            deleteFirstKeyAfterStart = false;
        }
    }
    // `anim` stays null when colorAnim has no sprite renderer, and the test then skips the step.
    if (timeBeforeDelay > delayBeforeStart && anim) (this->*anim)();
}

void SmallAnimation::OnDisable() {
    if (!_recorded) return;  // never ran: nothing was changed
    engine::Transform* t = transform();
    t->SetLocalPosition(startPos);
    t->SetLocalEulerAngles(startRot);
    t->SetLocalScale(startScale);
    if (spriteRenderer) spriteRenderer->color = startColor;
}

void SmallAnimation::ZRot() {
    zRot = startRot.z + CurveValue();
    _transform->SetLocalEulerAngles({0, 0, zRot});
}

void SmallAnimation::XPos() {
    xPos = startPos.x + CurveValue();
    // y is read back from the transform, so a vertical move made elsewhere survives; z is written
    // as 0.
    _transform->SetLocalPosition({xPos, _transform->LocalPosition().y, 0});
}

void SmallAnimation::YPos() {
    yPos = startPos.y + CurveValue();
    _transform->SetLocalPosition({_transform->LocalPosition().x, yPos, 0});
}

void SmallAnimation::ColorAnim() {
    alphaCol = CurveValue();
    // Red, green and blue come from the copy taken in Start, so a tint set elsewhere in the
    // meantime is overwritten.
    color.a = alphaCol;
    spriteRenderer->color = color;
}

void SmallAnimation::ExactPos() {
    const engine::Vector2 p =
        MoveTowards(_transform->LocalPosition().XY(), exactPos, static_cast<float>(speed) * 0.1f);
    _transform->SetLocalPosition({p.x, p.y, 0});
}

void SmallAnimation::Scale() {
    const float c = CurveValue();
    _transform->SetLocalScale({c, c, 0});
}

// ---- WinObjAnim --------------------------------------------------------------------------------

void WinObjAnim::Awake() {
    _transform = transform();
}

void WinObjAnim::Start() {
    startPos = _transform->LocalPosition();
    startRot = _transform->LocalEulerAngles();
    switch (_animType) {
        case AnimType::xPos:
            anim = &WinObjAnim::XPos;
            break;
        case AnimType::yPos:
            anim = &WinObjAnim::YPos;
            break;
        default:
            anim = &WinObjAnim::ZRot;
            break;
    }
}

void WinObjAnim::Update() {
    const engine::Vector3 p = _transform->Position();
    const engine::Vector2 next =
        MoveTowards(p.XY(), finalPos, kApproachSpeed * engine::Time::DeltaTime());
    _transform->SetPosition({next.x, next.y, 0});
}

void WinObjAnim::ZRot() {
    zRot =
        startRot.z + animationCurve.Evaluate(static_cast<float>(engine::Time::GameTime() * speed));
    _transform->SetLocalEulerAngles({0, 0, zRot});
}

void WinObjAnim::XPos() {
    xPos =
        startPos.x + animationCurve.Evaluate(static_cast<float>(engine::Time::GameTime() * speed));
    _transform->SetLocalPosition({xPos, _transform->LocalPosition().y, 0});
}

void WinObjAnim::YPos() {
    yPos =
        startPos.y + animationCurve.Evaluate(static_cast<float>(engine::Time::GameTime() * speed));
    _transform->SetLocalPosition({_transform->LocalPosition().x, yPos, 0});
}

}  // namespace game
