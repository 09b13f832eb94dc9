// The stand-in SDKs' record of every call: a trace line of kind "sdk"
// {"sdk": "publishing"|"channel"|"analytics", "call": "<operation>", "args": {...}} and the same
// record appended as one JSON line ({"frame", "t", "sdk", "call", "args"[, "result"]}) to the
// outbox file, as a real SDK queues its calls for its server. The outbox is appended to, never
// truncated; once it holds the limit's bytes it is renamed to "<file>.1" (replacing the older one)
// and a fresh file begins, so the two never hold much more than twice the limit. Process-wide,
// main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine::sdk {

class Recorder {
  public:
    using Record = nlohmann::ordered_json;

    // The outbox's size at which it is set aside as "<file>.1": 1 MiB, about 800 levels of play.
    static constexpr std::uintmax_t kOutboxLimitBytes = 1 << 20;

    // Appends to `file` from now on (created when missing). Throws std::runtime_error naming the
    // file when it cannot be opened.
    static void OpenOutbox(const std::filesystem::path& file,
                           std::uintmax_t limitBytes = kOutboxLimitBytes);
    static void CloseOutbox();
    static const std::filesystem::path& OutboxPath();  // empty when closed

    // Records one call: a trace line and, when `queue`, an outbox line.
    static void Call(std::string_view sdk, std::string_view call, Record args, bool queue = true);

    // Records a query that answers `result` for the arguments `argKey` (a short text that tells
    // the arguments apart): only when the answer differs from the one last recorded for the same
    // query and arguments, so that polling each frame does not flood the trace. `args` builds the
    // arguments record and is only called then. The record carries a "result" field.
    template <class ArgsFn>
    static void Query(std::string_view sdk, std::string_view call, std::string_view argKey,
                      ArgsFn&& args, const Record& result) {
        if (!Active() || !Changed(sdk, call, argKey, result)) return;
        Emit(sdk, call, args(), &result, true);
    }

    // True when an outbox is open or the trace wants records.
    static bool Active();

    // Forgets the last answers of queries (a new run or test).
    static void ForgetQueries();

  private:
    static bool Changed(std::string_view sdk, std::string_view call, std::string_view argKey,
                        const Record& result);
    static void Emit(std::string_view sdk, std::string_view call, Record args, const Record* result,
                     bool queue);
};

}  // namespace engine::sdk
