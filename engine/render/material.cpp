#include "engine/render/material.h"

#include <fmt/format.h>

#include "engine/assets/asset_database.h"
#include "engine/assets/json.h"
#include "engine/render/texture.h"

namespace engine {

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : name_(std::move(name)), shader_(std::move(shader)) {}

std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(
        shader_, name_.ends_with(" (Instance)") ? name_ : name_ + " (Instance)");
    m->blend_ = blend_;
    m->sampledAt_ = sampledAt_;
    m->properties_ = properties_;
    return m;
}

const Material::Property* Material::Find(int id) const {
    for (const Property& p : properties_)
        if (p.id == id) return &p;
    return nullptr;
}

Material::Property& Material::Slot(int id, ShaderPropertyType type) {
    ++version_;
    for (Property& p : properties_)
        if (p.id == id) {
            p.type = type;
            return p;
        }
    Property& p = properties_.emplace_back();
    p.id = id;
    p.type = type;
    return p;
}

void Material::SetTexture(int id, std::shared_ptr<Texture> texture) {
    Slot(id, ShaderPropertyType::Texture).texture = std::move(texture);
}
void Material::SetVector(int id, Vector4 value) {
    Slot(id, ShaderPropertyType::Vector).vector = value;
}
void Material::SetFloat(int id, float value) {
    Slot(id, ShaderPropertyType::Float).vector.x = value;
}
void Material::SetInt(int id, int value) {
    Slot(id, ShaderPropertyType::Int).integer = value;
}

Texture* Material::GetTexture(int id) const {
    const Property* p = Find(id);
    return p ? p->texture.get() : nullptr;
}
std::shared_ptr<Texture> Material::GetTextureShared(int id) const {
    const Property* p = Find(id);
    return p ? p->texture : nullptr;
}
Vector4 Material::GetVector(int id) const {
    const Property* p = Find(id);
    return p ? p->vector : Vector4{};
}
Color Material::GetColor(int id) const {
    Vector4 v = GetVector(id);
    return {v.x, v.y, v.z, v.w};
}
float Material::GetFloat(int id) const {
    const Property* p = Find(id);
    return p ? (p->type == ShaderPropertyType::Int ? static_cast<float>(p->integer) : p->vector.x)
             : 0.0f;
}
int Material::GetInt(int id) const {
    const Property* p = Find(id);
    return p ? (p->type == ShaderPropertyType::Int ? p->integer : static_cast<int>(p->vector.x))
             : 0;
}

std::shared_ptr<Material> Material::Load(AssetDatabase& assets, const std::string& name) {
    const std::string f = assets.FileOf("materials/" + name).string();
    nlohmann::json j = assets.LoadJson("materials/" + name);
    if (!j.is_object())
        throw LoadError(f, "", fmt::format("expected a material object, got {}", JsonKind(j)));
    for (auto& [key, value] : j.items())
        if (key != "shader" && key != "blend" && key != "properties")
            throw LoadError(f, JsonPath("", key),
                            "a material has only 'shader', 'blend' and 'properties'");
    if (!j.contains("shader") || !j["shader"].is_string())
        throw LoadError(f, "/shader",
                        "expected the shader's name (a file in shaders/ without extension)");
    std::shared_ptr<Shader> shader;
    try {
        shader = Shader::Find(j["shader"].get<std::string>());
    } catch (const std::exception& e) {
        throw LoadError(f, "/shader", e.what());
    }
    auto m = std::make_shared<Material>(shader, name);
    if (j.contains("blend")) {
        const auto& b = j["blend"];
        std::string s = b.is_string() ? b.get<std::string>() : "";
        if (s == "alpha")
            m->blend_ = BlendMode::Alpha;
        else if (s == "additive")
            m->blend_ = BlendMode::Additive;
        else if (s == "max")
            m->blend_ = BlendMode::Max;
        else if (s == "none")
            m->blend_ = BlendMode::None;
        else
            throw LoadError(
                f, "/blend",
                fmt::format("expected \"alpha\", \"additive\", \"max\" or \"none\", got {}",
                            b.dump()));
    }
    if (j.contains("properties")) {
        const auto& props = j["properties"];
        if (!props.is_object())
            throw LoadError(f, "/properties", "expected an object of property values");
        for (auto& [key, v] : props.items()) {
            std::string at = JsonPath("/properties", key);
            int id = Shader::PropertyToID(key);
            if (v.is_number_integer()) {
                m->SetInt(id, v.get<int>());
            } else if (v.is_number()) {
                m->SetFloat(id, v.get<float>());
            } else if (v.is_array() && v.size() >= 2 && v.size() <= 4) {
                float c[4] = {0, 0, 0, 0};
                if (v.size() == 4 || key.find("Color") != std::string::npos) c[3] = 1;
                for (size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_number()) throw LoadError(f, JsonPath(at, i), "expected a number");
                    c[i] = v[i].get<float>();
                }
                m->SetVector(id, {c[0], c[1], c[2], c[3]});
            } else if (v.is_string() && v.get<std::string>().starts_with("texture:")) {
                std::string path = v.get<std::string>().substr(8);
                try {
                    m->SetTexture(id, assets.LoadResource<Texture>(path));
                } catch (const std::exception& e) {
                    throw LoadError(f, at, e.what());
                }
            } else {
                throw LoadError(
                    f, at,
                    fmt::format(
                        "expected a number, a list of 2 to 4 numbers or \"texture:path\", got {}",
                        JsonKind(v)));
            }
        }
    }
    m->version_ = 0;
    return m;
}

}  // namespace engine
