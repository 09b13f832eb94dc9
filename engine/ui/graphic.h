// Graphic: the base of everything a canvas draws and the pointer can hit (images, text labels).
// It has a colour, a tint that widgets set (a button's state colour; multiplied with the colour
// so that fades of the colour and the state tint do not overwrite each other), and a switch for
// being hit by the pointer. UiDrawContext is what a graphic draws with during the canvas pass.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/ui_cache.h"

namespace engine {

class SceneRenderer;
class Texture;
class Material;

// The canvas pass's drawing state for one graphic: back-buffer pixels, origin bottom left.
class UiDrawContext {
  public:
    UiDrawContext(SceneRenderer& renderer, Material& material)
        : renderer_(renderer), material_(material) {}

    // Back-buffer pixels per canvas unit of the canvas being drawn.
    float scaleFactor = 1;
    // Alpha of the canvas groups above the graphic being drawn.
    float groupAlpha = 1;

    // A quad (lower left, lower right, upper right, upper left) with texture coordinates;
    // `texture` nullptr draws plain colour.
    void Quad(Texture* texture, const Vector2 (&corners)[4], const Vector2 (&uvs)[4], Color color);
    // A triangle (drawn as a quad with a repeated corner).
    void Triangle(Texture* texture, Vector2 a, Vector2 b, Vector2 c, Vector2 ua, Vector2 ub,
                  Vector2 uc, Color color);
    // Draws the pending quads (before something that draws on its own, such as text).
    void Flush();

  private:
    SceneRenderer& renderer_;
    Material& material_;
};

class Graphic : public Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    Color color{1, 1, 1, 1};
    // Whether the pointer hits this graphic (even a fully transparent one).
    UiValue<bool> raycastTarget{true};

    // The widget tint multiplied with `color` when drawing (white by default).
    Color Tint() const { return tint_; }
    void SetTint(Color tint) { tint_ = tint; }
    // Colour drawn with: color * tint, alpha also times the groups' alpha.
    Color DrawColor(float groupAlpha) const;

    // Rectangle on the back buffer, pixels.
    Rect ScreenRect() const;
    // Whether the screen point hits this graphic (inside its rectangle). The event system keeps
    // the answer while the pointer, the tree and the UI fields stay the same, so an override may
    // depend on nothing else.
    virtual bool HitTest(Vector2 screenPoint) const;
    // Draws into the back buffer during the canvas pass.
    virtual void Draw(UiDrawContext& context) = 0;

  private:
    Color tint_{1, 1, 1, 1};
};

}  // namespace engine
