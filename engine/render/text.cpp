// Text drawing: fontconfig look-up, SDL2_ttf glyph metrics and rasterisation, the glyph atlas
// (distance fields in RGBA pages), greedy line breaking, cached layouts and the text draw.
//
// Glyphs are rasterised once per (font, pixel size, character) with SDL2_ttf, padded by a spread
// of S pixels and turned into a signed distance field (exact Euclidean transform of the coverage,
// refined by the coverage on edge pixels), stored as 0.5 + d / 2S. The text shader draws the face
// at d > 0, the outline at d > -outlineWidth, the shadow the same way at an offset and with a
// softer edge, all from the same texel. A label is drawn as three layers of quads in one draw
// (shadows, then outlines, then faces), so no glyph's outline covers a neighbour's face.
#include "engine/render/text.h"

#include <SDL2/SDL_ttf.h>
#include <fmt/format.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/assets/field_codecs.h"
#include "engine/core/log.h"
#include "engine/render/device.h"
#include "engine/render/gl.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

constexpr int kFirstPageSize = 512;
constexpr int kMaxPageSize = 2048;
constexpr int kMaxRasterSize = 256;  // larger text scales the distance field up
constexpr size_t kMaxCachedLayouts = 4096;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- SDL2_ttf handles, one per font ---------------------------------------------------------------

struct TtfHandle {
    TTF_Font* font = nullptr;
    int size = 0;
};

std::unordered_map<uint64_t, TtfHandle>& Handles() {
    static auto* handles = new std::unordered_map<uint64_t, TtfHandle>();
    return *handles;
}

void EnsureTtf() {
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(fmt::format("SDL_ttf cannot start: {}", TTF_GetError()));
}

// The font's SDL_ttf handle set to `size` pixels (opened on first use).
TTF_Font* TtfAt(const Font& font, int size) {
    EnsureTtf();
    TtfHandle& h = Handles()[font.Id()];
    if (!h.font) {
        h.font = TTF_OpenFontIndex(font.File().c_str(), size, font.FaceIndex());
        if (!h.font)
            throw std::runtime_error(fmt::format("font \"{}\": cannot open {} (face {}): {}", font.Family(),
                                                 font.File(), font.FaceIndex(), TTF_GetError()));
        h.size = size;
        TTF_SetFontDirection(h.font, TTF_DIRECTION_LTR);
        const std::string& lang = font.Language();
        if (lang.starts_with("zh") || lang.starts_with("ja")) TTF_SetFontScriptName(h.font, "Hani");
        else if (lang.starts_with("ko")) TTF_SetFontScriptName(h.font, "Hang");
        else TTF_SetFontScriptName(h.font, "Latn");
    }
    if (h.size != size) {
        TTF_SetFontSize(h.font, size);
        h.size = size;
    }
    return h.font;
}

// ---- characters --------------------------------------------------------------------------------

// Decodes UTF-8; a malformed sequence becomes U+FFFD (one per bad byte).
void DecodeUtf8(const std::string& s, std::vector<char32_t>& out) {
    out.clear();
    size_t i = 0, n = s.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c >> 6) != 2) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (ok && (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }

// Characters between which a line may break without a space (Han, kana, Hangul, CJK punctuation
// and full-width forms).
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that never starts a line (it stays with the character before it).
bool NoBreakBefore(char32_t c) {
    static constexpr char32_t kList[] = {U'，', U'。', U'、', U'！', U'？', U'：', U'；', U'）', U'」', U'』',
                                         U'】', U'》', U'〉', U'…', U'ー', U'.', U',', U'!', U'?', U':',
                                         U';', U')', U']', U'}', U'%', U'～'};
    return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}
// Punctuation that never ends a line.
bool NoBreakAfter(char32_t c) {
    static constexpr char32_t kList[] = {U'（', U'「', U'『', U'【', U'《', U'〈', U'(', U'[', U'{'};
    return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}

// ---- glyphs and the atlas ----------------------------------------------------------------------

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

int RasterSizeFor(float sizePx) {
    return std::clamp(static_cast<int>(std::lround(sizePx)), 1, kMaxRasterSize);
}
int SpreadFor(int raster) { return std::clamp((raster + 3) / 4, 4, 16); }

// 1-D squared distance transform (Felzenszwalb and Huttenlocher) of f into d.
void Edt1d(const std::vector<float>& f, int n, std::vector<float>& d, std::vector<int>& v, std::vector<float>& z) {
    constexpr float kInf = 1e20f;
    int k = 0;
    v[0] = 0;
    z[0] = -kInf;
    z[1] = kInf;
    for (int q = 1; q < n; ++q) {
        float s;
        while (true) {
            int p = v[static_cast<size_t>(k)];
            s = ((f[static_cast<size_t>(q)] + static_cast<float>(q * q)) -
                 (f[static_cast<size_t>(p)] + static_cast<float>(p * p))) /
                static_cast<float>(2 * q - 2 * p);
            if (s <= z[static_cast<size_t>(k)] && k > 0) --k;
            else break;
        }
        if (s <= z[static_cast<size_t>(k)]) {  // k == 0 and the new parabola wins everywhere
            v[0] = q;
            z[1] = kInf;
            continue;
        }
        ++k;
        v[static_cast<size_t>(k)] = q;
        z[static_cast<size_t>(k)] = s;
        z[static_cast<size_t>(k) + 1] = kInf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<size_t>(k) + 1] < static_cast<float>(q)) ++k;
        int p = v[static_cast<size_t>(k)];
        d[static_cast<size_t>(q)] = static_cast<float>((q - p) * (q - p)) + f[static_cast<size_t>(p)];
    }
}

