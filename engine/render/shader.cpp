#include "engine/render/shader.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "engine/assets/asset_database.h"
#include "engine/assets/asset_reader.h"
#include "engine/render/device.h"
#include "engine/render/gl.h"

namespace engine {

extern int gDeviceEpoch;

namespace {

struct PropertyNames {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names{""};
};
// Process-long registries are never destroyed, so devices torn down at exit can still use them.
PropertyNames& Names() {
    static auto* names = new PropertyNames();
    return *names;
}

std::filesystem::path& SetFolder() {
    static auto* folder = new std::filesystem::path();
    return *folder;
}

// The folder set with SetSearchPath, else the open asset database's shaders/.
std::filesystem::path Folder() {
    if (!SetFolder().empty()) return SetFolder();
    if (AssetDatabase* db = AssetDatabase::CurrentOrNull()) return db->Root() / "shaders";
    throw std::runtime_error("no shader folder: no asset database is open (and none was set)");
}

// The shader folder as the asset reader sees it: the root that holds it and its name there.
AssetReader::Folder Sources() {
    return AssetReader::FolderAt(Folder());
}

std::map<std::string, std::shared_ptr<Shader>, std::less<>>& Cache() {
    static auto* cache = new std::map<std::string, std::shared_ptr<Shader>, std::less<>>();
    return *cache;
}

GLuint Compile(GLenum stage, const std::string& source, const std::filesystem::path& file) {
    GLuint s = gl::CreateShader(stage);
    const char* text = source.c_str();
    gl::ShaderSource(s, 1, &text, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = "";
        gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
        gl::DeleteShader(s);
        throw std::runtime_error(fmt::format("{}: does not compile: {}", file.string(), log));
    }
    return s;
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
    PropertyNames& n = Names();
    auto it = n.ids.find(std::string(name));
    if (it != n.ids.end()) return it->second;
    int id = static_cast<int>(n.names.size());
    n.names.emplace_back(name);
    n.ids.emplace(std::string(name), id);
    return id;
}

const std::string& Shader::PropertyName(int id) {
    PropertyNames& n = Names();
    return id > 0 && id < static_cast<int>(n.names.size()) ? n.names[static_cast<size_t>(id)]
                                                           : n.names[0];
}

void Shader::SetSearchPath(std::filesystem::path folder) {
    SetFolder() = std::move(folder);
}
std::filesystem::path Shader::SearchPath() {
    return Folder();
}
void Shader::ClearCache() {
    Cache().clear();
}

Shader::~Shader() {
    if (program_ && IsLive()) gl::DeleteProgram(program_);
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) {
        // A shader found while there was no GPU (or on a context that is gone) is made again.
        if (!GraphicsDevice::HasGpu() || it->second->IsLive()) return it->second;
        cache.erase(it);
    }
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('.') != std::string_view::npos)
        throw std::runtime_error(fmt::format(
            "'{}' is not a shader name (a file name in shaders/ without extension)", name));
    const AssetReader::Folder folder = Sources();
    std::string vertName = folder.File(std::string(name) + ".vert");
    const std::string fragName = folder.File(std::string(name) + ".frag");
    if (!folder.reader->Exists(vertName)) vertName = folder.File("sprite.vert");
    const std::filesystem::path vert = folder.reader->PathOf(vertName);
    const std::filesystem::path frag = folder.reader->PathOf(fragName);
    if (!folder.reader->Exists(fragName))
        throw std::runtime_error(fmt::format("{}: no such shader", frag.string()));
    std::shared_ptr<Shader> shader(new Shader());
    shader->name_ = std::string(name);
    if (GraphicsDevice::HasGpu()) {
        GLuint vs = Compile(GL_VERTEX_SHADER, folder.reader->ReadText(vertName), vert);
        GLuint fs = 0;
        try {
            fs = Compile(GL_FRAGMENT_SHADER, folder.reader->ReadText(fragName), frag);
        } catch (...) {
            gl::DeleteShader(vs);
            throw;
        }
        GLuint p = gl::CreateProgram();
        gl::AttachShader(p, vs);
        gl::AttachShader(p, fs);
        gl::BindAttribLocation(p, 0, "a_position");
        gl::BindAttribLocation(p, 1, "a_texcoord");
        gl::BindAttribLocation(p, 2, "a_color");
        gl::LinkProgram(p);
        gl::DeleteShader(vs);
        gl::DeleteShader(fs);
        GLint ok = 0;
        gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = "";
            gl::GetProgramInfoLog(p, sizeof log, nullptr, log);
            gl::DeleteProgram(p);
            throw std::runtime_error(fmt::format("{}: does not link: {}", frag.string(), log));
        }
        shader->program_ = p;
        shader->epoch_ = gDeviceEpoch;
        GLint count = 0;
        gl::GetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
        int unit = 0;
        gl::UseProgram(p);
        for (GLint i = 0; i < count; ++i) {
            char uname[128] = "";
            GLint size = 0;
            GLenum type = 0;
            gl::GetActiveUniform(p, static_cast<GLuint>(i), sizeof uname, nullptr, &size, &type,
                                 uname);
            Uniform u{PropertyToID(uname), gl::GetUniformLocation(p, uname),
                      ShaderPropertyType::Float, -1};
            switch (type) {
                case GL_FLOAT:
                    u.type = ShaderPropertyType::Float;
                    break;
                case GL_INT:
                case GL_BOOL:
                    u.type = ShaderPropertyType::Int;
                    break;
                case GL_FLOAT_VEC2:
                case GL_FLOAT_VEC3:
                case GL_FLOAT_VEC4:
                    u.type = ShaderPropertyType::Vector;
                    break;
                case GL_FLOAT_MAT4:
                    u.type = ShaderPropertyType::Matrix;
                    break;
                case GL_SAMPLER_2D:
                    u.type = ShaderPropertyType::Texture;
                    u.textureUnit = unit++;
                    gl::Uniform1i(u.location, u.textureUnit);
                    break;
                default:
                    throw std::runtime_error(fmt::format(
                        "{}: uniform '{}' has a type materials cannot set", frag.string(), uname));
            }
            if (u.type == ShaderPropertyType::Vector && type != GL_FLOAT_VEC4)
                throw std::runtime_error(
                    fmt::format("{}: uniform '{}' must be a vec4 (materials set vectors as vec4)",
                                frag.string(), uname));
            shader->uniforms_.push_back(u);
        }
    }
    cache.emplace(std::string(name), shader);
    return shader;
}

void Shader::CompileAll() {
    if (!GraphicsDevice::HasGpu()) return;
    // The shaders are the folder's NAME.frag files as the manifest lists them (not those of its
    // sub-folders).
    const AssetReader::Folder folder = Sources();
    if (!folder.name.empty() && !folder.reader->FolderExists(folder.name))
        throw std::runtime_error(fmt::format(
            "{}: no shaders (the asset manifest lists no such folder)", Folder().string()));
    std::vector<std::string> names;
    const std::string prefix = folder.File("");
    for (const std::string& file : folder.reader->List(folder.name)) {
        std::string_view rest = std::string_view(file).substr(prefix.size());
        if (rest.find('/') == std::string_view::npos && rest.size() > 5 && rest.ends_with(".frag"))
            names.emplace_back(rest.substr(0, rest.size() - 5));
    }
    for (const std::string& name : names) (void)Find(name);
}

bool Shader::IsLive() const {
    return GraphicsDevice::HasGpu() && epoch_ == gDeviceEpoch;
}

int Shader::Location(int propertyId) const {
    for (const Uniform& u : uniforms_)
        if (u.id == propertyId) return u.location;
    return -1;
}

}  // namespace engine
