// The fuzz targets: one per reader of bytes that come from outside the program (asset files,
// the command line, scripts), shared by the libFuzzer program (fuzz_main.cpp) and the corpus
// replay in the normal test suite. A target feeds one input to its reader the way the game
// does; the faults the reader is meant to report (LoadError, ScriptError, SettingsError, a
// false return) end the input quietly, and anything else (a crash, a sanitizer report, another
// exception, a result that breaks the reader's promise) escapes as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzzing {

struct FuzzTarget {
    std::string_view name;                         // also its seed folder: fuzz/corpus/<name>
    int (*run)(const uint8_t* data, size_t size);  // returns 0, libFuzzer's convention
};

// Every target, in a fixed order.
const std::vector<FuzzTarget>& FuzzTargets();
// The target called `name`, or nullptr.
const FuzzTarget* FindFuzzTarget(std::string_view name);

// An input as the text of a file.
inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The targets of each source file (byte_targets.cpp, asset_targets.cpp).
void AddByteTargets(std::vector<FuzzTarget>& targets);
void AddAssetTargets(std::vector<FuzzTarget>& targets);

}  // namespace fuzzing