// Squared distance from every pixel to the nearest pixel where `seed` is true.
void Edt2d(const std::vector<uint8_t>& seed, int w, int h, std::vector<float>& out) {
    int n = std::max(w, h);
    std::vector<float> f(static_cast<size_t>(n)), d(static_cast<size_t>(n)), z(static_cast<size_t>(n) + 1);
    std::vector<int> v(static_cast<size_t>(n));
    out.assign(static_cast<size_t>(w) * h, 0);
    for (size_t i = 0; i < out.size(); ++i) out[i] = seed[i] ? 0.0f : 1e20f;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[static_cast<size_t>(y)] = out[static_cast<size_t>(y) * w + x];
        Edt1d(f, h, d, v, z);
        for (int y = 0; y < h; ++y) out[static_cast<size_t>(y) * w + x] = d[static_cast<size_t>(y)];
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) f[static_cast<size_t>(x)] = out[static_cast<size_t>(y) * w + x];
        Edt1d(f, w, d, v, z);
        for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = d[static_cast<size_t>(x)];
    }
}

class TextCache {
public:
    static TextCache& Get() {
        static auto* cache = new TextCache();
        return *cache;
    }

    // The glyph's metrics at `raster` pixels (rasterised later, on first draw).
    Glyph& GlyphFor(const Font& font, int raster, char32_t cp) {
        uint64_t key = (font.Id() << 41) ^ (static_cast<uint64_t>(raster) << 22) ^ cp;
        auto [it, fresh] = glyphs_.try_emplace(key);
        Glyph& g = it->second;
        if (fresh) {
            TTF_Font* f = TtfAt(font, raster);
            if (cp != '\n' && !IsSpace(cp) && !TTF_GlyphIsProvided32(f, static_cast<Uint32>(cp))) {
                if (const Font* face = FallbackFor(font, cp)) {
                    g.face = face;
                    f = TtfAt(*face, raster);
                }
            }
            int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
            if (TTF_GlyphMetrics32(f, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &adv) == 0) {
                g.advance = static_cast<float>(adv);
                g.bearingX = minx;
                g.bearingY = maxy;
            }
        }
        return g;
    }

