// StarsBar and StarItem: the row of stars of the rate-us pop-up. Each star is a button with an
// image that shows a full or an empty sprite; choosing the star at index i rates i + 1 and lights
// every star up to it (a lower choice unlights the ones above).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/callback_list.h"
#include "engine/core/component.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace game {

class StarItem : public engine::Behaviour {
  public:
    // Raised when the star's button is clicked.
    engine::CallbackList Clicked;

    // ---- editor fields ------------------------------------------------------------------------
    std::shared_ptr<engine::Sprite> m_emptySprite;  // not lit; shared
    std::shared_ptr<engine::Sprite> m_fullSprite;   // lit; shared
    bool m_defaultState = false;                    // lit or not each time the star is enabled

    // Found on the star's own object when it is enabled.
    engine::Ref<engine::Image> image;
    engine::Ref<engine::Button> button;

    // The lit state; writing it also sets the image's sprite.
    bool Active() const { return active; }
    void SetActive(bool lit);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OnClick();
    bool active = false;
};

class StarsBar : public engine::Behaviour {
  public:
    // Raised after every star choice.
    engine::CallbackList Rated;

    // ---- editor fields ------------------------------------------------------------------------
    std::vector<engine::Ref<StarItem>> m_stars;  // in display order; index i rates i + 1

    // 0 until a star has been chosen, else 1..number of stars.
    int Rating() const { return rating; }

    // Rates `value`: stars below index `value` lit, the others not; then Rated.
    void OnStarSelect(int value);

  protected:
    void Start() override;

  private:
    int rating = 0;
};

}  // namespace game
