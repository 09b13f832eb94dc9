// CancelCue: what a player sees and hears when a press comes to nothing. A press spoilt by a
// decoy or a forbidden area shakes what it touched, flashes it red and plays the fail sound; an
// early lift from the chosen object (nothing spoilt, just not enough rubbed) gives that object a
// small wobble, silently. Listens to the erasing events' OnAttemptCanceled and reads what the
// erasing logic remembers of the attempt.
#pragma once

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/sprite_renderer.h"

namespace game {

class EventManager;
class ErasingLogic;
class SoundManager;

class CancelCue : public engine::Behaviour {
  public:
    engine::AssetPtr<EventManager> eventManager;
    engine::Ref<ErasingLogic> erasingLogic;
    engine::AssetPtr<SoundManager> soundManager;  // optional

    static constexpr float kSpoiltSeconds = 0.45f, kSpoiltAmplitude = 0.09f;  // world units
    static constexpr float kGentleSeconds = 0.3f, kGentleAmplitude = 0.035f;
    static constexpr float kShakesPerSecond = 14.0f;
    static constexpr engine::Color kFlash{1.0f, 0.35f, 0.35f, 1.0f};

    // What is moving now (nullptr when nothing).
    engine::SpriteRenderer* Target() const { return target_.Get(); }
    bool Flashing() const { return flashing_; }

    void OnAttemptCanceled();
    // Puts the object back as it was and stops (a new stage, a new cue, the end).
    void Settle();

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Ref<engine::SpriteRenderer> target_;
    engine::Vector3 restPosition_{};
    engine::Color restColor_{1, 1, 1, 1};
    float elapsed_ = 0, duration_ = 0, amplitude_ = 0;
    bool flashing_ = false;
};

}  // namespace game
