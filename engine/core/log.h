// The platform log: leveled messages, an echo to stderr (or the system log), and a list of message
// listeners. Process-wide and main-thread only. Not a tracing facility (see engine/core/trace.h).
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Log, Warning, Error, Exception };

// "log", "warning", "error" or "exception".
const char* LogLevelName(LogLevel level);

class Log {
  public:
    using Listener = std::function<void(LogLevel, std::string_view message)>;
    using ListenerId = int;

    static void Message(LogLevel level, std::string_view message);
    static void Info(std::string_view message) { Message(LogLevel::Log, message); }
    static void Warning(std::string_view message) { Message(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Message(LogLevel::Error, message); }
    // Logs the exception's type-independent message at level exception.
    static void Exception(std::string_view message) { Message(LogLevel::Exception, message); }
    static void Exception(const std::exception_ptr& error);

    // Listeners run in the order they were added, for every message. A message logged from
    // inside a listener is echoed but not dispatched again (no feedback loops).
    static ListenerId AddListener(Listener listener);
    static void RemoveListener(ListenerId id);
    static void ClearListeners();

    // Whether messages are also written to stderr (on by default).
    static void SetEcho(bool echo);
    // Messages below this level are not echoed (listeners still get everything).
    static void SetEchoLevel(LogLevel minimum);
    // Echo through SDL_LogMessage instead of stderr (a phone's system log; off by default).
    static void SetSystemLog(bool on);
};

// Text of the exception held by `error` ("unknown exception" for non-std types).
std::string DescribeException(const std::exception_ptr& error);

}  // namespace engine
