#include "engine/render/graphics.h"

#include "engine/render/device.h"
#include "engine/render/gl.h"
#include "engine/render/scene_renderer.h"

namespace engine {

std::shared_ptr<Material> Graphics::DefaultSpriteMaterial() {
    static auto* m = new std::shared_ptr<Material>(std::make_shared<Material>(Shader::Find("sprite"), "Sprites-Default"));
    return *m;
}

std::shared_ptr<Material> Graphics::DefaultParticleMaterial() {
    static auto* m = new std::shared_ptr<Material>(std::make_shared<Material>(Shader::Find("particle"), "Particles-Default"));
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

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* material) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) return;
    RenderTexture::SetActive(dest);
    device->BindTarget(dest);
    if (device->Kind() == DeviceKind::Null) return;
    Material& m = material ? *material : *CopyMaterial();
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
    gl::DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    device->CountDrawCall();
}

}  // namespace engine
