#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/device.h"
#include "engine/render/gl.h"
#include "engine/render/graphics.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture_cache.h"

namespace engine {

extern int gDeviceEpoch;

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

namespace {

// The shader `material` draws with (found again when its device is gone).
std::shared_ptr<Shader> LiveShader(Material& material) {
    std::shared_ptr<Shader> shader = material.GetShader();
    if (!shader || !shader->IsLive()) {
        shader = Shader::Find(shader ? shader->Name() : "sprite");
        material.SetShader(shader);
    }
    return shader;
}

// What each of `shader`'s uniforms gets from `material` for a draw into `target`, appended to
// `out`.
void CollectUniforms(const Shader& shader, const Material& material, Texture* mainTexture,
                     GraphicsDevice& device, const RenderTexture& target,
                     std::vector<DrawUniform>& out) {
    const BuiltIns& ids = Ids();
    for (const Shader::Uniform& u : shader.Uniforms()) {
        DrawUniform d{u.location, u.type, u.textureUnit, {}, nullptr, 0};
        switch (u.type) {
            case ShaderPropertyType::Matrix:
                if (u.id != ids.matrixVP) continue;
                break;
            case ShaderPropertyType::Texture: {
                Texture* t =
                    u.id == ids.mainTex && mainTexture ? mainTexture : material.GetTexture(u.id);
                if (!t) t = u.id == ids.mainTex ? &device.WhiteTexture() : &device.BlackTexture();
                // Never sample the texture being drawn into: it reads as transparent black.
                if (t == &target) t = &device.BlackTexture();
                d.texture = t;
                t->GlTexture();  // uploaded now, so the version names what the draw samples
                d.version = t->ContentVersion();
                break;
            }
            case ShaderPropertyType::Vector:
                if (u.id == ids.screenParams) {
                    auto w = static_cast<float>(target.Width()),
                         h = static_cast<float>(target.Height());
                    d.value = {w, h, 1 / w, 1 / h};
                } else if (u.id == ids.time) {
                    float t = World::CurrentOrNull()
                                  ? static_cast<float>(World::Current().Clock().gameTime)
                                  : 0.0f;
                    d.value = {t, t / 20, t * 2, t * 3};
                } else if (material.HasProperty(u.id)) {
                    d.value = material.GetVector(u.id);
                } else if (u.id == ids.color) {
                    d.value = {1, 1, 1, 1};
                }
                break;
            case ShaderPropertyType::Float:
                d.value.x = material.GetFloat(u.id);
                break;
            case ShaderPropertyType::Int:
                d.value.x = static_cast<float>(material.GetInt(u.id));
                d.version = static_cast<uint64_t>(static_cast<int64_t>(material.GetInt(u.id)));
                break;
        }
        out.push_back(d);
    }
}

// Binds `shader` with `blend` and gives it `uniforms` and `viewProjection`.
void ApplyUniforms(GraphicsDevice& device, const Shader& shader, BlendMode blend,
                   const DrawUniform* uniforms, size_t count, const Matrix4x4& viewProjection) {
    gl::UseProgram(shader.Program());
    device.SetBlend(blend);
    for (size_t i = 0; i < count; ++i) {
        const DrawUniform& u = uniforms[i];
        switch (u.type) {
            case ShaderPropertyType::Matrix:
                gl::UniformMatrix4fv(u.location, 1, GL_FALSE, &viewProjection.m[0][0]);
                break;
            case ShaderPropertyType::Texture:
                gl::ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
                gl::BindTexture(GL_TEXTURE_2D, u.texture->GlTexture());
                break;
            case ShaderPropertyType::Vector:
                gl::Uniform4fv(u.location, 1, &u.value.x);
                break;
            case ShaderPropertyType::Float:
                gl::Uniform1f(u.location, u.value.x);
                break;
            case ShaderPropertyType::Int:
                gl::Uniform1i(u.location, static_cast<int>(static_cast<int64_t>(u.version)));
                break;
        }
    }
    gl::ActiveTexture(GL_TEXTURE0);
}

// The pixels of a `w` x `h` target that `count` vertices may cover through `viewProjection`:
// their world box, its eight corners through the view, a pixel of margin for the rasteriser's
// rounding and the filtering of whoever samples the target.
PixelBox Covered(const SceneRenderer::Vertex* vertices, size_t count,
                 const Matrix4x4& viewProjection, int w, int h) {
    if (count == 0) return {};
    Vector3 lo{vertices[0].x, vertices[0].y, vertices[0].z}, hi = lo;
    for (size_t i = 1; i < count; ++i) {
        const SceneRenderer::Vertex& v = vertices[i];
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;  // clip space
    for (int i = 0; i < 8; ++i) {
        const Vector3 c = viewProjection.MultiplyPoint(
            {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x),
        y1 = std::max(y1, c.y);
    }
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    auto px = [](float clip, float size) { return (clip * 0.5f + 0.5f) * size; };
    return PixelBox{
        static_cast<int>(std::floor(px(x0, fw))) - 1, static_cast<int>(std::floor(px(y0, fh))) - 1,
        static_cast<int>(std::ceil(px(x1, fw))) + 1, static_cast<int>(std::ceil(px(y1, fh))) + 1}
        .ClampedTo(w, h);
}

// The pixels of a quad (4 vertices, lower left first) that sample `box` of `texture` when the
// shader samples it at mix(min.xy, max.xy, texcoord): the box (a texel wider all round, for the
// filtering) in the texture's coordinates, back to texcoords, and through the quad's affine map
// from texcoords to the world.
PixelBox WhereSampled(const SceneRenderer::Vertex* q, const Matrix4x4& viewProjection, int w, int h,
                      const Texture& texture, const PixelBox& box, Vector4 min, Vector4 max) {
    const PixelBox whole = Covered(q, 4, viewProjection, w, h);
    const float tw = static_cast<float>(texture.Width()), th = static_cast<float>(texture.Height());
    const float spanX = max.x - min.x, spanY = max.y - min.y;
    // Texcoords from the quad's corners 0, 1 and 3: p = p0 + a (u - u0) + b (v - v0).
    const float du1 = q[1].u - q[0].u, dv1 = q[1].v - q[0].v;
    const float du3 = q[3].u - q[0].u, dv3 = q[3].v - q[0].v;
    const float det = du1 * dv3 - du3 * dv1;
    if (std::fabs(spanX) < 1e-12f || std::fabs(spanY) < 1e-12f || std::fabs(det) < 1e-12f)
        return whole;
    const float t0x = (static_cast<float>(box.x0 - 1) / tw - min.x) / spanX,
                t1x = (static_cast<float>(box.x1 + 1) / tw - min.x) / spanX;
    const float t0y = (static_cast<float>(box.y0 - 1) / th - min.y) / spanY,
                t1y = (static_cast<float>(box.y1 + 1) / th - min.y) / spanY;
    SceneRenderer::Vertex corners[4];
    for (int i = 0; i < 4; ++i) {
        const float u = (i & 1 ? t1x : t0x) - q[0].u, v = (i & 2 ? t1y : t0y) - q[0].v;
        // Solve (u, v) = s (du1, dv1) + t (du3, dv3) for the steps along edges 0-1 and 0-3.
        const float s = (u * dv3 - v * du3) / det, t = (du1 * v - dv1 * u) / det;
        corners[i] = q[0];
        corners[i].x = q[0].x + s * (q[1].x - q[0].x) + t * (q[3].x - q[0].x);
        corners[i].y = q[0].y + s * (q[1].y - q[0].y) + t * (q[3].y - q[0].y);
        corners[i].z = q[0].z + s * (q[1].z - q[0].z) + t * (q[3].z - q[0].z);
    }
    const PixelBox part = Covered(corners, 4, viewProjection, w, h);
    return {std::max(part.x0, whole.x0), std::max(part.y0, whole.y0), std::min(part.x1, whole.x1),
            std::min(part.y1, whole.y1)};
}

}  // namespace

void BindMaterialForDraw(Material& material, Texture* mainTexture,
                         const Matrix4x4& viewProjection) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device || device->Kind() == DeviceKind::Null) return;
    std::shared_ptr<Shader> shader = LiveShader(material);
    static std::vector<DrawUniform> uniforms;
    uniforms.clear();
    CollectUniforms(*shader, material, mainTexture, *device, *device->BoundTarget(), uniforms);
    ApplyUniforms(*device, *shader, material.Blend(), uniforms.data(), uniforms.size(),
                  viewProjection);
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

