#include "engine/core/startup_profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

struct Phases {
    Clock::time_point start = Clock::now(), last = start;
    std::vector<std::pair<std::string, double>> pending;
};

Phases& State() {
    static Phases phases;
    return phases;
}

}  // namespace

bool StartupProfile::Enabled() {
    static const bool enabled = std::getenv("RUBOUT_PROFILE_STARTUP") != nullptr;
    return enabled;
}

void StartupProfile::Mark(const char* phase) {
    if (!Enabled()) return;
    Phases& s = State();
    const Clock::time_point now = Clock::now();
    s.pending.emplace_back(phase, std::chrono::duration<double, std::milli>(now - s.last).count());
    s.last = now;
}

void StartupProfile::Report(const char* title) {
    if (!Enabled()) return;
    Phases& s = State();
    const double total = std::chrono::duration<double, std::milli>(s.last - s.start).count();
    // The steady clock's own reading too, so that a program that started this one can tell the
    // time from its launch (the phases count from the first mark, after the libraries loaded).
    const double clock = std::chrono::duration<double>(s.last.time_since_epoch()).count();
    std::fprintf(stderr, "startup: %s at %.1f ms (steady clock %.6f s)\n", title, total, clock);
    for (const auto& [phase, ms] : s.pending)
        std::fprintf(stderr, "startup:   %-28s %7.1f ms\n", phase.c_str(), ms);
    s.pending.clear();
}

}  // namespace engine