    // Puts the glyph's distance field into the atlas (once).
    void Rasterise(const Font& font, int raster, char32_t cp, Glyph& g) {
        if (g.rasterised) return;
        g.rasterised = true;
        if (IsSpace(cp) || cp == '\n') return;
        TTF_Font* f = TtfAt(g.face ? *g.face : font, raster);
        int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
        TTF_GlyphMetrics32(f, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &adv);
        SDL_Surface* s = TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(cp), SDL_Color{255, 255, 255, 255});
        if (!s) return;
        SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? s
                                : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!argb) {
            SDL_FreeSurface(s);
            return;
        }
        SDL_LockSurface(argb);
        auto alphaAt = [&](int x, int y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
            return static_cast<uint8_t>(row[x] >> 24);
        };
        int left = argb->w, right = -1, top = argb->h, bottom = -1;
        for (int y = 0; y < argb->h; ++y)
            for (int x = 0; x < argb->w; ++x)
                if (alphaAt(x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        if (right >= 0) {
            // SDL_ttf puts the pen at x = max(0, -minx) and the baseline at row `ascent`.
            int originX = std::max(0, -minx);
            g.bearingX = left - originX;
            g.bearingY = TTF_FontAscent(f) - top;
            g.inkW = right - left + 1;
            g.inkH = bottom - top + 1;
            int spread = SpreadFor(raster);
            int cw = g.inkW + 2 * spread, ch = g.inkH + 2 * spread;
            coverage_.assign(static_cast<size_t>(cw) * ch, 0);
            for (int y = 0; y < g.inkH; ++y)
                for (int x = 0; x < g.inkW; ++x)
                    coverage_[static_cast<size_t>(y + spread) * cw + x + spread] = alphaAt(left + x, top + y);
            StoreField(g, cw, ch, spread);
        }
        SDL_UnlockSurface(argb);
        if (argb != s) SDL_FreeSurface(argb);
        SDL_FreeSurface(s);
    }

    // Finds or builds the layout (raster pixels) of the text; the reference lives until the
    // next call that builds a layout.
    const Layout& LayoutFor(const std::string& text, const Font& font, float sizePx, float maxWidth,
                            float lineSpacing) {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](const void* p, size_t n) {
            for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
        };
        mix(text.data(), text.size());
        uint64_t id = font.Id();
        mix(&id, sizeof id);
        mix(&sizePx, sizeof sizePx);
        mix(&maxWidth, sizeof maxWidth);
        mix(&lineSpacing, sizeof lineSpacing);
        auto it = layouts_.find(h);
        if (it != layouts_.end() && it->second.text == text && it->second.fontId == id &&
            it->second.sizePx == sizePx && it->second.maxWidth == maxWidth && it->second.lineSpacing == lineSpacing)
            return it->second;
        if (layouts_.size() >= kMaxCachedLayouts) layouts_.clear();
        Layout& l = layouts_[h];
        Build(l, text, font, sizePx, maxWidth, lineSpacing);
        return l;
    }

    Page& PageAt(int index) { return pages_[static_cast<size_t>(index)]; }
    int PageCount() const { return static_cast<int>(pages_.size()); }

    // The face for a character `font` lacks: the fallback face when it has the character (logged
    // once per font and character, at the end of the draw or measure), else none (a box).
    const Font* FallbackFor(const Font& font, char32_t cp) {
        if (!fallbackResolved_) {
            fallbackResolved_ = true;
            if (!fallbackFamily_.empty()) {
                try {
                    fallback_ = Font::Find(fallbackFamily_, fallbackLanguage_);
                } catch (const std::exception& e) {
                    Log::Warning(fmt::format("text: no fallback face: {}", e.what()));
                }
            }
        }
        const Font* face = fallback_ && fallback_->Id() != font.Id() &&
                                   TTF_GlyphIsProvided32(TtfAt(*fallback_, 32), static_cast<Uint32>(cp))
                               ? fallback_.get()
                               : nullptr;
        if (reported_.insert({font.Id(), cp}).second) {
            auto& line = unreported_[font.Family()];
            AppendUtf8(line, cp);
            if (!face) missingFaces_.insert(font.Family());
        }
        return face;
    }
    void SetFallback(std::string family, std::string language) {
        fallbackFamily_ = std::move(family);
        fallbackLanguage_ = std::move(language);
        fallbackResolved_ = false;
        fallback_.reset();
        reported_.clear();
        glyphs_.clear();
        layouts_.clear();
        pages_.clear();
    }
    // One line per font whose characters were newly found missing.
    void ReportMissing() {
        if (unreported_.empty()) return;
        for (const auto& [family, chars] : unreported_) {
            const bool none = missingFaces_.contains(family) || !fallback_;
            Log::Warning(fmt::format("text: the face \"{}\" lacks \"{}\"; {}", family, chars,
                                     none ? "some have no face at all and show as boxes"
                                          : fmt::format("they are drawn with \"{}\"", fallback_->Family())));
        }
        unreported_.clear();
        missingFaces_.clear();
    }

    void Clear() {
        layouts_.clear();
        glyphs_.clear();
        pages_.clear();
    }

    std::vector<char32_t> chars;  // scratch for decoding

