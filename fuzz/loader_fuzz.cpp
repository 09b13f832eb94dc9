// libFuzzer entry for the template loader: build with the `fuzz` preset, run
//   build/fuzz/fuzz/loader_fuzz fuzz/corpus -max_total_time=60
#include "fuzz/loader_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzing::LoadTemplateFromBytes(data, size);
}
