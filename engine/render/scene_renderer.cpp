#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/device.h"
#include "engine/render/gl.h"
#include "engine/render/graphics.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace engine {
namespace {

struct BuiltIns {
    int matrixVP = Shader::PropertyToID("_MatrixVP");
    int screenParams = Shader::PropertyToID("_ScreenParams");
    int time = Shader::PropertyToID("_Time");
    int mainTex = Shader::PropertyToID("_MainTex");
    int color = Shader::PropertyToID("_Color");
};
const BuiltIns& Ids() {
    static const BuiltIns ids;
    return ids;
}

uint8_t Byte(float v) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): clamped to [0, 1], so adding a half rounds
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

void BindMaterialForDraw(Material& material, Texture* mainTexture,
                         const Matrix4x4& viewProjection) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device || device->Kind() == DeviceKind::Null) return;
    std::shared_ptr<Shader> shader = material.GetShader();
    if (!shader || !shader->IsLive()) {
        shader = Shader::Find(shader ? shader->Name() : "sprite");
        material.SetShader(shader);
    }
    const BuiltIns& ids = Ids();
    gl::UseProgram(shader->Program());
    device->SetBlend(material.Blend());
    RenderTexture* target = device->BoundTarget();
    for (const Shader::Uniform& u : shader->Uniforms()) {
        switch (u.type) {
            case ShaderPropertyType::Matrix:
                if (u.id == ids.matrixVP)
                    gl::UniformMatrix4fv(u.location, 1, GL_FALSE, &viewProjection.m[0][0]);
                break;
            case ShaderPropertyType::Texture: {
                Texture* t =
                    u.id == ids.mainTex && mainTexture ? mainTexture : material.GetTexture(u.id);
                if (!t) t = u.id == ids.mainTex ? &device->WhiteTexture() : &device->BlackTexture();
                // Never sample the texture being drawn into: it reads as transparent black.
                if (t == target) t = &device->BlackTexture();
                gl::ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.textureUnit));
                GLuint name = t->GlTexture();
                gl::BindTexture(GL_TEXTURE_2D, name);
                break;
            }
            case ShaderPropertyType::Vector: {
                Vector4 v;
                if (u.id == ids.screenParams) {
                    auto w = static_cast<float>(target->Width()),
                         h = static_cast<float>(target->Height());
                    v = {w, h, 1 / w, 1 / h};
                } else if (u.id == ids.time) {
                    float t = World::CurrentOrNull()
                                  ? static_cast<float>(World::Current().Clock().gameTime)
                                  : 0.0f;
                    v = {t, t / 20, t * 2, t * 3};
                } else if (material.HasProperty(u.id)) {
                    v = material.GetVector(u.id);
                } else if (u.id == ids.color) {
                    v = {1, 1, 1, 1};
                }
                gl::Uniform4fv(u.location, 1, &v.x);
                break;
            }
            case ShaderPropertyType::Float:
                gl::Uniform1f(u.location, material.GetFloat(u.id));
                break;
            case ShaderPropertyType::Int:
                gl::Uniform1i(u.location, material.GetInt(u.id));
                break;
        }
    }
    gl::ActiveTexture(GL_TEXTURE0);
}

namespace {
SceneRenderer* g_currentRenderer = nullptr;
}

SceneRenderer::SceneRenderer(World& world) : world_(world), previous_(g_currentRenderer) {
    vertices_.reserve(static_cast<size_t>(GraphicsDevice::kMaxQuadsPerDraw) * 4);
    items_.reserve(1024);
    cameras_.reserve(8);
    world_.AddSystem(this);
    g_currentRenderer = this;
}

SceneRenderer::~SceneRenderer() {
    world_.RemoveSystem(this);
    if (g_currentRenderer == this) g_currentRenderer = previous_;
}

SceneRenderer* SceneRenderer::Current() {
    return g_currentRenderer;
}

int SceneRenderer::AddBeforeCameras(Hook hook) {
    before_.push_back({nextHook_, std::move(hook)});
    return nextHook_++;
}

int SceneRenderer::AddOverlay(Hook hook) {
    overlay_.push_back({nextHook_, std::move(hook)});
    return nextHook_++;
}

void SceneRenderer::RemoveHook(int id) {
    std::erase_if(before_, [id](const HookEntry& h) { return h.id == id; });
    std::erase_if(overlay_, [id](const HookEntry& h) { return h.id == id; });
}

