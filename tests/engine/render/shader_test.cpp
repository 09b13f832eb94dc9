// Shaders compiled up front: the shipped ones all compile, and a broken one is named with the
// compiler's message before anything is drawn with it.
#include "engine/render/shader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/engine/render/render_test_support.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(ShaderCompileAll, CompilesTheShippedShadersAndNamesABrokenOne) {
    RUBOUT_REQUIRE_GPU();
    const fs::path shipped = Shader::SearchPath();
    EXPECT_NO_THROW(Shader::CompileAll());

    testsupport::ScratchDir dir("shaders");
    fs::copy_file(shipped / "sprite.vert", dir / "sprite.vert");
    fs::copy_file(shipped / "sprite.frag", dir / "sprite.frag");
    dir.Write("zz_broken.frag",
              "#version 300 es\nprecision mediump float;\nvoid main() { nope; }\n");
    Shader::SetSearchPath(dir.Path());
    Shader::ClearCache();
    std::string message;
    try {
        Shader::CompileAll();
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    Shader::SetSearchPath(shipped);
    Shader::ClearCache();
    EXPECT_NE(message.find("zz_broken.frag: does not compile: "), std::string::npos) << message;
}

}  // namespace
}  // namespace engine
