#include "engine/core/log.h"

#include <SDL_log.h>

#include <cstdio>
#include <utility>

namespace engine {
namespace {

struct LogState {
    std::vector<std::pair<Log::ListenerId, Log::Listener>> listeners;
    Log::ListenerId nextId = 1;
    bool echo = true;
    bool systemLog = false;
    LogLevel echoLevel = LogLevel::Log;
    int dispatchDepth = 0;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Log:
            return "log";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        case LogLevel::Exception:
            return "exception";
    }
    return "log";
}

void Log::Message(LogLevel level, std::string_view message) {
    LogState& s = State();
    if (s.echo && level >= s.echoLevel && s.systemLog) {
        static constexpr SDL_LogPriority kPriority[] = {
            SDL_LOG_PRIORITY_INFO, SDL_LOG_PRIORITY_WARN, SDL_LOG_PRIORITY_ERROR,
            SDL_LOG_PRIORITY_CRITICAL};
        SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, kPriority[static_cast<int>(level)], "%.*s",
                       static_cast<int>(message.size()), message.data());
    } else if (s.echo && level >= s.echoLevel) {
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()),
                     message.data());
    }
    if (s.dispatchDepth > 0) return;
    ++s.dispatchDepth;
    // Iterate a snapshot so a listener may add or remove listeners.
    auto snapshot = s.listeners;
    for (auto& [id, listener] : snapshot) {
        try {
            listener(level, message);
        } catch (...) {
            std::fprintf(stderr, "[error] a log listener threw: %s\n",
                         DescribeException(std::current_exception()).c_str());
        }
    }
    --s.dispatchDepth;
}

void Log::Exception(const std::exception_ptr& error) {
    Message(LogLevel::Exception, DescribeException(error));
}

Log::ListenerId Log::AddListener(Listener listener) {
    LogState& s = State();
    ListenerId id = s.nextId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::RemoveListener(ListenerId id) {
    auto& l = State().listeners;
    std::erase_if(l, [id](const auto& entry) { return entry.first == id; });
}

void Log::ClearListeners() {
    State().listeners.clear();
}
void Log::SetEcho(bool echo) {
    State().echo = echo;
}
void Log::SetEchoLevel(LogLevel minimum) {
    State().echoLevel = minimum;
}
void Log::SetSystemLog(bool on) {
    State().systemLog = on;
}

std::string DescribeException(const std::exception_ptr& error) {
    if (!error) return "no exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace engine
