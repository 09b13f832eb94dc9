// The graphics devices the benchmark programs draw on (see bench_support.h).
#include <exception>

#include "bench/support/bench_support.h"

namespace engine::bench {

std::unique_ptr<GraphicsDevice> OffscreenDeviceOrSkip(benchmark::State& state, int width,
                                                      int height) {
    try {
        return GraphicsDevice::CreateOffscreen(width, height);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

std::unique_ptr<GraphicsDevice> OffscreenOrNullDevice(int width, int height) {
    try {
        return GraphicsDevice::CreateOffscreen(width, height);
    } catch (const std::exception&) {
        return GraphicsDevice::CreateNull(width, height);
    }
}

}  // namespace engine::bench
