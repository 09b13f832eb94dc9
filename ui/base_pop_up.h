// BasePopUp: the shared base of the game's pop-ups (rate us, no connection, bad connection): the
// canvas group over the whole pop-up and its fade routine. Shows fade in by 0.05 a frame and
// hides fade out by 0.1 a frame; a new fade takes over from one still running.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/coroutine.h"
#include "engine/ui/canvas_group.h"

namespace game {

class BasePopUp : public engine::Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    // The group over the whole pop-up; when left empty, the one on this object (found when
    // created).
    engine::Ref<engine::CanvasGroup> _canvasGroup;

    static constexpr float kShowStep = 0.05f;  // opacity per frame while showing
    static constexpr float kHideStep = 0.1f;   // opacity per frame while hiding

    // True while a fade runs.
    bool Fading() const;

  protected:
    void Awake() override;

    // Starts the fade routine on this component, stopping a fade still running. `callback`
    // (may be empty) runs one frame after the fade ends.
    void StartFade(bool show, std::function<void()> callback = {});
    // The fade itself. Show: blocks the pointer at once, fades in, then interactable. Hide: not
    // interactable and not blocking at once, then fades out.
    engine::Coroutine PopUpAnimation(bool show, std::function<void()> callback);

  private:
    engine::CoroutineHandle _fade;
};

}  // namespace game
