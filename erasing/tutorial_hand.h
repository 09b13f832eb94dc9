// TutorialHand: on level 1 a hand shows a newcomer what to do: it presses on the first erasable
// object and drags across it, again and again, until the player's first press, then goes for the
// rest of the level. It is a plain sprite in the picture (no UI element), so it never takes a
// press from the player or the automatic player.
#pragma once

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class SpriteRenderer;
}

namespace game {

class DataManager;
class EventManager;
class InteractableArea;

class TutorialHand : public engine::Behaviour {
  public:
    engine::AssetPtr<EventManager> eventManager;
    engine::AssetPtr<DataManager> dataManager;
    engine::Ref<InteractableArea> interactableArea;  // a press that reaches it ends the lesson

    static constexpr int kLevel = 1;  // the level number that shows it
    static constexpr float kCycleSeconds = 2.6f;
    // Where the fingertip is, from the sprite's centre, in the sprite's own units (times scale).
    static constexpr engine::Vector2 kTipFromCentre{-0.4f, 1.34f};

    bool Showing() const { return showing_; }
    void OnLevelStarted();
    void Hide();

  protected:
    void Awake() override;
    void Update() override;

  private:
    engine::SpriteRenderer* renderer_ = nullptr;
    engine::Vector2 from_{}, to_{};
    float elapsed_ = 0;
    bool showing_ = false;
};

}  // namespace game