private:
    std::string fallbackFamily_, fallbackLanguage_;
    bool fallbackResolved_ = false;
    std::shared_ptr<Font> fallback_;
    std::set<std::pair<uint64_t, char32_t>> reported_;
    std::map<std::string, std::string> unreported_;
    std::set<std::string> missingFaces_;

    void Build(Layout& l, const std::string& text, const Font& font, float sizePx, float maxWidth, float lineSpacing) {
        l.text = text;
        l.fontId = font.Id();
        l.sizePx = sizePx;
        l.maxWidth = maxWidth;
        l.lineSpacing = lineSpacing;
        l.raster = RasterSizeFor(sizePx);
        l.lines.clear();
        l.glyphs.clear();
        TTF_Font* f = TtfAt(font, l.raster);
        float scale = sizePx > 0 ? static_cast<float>(l.raster) / sizePx : 1.0f;
        float limit = maxWidth > 0 ? maxWidth * scale : std::numeric_limits<float>::infinity();
        l.ascent = static_cast<float>(TTF_FontAscent(f));
        float fontHeight = static_cast<float>(TTF_FontHeight(f));
        l.lineStep = static_cast<float>(TTF_FontLineSkip(f)) * lineSpacing;

        DecodeUtf8(text, chars);
        const size_t n = chars.size();
        std::vector<Glyph*> glyph(n, nullptr);
        for (size_t i = 0; i < n; ++i)
            if (chars[i] != '\n') glyph[i] = &GlyphFor(font, l.raster, chars[i]);
        auto kern = [&](size_t i) {
            if (i == 0 || chars[i] == '\n' || chars[i - 1] == '\n') return 0.0f;
            return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f, static_cast<Uint32>(chars[i - 1]),
                                                                     static_cast<Uint32>(chars[i])));
        };
        // Lays chars [begin, end) on one line; trailing spaces don't count towards its width.
        auto emit = [&](size_t begin, size_t end) {
            Line line;
            line.begin = static_cast<int>(l.glyphs.size());
            float x = 0;
            for (size_t i = begin; i < end; ++i) {
                if (i > begin) x += kern(i);
                if (!IsSpace(chars[i])) {
                    l.glyphs.push_back({glyph[i], x});
                    line.width = std::max(line.width, x + glyph[i]->advance);
                }
                x += glyph[i]->advance;
            }
            line.end = static_cast<int>(l.glyphs.size());
            l.lines.push_back(line);
            l.width = std::max(l.width, line.width);
        };
        size_t lineStart = 0, lastBreak = 0;
        float x = 0;
        for (size_t i = 0; i <= n; ++i) {
            if (i == n || chars[i] == '\n') {
                if (i < n || lineStart < n || n == 0 || chars[n - 1] == '\n') emit(lineStart, i);
                lineStart = lastBreak = i + 1;
                x = 0;
                continue;
            }
            char32_t c = chars[i];
            if (i > lineStart && IsCjk(c) && !NoBreakBefore(c) && !NoBreakAfter(chars[i - 1]))
                lastBreak = i;  // may break before a CJK character
            if (i > lineStart && IsCjk(chars[i - 1]) && !NoBreakBefore(c) && !NoBreakAfter(chars[i - 1]) &&
                !IsSpace(c))
                lastBreak = i;  // and after one
            float step = (i > lineStart ? kern(i) : 0.0f);
            if (!IsSpace(c) && i > lineStart && x + step + glyph[i]->advance > limit) {
                size_t at = lastBreak > lineStart ? lastBreak : i;
                emit(lineStart, at);
                lineStart = lastBreak = at;
                while (lineStart < i && IsSpace(chars[lineStart])) lastBreak = ++lineStart;
                x = 0;
                for (size_t k = lineStart; k < i; ++k) x += (k > lineStart ? kern(k) : 0.0f) + glyph[k]->advance;
                step = i > lineStart ? kern(i) : 0.0f;
            }
            x += step + glyph[i]->advance;
            if (IsSpace(c)) lastBreak = i + 1;
        }
        if (n == 0) l.lines.clear();
        l.height = l.lines.empty() ? 0 : fontHeight + l.lineStep * static_cast<float>(l.lines.size() - 1);
    }

    // Turns coverage_ (cw x ch, rows from the top) into a distance field cell in the atlas.
    void StoreField(Glyph& g, int cw, int ch, int spread) {
        size_t count = static_cast<size_t>(cw) * ch;
        std::vector<uint8_t> inside(count), outside(count);
        bool any = false;
        for (size_t i = 0; i < count; ++i) any = any || coverage_[i] >= 128;
        for (size_t i = 0; i < count; ++i) {
            inside[i] = any ? coverage_[i] >= 128 : coverage_[i] > 0;
            outside[i] = !inside[i];
        }
        std::vector<float> toInside, toOutside;
        Edt2d(inside, cw, ch, toInside);
        Edt2d(outside, cw, ch, toOutside);
        Allocate(g, cw, ch);
        Page& page = pages_[static_cast<size_t>(g.page)];
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                size_t i = static_cast<size_t>(y) * cw + x;
                float cov = static_cast<float>(coverage_[i]) / 255.0f;
                float d = inside[i] ? std::sqrt(toOutside[i]) - 0.5f : 0.5f - std::sqrt(toInside[i]);
                if (cov > 0 && cov < 1 && std::abs(d) <= 0.5f) d = cov - 0.5f;
                float v = std::clamp(0.5f + d / (2.0f * static_cast<float>(spread)), 0.0f, 1.0f);
                auto b = static_cast<uint8_t>(std::lround(v * 255.0f));
                // Cell rows run from the top; the texture's rows from the bottom.
                page.texture->SetPixel(g.cellX + x, g.cellY + (ch - 1 - y), Color32{b, b, b, 255});
            }
        }
    }

    // Finds room for a cw x ch cell: on a shelf of a page, growing the last page up to
    // kMaxPageSize, then on a new page.
    void Allocate(Glyph& g, int cw, int ch) {
        if (cw > kMaxPageSize || ch > kMaxPageSize)
            throw std::logic_error(fmt::format("glyph cell {}x{} larger than an atlas page", cw, ch));
        if (pages_.empty()) AddPage(kFirstPageSize);
        while (true) {
            Page& p = pages_.back();
            for (Shelf& s : p.shelves) {
                if (ch <= s.height && ch * 4 >= s.height * 3 && s.x + cw <= p.size) {
                    Place(g, s, cw);
                    return;
                }
            }
            if (p.nextY + ch <= p.size && cw <= p.size) {
                p.shelves.push_back({p.nextY, ch, 0});
                p.nextY += ch;
                Place(g, p.shelves.back(), cw);
                return;
            }
            if (p.size < kMaxPageSize) Grow(p);
            else AddPage(kFirstPageSize);
        }
    }

    void Place(Glyph& g, Shelf& s, int cw) {
        g.page = static_cast<int>(pages_.size()) - 1;
        g.cellX = s.x;
        g.cellY = s.y;
        s.x += cw;
    }

    void AddPage(int size) {
        Page p;
        p.size = size;
        p.texture = std::make_shared<Texture>(size, size, true);
        p.texture->SetName(fmt::format("Glyph atlas {}", pages_.size()));
        p.texture->SetPixels32(std::vector<Color32>(static_cast<size_t>(size) * size, Color32{0, 0, 0, 255}));
        pages_.push_back(std::move(p));
    }

    // Doubles the page; cells keep their pixel positions (the old image is the lower-left part).
    static void Grow(Page& p) {
        int size = p.size * 2;
        std::vector<Color32> pixels(static_cast<size_t>(size) * size, Color32{0, 0, 0, 255});
        const std::vector<Color32>& old = p.texture->GetPixels32();
        for (int y = 0; y < p.size; ++y)
            std::copy_n(old.begin() + static_cast<ptrdiff_t>(y) * p.size, p.size,
                        pixels.begin() + static_cast<ptrdiff_t>(y) * size);
        auto texture = std::make_shared<Texture>(size, size, true);
        texture->SetName(p.texture->Name());
        texture->SetPixels32(pixels);
        p.texture = std::move(texture);
        p.size = size;
    }

    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, Layout> layouts_;
    std::vector<Page> pages_;
    std::vector<uint8_t> coverage_;
};