    // The back buffer's draws wait for the end of the frame. The cameras with a target of their
    // own that come after the last one drawing into the back buffer draw after those draws, which
    // sampled their targets as they were before these cameras drew (as when drawn in turn). One
    // with a camera drawing into the back buffer on either side makes the frame draw as it goes.
    deferring_ = device->Kind() != DeviceKind::Null;
    size_t late = cameras_.size();  // cameras from here on draw after the back buffer
    if (deferring_) {
        bool backBufferDrawn = false, ownAfterBackBuffer = false;
        for (size_t i = 0; i < cameras_.size(); ++i) {
            const RenderTexture* target = cameras_[i]->targetTexture.get();
            const bool own = target && target != &device->BackBuffer();
            if (own && backBufferDrawn && late == cameras_.size()) late = i;
            if (!own) {
                if (late != cameras_.size()) ownAfterBackBuffer = true;
                backBufferDrawn = true;
            }
        }
        if (ownAfterBackBuffer) deferring_ = false, late = cameras_.size();
    }
    if (!deferring_) haveLastFrame_ = false;
    frame_.Clear();

    for (size_t i = 0; i < late; ++i) DrawCamera(*cameras_[i]);

    for (size_t i = 0; i < overlay_.size(); ++i) {
        device->BindTarget(nullptr);
        overlay_[i].hook();
    }
    device->BindTarget(nullptr);
    if (deferring_) {
        Flush();
        deferring_ = false;
        DrawDeferred(*device);
    } else {
        lastRedrawn_ = {0, 0, device->Width(), device->Height()};
    }
    for (size_t i = late; i < cameras_.size(); ++i) DrawCamera(*cameras_[i]);
    if (device->BoundTarget() != &device->BackBuffer()) device->BindTarget(nullptr);
    // The frame's commands go to the GPU now, as a window's swap sends them: a driver that bins
    // draws (Mesa's llvmpipe) would otherwise hold frame after frame of them in memory.
    // Art that stayed off screen for a while gives its copies up (read again when drawn).
    if (device->Kind() != DeviceKind::Null) {
        gl::Flush();
        // Art decoded for what comes next goes to the GPU a little a frame, before it is shown.
        TextureCache::Instance().UploadAhead();
        // While a scene waits to be activated its art is loaded ahead of its first show.
        TextureCache::Instance().EndFrame(world_.Scenes().Loading()
                                              ? std::numeric_limits<long>::max()
                                              : TextureCache::kUndrawnFrames);
    }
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
        if (clears) {
            if (Defers()) {
                Flush();
                frame_.ops.push_back({true, camera.backgroundColor, nullptr, nullptr,
                                      BlendMode::None, Matrix4x4::Identity(), 0, 0, 0, 0,
                                      PixelBox{0, 0, device->Width(), device->Height()}});
            } else {
                device->Clear(camera.backgroundColor);
            }
        }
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
    return Covered(vertices_.data(), vertices_.size(), viewProjection_, target.Width(),
                   target.Height());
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
    if (Defers()) {
        Record(*batchMaterial_, batchTexture_, nullptr, viewProjection_, vertices_.data(),
               vertices_.size());
    } else if (device && device->Kind() != DeviceKind::Null) {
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

bool SceneRenderer::Defers() const {
    if (!deferring_) return false;
    GraphicsDevice* device = GraphicsDevice::Current();
    return device && device->BoundTarget() == &device->BackBuffer();
}

int SceneRenderer::DrawQuads(Material& material, const std::shared_ptr<Texture>& mainTexture,
                             const Matrix4x4& matrix, const Vertex* vertices, size_t count) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device || device->Kind() == DeviceKind::Null || count == 0) return 0;
    const size_t most = static_cast<size_t>(GraphicsDevice::kMaxQuadsPerDraw) * 4;
    int draws = 0;
    Flush();
    if (!Defers()) BindMaterialForDraw(material, mainTexture.get(), matrix);
    for (size_t at = 0; at < count; at += most, ++draws) {
        const size_t n = std::min(most, count - at);
        if (Defers()) {
            Record(material, mainTexture.get(), mainTexture, matrix, vertices + at, n);
            continue;
        }
        gl::BindVertexArray(device->VertexArray());
        gl::BindBuffer(GL_ARRAY_BUFFER, device->VertexBuffer());
        gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(Vertex)),
                          vertices + at);
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(n / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
        device->CountDrawCall();
    }
    return draws;
}

