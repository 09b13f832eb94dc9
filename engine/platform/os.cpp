// The operating-system services that are not about languages, links or folders: the settings,
// the application id, headless mode, the platform flavour and the quit request.
#include "engine/platform/os.h"

#include <signal.h>

#include <SDL.h>
#include <fmt/format.h>
#include <algorithm>
#include <atomic>

#include "engine/core/settings.h"
#include "engine/platform/os_internal.h"

namespace engine {
namespace {
using namespace os_detail;

constexpr const char* kDefaultIdentifier = "com.vorlane.rubout";
#ifdef __ANDROID__
constexpr const char* kDefaultPlatform = "phone";
#else
constexpr const char* kDefaultPlatform = "desktop";
#endif

std::atomic<bool> quitRequested{false};
volatile sig_atomic_t stopSignal = 0;
bool headless = false;

}  // namespace

// ---- settings -----------------------------------------------------------------------------------

void Os::DeclareSettings() {
    Settings::Declare(kIdentifierKey, kDefaultIdentifier,
                      "reverse-domain application id (store pages, save-data names)");
    Settings::Declare(kLanguageKey, "",
                      "device language: a name (English, ChineseSimplified) or a locale code "
                      "(en_US, zh-Hant); empty = detect from the system");
    Settings::Declare(kPlatformKey, kDefaultPlatform,
                      "how the system's services are reached: desktop (locale variables, XDG "
                      "folders, xdg-open, stderr) or phone (through SDL)");
}

std::string Os::ApplicationIdentifier() {
    DeclareSettings();
    const std::string& id = Settings::Get(kIdentifierKey);
    bool valid = !id.empty() && id.find('.') != std::string::npos;
    std::size_t start = 0;
    while (valid) {
        std::size_t dot = id.find('.', start);
        std::string_view segment = std::string_view(id).substr(start, dot - start);
        valid = !segment.empty() && std::all_of(segment.begin(), segment.end(), [](char c) {
            return IsAlnum(c) || c == '_' || c == '-';
        });
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (!valid) {
        throw SettingsError(fmt::format(
            "setting '{}' must be a reverse-domain name like com.example.game, got '{}'",
            kIdentifierKey, id));
    }
    return id;
}

OsPlatform Os::Platform() {
    DeclareSettings();
    const std::string& value = Settings::Get(kPlatformKey);
    if (value == "desktop") return OsPlatform::Desktop;
    if (value == "phone") return OsPlatform::Phone;
    throw SettingsError(
        fmt::format("setting '{}' must be desktop or phone, got '{}'", kPlatformKey, value));
}

void Os::SetHeadless(bool on) {
    headless = on;
}
bool Os::Headless() {
    return headless;
}

// ---- quit ---------------------------------------------------------------------------------------

void Os::Quit() {
    quitRequested.store(true, std::memory_order_relaxed);
}
bool Os::QuitRequested() {
    return quitRequested.load(std::memory_order_relaxed);
}
void Os::ResetQuit() {
    quitRequested.store(false, std::memory_order_relaxed);
    stopSignal = 0;
}

namespace {
void OnStopSignal(int signal) {
    stopSignal = signal;
    Os::Quit();
}
}  // namespace

void Os::CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;  // the second one kills
    for (int signal : {SIGINT, SIGTERM}) {
        // A signal ignored by whoever started us (a background job's SIGINT) stays ignored.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int Os::StopSignal() {
    return stopSignal;
}

}  // namespace engine
