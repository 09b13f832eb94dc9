// The scene renderer: the Render step of the frame. It simulates the particle systems on the game
// clock, then draws every enabled camera in depth order into its target: the visible sprite and
// particle renderers on the camera's layers, sorted by sorting order, then by distance (farther
// first), then by creation order; consecutive quads sharing texture and material go in one draw.
// Hooks run before the cameras (end-of-frame merges of the previous frame's targets) and after
// them (the canvas). Nothing allocates in a steady frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"

namespace engine {

class Camera;
class Texture;
class RenderTexture;
class SpriteRenderer;
class ParticleSystem;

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
