#include "engine/platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ when the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void ConfigureAllocator() {
#if defined(__GLIBC__)
    // Setting the threshold also turns off glibc's dynamic raising of it.
    mallopt(M_MMAP_THRESHOLD, kSeparateBlockBytes);
#endif
}

}  // namespace engine
