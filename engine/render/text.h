// Text drawing, the public face of the text code: FontMaterial (outline, shadow, weight) and
// TextRenderer, which measures a label and draws it in one call through the text shader from the
// glyph atlas. Fonts are found by font_library.h (included here, so a Font comes with this
// header), glyphs packed by glyph_atlas.h, lines broken by text_layout.h.
//
// Field forms for the asset loader:
//   font       see font_library.h
//   FontMaterial is a data asset ("asset:HeaderMaterial") with fields outlineWidth, outlineColor,
//   shadowOffset, shadowColor, shadowSoftness, weight.
#pragma once

#include <cstdint>
#include <string>

#include "engine/assets/config_asset.h"
#include "engine/assets/reflection.h"
#include "engine/core/math.h"
#include "engine/render/font_library.h"

namespace engine {

// Where a block of text sits inside its rectangle.
enum class TextAlign {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};

// How text is drawn: face colour comes from the label; outline and shadow from here. Widths,
// offsets and softness are in pixels of the target; shadowOffset is y-up (negative y = below).
// Outline + weight reach at most the glyphs' distance-field spread less a pixel (a quarter of the
// size, 4 to 16 px); wider values are clamped, and so is a shadow's softness, so that it fades
// out inside the field (small text gets a crisper shadow, never a box). A shadow is drawn when its
// colour is not fully transparent and it has an offset or softness; it shadows the outlined text.
struct FontMaterial
    : ConfigAsset {  // a data asset, so text styles can reference "asset:HeaderMaterial"
    float outlineWidth = 0;
    Color outlineColor{0, 0, 0, 1};
    Vector2 shadowOffset{0, 0};
    Color shadowColor{0, 0, 0, 0.5f};
    float shadowSoftness = 0;
    float weight = 0;  // dilate (bold-ish) in pixels, optional
};

class TextRenderer {
  public:
    // Size of the laid-out text in pixels; wraps at maxWidth when > 0. Works without a GPU.
    static Vector2 Measure(const std::string& utf8, const Font& font, float sizePx,
                           float maxWidth = 0, float lineSpacing = 1.0f);
    // Draws into the bound render target (its pixels, origin bottom left) inside `rect`, wrapping
    // at rect.width when `wrap` (text is not clipped to the rect). `material` may be nullptr
    // (plain text). `alpha` multiplies every colour's alpha. One draw call per label (more only
    // past 4096 quads or when its glyphs sit on several atlas pages). Layouts are cached by
    // text, font, size, width and spacing, so redrawing unchanged text allocates nothing. Does
    // nothing on the null device.
    static void Draw(const std::string& utf8, const Font& font, float sizePx, Color color,
                     const FontMaterial* material, Rect rect, TextAlign align, bool wrap = true,
                     float lineSpacing = 1.0f, float alpha = 1.0f);

    // The face for characters a label's font lacks (family and language as for Font::Find),
    // resolved on first need; each such character is logged once per font. Empty: none, so a
    // missing character shows as the font's box. Drops the cached glyphs and layouts.
    static void SetFallbackFont(std::string family, std::string language = "");

    // Draw calls issued by Draw since the start (each label is one draw call).
    static uint64_t DrawCalls();
    // Pixel size of the newest atlas page (pages start at 512 and double up to 2048, then a new
    // page starts) and how many pages exist now (for tests and tools).
    static int AtlasPageSize();
    static int AtlasPageCount();
    // Drops every cached glyph, layout and GL object (call before the device goes away).
    static void ReleaseCaches();
};

// Registers FontMaterial as an asset type (called by RegisterRenderTypes).
void RegisterTextTypes();

}  // namespace engine
