#include "engine/render/shader_warm_up.h"

#include "engine/render/device.h"
#include "engine/render/graphics.h"

namespace engine {

ShaderWarmUp::ShaderWarmUp(std::vector<WarmUpDraw> draws) : draws_(std::move(draws)) {}

ShaderWarmUp::~ShaderWarmUp() = default;

bool ShaderWarmUp::Done() const {
    return next_ >= draws_.size() || !GraphicsDevice::HasGpu();
}

RenderTexture& ShaderWarmUp::Target(RenderTextureFormat format) {
    std::shared_ptr<RenderTexture>& target = targets_[format == RenderTextureFormat::R8 ? 1 : 0];
    if (!target) target = RenderTexture::Create(2, 2, format);
    return *target;
}

const std::shared_ptr<RenderTexture>& ShaderWarmUp::Sampled(SampledKind kind) {
    std::shared_ptr<RenderTexture>& texture = sampled_[static_cast<int>(kind)];
    if (!texture) {
        const bool powerOfTwo =
            kind == SampledKind::RgbaPowerOfTwo || kind == SampledKind::R8PowerOfTwo;
        const bool r8 = kind == SampledKind::R8 || kind == SampledKind::R8PowerOfTwo;
        const int side = powerOfTwo ? 4 : 3;
        texture = RenderTexture::Create(side, side,
                                        r8 ? RenderTextureFormat::R8 : RenderTextureFormat::ARGB32);
    }
    return texture;
}

bool ShaderWarmUp::DrawNext() {
    if (Done()) {
        // What the draws needed goes with the last of them.
        for (auto& t : targets_) t.reset();
        for (auto& t : sampled_) t.reset();
        return false;
    }
    const WarmUpDraw& draw = draws_[next_++];
    GraphicsDevice& device = *GraphicsDevice::Current();
    RenderTexture* bound = device.BoundTarget();
    RenderTexture* active = RenderTexture::Active();

    Material material(Shader::Find(draw.shader), "Warm-up");
    material.SetBlend(draw.blend);
    static const int mainTex = Shader::PropertyToID("_MainTex");
    Texture* main = nullptr;
    size_t sampler = 0;
    for (const Shader::Uniform& u : material.GetShader()->Uniforms()) {
        if (u.type != ShaderPropertyType::Texture || sampler >= draw.textures.size()) continue;
        const std::shared_ptr<RenderTexture>& texture = Sampled(draw.textures[sampler++]);
        if (u.id == mainTex) main = texture.get();
        material.SetTexture(u.id, texture);
    }
    Graphics::Blit(main, &Target(draw.target), &material);

    device.BindTarget(bound == &device.BackBuffer() ? nullptr : bound);
    RenderTexture::SetActive(active);
    return true;
}

}  // namespace engine
