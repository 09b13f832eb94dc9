// JSON lines: one compact JSON object a line, the format of the trace and of the SDK outbox.
// A line is flushed as it is written, so a run that dies keeps every line before it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

class JsonLinesFile {
  public:
    enum class Mode { Truncate, Append };

    JsonLinesFile() = default;
    ~JsonLinesFile() { Close(); }
    JsonLinesFile(const JsonLinesFile&) = delete;
    JsonLinesFile& operator=(const JsonLinesFile&) = delete;

    // Opens `file`, closing the one open before; false when it cannot be opened (nothing open).
    bool Open(const std::filesystem::path& file, Mode mode);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    // One record as its line: compact, keys in their order, invalid UTF-8 replaced, '\n' ended.
    static std::string Line(const nlohmann::ordered_json& record);
    // Writes a line made by Line() and flushes it; nothing when no file is open.
    void WriteLine(std::string_view line);
    void Write(const nlohmann::ordered_json& record) { WriteLine(Line(record)); }

  private:
    std::FILE* file_ = nullptr;
};

}  // namespace engine
