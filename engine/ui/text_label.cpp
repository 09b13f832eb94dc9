#include "engine/ui/text_label.h"

#include "engine/ui/rect_transform.h"

namespace engine {

float TextLabel::PreferredWidth() const {
    if (!font || text.empty()) return 0;
    return TextRenderer::Measure(text, *font, fontSize, 0, lineSpacing).x;
}

float TextLabel::PreferredHeight() const {
    if (!font || text.empty()) return 0;
    const float width = wrap ? RectTransform::FrameOf(gameObject()).local.width : 0;
    return TextRenderer::Measure(text, *font, fontSize, width, lineSpacing).y;
}

void TextLabel::Draw(UiDrawContext& ctx) {
    if (!font || text.empty()) return;
    const Color c = DrawColor(1);
    if (c.a * ctx.groupAlpha <= 0) return;
    // Text draws on its own: what is batched so far goes first, so that order is kept.
    ctx.Flush();
    ctx.Text(text, font, fontSize * ctx.scaleFactor, c, fontMaterial, ScreenRect(), alignment, wrap,
             lineSpacing, ctx.groupAlpha);
}

bool TextLabel::KeepDrawInputs() {
    const Colours colours = CurrentColours();
    const bool same = kept_.colours == colours && kept_.text == text && kept_.font == font.get() &&
                      kept_.fontMaterial == fontMaterial && kept_.fontSize == fontSize &&
                      kept_.alignment == alignment && kept_.wrap == wrap &&
                      kept_.lineSpacing == lineSpacing;
    if (!same)
        kept_ = {colours, text, font.get(), fontMaterial, fontSize, alignment, wrap, lineSpacing};
    return same;
}

}  // namespace engine
