// Text layout: UTF-8, the line-break rules for Latin and CJK text, and the greedy line breaker
// that places each glyph (advances and kerning from SDL2_ttf) and keeps layouts for redrawing.
#include "engine/render/text_layout.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace engine::text_detail {
namespace {

constexpr size_t kMaxCachedLayouts = 4096;

// Characters between which a line may break without a space (Han, kana, Hangul, CJK punctuation
// and full-width forms).
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that never starts a line (it stays with the character before it).
bool NoBreakBefore(char32_t c) {
    static constexpr char32_t kList[] = {
        U'，', U'。', U'、', U'！', U'？', U'：', U'；', U'）', U'」', U'』', U'】', U'》', U'〉',
        U'…',  U'ー', U'.',  U',',  U'!',  U'?',  U':',  U';',  U')',  U']',  U'}',  U'%',  U'～'};
    return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}
// Punctuation that never ends a line.
bool NoBreakAfter(char32_t c) {
    static constexpr char32_t kList[] = {U'（', U'「', U'『', U'【', U'《',
                                         U'〈', U'(',  U'[',  U'{'};
    return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}

}  // namespace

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

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0;
}

LayoutCache& LayoutCache::Get() {
    static auto* cache = new LayoutCache();
    return *cache;
}

const Layout& LayoutCache::LayoutFor(const std::string& text, const Font& font, float sizePx,
                                     float maxWidth, float lineSpacing) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    };
    mix(text.data(), text.size());
    uint64_t id = font.Id();
    mix(&id, sizeof id);
    mix(&sizePx, sizeof sizePx);
    mix(&maxWidth, sizeof maxWidth);
    mix(&lineSpacing, sizeof lineSpacing);
    auto it = layouts_.find(h);
    if (it != layouts_.end() && it->second.text == text && it->second.fontId == id &&
        it->second.sizePx == sizePx && it->second.maxWidth == maxWidth &&
        it->second.lineSpacing == lineSpacing)
        return it->second;
    if (layouts_.size() >= kMaxCachedLayouts) layouts_.clear();
    Layout& l = layouts_[h];
    Build(l, text, font, sizePx, maxWidth, lineSpacing);
    return l;
}

void LayoutCache::Build(Layout& l, const std::string& text, const Font& font, float sizePx,
                        float maxWidth, float lineSpacing) {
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
        if (chars[i] != '\n') glyph[i] = &GlyphAtlas::Get().GlyphFor(font, l.raster, chars[i]);
    auto kern = [&](size_t i) {
        if (i == 0 || chars[i] == '\n' || chars[i - 1] == '\n') return 0.0f;
        return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(
            f, static_cast<Uint32>(chars[i - 1]), static_cast<Uint32>(chars[i])));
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
        if (i > lineStart && IsCjk(chars[i - 1]) && !NoBreakBefore(c) &&
            !NoBreakAfter(chars[i - 1]) && !IsSpace(c))
            lastBreak = i;  // and after one
        float step = (i > lineStart ? kern(i) : 0.0f);
        if (!IsSpace(c) && i > lineStart && x + step + glyph[i]->advance > limit) {
            size_t at = lastBreak > lineStart ? lastBreak : i;
            emit(lineStart, at);
            lineStart = lastBreak = at;
            while (lineStart < i && IsSpace(chars[lineStart])) lastBreak = ++lineStart;
            x = 0;
            for (size_t k = lineStart; k < i; ++k)
                x += (k > lineStart ? kern(k) : 0.0f) + glyph[k]->advance;
            step = i > lineStart ? kern(i) : 0.0f;
        }
        x += step + glyph[i]->advance;
        if (IsSpace(c)) lastBreak = i + 1;
    }
    if (n == 0) l.lines.clear();
    l.height =
        l.lines.empty() ? 0 : fontHeight + l.lineStep * static_cast<float>(l.lines.size() - 1);
}

}  // namespace engine::text_detail
