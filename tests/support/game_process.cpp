// Running the game program from the tests and reading its trace.
#include "tests/support/game_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace engine::testsupport {

namespace fs = std::filesystem;

std::string ShellQuoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::string GameCommand() {
    const char* binary = std::getenv("RUBOUT_BINARY");
    const char* emulator = std::getenv("RUBOUT_EMULATOR");
    std::string cmd = emulator ? emulator : RUBOUT_EMULATOR;
    if (!cmd.empty()) cmd += ' ';
    return cmd + ShellQuoted(binary && *binary ? binary : RUBOUT_BINARY);
}

GameRun RunGame(const fs::path& dataDir, const std::string& args) {
    const std::string cmd = GameCommand() + " --headless --data-dir " +
                            ShellQuoted(dataDir) + " " + args + " 2>&1";
    GameRun run;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return run;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) run.output.append(buf, n);
    const int raw = pclose(p);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

GameRun RunGameWithTrace(const fs::path& dataDir, const fs::path& traceFile,
                         const std::string& args) {
    fs::remove(traceFile);
    GameRun run = RunGame(dataDir, "--trace " + ShellQuoted(traceFile) + " " + args);
    run.trace = ReadTrace(traceFile);
    return run;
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
