// Shader warm-up: many GPU drivers, Mesa's llvmpipe among them, compile a program again for each
// blend state, target format and kind of sampled texture (format, power-of-two size) it is first
// drawn with, inside that first draw. A screen whose first frame draws new combinations pays for
// every one of them in that frame. A warm-up draws each combination once, into a target of its
// own a few pixels large, in frames that have time to spare (a loading screen's), one a frame.
// Without a GPU there is nothing to warm.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/render_texture.h"

namespace engine {

// A texture as the driver tells textures apart when it compiles a draw.
enum class SampledKind { Rgba, RgbaPowerOfTwo, R8, R8PowerOfTwo };

struct WarmUpDraw {
    std::string shader;  // a name in shaders/, as Shader::Find takes it
    BlendMode blend = BlendMode::Alpha;
    RenderTextureFormat target = RenderTextureFormat::ARGB32;
    // What each of the shader's samplers reads, in their texture units' order; a sampler past the
    // list reads the device's black texture.
    std::vector<SampledKind> textures;
};

class ShaderWarmUp {
  public:
    explicit ShaderWarmUp(std::vector<WarmUpDraw> draws);
    ~ShaderWarmUp();
    ShaderWarmUp(const ShaderWarmUp&) = delete;
    ShaderWarmUp& operator=(const ShaderWarmUp&) = delete;

    // Draws the next combination, leaving the bound and active targets as they were. False once
    // every one is drawn, and at once without a GPU. Throws std::runtime_error for a shader that
    // cannot be found or compiled (naming it); that draw is then passed over.
    bool DrawNext();
    bool Done() const;

  private:
    RenderTexture& Target(RenderTextureFormat format);
    const std::shared_ptr<RenderTexture>& Sampled(SampledKind kind);

    std::vector<WarmUpDraw> draws_;
    size_t next_ = 0;
    std::shared_ptr<RenderTexture> targets_[2];
    std::shared_ptr<RenderTexture> sampled_[4];
};

}  // namespace engine
