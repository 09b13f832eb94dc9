/*
 * Keeps the enabled cameras in a list ordered by instance id and converts between world, pixel and
 * clip space. ViewRect is the common base: it takes the position, orthographic size and aspect,
 * and both point conversions and the matrix are built on it, so they agree. Without an aspect
 * override, the size of the target decides how wide that view is.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/device.h"

namespace engine {
namespace {
std::vector<Camera*>& Registry() {
    // Living on the heap without being freed, the list is still valid for a camera destroyed
    // during static teardown.
    static auto* all = new std::vector<Camera*>();  // never destroyed
    return *all;
}
}  // namespace

const std::vector<Camera*>& Camera::All() {
    return Registry();
}

Camera* Camera::Main() {
    for (Camera* c : Registry())
        if (c->main) return c;
    return nullptr;
}

void Camera::OnEnable() {
    auto& all = Registry();
    // Inserting by instance id puts a re-enabled camera back in its old place, so Main's choice
    // among several marked cameras doesn't depend on when they were enabled.
    auto at = std::lower_bound(all.begin(), all.end(), this, [](Camera* a, Camera* b) {
        return a->InstanceId() < b->InstanceId();
    });
    all.insert(at, this);
}

Camera::~Camera() {
    auto& all = Registry();
    // Erases nothing when OnDisable has already removed the camera.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Camera::OnDisable() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

int Camera::PixelWidth() const {
    if (targetTexture) return targetTexture->Width();
    if (GraphicsDevice* d = GraphicsDevice::Current()) return d->Width();
    return Screen::Width();
}

int Camera::PixelHeight() const {
    if (targetTexture) return targetTexture->Height();
    if (GraphicsDevice* d = GraphicsDevice::Current()) return d->Height();
    return Screen::Height();
}

float Camera::Aspect() const {
    if (aspect_ > 0) return aspect_;
    int h = PixelHeight();
    return h > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(h) : 1.0f;
}

Rect Camera::ViewRect() const {
    Vector3 p = transform()->Position();
    // Size 5 with aspect 2 gives half extents 10 and 5, a box of 20 x 10.
    float halfH = orthographicSize, halfW = orthographicSize * Aspect();
    return {p.x - halfW, p.y - halfH, halfW * 2, halfH * 2};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Rect v = ViewRect();
    float z = world.z - transform()->Position().z;
    return {(world.x - v.x) / v.width * static_cast<float>(PixelWidth()),
            (world.y - v.y) / v.height * static_cast<float>(PixelHeight()), z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Rect v = ViewRect();
    return {v.x + screen.x / static_cast<float>(PixelWidth()) * v.width,
            v.y + screen.y / static_cast<float>(PixelHeight()) * v.height,
            transform()->Position().z + screen.z};
}

Matrix4x4 Camera::ViewProjection() const {
    Rect v = ViewRect();
    Matrix4x4 m;
    m.m[0][0] = 2 / v.width;
    m.m[1][1] = 2 / v.height;
    m.m[2][2] = 0;  // depth is not used: order comes from sorting
    // The view's left edge maps to -1 and its right edge to 1: at x = v.x the two 2 * v.x /
    // v.width terms cancel.
    m.m[3][0] = -1 - 2 * v.x / v.width;
    m.m[3][1] = -1 - 2 * v.y / v.height;
    return m;
}

}  // namespace engine