void SceneRenderer::Render() {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) return;
    const int startCalls = device->DrawCalls();
    quads_ = 0;
    const float dt = world_.DeltaTime();
    for (ParticleSystem* ps : ParticleSystem::All()) ps->Simulate(dt);

    for (size_t i = 0; i < before_.size(); ++i) before_[i].hook();

    // Cameras by depth, creation order among equals (insertion sort: stable, no allocation).
    const auto& all = Camera::All();
    cameras_.assign(all.begin(), all.end());
    for (size_t i = 1; i < cameras_.size(); ++i)
        for (size_t j = i; j > 0 && cameras_[j - 1]->depth > cameras_[j]->depth; --j)
            std::swap(cameras_[j - 1], cameras_[j]);
    for (Camera* camera : cameras_) DrawCamera(*camera);

    for (size_t i = 0; i < overlay_.size(); ++i) {
        device->BindTarget(nullptr);
        overlay_[i].hook();
    }
    device->BindTarget(nullptr);
    lastDrawCalls_ = device->DrawCalls() - startCalls;
    lastQuads_ = quads_;
}

void SceneRenderer::Collect(Camera& camera) {
    items_.clear();
    const Rect view = camera.ViewRect();
    for (SpriteRenderer* sr : SpriteRenderer::All()) {
        if (!sr->sprite || !camera.Draws(sr->gameObject()->Layer())) continue;
        Bounds b = sr->Bounds();
        if (b.max().x < view.x || b.min().x > view.x + view.width || b.max().y < view.y ||
            b.min().y > view.y + view.height)
            continue;
        items_.push_back({sr->sortingOrder, b.center.z, sr->InstanceId(), sr, nullptr});
    }
    for (ParticleSystem* ps : ParticleSystem::All()) {
        if (!ps->renderer.enabled || ps->ParticleCount() == 0 ||
            !camera.Draws(ps->gameObject()->Layer()))
            continue;
        items_.push_back({ps->renderer.sortingOrder, ps->transform()->Position().z,
                          ps->InstanceId(), nullptr, ps});
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.depth != b.depth) return a.depth > b.depth;  // farther (larger z) first
        return a.id < b.id;
    });
}

void SceneRenderer::DrawCamera(Camera& camera) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) return;
    RenderTexture* target = camera.targetTexture.get();
    const bool clears = camera.clearFlags == CameraClearFlags::SolidColor;
    if (device->Kind() == DeviceKind::Null) {
        device->BindTarget(target);
        if (clears) device->Clear(camera.backgroundColor);
        return;
    }
    Collect(camera);
    // A camera's own target that holds only the camera's clear colour, with nothing to draw into
    // it, already shows this frame's picture; one drawn only in a box since that clear needs no
    // more than the box cleared. (The back buffer is drawn whole every frame.)
    if (target && target != &device->BackBuffer()) {
        const bool clean = target->Drawn().Empty() && target->ClearedTo() == camera.backgroundColor;
        if (items_.empty() && (clean || !clears)) return;
        device->BindTarget(target);
        if (clears) {
            if (target->ClearedTo() == camera.backgroundColor) {
                device->ClearBox(target->Drawn(), camera.backgroundColor);
            } else {
                device->Clear(camera.backgroundColor);
            }
        }
    } else {
        device->BindTarget(target);
        if (clears) device->Clear(camera.backgroundColor);
    }
    Begin(camera.ViewProjection());
    for (const Item& item : items_) DrawItem(item);
    Flush();
}

void SceneRenderer::Begin(const Matrix4x4& viewProjection) {
    Flush();
    viewProjection_ = viewProjection;
}