// ---- drawing ------------------------------------------------------------------------------------

std::atomic<uint64_t> gDrawCalls{0};

struct TextMaterial {
    std::shared_ptr<Material> material;
    int outlineColor = 0, shadowColor = 0, params = 0;
};

TextMaterial& TextMaterialInstance() {
    static auto* m = new TextMaterial([] {
        TextMaterial t;
        t.material = std::make_shared<Material>(Shader::Find("text"), "Text");
        t.outlineColor = Shader::PropertyToID("_OutlineColor");
        t.shadowColor = Shader::PropertyToID("_ShadowColor");
        t.params = Shader::PropertyToID("_TextParams");
        return t;
    }());
    return *m;
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

uint64_t gNextFontId = 1;

std::map<std::string, std::shared_ptr<Font>>& FontCache() {
    static auto* fonts = new std::map<std::string, std::shared_ptr<Font>>();
    return *fonts;
}

std::string FcString(FcPattern* p, const char* object, int index = 0) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, index, &s) != FcResultMatch || !s) return {};
    return reinterpret_cast<const char*>(s);
}

}  // namespace

// ---- Font -----------------------------------------------------------------------------------------

Font::Font(std::string family, std::string file, int faceIndex, std::string language)
    : family_(std::move(family)), file_(std::move(file)), faceIndex_(faceIndex), language_(std::move(language)),
      id_(gNextFontId++) {}

