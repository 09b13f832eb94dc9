#include "engine/render/graphics.h"

#include "engine/render/device.h"
#include "engine/render/gl.h"
#include "engine/render/scene_renderer.h"

namespace engine {

std::shared_ptr<Material> Graphics::DefaultSpriteMaterial() {
    static auto* m = new std::shared_ptr<Material>(
        std::make_shared<Material>(Shader::Find("sprite"), "Sprites-Default"));
    return *m;
}

std::shared_ptr<Material> Graphics::DefaultParticleMaterial() {
    static auto* m = new std::shared_ptr<Material>(
        std::make_shared<Material>(Shader::Find("particle"), "Particles-Default"));
    return *m;
}

std::shared_ptr<Material> Graphics::CopyMaterial() {
    static auto* m = new std::shared_ptr<Material>([] {
        auto copy = std::make_shared<Material>(Shader::Find("sprite"), "Blit-Copy");
        copy->SetBlend(BlendMode::None);
        return copy;
    }());
    return *m;
}

void Graphics::ClearTarget(RenderTexture* target, Color color) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) return;
    RenderTexture* was = device->BoundTarget();
    device->BindTarget(target);
    device->Clear(color);
    device->BindTarget(was == &device->BackBuffer() ? nullptr : was);
}

namespace {

// Blit's draw; `region` (pixels of the target), when given, limits it.
void BlitQuad(Texture* source, RenderTexture* dest, Material* material, const PixelBox* region) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) return;
    RenderTexture::SetActive(dest);
    device->BindTarget(dest);
    if (device->Kind() == DeviceKind::Null) return;
    PixelBox box;
    if (region) {
        RenderTexture& target = *device->BoundTarget();
        box = region->ClampedTo(target.Width(), target.Height());
        if (box.Empty()) return;
    }
    Material& m = material ? *material : *Graphics::CopyMaterial();
    // A source that is the target itself is not sampled (BindMaterialForDraw reads it as black).
    using V = SceneRenderer::Vertex;
    const V quad[4] = {{-1, -1, 0, 0, 0, 255, 255, 255, 255},
                       {1, -1, 0, 1, 0, 255, 255, 255, 255},
                       {1, 1, 0, 1, 1, 255, 255, 255, 255},
                       {-1, 1, 0, 0, 1, 255, 255, 255, 255}};
    BindMaterialForDraw(m, source ? source : &device->BlackTexture(), Matrix4x4::Identity());
    gl::BindVertexArray(device->VertexArray());
    gl::BindBuffer(GL_ARRAY_BUFFER, device->VertexBuffer());
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
    if (region) device->BeginScissor(box);
    gl::DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    if (region) {
        device->EndScissor();
        device->CountDrawCall(box);
    } else {
        device->CountDrawCall();
    }
}

}  // namespace

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* material) {
    BlitQuad(source, dest, material, nullptr);
}

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* material,
                    const PixelBox& region) {
    BlitQuad(source, dest, material, &region);
}

}  // namespace engine
