// The ctest label of a test follows its suite's name, listed in tests/CMakeLists.txt
// (PROCESS_SUITES, GPU_SUITES; every other suite is `unit`). These checks fail a test that starts
// the game or draws on the GPU from a suite not listed there, so `ctest -L unit` stays free of
// both.
#pragma once

namespace engine::testsupport {

// The running test's suite is a `process` or `gpu` one (it starts the game).
void ExpectProcessLabel();
// The running test's suite is a `gpu` one (it draws on an offscreen GL context).
void ExpectGpuLabel();

}  // namespace engine::testsupport