Font::~Font() {
    auto& handles = Handles();
    auto it = handles.find(id_);
    if (it == handles.end()) return;
    if (it->second.font && TTF_WasInit()) TTF_CloseFont(it->second.font);
    handles.erase(it);
}

std::shared_ptr<Font> Font::Find(const std::string& family, const std::string& language) {
    if (family.empty()) throw std::runtime_error("font: no family given");
    std::string key = Lower(family) + "@" + Lower(language);
    auto& cache = FontCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    static const bool started = [] {
        if (!FcInit()) return false;
        std::atexit([] { FcFini(); });  // frees fontconfig's configuration (else it shows as a leak)
        return true;
    }();
    if (!started) throw std::runtime_error(fmt::format("font \"{}\": fontconfig cannot start", family));
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!language.empty()) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) throw std::runtime_error(fmt::format("font \"{}\": fontconfig finds no fonts at all", family));

    // Fontconfig always offers something; accept it only when one of its family names is the one
    // asked for (so "Noto Sans CJK SC" never silently becomes DejaVu Sans).
    std::string matchedFamily, offered = FcString(match, FC_FAMILY);
    for (int i = 0;; ++i) {
        std::string name = FcString(match, FC_FAMILY, i);
        if (name.empty()) break;
        if (Lower(name) == Lower(family)) {
            matchedFamily = name;
            break;
        }
    }
    std::string file = FcString(match, FC_FILE);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    bool languageOk = true;
    if (!language.empty()) {
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch && langs)
            languageOk = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(language.c_str())) != FcLangDifferentLang;
    }
    FcPatternDestroy(match);
    if (matchedFamily.empty())
        throw std::runtime_error(fmt::format("font \"{}\" is not installed (fontconfig would substitute \"{}\")",
                                             family, offered));
    if (!languageOk)
        throw std::runtime_error(fmt::format("font \"{}\" has no face covering language \"{}\"", family, language));
    if (file.empty()) throw std::runtime_error(fmt::format("font \"{}\": fontconfig gives no file", family));
    auto font = std::make_shared<Font>(matchedFamily, file, index, language);
    cache[key] = font;
    return font;
}

// ---- TextRenderer ------------------------------------------------------------------------------

Vector2 TextRenderer::Measure(const std::string& utf8, const Font& font, float sizePx, float maxWidth,
                              float lineSpacing) {
    if (utf8.empty() || sizePx <= 0) return {0, 0};
    const Layout& l = TextCache::Get().LayoutFor(utf8, font, sizePx, maxWidth, lineSpacing);
    TextCache::Get().ReportMissing();
    float s = sizePx / static_cast<float>(l.raster);
    return {l.width * s, l.height * s};
}

