// Shaders: GLSL ES 3.00 programs compiled from the repository's shaders/ folder
// (NAME.vert + NAME.frag; a shader without its own .vert uses sprite.vert), their uniforms, and
// the property ids materials use. Vertex inputs every shader gets: a_position (vec3),
// a_texcoord (vec2), a_color (vec4). Uniforms the renderer sets: _MatrixVP (mat4, world to clip),
// _ScreenParams (vec4: target width, height, 1/width, 1/height), _Time (vec4: t, t/20, 2t, 3t in
// game seconds), _MainTex (the sprite's or blit source's texture).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ShaderPropertyType { Float, Int, Vector, Matrix, Texture };

class Shader {
  public:
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // The id of a property name, the same for the whole run; look it up once and keep it.
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);

    // The shader NAME from the shaders folder, compiled once and cached for the run. Throws
    // std::runtime_error naming the file and the compiler's message on a fault.
    static std::shared_ptr<Shader> Find(std::string_view name);
    // Where Find looks: the folder set here (empty: none set), else the shaders/ folder of the
    // open asset database's root. SearchPath throws std::runtime_error when there is neither.
    static void SetSearchPath(std::filesystem::path folder);
    static std::filesystem::path SearchPath();
    // Forgets cached shaders (device teardown).
    static void ClearCache();
    // Compiles every shader of the search path (each NAME.frag) so that a broken one is found
    // at start-up rather than at its first draw; throws std::runtime_error naming the first file
    // that does not compile or link. Does nothing without a GPU.
    static void CompileAll();

    const std::string& Name() const { return name_; }

    // ---- used by the renderer -----------------------------------------------------------------
    struct Uniform {
        int id;  // property id of the uniform's name
        int location;
        ShaderPropertyType type;
        int textureUnit;  // for samplers
    };
    unsigned Program() const { return program_; }
    // False once the device that compiled it is gone (find it again).
    bool IsLive() const;
    const std::vector<Uniform>& Uniforms() const { return uniforms_; }
    int Location(int propertyId) const;

  private:
    Shader() = default;
    std::string name_;
    unsigned program_ = 0;
    int epoch_ = 0;  // device the program belongs to
    std::vector<Uniform> uniforms_;
};

}  // namespace engine
