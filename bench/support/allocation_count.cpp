// The benchmark programs' replacement of the global operator new and delete: every allocation of
// the process is counted, so a benchmark can report the allocations of a steady frame.
#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/support/bench_support.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

long engine::bench::AllocationCount() {
    return gAllocations.load(std::memory_order_relaxed);
}

// The replaced operators pair malloc with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
