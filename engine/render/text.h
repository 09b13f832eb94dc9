// Text drawing: typefaces found with fontconfig, glyphs rasterised with SDL2_ttf (shaped by
// HarfBuzz) into a shared glyph atlas, laid out with line breaking (spaces for Latin, between any
// two CJK characters) and drawn in one call per label through the text shader, which also does
// the outline, dilation and (soft) shadow of a FontMaterial.
//
// Layout uses each character's advance and the font's kerning pairs from SDL2_ttf (its HarfBuzz
// shaping runs only inside its own whole-string renderers, which give no glyph positions): right
// for Latin and CJK; ligatures and complex scripts are not shaped. Lines break at spaces, at
// '\n', between any two CJK characters (not before closing punctuation such as 。，！ nor after
// opening brackets), and inside a word that alone is wider than the line.
//
// Field forms for the asset loader:
//   font       "font:Noto Sans" | "font:Noto Sans CJK SC" | "font:Noto Sans CJK SC@zh-cn"
//              (family, optionally "@language" to pick the face of a collection); null = none
//   FontMaterial is a data asset ("asset:HeaderMaterial") with fields outlineWidth, outlineColor,
//   shadowOffset, shadowColor, shadowSoftness, weight.
#pragma once

#include <memory>
#include <string>

#include "engine/assets/config_asset.h"
#include "engine/assets/reflection.h"
#include "engine/core/math.h"

namespace engine {

// Where a block of text sits inside its rectangle.
enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A typeface found with fontconfig, usable at any pixel size. Shared by pointer; Find returns the
// same object for the same request. `language` picks the face of a collection (e.g. "zh-cn" ->
// Noto Sans CJK SC inside NotoSansCJK-Regular.ttc).
class Font {
public:
    // Finds `family` (fontconfig family name, case-insensitive) for `language` (an RFC 3066 tag
    // like "en", "zh-cn", "ja"; empty = any), regular weight, upright. Fallback rules: fontconfig
    // would substitute any installed font, so its best match is accepted only when one of its
    // family names equals the request, else std::runtime_error names the family and what
    // fontconfig offered; with a language, the face of that family whose language set covers it
    // is preferred (the SC face of the CJK collection for "zh-cn") and a family with no face
    // covering it is an error too. There is no per-character fallback: characters the face
    // lacks draw as its missing-glyph box, so pick the font per language.
    static std::shared_ptr<Font> Find(const std::string& family, const std::string& language = "");

    // The matched family name as fontconfig reports it (e.g. "Noto Sans CJK SC").
    const std::string& Family() const { return family_; }
    // The font file's absolute path.
    const std::string& File() const { return file_; }
    // The face index inside a collection file (.ttc); 0 for a single-face file.
    int FaceIndex() const { return faceIndex_; }
    // The language this font was requested for ("" = none); sets the shaping script.
    const std::string& Language() const { return language_; }

    Font(std::string family, std::string file, int faceIndex, std::string language);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // ---- used by the text renderer -----------------------------------------------------------
    // A stable id for caches (unique per Font object for the run).
    uint64_t Id() const { return id_; }

private:
    std::string family_;
    std::string file_;
    int faceIndex_ = 0;
    std::string language_;
    uint64_t id_ = 0;
};

// How text is drawn: face colour comes from the label; outline and shadow from here. Widths,
// offsets and softness are in pixels of the target; shadowOffset is y-up (negative y = below).
// Outline + weight reach at most the glyphs' distance-field spread less a pixel (a quarter of the
// size, 4 to 16 px); wider values are clamped, and so is a shadow's softness, so that it fades
// out inside the field (small text gets a crisper shadow, never a box). A shadow is drawn when its colour is not fully
// transparent and it has an offset or softness; it shadows the outlined text.
struct FontMaterial : ConfigAsset {  // a data asset, so text styles can reference "asset:HeaderMaterial"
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
    static Vector2 Measure(const std::string& utf8, const Font& font, float sizePx, float maxWidth = 0,
                           float lineSpacing = 1.0f);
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

std::shared_ptr<Font> LoadFontForField(ReadContext& ctx, const nlohmann::json& j);

template <>
struct FieldCodec<std::shared_ptr<Font>> {
    static void Read(const nlohmann::json& j, std::shared_ptr<Font>& out, ReadContext& ctx) {
        out = LoadFontForField(ctx, j);
    }
};

}  // namespace engine
