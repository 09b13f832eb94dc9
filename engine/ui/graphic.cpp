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
    SceneRenderer::Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {p[i].x, p[i].y, 0, uv[i].x, uv[i].y, r, g, b, a};
    renderer_.Quad(material_, texture, v);
}

void UiDrawContext::Triangle(Texture* texture, Vector2 a, Vector2 b, Vector2 c, Vector2 ua,
                             Vector2 ub, Vector2 uc, Color color) {
    const Vector2 p[4] = {a, b, c, c};
    const Vector2 uv[4] = {ua, ub, uc, uc};
    Quad(texture, p, uv, color);
}

void UiDrawContext::Flush() {
    renderer_.Flush();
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
