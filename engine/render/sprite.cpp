#include "engine/render/sprite.h"

#include <fmt/format.h>

#include <stdexcept>

namespace engine {

Sprite::Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {
    if (!texture_) throw std::invalid_argument("a sprite needs a texture");
    if (pixelsPerUnit <= 0) throw std::invalid_argument("a sprite needs positive pixels per unit");
    if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.x + rect.width > static_cast<float>(texture_->ArtWidth()) ||
        rect.y + rect.height > static_cast<float>(texture_->ArtHeight()))
        throw std::invalid_argument(
            fmt::format("sprite rect ({}, {}, {}, {}) lies outside its {}x{} texture '{}'", rect.x,
                        rect.y, rect.width, rect.height, texture_->ArtWidth(),
                        texture_->ArtHeight(), texture_->Name()));
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, float pixelsPerUnit) {
    Rect r{0, 0, static_cast<float>(texture->ArtWidth()), static_cast<float>(texture->ArtHeight())};
    return std::make_shared<Sprite>(std::move(texture), r, Vector2{0.5f, 0.5f}, pixelsPerUnit);
}

Vector2 Sprite::LocalCenter() const {
    return {(0.5f - pivot_.x) * rect_.width / pixelsPerUnit_,
            (0.5f - pivot_.y) * rect_.height / pixelsPerUnit_};
}

Vector2 Sprite::LocalExtents() const {
    return {rect_.width * 0.5f / pixelsPerUnit_, rect_.height * 0.5f / pixelsPerUnit_};
}

void Sprite::Uv(float out[4]) const {
    auto w = static_cast<float>(texture_->ArtWidth()),
         h = static_cast<float>(texture_->ArtHeight());
    out[0] = rect_.x / w;
    out[1] = rect_.y / h;
    out[2] = (rect_.x + rect_.width) / w;
    out[3] = (rect_.y + rect_.height) / h;
}

bool Bounds::Intersects(const Bounds& o) const {
    Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
           a1.z >= b0.z;
}

bool Bounds::Contains(Vector3 p) const {
    Vector3 a = min(), b = max();
    return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
}

float Bounds::SqrDistance(Vector3 p) const {
    Vector3 a = min(), b = max();
    auto d = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
    float dx = d(p.x, a.x, b.x), dy = d(p.y, a.y, b.y), dz = d(p.z, a.z, b.z);
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace engine
