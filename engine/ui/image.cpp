#include "engine/ui/image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

Rect Image::DrawRect() const {
    Rect r = ScreenRect();
    if (!preserveAspect || !sprite || sprite->rect().height <= 0 || r.height <= 0) return r;
    const float aspect = sprite->rect().width / sprite->rect().height;
    if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        r.x += (r.width - w) / 2;
        r.width = w;
    } else {
        const float h = r.width / aspect;
        r.y += (r.height - h) / 2;
        r.height = h;
    }
    return r;
}

void Image::Draw(UiDrawContext& ctx) {
    const Color c = DrawColor(ctx.groupAlpha);
    if (c.a <= 0) return;
    Rect r = DrawRect();
    float uv[4] = {0, 0, 1, 1};
    if (sprite) sprite->Uv(uv);
    Texture* texture = sprite ? sprite->texture() : nullptr;
    float amount = type == Type::Filled ? mathf::Clamp01(fillAmount) : 1.0f;
    if (amount <= 0) return;
    if (amount < 1 && fillMethod == FillMethod::Radial360) {
        DrawRadial(ctx, r, uv, c, amount);
        return;
    }
    if (amount < 1) {
        const bool horizontal = fillMethod == FillMethod::Horizontal;
        const bool fromFar = fillOrigin == 1;  // right or top
        float* lo = horizontal ? &uv[0] : &uv[1];
        float* hi = horizontal ? &uv[2] : &uv[3];
        float& pos = horizontal ? r.x : r.y;
        float& len = horizontal ? r.width : r.height;
        const float cut = len * (1 - amount), uvCut = (*hi - *lo) * (1 - amount);
        if (fromFar) {
            pos += cut;
            *lo += uvCut;
        } else {
            *hi -= uvCut;
        }
        len -= cut;
    }
    const Vector2 p[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    const Vector2 t[4] = {{uv[0], uv[1]}, {uv[2], uv[1]}, {uv[2], uv[3]}, {uv[0], uv[3]}};
    ctx.Quad(texture, p, t, c);
}

bool Image::KeepDrawInputs() {
    const Inputs now{CurrentColours(), sprite.get(), type,          fillMethod,
                     fillAmount,       fillOrigin,   fillClockwise, preserveAspect};
    const bool same = now == kept_;
    kept_ = now;
    return same;
}

// A pie from the middle of the origin edge, sweeping `amount` of a full turn: a fan of
// triangles from the centre through the rectangle's corners that the sweep passes.
void Image::DrawRadial(UiDrawContext& ctx, Rect r, const float uv[4], Color color,
                       float amount) const {
    Texture* texture = sprite ? sprite->texture() : nullptr;
    const Vector2 c = r.Center();
    const float hw = r.width / 2, hh = r.height / 2;
    if (hw <= 0 || hh <= 0) return;
    static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    const float start = kStart[std::clamp(fillOrigin, 0, 3)];
    const float sweep = amount * 360;
    const float dir = fillClockwise ? -1.0f : 1.0f;
    auto pointAt = [&](float degrees) {
        const float a = degrees * mathf::kDeg2Rad, dx = std::cos(a), dy = std::sin(a);
        const float t = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f,
                                 std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f);
        return Vector2{c.x + dx * t, c.y + dy * t};
    };
    auto uvAt = [&](Vector2 p) {
        return Vector2{uv[0] + (p.x - r.x) / r.width * (uv[2] - uv[0]),
                       uv[1] + (p.y - r.y) / r.height * (uv[3] - uv[1])};
    };
    // Offsets along the sweep at which the boundary turns a corner.
    std::array<float, 6> steps{};
    int n = 0;
    steps[n++] = 0;
    const float cornerDeg = std::atan2(hh, hw) / mathf::kDeg2Rad;
    const float corners[4] = {cornerDeg, 180 - cornerDeg, 180 + cornerDeg, 360 - cornerDeg};
    float sorted[4];
    int m = 0;
    for (float corner : corners) {
        float s = std::fmod((corner - start) * dir + 720.0f, 360.0f);
        if (s > 0 && s < sweep) sorted[m++] = s;
    }
    for (int i = 1; i < m; ++i)  // at most four: insertion sort
        for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j)
            std::swap(sorted[j - 1], sorted[j]);
    for (int i = 0; i < m; ++i) steps[n++] = sorted[i];
    steps[n++] = sweep;
    const Vector2 uc = uvAt(c);
    for (int i = 0; i + 1 < n; ++i) {
        const Vector2 a = pointAt(start + dir * steps[i]), b = pointAt(start + dir * steps[i + 1]);
        ctx.Triangle(texture, c, a, b, uc, uvAt(a), uvAt(b), color);
    }
}

}  // namespace engine