void SceneRenderer::DrawItem(const Item& item) {
    if (SpriteRenderer* sr = item.sprite) {
        const Sprite& sprite = *sr->sprite;
        Material& material = sr->material ? *sr->material : *Graphics::DefaultSpriteMaterial();
        Matrix4x4 m = sr->transform()->LocalToWorldMatrix();
        Vector2 c = sprite.LocalCenter(), e = sprite.LocalExtents();
        float uv[4];
        sprite.Uv(uv);
        if (sr->flipX) std::swap(uv[0], uv[2]);
        if (sr->flipY) std::swap(uv[1], uv[3]);
        const Color col = sr->color;
        const uint8_t r = Byte(col.r), g = Byte(col.g), b = Byte(col.b), a = Byte(col.a);
        Vertex v[4];
        const float lx[4] = {c.x - e.x, c.x + e.x, c.x + e.x, c.x - e.x};
        const float ly[4] = {c.y - e.y, c.y - e.y, c.y + e.y, c.y + e.y};
        const float vu[4] = {uv[0], uv[2], uv[2], uv[0]};
        const float vv[4] = {uv[1], uv[1], uv[3], uv[3]};
        for (int i = 0; i < 4; ++i) {
            Vector3 p = m.MultiplyPoint({lx[i], ly[i], 0});
            v[i] = {p.x, p.y, p.z, vu[i], vv[i], r, g, b, a};
        }
        Quad(material, sprite.texture(), v);
        return;
    }
    ParticleSystem& ps = *item.particles;
    Material& material =
        ps.renderer.material ? *ps.renderer.material : *Graphics::DefaultParticleMaterial();
    Texture* texture = material.GetTexture(Ids().mainTex);
    if (!texture) texture = GraphicsDevice::Current()->ParticleTexture().get();
    const auto& sheet = ps.textureSheetAnimation;
    const int tilesX = std::max(1, sheet.numTilesX), tilesY = std::max(1, sheet.numTilesY);
    const int frames = tilesX * tilesY;
    for (const ParticleSystem::Particle& p : ps.Particles()) {
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (sheet.enabled && frames > 1) {
            int f = std::min(frames - 1,
                             static_cast<int>(p.age / p.lifetime * static_cast<float>(frames)));
            int fx = f % tilesX, fy = f / tilesX;  // rows counted from the top of the sheet
            u0 = static_cast<float>(fx) / static_cast<float>(tilesX);
            u1 = static_cast<float>(fx + 1) / static_cast<float>(tilesX);
            v1 = 1 - static_cast<float>(fy) / static_cast<float>(tilesY);
            v0 = 1 - static_cast<float>(fy + 1) / static_cast<float>(tilesY);
        }
        const float h = p.size * 0.5f;
        const uint8_t r = Byte(p.color.r), g = Byte(p.color.g), b = Byte(p.color.b),
                      a = Byte(p.color.a);
        const Vector3 q = p.position;
        Vertex v[4] = {{q.x - h, q.y - h, q.z, u0, v0, r, g, b, a},
                       {q.x + h, q.y - h, q.z, u1, v0, r, g, b, a},
                       {q.x + h, q.y + h, q.z, u1, v1, r, g, b, a},
                       {q.x - h, q.y + h, q.z, u0, v1, r, g, b, a}};
        Quad(material, texture, v);
    }
}

PixelBox SceneRenderer::PixelsCovered(const RenderTexture& target) const {
    // The world box of the pending quads, its eight corners through the view, a pixel of margin
    // for the rasteriser's rounding and the filtering of whoever samples the target.
    Vector3 lo{vertices_[0].x, vertices_[0].y, vertices_[0].z}, hi = lo;
    for (const Vertex& v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;  // clip space
    for (int i = 0; i < 8; ++i) {
        const Vector3 c = viewProjection_.MultiplyPoint(
            {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x),
        y1 = std::max(y1, c.y);
    }
    const float w = static_cast<float>(target.Width()), h = static_cast<float>(target.Height());
    auto px = [](float clip, float size) { return (clip * 0.5f + 0.5f) * size; };
    return PixelBox{
        static_cast<int>(std::floor(px(x0, w))) - 1, static_cast<int>(std::floor(px(y0, h))) - 1,
        static_cast<int>(std::ceil(px(x1, w))) + 1, static_cast<int>(std::ceil(px(y1, h))) + 1}
        .ClampedTo(target.Width(), target.Height());
}

void SceneRenderer::Quad(Material& material, Texture* texture, const Vertex* corners) {
    if (&material != batchMaterial_ || material.Version() != batchVersion_ ||
        texture != batchTexture_ ||
        vertices_.size() + 4 > static_cast<size_t>(GraphicsDevice::kMaxQuadsPerDraw) * 4) {
        Flush();
        batchMaterial_ = &material;
        batchVersion_ = material.Version();
        batchTexture_ = texture;
    }
    vertices_.insert(vertices_.end(), corners, corners + 4);
    ++quads_;
}

bool SceneRenderer::DrawsNothing() {
    const GraphicsDevice* device = GraphicsDevice::Current();
    return !device || device->Kind() == DeviceKind::Null;
}

void SceneRenderer::Flush() {
    if (vertices_.empty() || !batchMaterial_) {
        vertices_.clear();
        return;
    }
    GraphicsDevice* device = GraphicsDevice::Current();
    if (device && device->Kind() != DeviceKind::Null) {
        BindMaterialForDraw(*batchMaterial_, batchTexture_, viewProjection_);
        gl::BindVertexArray(device->VertexArray());
        gl::BindBuffer(GL_ARRAY_BUFFER, device->VertexBuffer());
        gl::BufferSubData(GL_ARRAY_BUFFER, 0,
                          static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                          vertices_.data());
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6),
                         GL_UNSIGNED_SHORT, nullptr);
        RenderTexture* target = device->BoundTarget();
        if (target && target != &device->BackBuffer()) {
            device->CountDrawCall(PixelsCovered(*target));
        } else {
            device->CountDrawCall();
        }
    }
    vertices_.clear();
    batchMaterial_ = nullptr;
    batchTexture_ = nullptr;
}

}  // namespace engine
