// Soak: plays 300 levels headless (the real `rubout` program with --autoplay, as a player's long
// session would; the offscreen GPU device unless --no-gpu is passed on) and prints the game's
// resident memory after level 1, level 50 and level 300, with the part of it in the main heap and
// the part in the graphics driver's code (Mesa's llvmpipe and LLVM, which a phone's driver does
// not carry).
// One level's figure says little about growth: each stage has its own art, and as a level is won
// the next stage's art is being decoded, so two samples of the same stage differ by megabytes
// with the moment they are read. The goal (memory stays flat: growth of at most 5 %) is checked on
// the median over the last 60 levels played against the median over levels 61 to 120: the game
// has 60 levels a lap and plays the same sequence in every lap after the first, so both windows
// hold the same stages (the program says whether they did). Exit status 1 when it grows more, 2
// when the game could not be run or stopped early.
//   build/default/bench/bench_soak [--levels N] [game options, e.g. --no-gpu, --size 270x480]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kFirstSample = 50;
constexpr int kDefaultLevels = 300;
constexpr double kGoalGrowth = 0.05;
// The window the growth is measured over: a lap of the game, starting after the first lap.
constexpr int kWindow = 60;
constexpr int kFirstWindowStart = 61;

// Resident kilobytes of the whole process, and of its main heap (the [heap] mapping).
struct Resident {
    long total = 0;
    long heap = 0;
    long driverCode = 0;
};

bool IsDriverLibrary(const std::string& mapping) {
    for (const char* name : {"libLLVM", "swrast_dri", "libgallium", "kms_swrast", "libglapi",
                             "libEGL_mesa", "libGLX_mesa"})
        if (mapping.find(name) != std::string::npos) return true;
    return false;
}

Resident ResidentOf(pid_t pid) {
    Resident r;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) r.total = std::atol(line.c_str() + 6);
    std::ifstream maps("/proc/" + std::to_string(pid) + "/smaps");
    enum { kOther, kHeap, kDriver } in = kOther;
    for (std::string line; std::getline(maps, line);) {
        // A mapping's header starts with its address range ("5612...-5613... r-xp ...").
        const size_t dash = line.find('-');
        if (dash != std::string::npos && dash > 0 && line.find(':') > dash &&
            std::isxdigit(static_cast<unsigned char>(line[0])) && !line.starts_with("Rss:")) {
            in = line.find(" [heap]") != std::string::npos ? kHeap
                 : IsDriverLibrary(line)                   ? kDriver
                                                           : kOther;
        } else if (line.starts_with("Rss:")) {
            const long kb = std::atol(line.c_str() + 4);
            if (in == kHeap) r.heap += kb;
            if (in == kDriver) r.driverCode += kb;
        }
    }
    return r;
}

void Print(int level, const Resident& r) {
    std::printf("level %3d: resident %7.1f MB, main heap %7.1f MB, graphics driver code %6.1f MB\n",
                level, r.total / 1024.0, r.heap / 1024.0, r.driverCode / 1024.0);
    std::fflush(stdout);
}

// The median of the total resident kilobytes of `samples`.
double MedianTotal(std::vector<Resident> samples) {
    std::sort(samples.begin(), samples.end(),
              [](const Resident& a, const Resident& b) { return a.total < b.total; });
    const size_t upper = samples.size() / 2;
    const size_t lower = samples.size() % 2 ? upper : upper - 1;
    return (static_cast<double>(samples[lower].total) + static_cast<double>(samples[upper].total)) /
           2.0;
}

// The stage a report line names ("level 7  position 6  template stages/level07  won ...").
std::string StageOf(const char* line) {
    const char* at = std::strstr(line, "template ");
    if (!at) return {};
    at += 9;
    return {at, static_cast<size_t>(std::strcspn(at, " \n"))};
}

}  // namespace

int main(int argc, char** argv) {
    int levels = kDefaultLevels;
    std::vector<std::string> extra;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--levels") == 0 && i + 1 < argc)
            levels = std::atoi(argv[++i]);
        else
            extra.emplace_back(argv[i]);
    }
    const int lastWindowStart = levels - kWindow + 1;
    if (lastWindowStart < kFirstWindowStart + kWindow) {
        std::fprintf(stderr, "bench_soak: --levels must be at least %d\n",
                     kFirstWindowStart + 2 * kWindow - 1);
        return 2;
    }
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                       ("rubout-bench-soak-" + std::to_string(::getpid()));
    // One level more than measured, so the last sample is taken while the game still plays.
    std::vector<std::string> args = {
        RUBOUT_BINARY, "--headless",  "--autoplay",  std::to_string(levels + 1),
        "--data-dir",  data.string(), "--log-level", "error"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> cargs;
    cargs.reserve(args.size() + 1);
    for (auto& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);

    // The connectivity check only ever pings this machine.
    ::setenv("RUBOUT_PING_ADDRESS", "127.0.0.1", 1);
    int out[2];
    if (::pipe(out) != 0) return 2;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    if (posix_spawn(&pid, RUBOUT_BINARY, &actions, nullptr, cargs.data(), environ) != 0) {
        std::fprintf(stderr, "bench_soak: cannot start %s\n", RUBOUT_BINARY);
        return 2;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // One report line per level played ("level N ..."); memory is read as each level ends, while
    // the game goes on to the next.
    std::FILE* reports = ::fdopen(out[0], "r");
    std::vector<Resident> firstWindow, lastWindow;
    std::vector<std::string> firstStages, lastStages;
    int played = 0;
    char line[512];
    while (std::fgets(line, sizeof line, reports)) {
        if (std::strncmp(line, "level ", 6) != 0) continue;
        ++played;
        if (played > levels) continue;  // the level played on while the last sample was read
        const Resident r = ResidentOf(pid);
        if (played == 1 || played == kFirstSample || played == levels) Print(played, r);
        if (played >= kFirstWindowStart && played < kFirstWindowStart + kWindow) {
            firstWindow.push_back(r);
            firstStages.push_back(StageOf(line));
        }
        if (played >= lastWindowStart) {
            lastWindow.push_back(r);
            lastStages.push_back(StageOf(line));
        }
    }
    std::fclose(reports);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::filesystem::remove_all(data);
    if (played <= levels || lastWindow.size() != static_cast<size_t>(kWindow)) {
        std::fprintf(stderr, "bench_soak: the game stopped after %d of %d levels\n", played,
                     levels);
        return 2;
    }
    const double first = MedianTotal(firstWindow), last = MedianTotal(lastWindow);
    std::sort(firstStages.begin(), firstStages.end());
    std::sort(lastStages.begin(), lastStages.end());
    std::printf("median resident, levels %d-%d: %.1f MB; levels %d-%d: %.1f MB (%s)\n",
                kFirstWindowStart, kFirstWindowStart + kWindow - 1, first / 1024.0, lastWindowStart,
                levels, last / 1024.0,
                firstStages == lastStages ? "the same stages"
                                          : "NOT the same stages: the figures compare unlike");
    const double growth = (last - first) / first;
    std::printf("growth: %+.1f %% (goal: at most %+.0f %%)\n", growth * 100, kGoalGrowth * 100);
    return growth <= kGoalGrowth ? 0 : 1;
}