void SceneRenderer::Record(Material& material, Texture* mainTexture, std::shared_ptr<Texture> keep,
                           const Matrix4x4& matrix, const Vertex* vertices, size_t count) {
    GraphicsDevice& device = *GraphicsDevice::Current();
    RenderTexture& target = device.BackBuffer();
    Op op{false,
          {},
          LiveShader(material),
          std::move(keep),
          material.Blend(),
          matrix,
          static_cast<uint32_t>(frame_.uniforms.size()),
          0,
          static_cast<uint32_t>(frame_.vertices.size()),
          0,
          Covered(vertices, count, matrix, target.Width(), target.Height())};
    CollectUniforms(*op.shader, material, mainTexture, device, target, frame_.uniforms);
    if (const Material::SampledAt& at = material.GetSampledAt(); at.texture != 0) {
        for (const Shader::Uniform& u : op.shader->Uniforms()) {
            if (u.id != at.texture || u.type != ShaderPropertyType::Texture) continue;
            for (size_t i = op.uniformsBegin; i < frame_.uniforms.size(); ++i)
                if (frame_.uniforms[i].location == u.location &&
                    frame_.uniforms[i].type == ShaderPropertyType::Texture)
                    op.sampledUniform = static_cast<int>(i - op.uniformsBegin);
        }
        op.sampledMin = material.GetVector(at.min);
        op.sampledMax = material.GetVector(at.max);
    }
    frame_.vertices.insert(frame_.vertices.end(), vertices, vertices + count);
    op.uniformsEnd = static_cast<uint32_t>(frame_.uniforms.size());
    op.verticesEnd = static_cast<uint32_t>(frame_.vertices.size());
    frame_.ops.push_back(std::move(op));
}

