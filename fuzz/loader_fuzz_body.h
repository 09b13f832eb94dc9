// The body of the loader fuzz target, shared by the libFuzzer program and the corpus test:
// JSON text -> object template -> an instance in a fresh world. Loading faults must surface as
// LoadError; anything else (a crash, another exception) is a bug.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

// Returns 0 (libFuzzer's convention). Throws nothing that is expected; lets real faults escape.
int LoadTemplateFromBytes(const uint8_t* data, size_t size);

}  // namespace fuzzing
