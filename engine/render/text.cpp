// Text drawing: a label's cached layout placed in its rectangle by alignment, its missing glyphs
// rasterised into the atlas, and three layers of quads (shadows, then outlines, then faces, so no
// glyph's outline covers a neighbour's face) drawn in one call per atlas page through the text
// shader, which draws the face at d > 0, the outline at d > -outlineWidth and the shadow the same
// way at an offset and with a softer edge, all from the same distance-field texel.
#include "engine/render/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/device.h"
#include "engine/render/gl.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/text_layout.h"
#include "engine/render/texture.h"

namespace engine {

using text_detail::Glyph;
using text_detail::GlyphAtlas;
using text_detail::Layout;
using text_detail::LayoutCache;
using text_detail::Line;
using text_detail::Placed;

namespace {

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

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Rasterises what the layout still lacks (first draw only; layouts keep glyphs, not characters,
// so the text is decoded again).
void RasteriseMissing(const Layout& l, const std::string& utf8, const Font& font) {
    bool missing = std::any_of(l.glyphs.begin(), l.glyphs.end(),
                               [](const Placed& p) { return !p.glyph->rasterised; });
    if (!missing) return;
    LayoutCache& layouts = LayoutCache::Get();
    GlyphAtlas& cache = GlyphAtlas::Get();
    text_detail::DecodeUtf8(utf8, layouts.chars);
    for (char32_t c : layouts.chars) {
        if (c == '\n') continue;
        int raster = l.raster;
        Glyph& g = cache.GlyphFor(font, raster, c);
        cache.Rasterise(font, raster, c, g);
    }
}

// A FontMaterial as this label can draw it: weight, outline and softness clamped to the glyphs'
// distance field at this size. Lengths in target pixels.
struct DrawStyle {
    float scale = 1, spread = 0, weight = 0, outline = 0, softness = 0;
    bool hasOutline = false, hasShadow = false;
};

DrawStyle StyleFor(const FontMaterial& m, int raster, float sizePx) {
    DrawStyle st;
    st.scale = sizePx / static_cast<float>(raster);
    st.spread = static_cast<float>(text_detail::SpreadFor(raster));
    const float scale = st.scale, spread = st.spread;
    const float maxReach = (spread - 1) * scale;
    st.weight = std::clamp(m.weight, -maxReach, maxReach);
    st.outline =
        std::clamp(m.outlineWidth, 0.0f, std::max(0.0f, maxReach - std::max(st.weight, 0.0f)));
    st.hasOutline = st.outline > 0 && m.outlineColor.a > 0;
    st.hasShadow = m.shadowColor.a > 0 &&
                   (m.shadowOffset.x != 0 || m.shadowOffset.y != 0 || m.shadowSoftness > 0);
    // The shadow fades out over (1 + softness) pixels past the outline; it must be gone before the
    // glyph quad's edge (spread past the ink), or the quad shows as a faint box around each glyph.
    const float shadowRoom =
        spread * scale - std::max(st.weight, 0.0f) - (st.hasOutline ? st.outline : 0.0f);
    st.softness = std::clamp(m.shadowSoftness, 0.0f, std::max(0.0f, 2 * shadowRoom - 1));
    return st;
}

// Where a layout's lines go in the target: the label's rectangle, the column of its alignment
// (0 left, 1 centre, 2 right) and the top of the block (pixels, y up).
struct Placement {
    const Layout* layout = nullptr;
    Rect rect;
    int col = 0;
    float top = 0, scale = 1;
    int pad = 0;  // the cells' padding around the ink (the spread), raster pixels
};

Placement PlacementFor(const Layout& l, Rect rect, TextAlign align, float scale, int pad) {
    // Block placement (pixels, y up).
    const float blockH = l.height * scale;
    int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
    float top = row == 0   ? rect.y + rect.height
                : row == 1 ? rect.y + (rect.height + blockH) / 2
                           : rect.y + blockH;
    return {&l, rect, col, top, scale, pad};
}

// Appends one quad per glyph on atlas page `wantPage`, moved by `offset`, in colour `c`, at depth
// `layer` (0 shadows, 1 outlines, 2 faces).
void AppendLayer(std::vector<SceneRenderer::Vertex>& vertices, const Placement& at, float layer,
                 Vector2 offset, Color32 c, int wantPage) {
    const Layout& l = *at.layout;
    const Rect& rect = at.rect;
    const int col = at.col, pad = at.pad;
    const float top = at.top, scale = at.scale;
    GlyphAtlas& cache = GlyphAtlas::Get();
    for (size_t li = 0; li < l.lines.size(); ++li) {
        const Line& line = l.lines[li];
        float w = line.width * scale;
        float x0 = col == 0   ? rect.x
                   : col == 1 ? rect.x + (rect.width - w) / 2
                              : rect.x + rect.width - w;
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
            float u0 = static_cast<float>(g.cellX) * inv,
                  u1 = static_cast<float>(g.cellX + g.inkW + 2 * pad) * inv;
            float v0 = static_cast<float>(g.cellY) * inv,
                  v1 = static_cast<float>(g.cellY + g.inkH + 2 * pad) * inv;
            vertices.push_back({left, bottom, layer, u0, v0, c.r, c.g, c.b, c.a});
            vertices.push_back({right, bottom, layer, u1, v0, c.r, c.g, c.b, c.a});
            vertices.push_back({right, topY, layer, u1, v1, c.r, c.g, c.b, c.a});
            vertices.push_back({left, topY, layer, u0, v1, c.r, c.g, c.b, c.a});
        }
    }
}

// Draws the quads with the bound text material, in as few draws as the device's quad buffer allows.
void Submit(GraphicsDevice& device, const std::vector<SceneRenderer::Vertex>& vertices) {
    gl::BindVertexArray(device.VertexArray());
    gl::BindBuffer(GL_ARRAY_BUFFER, device.VertexBuffer());
    const size_t maxVerts = static_cast<size_t>(GraphicsDevice::kMaxQuadsPerDraw) * 4;
    for (size_t at = 0; at < vertices.size(); at += maxVerts) {
        size_t count = std::min(maxVerts, vertices.size() - at);
        gl::BufferSubData(GL_ARRAY_BUFFER, 0,
                          static_cast<GLsizeiptr>(count * sizeof(SceneRenderer::Vertex)),
                          vertices.data() + at);
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(count / 4 * 6), GL_UNSIGNED_SHORT,
                         nullptr);
        device.CountDrawCall();
        ++gDrawCalls;
    }
}

// Pixels of the bound target to clip space.
Matrix4x4 TargetToClip(GraphicsDevice& device) {
    RenderTexture* target = device.BoundTarget();
    auto w = static_cast<float>(target->Width()), h = static_cast<float>(target->Height());
    Matrix4x4 toClip;
    toClip.m[0][0] = 2 / w;
    toClip.m[1][1] = 2 / h;
    toClip.m[3][0] = -1;
    toClip.m[3][1] = -1;
    return toClip;
}

}  // namespace

