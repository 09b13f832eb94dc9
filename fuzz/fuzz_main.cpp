// The libFuzzer program: one binary holding every target of fuzz_targets.h, chosen by the
// RUBOUT_FUZZ_TARGET environment variable, which libFuzzer's -jobs, -fork and -merge pass on to
// the processes they start; every libFuzzer option works as usual:
//   RUBOUT_FUZZ_TARGET=png build/fuzz/fuzz/rubout_fuzz NEW_INPUTS fuzz/corpus/png
//   -max_total_time=60
#include <cstdio>
#include <cstdlib>

#include "engine/core/log.h"
#include "fuzz/fuzz_targets.h"

namespace {

const fuzzing::FuzzTarget* g_target = nullptr;

void ListTargets() {
    std::fprintf(stderr, "targets:");
    for (const auto& t : fuzzing::FuzzTargets())
        std::fprintf(stderr, " %.*s", int(t.name.size()), t.name.data());
    std::fprintf(stderr, "\n");
}

}  // namespace

// fontconfig keeps a pattern's elements by their offset from the pattern, not by a pointer, so
// LeakSanitizer cannot reach them and reports the elements of a pattern still alive as leaked.
// libFuzzer checks for leaks after every input that allocated more than it freed, and the input
// that first searched fontconfig failed a CI run that way, rarely (a pattern's 256-byte element
// array, the pattern itself not reported). What fontconfig allocated is not reported here; the
// sanitizer suite's check at exit, after fontconfig is closed, still is.
// NOLINTNEXTLINE(clang-diagnostic-reserved-identifier): the runtime looks it up by this name
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* name = std::getenv("RUBOUT_FUZZ_TARGET");
    g_target = name ? fuzzing::FindFuzzTarget(name) : nullptr;
    if (!g_target) {
        if (name)
            std::fprintf(stderr, "rubout_fuzz: no fuzz target '%s'\n", name);
        else
            std::fprintf(stderr, "rubout_fuzz: set RUBOUT_FUZZ_TARGET to the target to run\n");
        ListTargets();
        std::exit(2);
    }
    engine::Log::SetEcho(
        false);  // the readers' own messages are expected and would drown the output
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return g_target->run(data, size);
}
