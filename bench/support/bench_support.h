// What every benchmark program shares: the count of the process's allocations (the global
// operator new is replaced once per program, in allocation_count.cpp) and the graphics devices
// the rendering benchmarks draw on.
#pragma once

#include <memory>

#include <benchmark/benchmark.h>

#include "engine/render/device.h"

namespace engine::bench {

// Allocations through the global operator new since the program started; safe from any thread.
long AllocationCount();

// A width x height offscreen GL device; when none can be made, the benchmark is skipped with the
// reason and the result is empty (return from the benchmark then).
std::unique_ptr<GraphicsDevice> OffscreenDeviceOrSkip(benchmark::State& state, int width = 540,
                                                      int height = 960);

// A width x height offscreen GL device, or the null device when no GL context can be made.
std::unique_ptr<GraphicsDevice> OffscreenOrNullDevice(int width = 540, int height = 960);

}  // namespace engine::bench
