// Shared set-up of the render tests: one offscreen GL ES device for the test process (SDL's
// offscreen driver on Mesa), a world with the scene renderer, and small scene builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/device.h"
#include "engine/render/graphics.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "tests/support/test_labels.h"

namespace engine::render_test {

inline constexpr int kWidth = 540, kHeight = 960;

// The process's GL device, made on first use; nullptr (and `why`) when no context can be made.
inline GraphicsDevice* GpuDevice(std::string* why = nullptr) {
    static std::string failure;
    static std::unique_ptr<GraphicsDevice> device = [] {
        // The tests draw with the source tree's shaders, whether or not an asset database is open.
        Shader::SetSearchPath(std::filesystem::path(RUBOUT_DEFAULT_ASSET_DIR) / "shaders");
        try {
            return GraphicsDevice::CreateOffscreen(kWidth, kHeight);
        } catch (const std::exception& e) {
            failure = e.what();
            return std::unique_ptr<GraphicsDevice>();
        }
    }();
    if (why) *why = failure;
    return device.get();
}

#define RUBOUT_REQUIRE_GPU()                                                               \
    do {                                                                                   \
        ::engine::testsupport::ExpectGpuLabel();                                           \
        std::string why_;                                                                  \
        if (!::engine::render_test::GpuDevice(&why_)) {                                    \
            std::fprintf(stderr, "no GL ES context can be made here: %s\n", why_.c_str()); \
            GTEST_SKIP() << "no GL ES context: " << why_;                                  \
        }                                                                                  \
    } while (0)

// A solid-colour texture of `w` x `h` pixels.
inline std::shared_ptr<Texture> SolidTexture(int w, int h, Color32 c) {
    auto t = std::make_shared<Texture>(w, h, true);
    t->SetPixels32(std::vector<Color32>(static_cast<size_t>(w) * h, c));
    return t;
}

// A world with the scene renderer and a main camera at (0, 0, -10) showing 100 pixels per unit
// on the 540x960 back buffer (orthographic size 4.8).
class RenderScene : public ::testing::Test {
  protected:
    void SetUp() override {
        RUBOUT_REQUIRE_GPU();
        world = std::make_unique<World>();
        renderer = std::make_unique<SceneRenderer>(*world);
        GameObject* cam = GameObject::Create("Main Camera");
        cam->transform()->SetLocalPosition({0, 0, -10});
        mainCamera = cam->AddComponent<Camera>();
        mainCamera->main = true;
        mainCamera->orthographicSize = 4.8f;
        mainCamera->backgroundColor = {0, 0, 0, 1};
    }
    void TearDown() override {
        renderer.reset();
        world.reset();
        RenderTexture::SetActive(nullptr);
    }

    SpriteRenderer* AddSprite(const char* name, std::shared_ptr<Texture> texture, Vector3 position,
                              int order = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetLocalPosition(position);
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = Sprite::Create(std::move(texture));
        sr->sortingOrder = order;
        return sr;
    }

    // The back-buffer pixel at (x, y), origin bottom left.
    Color32 BackBufferPixel(int x, int y) {
        std::vector<uint8_t> rgba;
        GraphicsDevice::Current()->ReadBackBuffer(rgba);
        size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }

    // Reads all of `target` into a readable texture.
    static std::shared_ptr<Texture> ReadTarget(RenderTexture* target) {
        RenderTexture* was = RenderTexture::Active();
        RenderTexture::SetActive(target);
        auto copy = std::make_shared<Texture>(target->Width(), target->Height(), true);
        copy->ReadPixels(
            {0, 0, static_cast<float>(target->Width()), static_cast<float>(target->Height())}, 0,
            0);
        RenderTexture::SetActive(was);
        return copy;
    }

    std::unique_ptr<World> world;
    std::unique_ptr<SceneRenderer> renderer;
    Camera* mainCamera = nullptr;
};

}  // namespace engine::render_test

namespace engine {
inline std::ostream& operator<<(std::ostream& os, const Color32& c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace engine