// ---- TextRenderer ------------------------------------------------------------------------------

Vector2 TextRenderer::Measure(const std::string& utf8, const Font& font, float sizePx,
                              float maxWidth, float lineSpacing) {
    if (utf8.empty() || sizePx <= 0) return {0, 0};
    const Layout& l = LayoutCache::Get().LayoutFor(utf8, font, sizePx, maxWidth, lineSpacing);
    GlyphAtlas::Get().ReportMissing();
    float s = sizePx / static_cast<float>(l.raster);
    return {l.width * s, l.height * s};
}

void TextRenderer::Draw(const std::string& utf8, const Font& font, float sizePx, Color color,
                        const FontMaterial* material, Rect rect, TextAlign align, bool wrap,
                        float lineSpacing, float alpha) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device || device->Kind() == DeviceKind::Null || utf8.empty() || sizePx <= 0 || alpha <= 0)
        return;
    const Layout& l =
        LayoutCache::Get().LayoutFor(utf8, font, sizePx, wrap ? rect.width : 0, lineSpacing);
    if (l.glyphs.empty()) return;
    RasteriseMissing(l, utf8, font);
    GlyphAtlas& cache = GlyphAtlas::Get();
    cache.ReportMissing();

    static const FontMaterial* plain = new FontMaterial();
    const FontMaterial& m = material ? *material : *plain;
    const DrawStyle st = StyleFor(m, l.raster, sizePx);
    const Placement at = PlacementFor(l, rect, align, st.scale, static_cast<int>(st.spread));

    TextMaterial& tm = TextMaterialInstance();
    tm.material->SetColor(tm.outlineColor, m.outlineColor);
    tm.material->SetColor(tm.shadowColor, m.shadowColor);
    // x: spread in target pixels, y: weight, z: outline width, w: shadow softness (all pixels).
    tm.material->SetVector(tm.params, {st.spread * st.scale, st.weight,
                                       st.hasOutline ? st.outline : 0.0f, st.softness});
    const Matrix4x4 toClip = TargetToClip(*device);

    static std::vector<SceneRenderer::Vertex> vertices;
    const Color32 face{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a * alpha)};
    const Color32 white{255, 255, 255, Byte(alpha)};
    for (int page = 0; page < cache.PageCount(); ++page) {
        vertices.clear();
        if (st.hasShadow) AppendLayer(vertices, at, 0, m.shadowOffset, white, page);
        if (st.hasOutline) AppendLayer(vertices, at, 1, {0, 0}, white, page);
        AppendLayer(vertices, at, 2, {0, 0}, face, page);
        if (vertices.empty()) continue;
        if (SceneRenderer* renderer = SceneRenderer::Current(); renderer && renderer->Defers()) {
            // In the frame's list of back-buffer draws, with the atlas page as it is now.
            gDrawCalls += static_cast<uint64_t>(
                renderer->DrawQuads(*tm.material, cache.PageAt(page).texture, toClip,
                                    vertices.data(), vertices.size()));
            continue;
        }
        BindMaterialForDraw(*tm.material, cache.PageAt(page).texture.get(), toClip);
        Submit(*device, vertices);
    }
}

void TextRenderer::SetFallbackFont(std::string family, std::string language) {
    LayoutCache::Get().Clear();
    GlyphAtlas::Get().SetFallback(std::move(family), std::move(language));
}

uint64_t TextRenderer::DrawCalls() {
    return gDrawCalls;
}
int TextRenderer::AtlasPageSize() {
    GlyphAtlas& c = GlyphAtlas::Get();
    return c.PageCount() ? c.PageAt(c.PageCount() - 1).size : text_detail::kFirstPageSize;
}
int TextRenderer::AtlasPageCount() {
    return GlyphAtlas::Get().PageCount();
}
void TextRenderer::ReleaseCaches() {
    LayoutCache::Get().Clear();
    GlyphAtlas::Get().Clear();
}

// ---- fields
// -----------------------------------------------------------------------------------------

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

}  // namespace engine
