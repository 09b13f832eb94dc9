/*
 * Writes JSON records to a file one per line, flushing each so that it leaves the stdio buffer at
 * once.
 */
#include "engine/core/json_lines.h"

namespace engine {

bool JsonLinesFile::Open(const std::filesystem::path& file, Mode mode) {
    Close();
    file_ = std::fopen(file.c_str(), mode == Mode::Truncate ? "w" : "a");
    return file_ != nullptr;
}

void JsonLinesFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::string JsonLinesFile::Line(const nlohmann::ordered_json& record) {
    // Indent -1 keeps the record on one line; replace avoids the exception dump would throw on
    // invalid UTF-8.
    std::string line =
        record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    line.push_back('\n');
    return line;
}

void JsonLinesFile::WriteLine(std::string_view line) {
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

}  // namespace engine