void TextRenderer::Draw(const std::string& utf8, const Font& font, float sizePx, Color color,
                        const FontMaterial* material, Rect rect, TextAlign align, bool wrap, float lineSpacing,
                        float alpha) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device || device->Kind() == DeviceKind::Null || utf8.empty() || sizePx <= 0 || alpha <= 0) return;
    TextCache& cache = TextCache::Get();
    const Layout& l = cache.LayoutFor(utf8, font, sizePx, wrap ? rect.width : 0, lineSpacing);
    if (l.glyphs.empty()) return;
    // Rasterise what this layout still lacks (first draw only; layouts keep glyphs, not
    // characters, so decode the text again).
    bool missing = std::any_of(l.glyphs.begin(), l.glyphs.end(), [](const Placed& p) { return !p.glyph->rasterised; });
    if (missing) {
        DecodeUtf8(utf8, cache.chars);
        for (char32_t c : cache.chars) {
            if (c == '\n') continue;
            int raster = l.raster;
            Glyph& g = cache.GlyphFor(font, raster, c);
            cache.Rasterise(font, raster, c, g);
        }
    }
    cache.ReportMissing();

    const float scale = sizePx / static_cast<float>(l.raster);
    const float spread = static_cast<float>(SpreadFor(l.raster));
    static const FontMaterial* plain = new FontMaterial();
    const FontMaterial& m = material ? *material : *plain;
    const float maxReach = (spread - 1) * scale;
    const float weight = std::clamp(m.weight, -maxReach, maxReach);
    const float outline = std::clamp(m.outlineWidth, 0.0f, std::max(0.0f, maxReach - std::max(weight, 0.0f)));
    const bool hasOutline = outline > 0 && m.outlineColor.a > 0;
    const bool hasShadow = m.shadowColor.a > 0 && (m.shadowOffset.x != 0 || m.shadowOffset.y != 0 || m.shadowSoftness > 0);
    // The shadow fades out over (1 + softness) pixels past the outline; it must be gone before the
    // glyph quad's edge (spread past the ink), or the quad shows as a faint box around each glyph.
    const float shadowRoom = spread * scale - std::max(weight, 0.0f) - (hasOutline ? outline : 0.0f);
    const float softness = std::clamp(m.shadowSoftness, 0.0f, std::max(0.0f, 2 * shadowRoom - 1));

    // Block placement (pixels, y up).
    const float blockH = l.height * scale;
    int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
    float top = row == 0 ? rect.y + rect.height : row == 1 ? rect.y + (rect.height + blockH) / 2 : rect.y + blockH;

    static std::vector<SceneRenderer::Vertex> vertices;
    vertices.clear();
    const Color32 face{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a * alpha)};
    const Color32 white{255, 255, 255, Byte(alpha)};
    int page = -1;
    const int pad = static_cast<int>(spread);
    auto emitLayer = [&](float layer, Vector2 offset, Color32 c, int wantPage) {
        for (size_t li = 0; li < l.lines.size(); ++li) {
            const Line& line = l.lines[li];
            float w = line.width * scale;
            float x0 = col == 0 ? rect.x : col == 1 ? rect.x + (rect.width - w) / 2 : rect.x + rect.width - w;
            float baseline = top - (l.ascent + l.lineStep * static_cast<float>(li)) * scale;
            x0 = std::round(x0);
            baseline = std::round(baseline);
            for (int gi = line.begin; gi < line.end; ++gi) {
                const Placed& p = l.glyphs[static_cast<size_t>(gi)];
                const Glyph& g = *p.glyph;
                if (g.page != wantPage) continue;
                float left = x0 + (p.penX + static_cast<float>(g.bearingX - pad)) * scale + offset.x;
                float topY = baseline + static_cast<float>(g.bearingY + pad) * scale + offset.y;
                float right = left + static_cast<float>(g.inkW + 2 * pad) * scale;
                float bottom = topY - static_cast<float>(g.inkH + 2 * pad) * scale;
                float inv = 1.0f / static_cast<float>(cache.PageAt(g.page).size);
                float u0 = static_cast<float>(g.cellX) * inv, u1 = static_cast<float>(g.cellX + g.inkW + 2 * pad) * inv;
                float v0 = static_cast<float>(g.cellY) * inv, v1 = static_cast<float>(g.cellY + g.inkH + 2 * pad) * inv;
                vertices.push_back({left, bottom, layer, u0, v0, c.r, c.g, c.b, c.a});
                vertices.push_back({right, bottom, layer, u1, v0, c.r, c.g, c.b, c.a});
                vertices.push_back({right, topY, layer, u1, v1, c.r, c.g, c.b, c.a});
                vertices.push_back({left, topY, layer, u0, v1, c.r, c.g, c.b, c.a});
            }
        }
    };

    TextMaterial& tm = TextMaterialInstance();
    tm.material->SetColor(tm.outlineColor, m.outlineColor);
    tm.material->SetColor(tm.shadowColor, m.shadowColor);
    // x: spread in target pixels, y: weight, z: outline width, w: shadow softness (all pixels).
    tm.material->SetVector(tm.params, {spread * scale, weight, hasOutline ? outline : 0.0f, softness});
    RenderTexture* target = device->BoundTarget();
    auto w = static_cast<float>(target->Width()), h = static_cast<float>(target->Height());
    Matrix4x4 toClip;
    toClip.m[0][0] = 2 / w;
    toClip.m[1][1] = 2 / h;
    toClip.m[3][0] = -1;
    toClip.m[3][1] = -1;

    for (page = 0; page < cache.PageCount(); ++page) {
        vertices.clear();
        if (hasShadow) emitLayer(0, m.shadowOffset, white, page);
        if (hasOutline) emitLayer(1, {0, 0}, white, page);
        emitLayer(2, {0, 0}, face, page);
        if (vertices.empty()) continue;
        BindMaterialForDraw(*tm.material, cache.PageAt(page).texture.get(), toClip);
        gl::BindVertexArray(device->VertexArray());
        gl::BindBuffer(GL_ARRAY_BUFFER, device->VertexBuffer());
        const size_t maxVerts = static_cast<size_t>(GraphicsDevice::kMaxQuadsPerDraw) * 4;
        for (size_t at = 0; at < vertices.size(); at += maxVerts) {
            size_t count = std::min(maxVerts, vertices.size() - at);
            gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(SceneRenderer::Vertex)),
                              vertices.data() + at);
            gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
            device->CountDrawCall();
            ++gDrawCalls;
        }
    }
}

