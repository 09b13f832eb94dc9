// The run trace: one JSON object a line ({"frame", "t", "kind", ...}), written to a file when the
// runner asks for one, and offered to in-process listeners (the runner's `until`, tests).
// The format is the project's testing interface (docs/runner.md): only ever add fields and kinds.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace engine {

class Trace {
  public:
    using Record = nlohmann::ordered_json;
    using Listener = std::function<void(const Record&)>;

    // Starts writing to `file` (truncated). Throws std::runtime_error when it cannot be opened.
    static void Open(const std::filesystem::path& file);
    static void Close();
    // True when a file or a listener wants records; callers may skip building them otherwise.
    static bool Active();

    // Emits one record of `kind`; `fields` must be an object and is appended after
    // "frame", "t" and "kind", in its own order.
    static void Emit(std::string_view kind, Record fields);

    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // Where "frame" and "t" come from (the runtime installs its clock).
    static void SetClock(std::function<long long()> frame, std::function<double()> gameTime);
};

}  // namespace engine
