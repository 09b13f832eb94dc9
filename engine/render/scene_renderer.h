// The scene renderer: the Render step of the frame. It simulates the particle systems on the game
// clock, then draws every enabled camera in depth order into its target: the visible sprite and
// particle renderers on the camera's layers, sorted by sorting order, then by distance (farther
// first), then by creation order; consecutive quads sharing texture and material go in one draw.
// Hooks run before the cameras (end-of-frame merges of the previous frame's targets) and after
// them (the canvas). Nothing allocates in a steady frame.
//
// On a GPU the back buffer (a render target of its own on every device, the window's drawable
// being only a copy of it) keeps what the last frame drew, so the back buffer's draws are not
// made at once: the frame's list of them (clears, then batches of quads with the values their
// shaders get, texture contents included) is compared with the last frame's, and only the box
// around what differs is drawn again, scissored; a frame whose list is the last one's draws
// nothing. The cameras with a target of their own that come after the last camera drawing into
// the back buffer draw after the back buffer's draws (which sampled their targets as they were
// before). The whole back buffer is drawn again after anything else drew into it, on a new GL
// context, and in a frame where a camera with its own target comes between two drawing into the
// back buffer (that frame draws as it goes).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"

namespace engine {

class Camera;
class GraphicsDevice;
class Texture;
class RenderTexture;
class SpriteRenderer;
class ParticleSystem;

// What one uniform of a draw's shader gets: a vector (a float or an int in x), the draw's matrix,
// or a texture and what it holds (Texture::ContentVersion).
struct DrawUniform {
    int location;
    ShaderPropertyType type;
    int unit;
    Vector4 value;
    Texture* texture;
    uint64_t version;
    bool operator==(const DrawUniform&) const = default;
};

class SceneRenderer final : public FrameSystem {
  public:
    // Joins `world`'s frame; the device must outlive it.
    explicit SceneRenderer(World& world);
    ~SceneRenderer() override;
    // The most recently made renderer still alive, or nullptr (no rendering in this run).
    static SceneRenderer* Current();

    void Render() override;

    using Hook = std::function<void()>;
    // Runs each frame before any camera draws; returns an id for RemoveHook.
    int AddBeforeCameras(Hook hook);
    // Runs each frame after the cameras, drawing into the back buffer (the UI canvas).
    int AddOverlay(Hook hook);
    void RemoveHook(int id);

    // Draws one camera now (also used by tests and tools).
    void DrawCamera(Camera& camera);

    // Figures of the last frame.
    int LastDrawCalls() const { return lastDrawCalls_; }
    int LastQuads() const { return lastQuads_; }
    // The box of the back buffer the last frame drew (empty: nothing changed, nothing drawn).
    const PixelBox& LastRedrawn() const { return lastRedrawn_; }

    // ---- quad batching (also used by the canvas) ----------------------------------------------
    struct Vertex {
        float x, y, z, u, v;
        uint8_t r, g, b, a;
    };
    // Starts a run of quads for `matrix` (column-major world to clip) into the bound target.
    void Begin(const Matrix4x4& viewProjection);
    // Adds a quad (4 vertices: lower left, lower right, upper right, upper left).
    void Quad(Material& material, Texture* texture, const Vertex* corners);
    // Draws what is pending.
    void Flush();
    // True when quads go nowhere (the null device): a caller that kept what it drew may count
    // its quads instead of sending them, and the figures are the same.
    static bool DrawsNothing();
    void CountQuads(int quads) { quads_ += quads; }
    // True while the frame's draws into the bound target wait for the end of the frame (the back
    // buffer's, in Render).
    bool Defers() const;
    // Draws `count` vertices (whole quads) with `material` and `mainTexture` through `matrix`
    // into the bound target, now or, while Defers(), in their turn at the end of the frame
    // (`mainTexture` is kept alive until then). Returns the draws it makes or will make.
    int DrawQuads(Material& material, const std::shared_ptr<Texture>& mainTexture,
                  const Matrix4x4& matrix, const Vertex* vertices, size_t count);

  private:
    struct Item {
        int order;
        float depth;
        int id;
        SpriteRenderer* sprite;
        ParticleSystem* particles;
    };
    struct HookEntry {
        int id;
        Hook hook;
    };
    void Collect(Camera& camera);
    void DrawItem(const Item& item);
    void BindMaterial(Material& material, Texture* mainTexture);
    // The pixels of `target` the pending quads may cover.
    PixelBox PixelsCovered(const RenderTexture& target) const;

    // ---- the back buffer's deferred frame --------------------------------------------------
    using UniformValue = DrawUniform;
    struct Op {
        bool clear;
        Color clearColor;
        std::shared_ptr<Shader> shader;
        std::shared_ptr<Texture> keep;
        BlendMode blend;
        Matrix4x4 matrix;
        uint32_t uniformsBegin, uniformsEnd, verticesBegin, verticesEnd;
        PixelBox box;  // the pixels it may touch
        // The uniform (from uniformsBegin) of a texture sampled at mix(sampledMin.xy,
        // sampledMax.xy, texcoord) (Material::SetSampledAt), or -1.
        int sampledUniform = -1;
        Vector4 sampledMin, sampledMax;
    };
    struct FrameList {
        std::vector<Op> ops;
        std::vector<UniformValue> uniforms;
        std::vector<Vertex> vertices;
        void Clear() {
            ops.clear();
            uniforms.clear();
            vertices.clear();
        }
    };
    void Record(Material& material, Texture* mainTexture, std::shared_ptr<Texture> keep,
                const Matrix4x4& matrix, const Vertex* vertices, size_t count);
    // The box of the back buffer where this frame's list differs from the last frame's.
    PixelBox Damage(const RenderTexture& backBuffer) const;
    // Whether two ops draw the same way (equal quads aside); differing quads widen `damage`.
    bool SameDraw(const Op& now, const Op& before, PixelBox& damage, int w, int h) const;
    void DrawDeferred(GraphicsDevice& device);

    bool deferring_ = false;
    FrameList frame_, lastFrame_;
    bool haveLastFrame_ = false;
    int lastEpoch_ = 0;
    uint64_t backBufferVersion_ = 0;
    PixelBox lastRedrawn_;

    World& world_;
    SceneRenderer* previous_ = nullptr;
    std::vector<HookEntry> before_, overlay_;
    int nextHook_ = 1;
    std::vector<Camera*> cameras_;
    std::vector<Item> items_;
    std::vector<Vertex> vertices_;
    Material* batchMaterial_ = nullptr;
    uint64_t batchVersion_ = 0;
    Texture* batchTexture_ = nullptr;
    Matrix4x4 viewProjection_;
    int lastDrawCalls_ = 0, lastQuads_ = 0, quads_ = 0;
    int drawCallsAtStart_ = 0;
};

// Binds `material`'s shader, blend state and properties for a draw into the bound target, with
// `mainTexture` as _MainTex when given (engine/render only).
void BindMaterialForDraw(Material& material, Texture* mainTexture, const Matrix4x4& viewProjection);

}  // namespace engine