void TextRenderer::SetFallbackFont(std::string family, std::string language) {
    TextCache::Get().SetFallback(std::move(family), std::move(language));
}

uint64_t TextRenderer::DrawCalls() { return gDrawCalls; }
int TextRenderer::AtlasPageSize() {
    TextCache& c = TextCache::Get();
    return c.PageCount() ? c.PageAt(c.PageCount() - 1).size : kFirstPageSize;
}
int TextRenderer::AtlasPageCount() { return TextCache::Get().PageCount(); }
void TextRenderer::ReleaseCaches() { TextCache::Get().Clear(); }

// ---- fields -----------------------------------------------------------------------------------------

void RegisterTextTypes() {
    TypeRegistry::Instance()
        .Asset<FontMaterial>("FontMaterial")
        .Field("outlineWidth", &FontMaterial::outlineWidth)
        .Field("outlineColor", &FontMaterial::outlineColor)
        .Field("shadowOffset", &FontMaterial::shadowOffset)
        .Field("shadowColor", &FontMaterial::shadowColor)
        .Field("shadowSoftness", &FontMaterial::shadowSoftness)
        .Field("weight", &FontMaterial::weight);
}

std::shared_ptr<Font> LoadFontForField(ReadContext& ctx, const nlohmann::json& j) {
    if (j.is_null()) return nullptr;
    if (!j.is_string() || !j.get_ref<const std::string&>().starts_with("font:"))
        ctx.Fail(fmt::format("expected a font \"font:Family\" or \"font:Family@language\" or null, got {}",
                             j.is_string() ? j.dump() : JsonKind(j)));
    std::string spec = j.get<std::string>().substr(5);
    std::string family = spec, language;
    if (size_t at = spec.rfind('@'); at != std::string::npos) {
        family = spec.substr(0, at);
        language = spec.substr(at + 1);
        if (language.empty()) ctx.Fail(fmt::format("font {}: nothing after '@' (expected a language like zh-cn)", j.dump()));
    }
    if (family.empty()) ctx.Fail(fmt::format("font {}: no family name", j.dump()));
    try {
        return Font::Find(family, language);
    } catch (const std::exception& e) {
        ctx.Fail(e.what());
    }
}

}  // namespace engine
