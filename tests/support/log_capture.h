// The engine log's messages caught for a test: every message from the capture's making to its end,
// in order, with its level. By default the capture also keeps them off stderr (the echo is off
// while it lives), so that a test of a failure does not fill the test output with the failure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace engine::testsupport {

class LogCapture {
  public:
    enum class Echo { Off, Keep };
    struct Line {
        LogLevel level;
        std::string text;
    };

    // Starts catching. Echo::Off turns the echo to stderr off, and back on at the end; Echo::Keep
    // leaves it as it is.
    explicit LogCapture(Echo echo = Echo::Off);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return lines_; }
    // The texts of the messages at `level` exactly.
    std::vector<std::string> At(LogLevel level) const;
    // The texts of the messages at `level` or above: From(LogLevel::Warning) is every warning,
    // error and exception.
    std::vector<std::string> From(LogLevel level) const;
    // The errors and exceptions.
    std::vector<std::string> Errors() const { return From(LogLevel::Error); }
    // Every message as "<level name>: <text>" ("error: ..."), in order; the capture's own list,
    // which grows as messages come.
    const std::vector<std::string>& Labelled() const { return labelled_; }
    // How many messages at `level` hold `fragment` (every one at `level` when it is empty).
    int Count(LogLevel level, std::string_view fragment = {}) const;
    // Forgets what was caught so far; goes on catching.
    void Clear() {
        lines_.clear();
        labelled_.clear();
    }

  private:
    std::vector<Line> lines_;
    std::vector<std::string> labelled_;
    Log::ListenerId id_ = 0;
    bool echoOff_;
};

}  // namespace engine::testsupport
