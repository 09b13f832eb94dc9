// The headless runner's input scripts: parses the text of a script (docs/runner.md) into a list
// of commands, reporting every problem of the file at once as "FILE:LINE: message". It only reads
// text; running the commands (and finding the scene objects they name) is the executor's job.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

enum class CommandKind {
    Wait,
    WaitSeconds,
    Press,
    Move,
    Release,
    Tap,
    Drag,
    Key,
    Click,
    Type,
    Until,
    Screenshot,
    Quit,
    Rub,
    Solve,
    SolveAll,
    Background,
    Foreground,
    LowMemory,
    LoseContext
};

// The word that names `kind` in a script ("wait-seconds" for WaitSeconds).
std::string_view CommandName(CommandKind kind);

// Frames an `until` runs at most when the script gives no bound.
inline constexpr int kDefaultUntilFrames = 600;

// One parsed line. Only the fields of its kind are set; the others keep their defaults.
// Positions are fractions of the screen in [0, 1], origin at the top left.
struct Command {
    CommandKind kind = CommandKind::Quit;
    int line = 0;          // 1-based line of the script, for the executor's messages
    int frames = 0;        // wait: frames to run (>= 0); drag: frames of the move (>= 1);
                           // until: most frames to run (>= 1)
    double seconds = 0.0;  // wait-seconds: seconds of the virtual clock (>= 0)
    float x = 0.0f;        // press, move, tap: the position; drag: where it starts
    float y = 0.0f;
    float x2 = 0.0f;  // drag: where it ends
    float y2 = 0.0f;
    // (The strings are brace-initialised so that designated initialisers may leave them out.)
    std::string key{};        // key: the key name ("back")
    std::string path{};       // click, type: scene path such as "/Canvas/Settings/Button"
    std::string text{};       // type: the text to enter, possibly empty
    std::string traceKind{};  // until: trace kind to wait for ("event", "log", ...)
    std::string traceName{};  // until: name to match (a substring of the message for "log")
    std::string file{};       // screenshot: image file to write
    // rub: what to sweep: "erasable", "decoy" or "block" with `index`, or "path" with `path`.
    std::string target{};
    int index = 0;   // rub: index into the stage's erasable, decoy or forbidden-area objects
    int levels = 0;  // solve-all: levels to play in a row (>= 1); solve: 1

    bool operator==(const Command&) const = default;
};

// Everything that is wrong with a script; what() is `problems` joined by '\n'.
struct ScriptError : std::runtime_error {
    explicit ScriptError(std::vector<std::string> problemLines);

    // One "FILE:LINE: message" (or "FILE: message") per problem, in line order.
    const std::vector<std::string> problems;
};

// Parses a whole script; `fileName` only labels the messages. Throws ScriptError listing every
// problem. Whether a scene path names an object is left to the executor, when the command runs.
std::vector<Command> ParseScript(std::string_view text, std::string_view fileName);

// Reads and parses `file`; an unreadable file is a ScriptError naming it.
std::vector<Command> LoadScript(const std::filesystem::path& file);

// True when the trace record `record` ends the `until` command `until`: same "kind", and its
// name field (event/scene: "name", pref: "key", sdk: "call", sound: "clip", os: "op") equals
// traceName, or for "log" the "message" contains it; any "haptic" record matches.
bool UntilMatches(const Command& until, const nlohmann::ordered_json& record);

}  // namespace runner
