// Where the start's time goes: each Mark ends the phase it names (the time since the previous
// mark, from the first one). With RUBOUT_PROFILE_STARTUP set in the environment, Report prints
// the phases to stderr (milliseconds of wall time), which bench/performance_report.py reads;
// without it, marks cost a clock read. Marks after the report are kept for the next one.
#pragma once

namespace engine {

class StartupProfile {
  public:
    static void Mark(const char* phase);
    // Prints the phases marked since the last report, headed by `title`.
    static void Report(const char* title);
    static bool Enabled();
};

}  // namespace engine
