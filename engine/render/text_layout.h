// Text layout: UTF-8 decoding, the characters lines may break at, and greedy line breaking into
// a cached Layout of placed glyphs in raster pixels (the text renderer scales it to the label's
// size). Lines break at spaces, at '\n', between any two CJK characters (not before closing
// punctuation such as 。，！ nor after opening brackets), and inside a word that alone is wider
// than the line. Advances and kerning pairs come from SDL2_ttf; ligatures and complex scripts are
// not shaped.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/font_library.h"
#include "engine/render/glyph_atlas.h"

namespace engine::text_detail {

// Decodes UTF-8; a malformed sequence becomes U+FFFD (one per bad byte).
void DecodeUtf8(const std::string& s, std::vector<char32_t>& out);
void AppendUtf8(std::string& out, char32_t c);
// Spaces a line breaks at and whose width a line's end does not count.
bool IsSpace(char32_t c);

struct Line {
    int begin = 0, end = 0;  // placed glyph range
    float width = 0;         // raster pixels, trailing spaces excluded
};

struct Placed {
    Glyph* glyph = nullptr;
    float penX = 0;  // raster pixels from the line start
};

struct Layout {
    std::string text;
    uint64_t fontId = 0;
    float sizePx = 0, maxWidth = 0, lineSpacing = 0;
    int raster = 0;
    float ascent = 0, lineStep = 0, height = 0, width = 0;  // raster pixels
    std::vector<Line> lines;
    std::vector<Placed> glyphs;
};

// Layouts by text, font, size, width and spacing (at most a few thousand; then it starts over).
// Layouts point at the glyph atlas's glyphs: clear this whenever the atlas is cleared.
class LayoutCache {
  public:
    static LayoutCache& Get();

    // Finds or builds the layout (raster pixels) of the text; the reference lives until the
    // next call that builds a layout.
    const Layout& LayoutFor(const std::string& text, const Font& font, float sizePx, float maxWidth,
                            float lineSpacing);
    void Clear() { layouts_.clear(); }

    std::vector<char32_t> chars;  // scratch for decoding

  private:
    void Build(Layout& l, const std::string& text, const Font& font, float sizePx, float maxWidth,
               float lineSpacing);

    std::unordered_map<uint64_t, Layout> layouts_;
};

}  // namespace engine::text_detail
