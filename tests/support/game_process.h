// Starting the game program (RUBOUT_BINARY) headless as its own process, as a player of the
// test harness would: its exit status and output, and the records of the JSON-lines trace it
// writes.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine::testsupport {

// What a run of the game left.
struct GameRun {
    int status = -1;                    // exit status; -1 when it did not start or was killed
    std::string output;                 // its standard output and error, interleaved
    std::vector<nlohmann::json> trace;  // the trace records, for the runs that asked for one
};

// `path` in single quotes for the shell (test paths hold no quote).
std::string ShellQuoted(const std::filesystem::path& path);

// The shell command that starts `program`, a program built for the tests' machine: behind
// $RUBOUT_EMULATOR (or the build's cross-compiling emulator) when there is one.
std::string ProgramCommand(const std::filesystem::path& program);

// The shell command that starts the game: $RUBOUT_BINARY when set, else the one built beside the
// tests, as ProgramCommand starts it.
std::string GameCommand();

// Runs `rubout --headless --data-dir <dataDir> <args>` on the build's asset folder (whatever
// RUBOUT_ASSETS says); `args` is trusted test text, read by the shell.
GameRun RunGame(const std::filesystem::path& dataDir, const std::string& args);

// Runs `<environment> rubout --data-dir <dataDir> <args>` with a window (no --headless);
// `environment` is trusted shell text such as "env -u DISPLAY" or "SDL_VIDEODRIVER=offscreen".
GameRun RunGameWindowed(const std::string& environment, const std::filesystem::path& dataDir,
                        const std::string& args);

// Runs the shell `command` (trusted test text): its status and output (standard error too).
GameRun RunCommand(const std::string& command);

// Like RunGame, with `--trace <traceFile>` (removed first) and its records read into the result.
GameRun RunGameWithTrace(const std::filesystem::path& dataDir,
                         const std::filesystem::path& traceFile, const std::string& args);

// A run of the game in the background (`rubout --headless --data-dir <dataDir> <args>`, its
// output into `outputFile`), for tests that signal it while it runs. Killed if still running
// when destroyed.
class RunningGame {
  public:
    RunningGame(const std::filesystem::path& dataDir, const std::string& args,
                std::filesystem::path outputFile);
    ~RunningGame();
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    // Waits until its output holds `text`, at most `seconds` (false then, or when it ended).
    bool WaitForOutput(const std::string& text, double seconds);
    void Signal(int signal);
    // Waits for its end: the status (128+N when a signal N killed it) and the output.
    GameRun Wait();

  private:
    int pid_ = -1;
    std::filesystem::path output_;
};

// Copies the build's asset root (what an install ships: authored assets, shaders, built art and
// sounds) to `folder`, for a run with `--assets` that breaks one file of it, or for a game laid
// out elsewhere; `folder`.
std::filesystem::path CopyShippedAssets(const std::filesystem::path& folder);

// Writes <folder>/manifest.json listing every file in `folder`, as the build does for its asset
// root, so that an asset folder a test makes by hand can be read by the game (which finds its
// files only through the manifest).
void WriteAssetManifest(const std::filesystem::path& folder);

// The records of a JSON-lines trace file, in order; none when the file is missing.
std::vector<nlohmann::json> ReadTrace(const std::filesystem::path& file);

// Writes `script` to <dir>/<name>.txt and runs it without the GPU, the connectivity ping pinned to
// loopback, the data in <dir>/data, the trace in <dir>/<name>.jsonl and the extra `args`. A run
// that does not end with status 0 fails the test, showing its output. The trace records.
std::vector<nlohmann::json> RunScript(const std::filesystem::path& dir, const std::string& script,
                                      const std::string& args = "",
                                      const std::string& name = "script");

// Whether trace record `l` is the event `name`.
bool IsEvent(const nlohmann::json& l, const std::string& name);
// Whether trace record `l` is the SDK call `call`, at advert `position` when one is given.
bool IsSdk(const nlohmann::json& l, const std::string& call, const std::string& position = "");
// Whether trace record `l` is a click on the object at scene path `path`.
bool IsClickOn(const nlohmann::json& l, const std::string& path);

}  // namespace engine::testsupport
