// Graphic: the base of everything a canvas draws and the pointer can hit (images, text labels).
// It has a colour, a tint that widgets set (a button's state colour; multiplied with the colour
// so that fades of the colour and the state tint do not overwrite each other), and a switch for
// being hit by the pointer. UiDrawContext is what a graphic draws with during the canvas pass.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/text.h"
#include "engine/ui/ui_cache.h"

namespace engine {

class Texture;
class Material;

// What a canvas pass drew, in order: quads (a texture and four corners), text, and the flushes
// between them. The pass keeps it and sends it again while nothing it follows from changed.
struct UiPassRecord {
    struct Text {
        std::string text;
        std::shared_ptr<Font> font;
        float sizePx;
        Color color;
        const FontMaterial* material;
        Rect rect;
        TextAlign align;
        bool wrap;
        float lineSpacing, alpha;
        bool operator==(const Text&) const = default;
    };
    struct Step {
        enum Kind { kQuad, kFlush, kText } kind;
        Texture* texture = nullptr;
        SceneRenderer::Vertex corners[4]{};
        size_t text = 0;  // index in `texts`
        bool operator==(const Step& o) const;
    };
    std::vector<Step> steps;
    std::vector<Text> texts;
    int quads = 0;

    void Clear() {
        steps.clear();
        texts.clear();
        quads = 0;
    }
    bool operator==(const UiPassRecord&) const = default;
    // Draws it all: the quads through `renderer` with `material`, the text on its own. Where
    // nothing is drawn (the null device) the renderer only counts the quads.
    void SendTo(SceneRenderer& renderer, Material& material) const;
};

// The canvas pass's drawing state for one graphic: back-buffer pixels, origin bottom left. What
// a graphic draws goes into the pass's record.
class UiDrawContext {
  public:
    explicit UiDrawContext(UiPassRecord& record) : record_(record) {}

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
    // Text, as TextRenderer::Draw draws it (after the pending quads).
    void Text(const std::string& utf8, const std::shared_ptr<Font>& font, float sizePx, Color color,
              const FontMaterial* material, Rect rect, TextAlign align, bool wrap,
              float lineSpacing, float alpha);

  private:
    UiPassRecord& record_;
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
    // Whether what Draw reads besides its rectangle, its canvas's scale and its groups' alpha
    // (which the pass follows itself) is the same as at the last call; keeps it for the next.
    // While every graphic answers yes and the UI did not change, the pass sends what it kept.
    // The default (no) draws anew each frame: a class that overrides Draw overrides this too.
    virtual bool KeepDrawInputs() { return false; }

  protected:
    // The inputs every graphic draws with.
    struct Colours {
        Color color, tint;
        bool operator==(const Colours&) const = default;
    };
    Colours CurrentColours() const { return {color, tint_}; }

  private:
    Color tint_{1, 1, 1, 1};
};

}  // namespace engine
