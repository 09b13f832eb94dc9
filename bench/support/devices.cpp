// The graphics devices the benchmark programs draw on (see bench_support.h).
#include <exception>
#include <filesystem>

#include "bench/support/bench_support.h"
#include "engine/render/shader.h"

namespace engine::bench {
namespace {

// The benchmarks draw with the source tree's shaders, whether or not an asset database is open.
std::unique_ptr<GraphicsDevice> MakeOffscreen(int width, int height) {
    Shader::SetSearchPath(std::filesystem::path(RUBOUT_DEFAULT_ASSET_DIR) / "shaders");
    return GraphicsDevice::CreateOffscreen(width, height);
}

}  // namespace

std::unique_ptr<GraphicsDevice> OffscreenDeviceOrSkip(benchmark::State& state, int width,
                                                      int height) {
    try {
        return MakeOffscreen(width, height);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

std::unique_ptr<GraphicsDevice> OffscreenOrNullDevice(int width, int height) {
    try {
        return MakeOffscreen(width, height);
    } catch (const std::exception&) {
        return GraphicsDevice::CreateNull(width, height);
    }
}

}  // namespace engine::bench
