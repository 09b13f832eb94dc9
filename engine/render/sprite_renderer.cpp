#include "engine/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"

namespace engine {
namespace {
std::vector<SpriteRenderer*>& Registry() {
    static auto* all = new std::vector<SpriteRenderer*>();  // never destroyed
    return *all;
}
}  // namespace

const std::vector<SpriteRenderer*>& SpriteRenderer::All() {
    return Registry();
}

void SpriteRenderer::OnEnable() {
    auto& all = Registry();
    // Creation order: keep the list sorted by instance id.
    auto at = std::lower_bound(
        all.begin(), all.end(), this,
        [](SpriteRenderer* a, SpriteRenderer* b) { return a->InstanceId() < b->InstanceId(); });
    all.insert(at, this);
}

SpriteRenderer::~SpriteRenderer() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void SpriteRenderer::OnDisable() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

engine::Material* SpriteRenderer::Material() {
    if (!instanced_ || !material) {
        material = material ? material->Clone() : nullptr;
        instanced_ = material != nullptr;
    }
    return material.get();
}

void SpriteRenderer::SetMaterial(const std::shared_ptr<engine::Material>& m) {
    material = m ? m->Clone() : nullptr;
    instanced_ = material != nullptr;
}

void SpriteRenderer::SetSharedMaterial(std::shared_ptr<engine::Material> m) {
    material = std::move(m);
    instanced_ = false;
}

engine::Bounds SpriteRenderer::Bounds() const {
    Vector3 origin = transform()->Position();
    if (!sprite) return {origin, {0, 0, 0}};
    Matrix4x4 m = transform()->LocalToWorldMatrix();
    Vector2 c = sprite->LocalCenter(), e = sprite->LocalExtents();
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 4; ++i) {
        Vector3 p = m.MultiplyPoint({c.x + (i & 1 ? e.x : -e.x), c.y + (i & 2 ? e.y : -e.y), 0});
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return engine::Bounds::FromMinMax(lo, hi);
}

bool SpriteRenderer::IsVisible() const {
    if (!IsActiveAndEnabled() || !sprite) return false;
    engine::Bounds b = Bounds();
    int layer = gameObject()->Layer();
    for (Camera* cam : Camera::All()) {
        if (!cam->Draws(layer)) continue;
        Rect v = cam->ViewRect();
        if (b.max().x >= v.x && b.min().x <= v.x + v.width && b.max().y >= v.y &&
            b.min().y <= v.y + v.height)
            return true;
    }
    return false;
}

}  // namespace engine
