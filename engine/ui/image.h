// Image: a sprite (or, without one, a plain colour quad) stretched over its RectTransform,
// tinted, optionally keeping the sprite's aspect, and optionally filled only in part: from one
// side (horizontal or vertical fill) or as a pie from an edge's middle (radial fill).
#pragma once

#include <memory>

#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace engine {

class Image : public Graphic {
  public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // fillOrigin values: Horizontal 0 = left, 1 = right; Vertical 0 = bottom, 1 = top;
    // Radial360 0 = bottom, 1 = right, 2 = top, 3 = left.
    enum Origin { Left = 0, Right = 1, Bottom = 0, Top = 1 };
    enum Origin360 { Bottom360 = 0, Right360 = 1, Top360 = 2, Left360 = 3 };

    // ---- editor fields ------------------------------------------------------------------------
    std::shared_ptr<engine::Sprite> sprite;  // shared; nullptr = plain colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;  // 0..1, only for Type::Filled
    int fillOrigin = Top360;
    bool fillClockwise = true;
    bool preserveAspect = false;

    // The rectangle the sprite is drawn in (the screen rectangle, or the aspect-fit part of it).
    Rect DrawRect() const;
    void Draw(UiDrawContext& context) override;
    bool KeepDrawInputs() override;

  private:
    struct Inputs {
        Colours colours;
        const engine::Sprite* sprite = nullptr;
        Type type{};
        FillMethod fillMethod{};
        float fillAmount = 0;
        int fillOrigin = 0;
        bool fillClockwise = false, preserveAspect = false;
        bool operator==(const Inputs&) const = default;
    };
    Inputs kept_;

    void DrawRadial(UiDrawContext& context, Rect r, const float uv[4], Color color,
                    float amount) const;
};

}  // namespace engine
