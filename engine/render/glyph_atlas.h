// The glyph atlas behind text drawing: each glyph's metrics per (font, raster size, character),
// its signed distance field rasterised on first draw into shelves of one-channel atlas pages
// (512 px, doubling to 2048, then a new page), and the fallback face for characters a label's font
// lacks, with one log line per font naming the characters that went to it (or to the box).
//
// A glyph's field is padded by a spread of S pixels and stored as 0.5 + d / 2S, d being the exact
// Euclidean distance to the glyph's edge (refined by the coverage on edge pixels), so the text
// shader can draw face, outline, dilation and shadow from the same texel.
//
// The glyph's coverage and its cell are made on the calling thread, in the order glyphs are asked
// for; the distance field is computed by worker threads (and by the caller once it needs a page),
// so the glyphs of one label are worked on together. A page is complete before anyone gets it
// (PageAt): the pages hold the same bytes, in the same places, as with the fields computed inline.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/font_library.h"

namespace engine {

class Texture;

namespace text_detail {

constexpr int kFirstPageSize = 512;
constexpr int kMaxPageSize = 2048;
constexpr int kMaxRasterSize = 256;  // larger text scales the distance field up

// The pixel size glyphs are rasterised at for text of `sizePx` pixels.
inline int RasterSizeFor(float sizePx) {
    return std::clamp(static_cast<int>(std::lround(sizePx)), 1, kMaxRasterSize);
}
// The distance field's spread (pixels past the ink) at that raster size.
inline int SpreadFor(int raster) {
    return std::clamp((raster + 3) / 4, 4, 16);
}

struct Glyph {
    // Metrics in raster pixels.
    float advance = 0;
    int bearingX = 0;  // ink left, right of the pen
    int bearingY = 0;  // ink top, above the baseline
    int inkW = 0, inkH = 0;
    bool rasterised = false;
    // The face the glyph comes from when the label's font lacks the character; nullptr: its own.
    const Font* face = nullptr;
    // The padded cell in the atlas (pixels; y from the page's bottom); page -1 = no ink.
    int page = -1;
    int cellX = 0, cellY = 0;
};

struct Shelf {
    int y = 0, height = 0, x = 0;
};

struct Page {
    std::shared_ptr<Texture> texture;
    int size = 0;
    std::vector<Shelf> shelves;
    int nextY = 0;
};

class FieldJobs;

class GlyphAtlas {
  public:
    static GlyphAtlas& Get();

    // `fieldWorkers` threads compute the distance fields (started on the first glyph); 0: the
    // caller computes each field at once.
    explicit GlyphAtlas(int fieldWorkers = 2);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph's metrics at `raster` pixels (rasterised later, on first draw). The reference
    // stays valid until Clear or SetFallback.
    Glyph& GlyphFor(const Font& font, int raster, char32_t cp);
    // Puts the glyph's distance field into the atlas (once).
    void Rasterise(const Font& font, int raster, char32_t cp, Glyph& g);

    // The page with every field asked for so far in place (waits for the workers, helping them).
    Page& PageAt(int index);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // The page's distance field bytes, rows from the bottom (complete, as PageAt).
    const std::vector<uint8_t>& PageField(int index);

    // The face for a character `font` lacks: the fallback face when it has the character (logged
    // once per font and character, at the end of the draw or measure), else none (a box).
    const Font* FallbackFor(const Font& font, char32_t cp);
    // Sets the fallback face (resolved on first need) and drops every glyph and page.
    void SetFallback(std::string family, std::string language);
    // One line per font whose characters were newly found missing.
    void ReportMissing();

    // Drops every glyph and page.
    void Clear();

  private:
    std::string fallbackFamily_, fallbackLanguage_;
    bool fallbackResolved_ = false;
    std::shared_ptr<Font> fallback_;
    std::set<std::pair<uint64_t, char32_t>> reported_;
    std::map<std::string, std::string> unreported_;
    std::set<std::string> missingFaces_;

    // Turns coverage_ (cw x ch, rows from the top) into a distance field cell in the atlas.
    void StoreField(Glyph& g, int cw, int ch, int spread);
    // Waits until every field asked for is in its page.
    void FinishFields();
    // Finds room for a cw x ch cell: on a shelf of a page, growing the last page up to
    // kMaxPageSize, then on a new page.
    void Allocate(Glyph& g, int cw, int ch);
    void Place(Glyph& g, Shelf& s, int cw);
    void AddPage(int size);
    // Doubles the page; cells keep their pixel positions (the old image is the lower-left part).
    static void Grow(Page& p);

    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::vector<Page> pages_;
    std::vector<uint8_t> coverage_;
    std::unique_ptr<FieldJobs> jobs_;
};

}  // namespace text_detail
}  // namespace engine
