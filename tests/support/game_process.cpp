// Running the game program from the tests and reading its trace.
#include "tests/support/game_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/test_labels.h"

namespace engine::testsupport {

namespace fs = std::filesystem;

std::string ShellQuoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::string ProgramCommand(const fs::path& program) {
    const char* emulator = std::getenv("RUBOUT_EMULATOR");
    std::string cmd = emulator ? emulator : RUBOUT_EMULATOR;
    if (!cmd.empty()) cmd += ' ';
    return cmd + ShellQuoted(program);
}

std::string GameCommand() {
    const char* binary = std::getenv("RUBOUT_BINARY");
    return ProgramCommand(binary && *binary ? binary : RUBOUT_BINARY);
}

GameRun RunCommand(const std::string& command) {
    ExpectProcessLabel();
    const std::string cmd = command + " 2>&1";
    GameRun run;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) run.output.append(buf, n);
    const int raw = pclose(p);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

namespace {
// The game program on the build's own assets, whatever asset folder the person running the tests
// has chosen.
std::string Program() {
    return "env -u RUBOUT_ASSETS " + GameCommand();
}
}  // namespace

GameRun RunGame(const fs::path& dataDir, const std::string& args) {
    return RunCommand(Program() + " --headless --data-dir " + ShellQuoted(dataDir) + " " + args);
}

GameRun RunGameWindowed(const std::string& environment, const fs::path& dataDir,
                        const std::string& args) {
    return RunCommand(environment + " " + Program() + " --data-dir " + ShellQuoted(dataDir) + " " +
                      args);
}

GameRun RunGameWithTrace(const fs::path& dataDir, const fs::path& traceFile,
                         const std::string& args) {
    fs::remove(traceFile);
    GameRun run = RunGame(dataDir, "--trace " + ShellQuoted(traceFile) + " " + args);
    run.trace = ReadTrace(traceFile);
    return run;
}

namespace {
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

RunningGame::RunningGame(const fs::path& dataDir, const std::string& args, fs::path outputFile)
    : output_(std::move(outputFile)) {
    ExpectProcessLabel();
    const std::string cmd = "exec " + Program() + " --headless --data-dir " + ShellQuoted(dataDir) +
                            " " + args + " >" + ShellQuoted(output_) + " 2>&1";
    fs::remove(output_);  // so that waiting for its output never reads an earlier run's
    pid_ = fork();
    if (pid_ == 0) {
        // As a terminal starts it, whatever the test runner ignores.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

RunningGame::~RunningGame() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool RunningGame::WaitForOutput(const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ReadAll(output_).find(text) != std::string::npos) return true;
        // Ended (or gone): what it wrote is all there will be.
        siginfo_t info{};
        if (pid_ <= 0 ||
            waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid != 0)
            return ReadAll(output_).find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void RunningGame::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

GameRun RunningGame::Wait() {
    GameRun run;
    int raw = 0;
    if (pid_ > 0 && waitpid(pid_, &raw, 0) == pid_)
        run.status = WIFEXITED(raw)     ? WEXITSTATUS(raw)
                     : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw)
                                        : -1;
    pid_ = -1;
    run.output = ReadAll(output_);
    return run;
}

fs::path CopyShippedAssets(const fs::path& folder) {
    fs::create_directories(folder.parent_path());
    fs::copy(RUBOUT_GENERATED_ASSET_DIR, folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return folder;
}

void WriteAssetManifest(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != "manifest.json")
            files.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(files.begin(), files.end());
    std::ofstream(folder / "manifest.json") << nlohmann::json{{"files", files}}.dump(1) << "\n";
}

std::vector<nlohmann::json> ReadTrace(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::vector<nlohmann::json> RunScript(const fs::path& dir, const std::string& script,
                                      const std::string& args, const std::string& name) {
    const fs::path scriptFile = dir / (name + ".txt");
    std::ofstream(scriptFile) << script;
    GameRun run = RunGameWithTrace(dir / "data", dir / (name + ".jsonl"),
                                   "--no-gpu --set connection.ping_address=127.0.0.1 --script " +
                                       ShellQuoted(scriptFile) + " " + args);
    EXPECT_EQ(run.status, 0) << run.output;
    return std::move(run.trace);
}

bool IsEvent(const nlohmann::json& l, const std::string& name) {
    return l.value("kind", "") == "event" && l.value("name", "") == name;
}

bool IsSdk(const nlohmann::json& l, const std::string& call, const std::string& position) {
    return l.value("kind", "") == "sdk" && l.value("call", "") == call &&
           (position.empty() || l["args"].value("position", "") == position);
}

bool IsClickOn(const nlohmann::json& l, const std::string& path) {
    return l.value("kind", "") == "ui" && l.value("op", "") == "click" &&
           l.value("path", "") == path;
}

}  // namespace engine::testsupport
