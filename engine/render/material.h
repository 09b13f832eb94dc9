// Materials: a shader, its property values (texture, vector/colour, float, integer) and the
// blend state to draw with. Materials are shared by pointer; a renderer's own instance is a
// Clone. Loaded from assets/materials/NAME.json:
//   {"shader": "sprite", "blend": "alpha" | "additive" | "max" | "none",
//    "properties": {"_Color": [1, 1, 1, 1], "_MainTex": "texture:art/x", "_IsHint": 0, ...}}
// (a JSON integer sets an int property, another number a float, a list a vector).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/shader.h"

namespace engine {

class Texture;
class AssetDatabase;

// How a draw combines with the target. Max keeps the larger of source and destination per
// channel (merging a mask into an accumulated one without sampling the target).
enum class BlendMode { Alpha, Additive, Max, None };

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

class Material {
  public:
    // A material drawing with `shader` (may be nullptr on the null device or in tests).
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
    // A copy with its own property values ("<name> (Instance)").
    std::shared_ptr<Material> Clone() const;

    // Reads <assets>/materials/<name>.json ("texture:" properties load through `assets`);
    // throws LoadError naming the file and the field.
    static std::shared_ptr<Material> Load(AssetDatabase& assets, const std::string& name);

    const std::string& Name() const { return name_; }
    const std::shared_ptr<Shader>& GetShader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }
    BlendMode Blend() const { return blend_; }
    void SetBlend(BlendMode mode) { blend_ = mode; }
    // Tells the renderer that the shader samples texture `textureId` at mix(min.xy, max.xy,
    // texcoord), with `minId` and `maxId` vector properties: a change to part of that texture then
    // redraws only where that part shows. Without it, any change redraws the whole draw.
    struct SampledAt {
        int texture = 0, min = 0, max = 0;
    };
    void SetSampledAt(int textureId, int minId, int maxId) {
        sampledAt_ = {textureId, minId, maxId};
    }
    const SampledAt& GetSampledAt() const { return sampledAt_; }

    // Properties by id (Shader::PropertyToID) or by name.
    void SetTexture(int id, std::shared_ptr<Texture> texture);
    void SetVector(int id, Vector4 value);
    void SetColor(int id, Color value) { SetVector(id, {value.r, value.g, value.b, value.a}); }
    void SetFloat(int id, float value);
    void SetInt(int id, int value);
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
        SetTexture(Shader::PropertyToID(name), std::move(t));
    }
    void SetVector(std::string_view name, Vector4 v) { SetVector(Shader::PropertyToID(name), v); }
    void SetColor(std::string_view name, Color c) { SetColor(Shader::PropertyToID(name), c); }
    void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
    void SetInt(std::string_view name, int v) { SetInt(Shader::PropertyToID(name), v); }

    // Current values; the defaults (nullptr, zero vector, 0) when never set.
    Texture* GetTexture(int id) const;
    std::shared_ptr<Texture> GetTextureShared(int id) const;
    Vector4 GetVector(int id) const;
    Color GetColor(int id) const;
    float GetFloat(int id) const;
    int GetInt(int id) const;
    bool HasProperty(int id) const { return Find(id) != nullptr; }

    // ---- used by the renderer ----------------------------------------------------------------
    struct Property {
        int id = 0;
        ShaderPropertyType type = ShaderPropertyType::Float;
        Vector4 vector;
        int integer = 0;
        std::shared_ptr<Texture> texture;
    };
    const std::vector<Property>& Properties() const { return properties_; }
    // Changes whenever a value changes (batching and uniform caches compare it).
    uint64_t Version() const { return version_; }

  private:
    const Property* Find(int id) const;
    Property& Slot(int id, ShaderPropertyType type);

    std::string name_;
    std::shared_ptr<Shader> shader_;
    BlendMode blend_ = BlendMode::Alpha;
    SampledAt sampledAt_;
    std::vector<Property> properties_;
    uint64_t version_ = 0;
};

}  // namespace engine
