// Camera: an orthographic view of the world drawn into a render target (or the back buffer),
// with a layer mask, clear flags and a depth that orders cameras (lower draws first). Screen
// points are pixels of the camera's target with the origin at the bottom left; z of a screen
// point is the distance along the view (world z minus the camera's z).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"

namespace engine {

enum class CameraClearFlags { SolidColor, Nothing };

class Camera : public Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    float orthographicSize = 5;  // half the view height, world units
    float depth = 0;             // draw order among cameras (lower first)
    int cullingMask = -1;        // bit n set = draws objects on layer n
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0, 0, 0, 1};
    bool main = false;                             // the scene's main camera
    std::shared_ptr<RenderTexture> targetTexture;  // nullptr = the back buffer

    // The enabled camera marked `main` (the first made), or nullptr.
    static Camera* Main();
    // Every enabled camera on an active object, in creation order.
    static const std::vector<Camera*>& All();

    // Width over height of the view; follows the target unless set.
    float Aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0; }
    // The target's size in pixels.
    int PixelWidth() const;
    int PixelHeight() const;
    Rect PixelRect() const {
        return {0, 0, static_cast<float>(PixelWidth()), static_cast<float>(PixelHeight())};
    }

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // The world box the camera sees (z unbounded as far as culling goes).
    Rect ViewRect() const;
    bool Draws(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1; }
    // Column-major world-to-clip matrix.
    Matrix4x4 ViewProjection() const;

  public:
    ~Camera() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    float aspect_ = 0;  // 0 = follow the target
};

}  // namespace engine
