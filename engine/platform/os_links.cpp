// Opening links: checked first, recorded always, opened by the desktop's opener (xdg-open) or,
// on a phone, by SDL_OpenURL; never opened when headless.
#include <SDL_error.h>
#include <SDL_misc.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/os.h"
#include "engine/platform/os_internal.h"

namespace engine {
namespace {
using namespace os_detail;

constexpr const char* kOpener = "xdg-open";
// Inclusive: a link of exactly 8192 bytes is accepted.
constexpr std::size_t kMaxUrlLength = 8192;

// ---- links --------------------------------------------------------------------------------------

struct OsState {
    std::vector<std::string> openedLinks;
    std::vector<pid_t> unreaped;  // openers whose reaper thread could not be started
};

// Created on first use and shared by all the functions here without a lock, so they must be called
// from one thread. The reaper threads do not touch it.
OsState& State() {
    static OsState state;
    return state;
}

// The link as it can be shown in a log line: control bytes become \xNN.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // The test is on the unsigned byte; as a signed char, the bytes of UTF-8 text would be
        // negative and count as control characters. A newline is written as \x0a, so it cannot
        // split the log line.
        if (byte < 0x20 || byte == 0x7f) {
            out += fmt::format("\\x{:02x}", byte);
        } else {
            out += c;
        }
    }
    return out;
}

// Empty when `url` may be opened, else why not.
std::string RefusalReason(std::string_view url) {
    if (url.empty()) return "the link is empty";
    if (url.size() > kMaxUrlLength) {
        return fmt::format("the link is longer than {} characters", kMaxUrlLength);
    }
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return "the link contains a space or a control character";
    }
    std::size_t colon = url.find(':');
    // Without a colon this is the whole text, and the npos test below rejects it.
    std::string_view scheme = url.substr(0, colon);
    bool validScheme = colon != std::string_view::npos && !scheme.empty() && IsAlpha(scheme[0]) &&
                       std::all_of(scheme.begin(), scheme.end(), [](char c) {
                           return IsAlnum(c) || c == '+' || c == '-' || c == '.';
                       });
    if (!validScheme) return "not an absolute URL (it has no scheme)";
    std::string lowerScheme = ToLower(scheme);
    std::string_view rest = url.substr(colon + 1);
    if (lowerScheme == "http" || lowerScheme == "https") {
        if (!rest.starts_with("//"))
            return fmt::format("a {} link needs '//' and a host", lowerScheme);
        // Everything between "//" and the first '/', '?' or '#'. When none follows, the length is
        // still huge after subtracting 2, and substr clamps it.
        std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
        // Drops user information, then the port: "u@h:80" becomes "h:80", then "h". Without an
        // '@', npos + 1 wraps to 0 and keeps everything. A bracketed IPv6 host is left whole
        // because it contains colons itself.
        std::string_view host = authority.substr(authority.rfind('@') + 1);
        if (!host.starts_with('[')) host = host.substr(0, host.find(':'));
        if (host.empty()) return fmt::format("the {} link has no host", lowerScheme);
        return {};
    }
    if (lowerScheme == "market" || lowerScheme == "mailto") {
        if (rest.empty() || rest == "//") return fmt::format("the {} link is empty", lowerScheme);
        return {};
    }
    return fmt::format("the scheme '{}' is not allowed (only http, https, market and mailto)",
                       scheme);
}

void ReapUnreaped() {
    auto& pids = State().unreaped;
    std::erase_if(pids, [](pid_t pid) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        // A result of 0 means the opener is still running, so it stays listed. Any error but EINTR
        // means there is no such child left to wait for.
        return done == pid || (done < 0 && errno != EINTR);
    });
}

// Waits for the opener on a thread of its own so no zombie is left; falls back to reaping it
// without blocking on a later call when no thread can be started.
void Reap(pid_t pid) {
    try {
        // The pid is captured by value because the detached thread outlives this call.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        State().unreaped.push_back(pid);
    }
}

// Starts the opener with the link as its only argument: no shell, standard streams on /dev/null,
// none of our other descriptors, default signal handling.
bool LaunchOpener(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order added: stderr copies stdout after that is on
    // /dev/null, and closing starts above stderr.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // The call copies the set, so the same variable can be filled again for the next one. The
    // empty mask unblocks everything in the opener.
    posix_spawnattr_setsigmask(&attributes, &signals);
    // Ignored signals stay ignored across exec, so these are put back to their default explicitly.
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    // Without these flags the mask and the defaults set above would have no effect.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = kOpener;
    // argv needs writable strings, hence the copies.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Returns the error number directly instead of setting errno.
    int error = posix_spawnp(&pid, kOpener, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Log::Error(fmt::format("open link: cannot start {} for '{}': {}", kOpener, url,
                               std::strerror(error)));
        return false;
    }
    Reap(pid);
    return true;
}

bool OpenWithSdl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log::Error(fmt::format("open link: the system cannot open '{}': {}", url, SDL_GetError()));
    return false;
}

}  // namespace

// True means the link was accepted and, unless headless, handed over; it does not say that
// anything was shown. A link stays recorded even when opening it then fails.
bool Os::OpenUrl(std::string_view url) {
    ReapUnreaped();
    if (std::string reason = RefusalReason(url); !reason.empty()) {
        // Printable is needed only here: an accepted link has no control bytes.
        Log::Error(fmt::format("open link refused: '{}': {}", Printable(url), reason));
        return false;
    }
    OsState& state = State();
    state.openedLinks.emplace_back(url);
    Log::Info(fmt::format("open link: {}", url));
    Trace::Emit("os", {{"op", "open-link"}, {"url", url}});
    if (Os::Headless()) return true;
    // The recorded copy is null-terminated, which the view need not be and SDL_OpenURL requires.
    const std::string& link = state.openedLinks.back();
    return Os::Platform() == OsPlatform::Phone ? OpenWithSdl(link) : LaunchOpener(link);
}

// Refers to the live list, which later calls to OpenUrl and ClearOpenedLinks change.
const std::vector<std::string>& Os::OpenedLinks() {
    return State().openedLinks;
}
void Os::ClearOpenedLinks() {
    State().openedLinks.clear();
}

}  // namespace engine
