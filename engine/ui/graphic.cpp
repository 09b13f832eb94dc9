#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/render/scene_renderer.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

uint8_t Byte(float v) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): clamped to [0, 1], so adding a half rounds
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

void UiDrawContext::Quad(Texture* texture, const Vector2 (&p)[4], const Vector2 (&uv)[4], Color c) {
    const uint8_t r = Byte(c.r), g = Byte(c.g), b = Byte(c.b), a = Byte(c.a);
    UiPassRecord::Step& step = record_.steps.emplace_back();
    step.kind = UiPassRecord::Step::kQuad;
    step.texture = texture;
    ++record_.quads;
    for (int i = 0; i < 4; ++i) step.corners[i] = {p[i].x, p[i].y, 0, uv[i].x, uv[i].y, r, g, b, a};
}

void UiDrawContext::Triangle(Texture* texture, Vector2 a, Vector2 b, Vector2 c, Vector2 ua,
                             Vector2 ub, Vector2 uc, Color color) {
    const Vector2 p[4] = {a, b, c, c};
    const Vector2 uv[4] = {ua, ub, uc, uc};
    Quad(texture, p, uv, color);
}

void UiDrawContext::Flush() {
    record_.steps.emplace_back().kind = UiPassRecord::Step::kFlush;
}

void UiDrawContext::Text(const std::string& utf8, const std::shared_ptr<Font>& font, float sizePx,
                         Color color, const FontMaterial* material, Rect rect, TextAlign align,
                         bool wrap, float lineSpacing, float alpha) {
    UiPassRecord::Step& step = record_.steps.emplace_back();
    step.kind = UiPassRecord::Step::kText;
    step.text = record_.texts.size();
    record_.texts.push_back(
        {utf8, font, sizePx, color, material, rect, align, wrap, lineSpacing, alpha});
}

bool UiPassRecord::Step::operator==(const Step& o) const {
    if (kind != o.kind || texture != o.texture || text != o.text) return false;
    for (int i = 0; i < 4; ++i) {
        const SceneRenderer::Vertex &a = corners[i], &b = o.corners[i];
        if (a.x != b.x || a.y != b.y || a.z != b.z || a.u != b.u || a.v != b.v || a.r != b.r ||
            a.g != b.g || a.b != b.b || a.a != b.a)
            return false;
    }
    return true;
}

void UiPassRecord::SendTo(SceneRenderer& renderer, Material& material) const {
    // Quads and flushes only fill and empty the renderer's batch there, and text draws nothing.
    if (SceneRenderer::DrawsNothing()) {
        renderer.CountQuads(quads);
        return;
    }
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::kQuad:
                renderer.Quad(material, step.texture, step.corners);
                break;
            case Step::kFlush:
                renderer.Flush();
                break;
            case Step::kText: {
                const Text& t = texts[step.text];
                TextRenderer::Draw(t.text, *t.font, t.sizePx, t.color, t.material, t.rect, t.align,
                                   t.wrap, t.lineSpacing, t.alpha);
                break;
            }
        }
    }
}

Color Graphic::DrawColor(float groupAlpha) const {
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b,
            color.a * tint_.a * groupAlpha};
}

Rect Graphic::ScreenRect() const {
    return RectTransform::FrameOf(gameObject()).ToScreen();
}

bool Graphic::HitTest(Vector2 p) const {
    return ScreenRect().Contains(p);
}

}  // namespace engine
