// TextLabel: text drawn in its RectTransform with a font, an optional font material (outline,
// shadow), a size in canvas units, a colour, an alignment and optional wrapping. Its preferred
// size (for layout code) comes from measuring the text. A label with no font draws nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/render/text.h"
#include "engine/ui/graphic.h"

namespace engine {

class TextLabel : public Graphic {
  public:
    TextLabel() { raycastTarget = false; }

    // ---- editor fields ------------------------------------------------------------------------
    std::string text;                      // UTF-8
    std::shared_ptr<Font> font;            // shared; nullptr draws nothing
    FontMaterial* fontMaterial = nullptr;  // a data asset (lives for the run); nullptr = plain
    float fontSize = 36;                   // canvas units (reference pixels)
    TextAlign alignment = TextAlign::TopLeft;
    bool wrap = true;  // wrap at the rectangle's width
    float lineSpacing = 1;

    // Size of the text in canvas units, unwrapped.
    float PreferredWidth() const;
    // Height of the text in canvas units, wrapped at the current width when `wrap`.
    float PreferredHeight() const;

    void Draw(UiDrawContext& context) override;
    bool KeepDrawInputs() override;

  private:
    struct Inputs {
        Colours colours;
        std::string text;
        const Font* font = nullptr;
        const FontMaterial* fontMaterial = nullptr;
        float fontSize = 0;
        TextAlign alignment{};
        bool wrap = false;
        float lineSpacing = 0;
    };
    Inputs kept_;
};

}  // namespace engine
