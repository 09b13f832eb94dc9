// ButtonController: the game's own button widget. It turns a platform button into a plain click
// list followed by the shared UI click sound, shrinks the button's image while it is held, swaps
// that image between an on and an off sprite, and fades itself in and out one step a frame.
// Not for the tester and debug controls, which use plain platform buttons.
#pragma once

#include <memory>

#include "engine/assets/config_asset.h"
#include "engine/core/callback_list.h"
#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"

namespace game {

class EventManager;

class ButtonController : public engine::Behaviour,
                         public engine::IPointerDownHandler,
                         public engine::IPointerUpHandler,
                         public engine::IPointerEnterHandler {
  public:
    // Raised on every click, before the click sound; handlers bound to their owners.
    engine::CallbackList OnClicked;

    // ---- editor fields ------------------------------------------------------------------------
    engine::AssetPtr<EventManager> m_eventManager;  // for OnUiClickedSound (lives for the run)
    // The wrapped button; its target image is the one scaled on press and given the sprites.
    engine::Ref<engine::Button> m_button;
    std::shared_ptr<engine::Sprite> onStateSprite;   // shared; may be null
    std::shared_ptr<engine::Sprite> offStateSprite;  // shared; may be null

    // The image on this widget's own object (found when created): the one faded and made
    // hit-able or not. May be the same image as the button's target.
    engine::Ref<engine::Image> _image;

    // Opacity step of a fade, per frame.
    static constexpr float kFadeStep = 0.1f;
    // Scale of the button's image while the pointer holds it.
    static constexpr float kPressedScale = 0.95f;

    // The wrapped button is active and enabled in the scene.
    bool Visible() const;
    // Activates or deactivates the wrapped button's object.
    void SetVisible(bool visible);

    // Fades in (opacity +0.1 a frame), then opaque white and hit-able. Takes over from a show
    // or hide still running on this widget.
    void Show();
    // Not hit-able at once, then fades out (opacity -0.1 a frame). Takes over likewise.
    void Hide();
    // Without a fade: opaque white and hit-able, or transparent white and not hit-able. Ends a
    // running fade. Nothing without `_image`.
    void SetStateWithNoAnim(bool enabled);
    // The button image's sprite: onStateSprite (true) or offStateSprite (false).
    void SetOnOffSprite(bool state);
    // Whether `_image` is hit by the pointer.
    void SetRaycastTarget(bool enabled);
    // The platform button's interactable switch.
    void SetInteractable(bool enabled);
    // True while a show or hide fade runs.
    bool Transitioning() const;

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnPointerEnter(engine::PointerEventData& eventData) override;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Click();
    void StartTransition(bool show);
    engine::Coroutine TransitionAnim(bool show);
    engine::Image* TargetImage() const;
    void SetTargetScale(float scale) const;

    engine::CoroutineHandle _transition;  // the running fade, or empty
};

}  // namespace game
