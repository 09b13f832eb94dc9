#include "tests/support/log_capture.h"

namespace engine::testsupport {

LogCapture::LogCapture(Echo echo) : echoOff_(echo == Echo::Off) {
    if (echoOff_) Log::SetEcho(false);
    id_ = Log::AddListener([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
        labelled_.push_back(std::string(LogLevelName(level)) + ": " + lines_.back().text);
    });
}

LogCapture::~LogCapture() {
    Log::RemoveListener(id_);
    if (echoOff_) Log::SetEcho(true);
}

std::vector<std::string> LogCapture::At(LogLevel level) const {
    std::vector<std::string> out;
    for (const Line& line : lines_)
        if (line.level == level) out.push_back(line.text);
    return out;
}

std::vector<std::string> LogCapture::From(LogLevel level) const {
    std::vector<std::string> out;
    for (const Line& line : lines_)
        if (line.level >= level) out.push_back(line.text);
    return out;
}

int LogCapture::Count(LogLevel level, std::string_view fragment) const {
    int n = 0;
    for (const Line& line : lines_)
        if (line.level == level && line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace engine::testsupport