bool SceneRenderer::SameDraw(const Op& now, const Op& before, PixelBox& damage, int w,
                             int h) const {
    if (now.clear != before.clear) return false;
    if (now.clear) return now.clearColor == before.clearColor;
    const uint32_t quads = (now.verticesEnd - now.verticesBegin) / 4;
    if (now.shader != before.shader || now.blend != before.blend ||
        quads != (before.verticesEnd - before.verticesBegin) / 4 ||
        now.uniformsEnd - now.uniformsBegin != before.uniformsEnd - before.uniformsBegin ||
        // The same bits draw the same pixels: a bitwise comparison is the one wanted.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        std::memcmp(&now.matrix, &before.matrix, sizeof(Matrix4x4)) != 0)
        return false;
    // A texture sampled at mix(min, max, texcoord) whose contents changed in a known box shows
    // that change only where the box lands in each quad.
    const RenderTexture* changed = nullptr;
    PixelBox changedBox;
    for (uint32_t i = 0; i < now.uniformsEnd - now.uniformsBegin; ++i) {
        const UniformValue& a = frame_.uniforms[now.uniformsBegin + i];
        const UniformValue& b = lastFrame_.uniforms[before.uniformsBegin + i];
        // A texture whose contents are about to change (version 0) is never the same.
        if (a == b && !(a.texture && a.version == 0)) continue;
        if (static_cast<int>(i) != now.sampledUniform ||
            now.sampledUniform != before.sampledUniform || !(now.sampledMin == before.sampledMin) ||
            !(now.sampledMax == before.sampledMax) || a.texture != b.texture || a.version == 0 ||
            a.location != b.location)
            return false;
        changed = dynamic_cast<const RenderTexture*>(a.texture);
        if (!changed || !changed->ChangedSince(b.version, changedBox)) return false;
    }
    // The same draw but for some quads: those, where they are and where they were, differ.
    for (uint32_t q = 0; q < quads; ++q) {
        const Vertex* a = &frame_.vertices[now.verticesBegin + q * 4];
        const Vertex* b = &lastFrame_.vertices[before.verticesBegin + q * 4];
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bitwise, as the matrix above
        if (std::memcmp(a, b, 4 * sizeof(Vertex)) != 0) {
            damage = damage.Union(Covered(a, 4, now.matrix, w, h))
                         .Union(Covered(b, 4, before.matrix, w, h));
        } else if (changed && !changedBox.Empty()) {
            damage = damage.Union(WhereSampled(a, now.matrix, w, h, *changed, changedBox,
                                               now.sampledMin, now.sampledMax));
        }
    }
    return true;
}

PixelBox SceneRenderer::Damage(const RenderTexture& backBuffer) const {
    const int w = backBuffer.Width(), h = backBuffer.Height();
    const PixelBox all{0, 0, w, h};
    // Anything the list does not know about may be in the back buffer: draw all of it.
    if (!haveLastFrame_ || backBuffer.ContentVersion() != backBufferVersion_ ||
        backBufferVersion_ == 0)
        return all;
    // Ops alike from the start and from the end; what lies between differs as a whole.
    const std::vector<Op>& now = frame_.ops;
    const std::vector<Op>& before = lastFrame_.ops;
    PixelBox damage;
    const size_t common = std::min(now.size(), before.size());
    size_t head = 0;
    while (head < common && SameDraw(now[head], before[head], damage, w, h)) ++head;
    size_t tail = 0;
    while (tail < common - head &&
           SameDraw(now[now.size() - 1 - tail], before[before.size() - 1 - tail], damage, w, h))
        ++tail;
    for (size_t i = head; i + tail < now.size(); ++i) damage = damage.Union(now[i].box);
    for (size_t i = head; i + tail < before.size(); ++i) damage = damage.Union(before[i].box);
    return damage.ClampedTo(w, h);
}

void SceneRenderer::DrawDeferred(GraphicsDevice& device) {
    RenderTexture& backBuffer = device.BackBuffer();
    if (lastEpoch_ != gDeviceEpoch) haveLastFrame_ = false;
    const PixelBox damage = Damage(backBuffer);
    lastRedrawn_ = damage;
    if (!damage.Empty()) {
        const bool whole = damage == PixelBox{0, 0, backBuffer.Width(), backBuffer.Height()};
        device.BindTarget(nullptr);
        if (!whole) device.BeginScissor(damage);
        for (const Op& op : frame_.ops) {
            if (op.clear) {
                if (whole) {
                    device.Clear(op.clearColor);
                } else {
                    gl::ClearColor(op.clearColor.r, op.clearColor.g, op.clearColor.b,
                                   op.clearColor.a);
                    gl::Clear(GL_COLOR_BUFFER_BIT);
                }
                continue;
            }
            // A draw wholly outside the box would change nothing in it.
            if (!whole && (op.box.x1 <= damage.x0 || op.box.x0 >= damage.x1 ||
                           op.box.y1 <= damage.y0 || op.box.y0 >= damage.y1))
                continue;
            ApplyUniforms(device, *op.shader, op.blend, &frame_.uniforms[op.uniformsBegin],
                          op.uniformsEnd - op.uniformsBegin, op.matrix);
            gl::BindVertexArray(device.VertexArray());
            gl::BindBuffer(GL_ARRAY_BUFFER, device.VertexBuffer());
            const size_t n = op.verticesEnd - op.verticesBegin;
            gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(Vertex)),
                              &frame_.vertices[op.verticesBegin]);
            gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(n / 4 * 6), GL_UNSIGNED_SHORT,
                             nullptr);
            device.CountDrawCall();
        }
        if (!whole) device.EndScissor();
        backBuffer.NoteDrawnAll();
    }
    backBufferVersion_ = backBuffer.ContentVersion();
    lastEpoch_ = gDeviceEpoch;
    haveLastFrame_ = true;
    std::swap(frame_, lastFrame_);
    frame_.Clear();
    for (Op& op : lastFrame_.ops) op.keep.reset();
}

}  // namespace engine
