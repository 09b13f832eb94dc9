// Parsing of runner scripts. The commands are one table (kCommands): a new command is a new
// CommandKind and one row that names it, gives its arguments and reads them into a Command.
#include "tools/runner/script.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

namespace runner {
namespace {

// ---- trace kinds an `until` can wait for ------------------------------------------------------

enum class NameMatch { Exact, Substring, Any };

// One row tells both ReadUntil how to read NAME and UntilMatches how to compare it. Exact needs
// the whole field to be equal, Substring needs NAME somewhere in it, and Any ignores NAME.
struct TraceKindSyntax {
    std::string_view kind;
    std::string_view nameField;  // the field of the record compared with NAME
    NameMatch match;
};

// The haptic row has no name field because UntilMatches accepts the record before it looks one up.
// The script line must still give a NAME, since `until` takes at least two arguments.
const TraceKindSyntax kTraceKinds[] = {
    {"event", "name", NameMatch::Exact},      {"pref", "key", NameMatch::Exact},
    {"log", "message", NameMatch::Substring}, {"scene", "name", NameMatch::Exact},
    {"os", "op", NameMatch::Exact},           {"sdk", "call", NameMatch::Exact},
    {"sound", "clip", NameMatch::Exact},      {"haptic", "", NameMatch::Any},
    {"init", "name", NameMatch::Exact},
};

// The result points into the static table, so it stays valid; null means an unknown kind.
const TraceKindSyntax* FindTraceKind(std::string_view kind) {
    for (const TraceKindSyntax& k : kTraceKinds) {
        if (k.kind == kind) return &k;
    }
    return nullptr;
}

// ---- keys a `key` command can send ------------------------------------------------------------

const std::string_view kKeys[] = {"back"};

// Takes any range whose elements convert to string_view, so the key array and the vector of trace
// kinds both fit.
std::string JoinNames(auto&& names) {
    std::string joined;
    for (std::string_view name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

// ---- splitting a line -------------------------------------------------------------------------

bool IsBlank(char c) {
    // A '\r' is not a blank here, which is why StripComment removes a trailing one itself.
    return c == ' ' || c == '\t';
}

// The line without its comment and without trailing blanks (and a trailing '\r'). A comment
// starts at a '#' that begins the line or follows a blank, so "abc#1" is not cut.
std::string_view StripComment(std::string_view line) {
    // The rule holds for the text of `type` as well: "type /A x#1" keeps its '#', while "type /A x
    // #1" enters just "x".
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
            line = line.substr(0, i);
            break;
        }
    }
    while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

// A word of a line and where it starts, so that a command can take "the rest of the line".
struct Token {
    // A view into the script's text, which must outlive the token.
    std::string_view text;
    size_t begin;
};

// Each `begin` counts from the start of the given line, indentation included: "tap 0.5 1" gives
// words at 0, 4 and 8.
std::vector<Token> SplitWords(std::string_view line) {
    std::vector<Token> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        // Just blanks were left; without this stop an empty word would be added.
        if (i == line.size()) break;
        size_t begin = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        words.push_back({line.substr(begin, i - begin), begin});
    }
    return words;
}

// ---- reading the arguments of one line --------------------------------------------------------

struct CommandSyntax;

// The arguments of one line (the words after the command) and the problems found in them.
class Arguments {
  public:
    // `words` must include the command word at index 0, and `line` must be the very line they were
    // split from, because the offsets are used on it.
    Arguments(const CommandSyntax& syntax, std::string_view line, std::vector<Token> words)
        : syntax_(syntax), line_(line), words_(std::move(words)) {}

    // The command word is not counted. The accessors below do not check their index, so callers
    // must stay below this count.
    int Count() const { return static_cast<int>(words_.size()) - 1; }
    // Argument `i` (0-based, after the command word).
    std::string_view Word(int i) const { return words_[i + 1].text; }
    // The line from the start of argument `i` on.
    std::string_view From(int i) const { return line_.substr(words_[i + 1].begin); }
    // The line from the start of argument `i` to the end of argument `last`.
    std::string_view Span(int i, int last) const {
        // Cutting from the line keeps the blanks between words as typed: in "until log level  done
        // 30", Span(1, 2) is "level  done" with both blanks.
        const Token& end = words_[last + 1];
        return line_.substr(words_[i + 1].begin, end.begin + end.text.size() - words_[i + 1].begin);
    }
    // What follows argument `i` after exactly one blank ("" when nothing does).
    std::string_view After(int i) const {
        // For "type /A hi" the path ends at 7, so the text starts at 8. With "type /A" the test 8
        // <= 7 fails and the text is empty; a second blank after the path would belong to the
        // text.
        size_t end = words_[i + 1].begin + words_[i + 1].text.size();
        return end + 1 <= line_.size() ? line_.substr(end + 1) : std::string_view();
    }

    // On a fault these readers record a problem and return a harmless value, so that the remaining
    // arguments are still read and their faults reported too. ParseLine then drops the command.
    int WholeNumber(int i, int min, std::string_view what);
    double Seconds(int i);
    float Fraction(int i, std::string_view label, std::string_view extent);
    std::string Path(int i);
    std::string OneOf(int i, std::string_view what, auto&& names);

    void Problem(std::string message);
    // Reports that the number of arguments does not fit the usage.
    void WrongCount();
    // A non-empty list is the one sign that reading failed; the read functions return nothing.
    const std::vector<std::string>& Problems() const { return problems_; }

  private:
    // Defined after the table, because CommandSyntax is still incomplete at this point.
    std::string_view Name() const;

    const CommandSyntax& syntax_;
    std::string_view line_;
    std::vector<Token> words_;
    std::vector<std::string> problems_;
};

// ---- the commands -----------------------------------------------------------------------------

constexpr int kRestOfLine = -1;

// One row of kCommands. ParseLine checks the count against minArgs and maxArgs before it calls
// `read`, so `read` may use the first minArgs words without checking.
struct CommandSyntax {
    std::string_view name;
    CommandKind kind;
    std::string_view usage;  // the arguments as shown in messages
    int minArgs;
    int maxArgs;  // kRestOfLine: the command reads what follows itself
    // A plain function pointer, so the lambdas in the table cannot capture anything; faults go to
    // Arguments::Problem.
    void (*read)(Arguments&, Command&);
};

// Fills the `read` column for commands without arguments, as ParseLine calls it without a null
// test.
void ReadNothing(Arguments&, Command&) {}

// Both coordinates are read even when the first is bad, so "tap 2 3" reports two problems.
void ReadPosition(Arguments& a, Command& c) {
    c.x = a.Fraction(0, "X", "width");
    c.y = a.Fraction(1, "Y", "height");
}

// The table leaves the number of arguments open for the sake of log messages, so this function
// sets the upper limit for the other kinds itself.
void ReadUntil(Arguments& a, Command& c) {
    c.traceKind = std::string(a.Word(0));
    // Set first, so that it stands unless the line gives a bound.
    c.frames = kDefaultUntilFrames;
    const TraceKindSyntax* kind = FindTraceKind(a.Word(0));
    if (!kind) {
        // Built from the table, so the message names a newly added kind without further change.
        std::vector<std::string_view> kinds;
        for (const TraceKindSyntax& k : kTraceKinds) kinds.push_back(k.kind);
        a.Problem(fmt::format("'until' expects a trace kind ({}), got '{}'", JoinNames(kinds),
                              a.Word(0)));
        return;
    }
    int last = a.Count() - 1;
    // One word is the name and an optional second the bound: "until event won 30" waits for "won"
    // with a bound of 30 frames, and a fourth argument is an error.
    if (kind->match != NameMatch::Substring) {
        if (a.Count() > 3) return a.WrongCount();
        c.traceName = std::string(a.Word(1));
        if (a.Count() == 3) c.frames = a.WholeNumber(2, 1, "frames");
        return;
    }
    // A log message may have several words; a final whole number after them is the bound.
    std::string_view lastWord = a.Word(last);
    // `last >= 2` keeps at least one word as the message: "until log 42" waits for "42". "until
    // log level 3 100" waits for "level 3" with the bound 100, but "until log level 3" waits for
    // "level" with the bound 3. A word such as "-5" is not all digits and stays in the message.
    bool bounded = last >= 2 && std::all_of(lastWord.begin(), lastWord.end(),
                                            [](char ch) { return ch >= '0' && ch <= '9'; });
    if (bounded) {
        c.traceName = std::string(a.Span(1, last - 1));
        c.frames = a.WholeNumber(last, 1, "frames");
    } else {
        // Runs to the end of the line, so blanks inside the message count in the later comparison.
        c.traceName = std::string(a.From(1));
    }
}

// rub TARGET: erasable:I, decoy:J, block:K (indices from 0) or a scene path.
void ReadRubTarget(Arguments& a, Command& c) {
    // The path form is tested first, so a ':' inside a scene path is not taken for the separator
    // of an index.
    std::string_view word = a.Word(0);
    if (!word.empty() && word.front() == '/') {
        c.target = "path";
        c.path = a.Path(0);
        return;
    }
    // Without a colon substr(0, npos) yields the whole word, so the cut is harmless before the
    // npos test below.
    size_t colon = word.find(':');
    std::string_view kind = word.substr(0, colon);
    if (colon == std::string_view::npos ||
        (kind != "erasable" && kind != "decoy" && kind != "block")) {
        a.Problem(fmt::format(
            "'rub' expects erasable:I, decoy:J, block:K or a scene path, got '{}'", word));
        return;
    }
    // For "block:2" the colon is at 5 and this is "2"; for "block:" it is empty and refused below.
    std::string_view number = word.substr(colon + 1);
    long long value = -1;
    // from_chars takes a minus sign, so "-1" parses and falls to the value < 0 test; "3x" stops
    // before the end of the word. The long long lets 2147483648 be compared with INT_MAX instead
    // of overflowing an int.
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() || value < 0 ||
        value > INT_MAX) {
        a.Problem(fmt::format(
            "'rub' expects a whole number index (0 or more) after '{}:', got '{}'", kind, number));
        return;
    }
    c.target = std::string(kind);
    c.index = static_cast<int>(value);
}

// ParseLine finds a row by its word and CommandName by its kind, so both should be unique. The
// usage column is shown in messages and is not parsed; it has to be kept in step with the counts
// and the read function by hand.
const CommandSyntax kCommands[] = {
    {"wait", CommandKind::Wait, "FRAMES", 1, 1,
     [](Arguments& a, Command& c) { c.frames = a.WholeNumber(0, 0, "frames"); }},
    {"wait-seconds", CommandKind::WaitSeconds, "SECONDS", 1, 1,
     [](Arguments& a, Command& c) { c.seconds = a.Seconds(0); }},
    {"press", CommandKind::Press, "X Y", 2, 2, ReadPosition},
    {"move", CommandKind::Move, "X Y", 2, 2, ReadPosition},
    {"release", CommandKind::Release, "", 0, 0, ReadNothing},
    {"tap", CommandKind::Tap, "X Y", 2, 2, ReadPosition},
    {"drag", CommandKind::Drag, "X1 Y1 X2 Y2 FRAMES", 5, 5,
     [](Arguments& a, Command& c) {
         // The order of these reads is also the order in which faults of the line are reported.
         c.x = a.Fraction(0, "X1", "width");
         c.y = a.Fraction(1, "Y1", "height");
         c.x2 = a.Fraction(2, "X2", "width");
         c.y2 = a.Fraction(3, "Y2", "height");
         c.frames = a.WholeNumber(4, 1, "frames");
     }},
    {"key", CommandKind::Key, "NAME", 1, 1,
     [](Arguments& a, Command& c) { c.key = a.OneOf(0, "key name", kKeys); }},
    {"click", CommandKind::Click, "PATH", 1, 1,
     [](Arguments& a, Command& c) { c.path = a.Path(0); }},
    {"type", CommandKind::Type, "PATH TEXT", 1, kRestOfLine,
     [](Arguments& a, Command& c) {
         // One argument is enough, so a line with a path alone enters an empty text.
         c.path = a.Path(0);
         c.text = std::string(a.After(0));
     }},
    {"until", CommandKind::Until, "KIND NAME [MAXFRAMES]", 2, kRestOfLine, ReadUntil},
    {"screenshot", CommandKind::Screenshot, "FILE", 1, 1,
     [](Arguments& a, Command& c) { c.file = std::string(a.Word(0)); }},
    {"quit", CommandKind::Quit, "", 0, 0, ReadNothing},
    {"rub", CommandKind::Rub, "TARGET", 1, 1, ReadRubTarget},
    {"solve", CommandKind::Solve, "", 0, 0, [](Arguments&, Command& c) { c.levels = 1; }},
    {"solve-all", CommandKind::SolveAll, "N", 1, 1,
     [](Arguments& a, Command& c) { c.levels = a.WholeNumber(0, 1, "levels"); }},
    {"background", CommandKind::Background, "", 0, 0, ReadNothing},
    {"foreground", CommandKind::Foreground, "", 0, 0, ReadNothing},
    {"low-memory", CommandKind::LowMemory, "", 0, 0, ReadNothing},
    {"lose-context", CommandKind::LoseContext, "", 0, 0, ReadNothing},
};

// The comparison is exact and case-sensitive: "Tap" is an unknown command.
const CommandSyntax* FindCommand(std::string_view name) {
    for (const CommandSyntax& syntax : kCommands) {
        if (syntax.name == name) return &syntax;
    }
    return nullptr;
}

// ---- Arguments --------------------------------------------------------------------------------

std::string_view Arguments::Name() const {
    return syntax_.name;
}

void Arguments::Problem(std::string message) {
    problems_.push_back(std::move(message));
}

// Builds its message from the row: "tap 0.5" gives "'tap' expects X Y, got 1 argument". An empty
// usage needs its own wording.
void Arguments::WrongCount() {
    int n = Count();
    std::string got = n == 0 ? "no arguments" : fmt::format("{} argument{}", n, n == 1 ? "" : "s");
    if (syntax_.usage.empty()) {
        Problem(fmt::format("'{}' expects no arguments, got {}", Name(), got));
    } else {
        Problem(fmt::format("'{}' expects {}, got {}", Name(), syntax_.usage, got));
    }
}

// Accepts a word that is a whole number from `min` to INT_MAX; otherwise records one problem and
// returns `min`, which is in range for the caller.
int Arguments::WholeNumber(int i, int min, std::string_view what) {
    std::string_view text = Word(i);
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses leftovers such as the "x" of "12x". On overflow from_chars still
    // consumes all the digits, so a number too long for long long passes this test and gets the
    // "at most" message of the next branch, which must check `ec` because `value` was not written.
    if (ec == std::errc::invalid_argument || end != text.data() + text.size()) {
        Problem(fmt::format("'{}' expects a whole number of {}, got '{}'", Name(), what, text));
    } else if (ec == std::errc::result_out_of_range || value > INT_MAX) {
        Problem(fmt::format("'{}' expects a whole number of {} (at most {}), got '{}'", Name(),
                            what, INT_MAX, text));
    } else if (value < min) {
        Problem(fmt::format("'{}' expects a whole number of {} ({} or more), got '{}'", Name(),
                            what, min, text));
    } else {
        return static_cast<int>(value);
    }
    return min;
}

// The whole word must be a number, always with a '.' as decimal point whatever the locale.
// from_chars also reads "inf" and "nan", which the isfinite test turns away.
std::optional<double> ParseNumber(std::string_view text) {
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value + 0.0;  // no negative zero
}

double Arguments::Seconds(int i) {
    // The executor counts frames in an int: keep S * 60 within it.
    constexpr double kMaxSeconds = INT_MAX / 60;
    // The limit is an integer division, 35791394, and 35791394 * 60 = 2147483640 still fits an
    // int.
    std::optional<double> value = ParseNumber(Word(i));
    if (!value) {
        Problem(fmt::format("'{}' expects a number of seconds, got '{}'", Name(), Word(i)));
    } else if (*value < 0.0) {
        Problem(
            fmt::format("'{}' expects a number of seconds (0 or more), got '{}'", Name(), Word(i)));
    } else if (*value > kMaxSeconds) {
        Problem(fmt::format("'{}' expects a number of seconds (at most {}), got '{}'", Name(),
                            kMaxSeconds, Word(i)));
    } else {
        return *value;
    }
    return 0.0;
}

// Both ends count as valid, so 0 and 1 name the very edges of the screen. The range is tested on
// the double, before it is narrowed to float.
float Arguments::Fraction(int i, std::string_view label, std::string_view extent) {
    std::optional<double> value = ParseNumber(Word(i));
    if (!value || *value < 0.0 || *value > 1.0) {
        Problem(fmt::format("'{}' expects {} from 0 to 1 (a fraction of the screen {}), got '{}'",
                            Name(), label, extent, Word(i)));
        return 0.0f;
    }
    return static_cast<float>(*value);
}

// Checks the form alone: "/" fails the size test, "/A/" the last-character test and "/A//B" the
// search for "//". As a path is one word, names with blanks in them cannot be written.
std::string Arguments::Path(int i) {
    std::string_view path = Word(i);
    bool good = path.size() > 1 && path.front() == '/' && path.back() != '/' &&
                path.find("//") == std::string_view::npos;
    if (!good) {
        Problem(
            fmt::format("'{}' expects a scene path such as /Canvas/Settings/Button (starting "
                        "with '/', no empty names), got '{}'",
                        Name(), path));
        return {};
    }
    return std::string(path);
}

// Returns an empty string after a mismatch; the message lists the accepted names.
std::string Arguments::OneOf(int i, std::string_view what, auto&& names) {
    std::string_view word = Word(i);
    for (std::string_view name : names) {
        if (name == word) return std::string(word);
    }
    Problem(fmt::format("'{}' expects a {} ({}), got '{}'", Name(), what, JoinNames(names), word));
    return {};
}

// Parses one line that is not blank; appends its problems (without the location) to `problems`.
std::optional<Command> ParseLine(std::string_view line, std::vector<std::string>& problems) {
    // The line must hold at least one word, or front() below would be undefined; ParseScript skips
    // blank lines for this reason.
    std::vector<Token> words = SplitWords(line);
    const CommandSyntax* syntax = FindCommand(words.front().text);
    if (!syntax) {
        problems.push_back(fmt::format("unknown command '{}'", words.front().text));
        // Without a row there is no usage to judge the arguments by, so this is the line's single
        // problem.
        return std::nullopt;
    }
    // `words` is given away here, so the command word had to be looked up before.
    Arguments args(*syntax, line, std::move(words));
    Command command;
    command.kind = syntax->kind;
    // With a wrong count `read` is not called, since it would index words that are not there.
    if (args.Count() < syntax->minArgs ||
        (syntax->maxArgs != kRestOfLine && args.Count() > syntax->maxArgs)) {
        args.WrongCount();
    } else {
        syntax->read(args, command);
    }
    // A command with any fault is dropped whole, as some of its fields may hold the stand-by
    // values of the readers.
    if (!args.Problems().empty()) {
        problems.insert(problems.end(), args.Problems().begin(), args.Problems().end());
        return std::nullopt;
    }
    return command;
}

// Puts no newline after the last line. ScriptError calls this for its base class, which is
// initialised before the member takes over the vector, so the lines are still there to read.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty()) joined += '\n';
        joined += line;
    }
    return joined;
}

}  // namespace

// ---- public -----------------------------------------------------------------------------------

ScriptError::ScriptError(std::vector<std::string> problemLines)
    : std::runtime_error(JoinLines(problemLines)), problems(std::move(problemLines)) {}

// Gives "?" for a kind that has no row in kCommands.
std::string_view CommandName(CommandKind kind) {
    for (const CommandSyntax& syntax : kCommands) {
        if (syntax.kind == kind) return syntax.name;
    }
    return "?";
}

// Cuts the text line by line, collecting commands and problems side by side; the caller gets
// either the complete list or an exception, not a partial list. An empty text gives an empty list.
std::vector<Command> ParseScript(std::string_view text, std::string_view fileName) {
    std::vector<Command> commands;
    std::vector<std::string> problems;
    int lineNumber = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the numbers agree with an
        // editor's.
        ++lineNumber;
        size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without '\n' is still parsed, and a '\n' at the very end adds no further
        // line.
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);

        line = StripComment(line);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        std::vector<std::string> lineProblems;
        if (std::optional<Command> command = ParseLine(line, lineProblems)) {
            // ParseLine does not know its position, so the number is filled in here.
            command->line = lineNumber;
            commands.push_back(std::move(*command));
        }
        for (const std::string& problem : lineProblems) {
            problems.push_back(fmt::format("{}:{}: {}", fileName, lineNumber, problem));
        }
    }
    // Thrown after the loop, so that faults on later lines are reported as well.
    if (!problems.empty()) throw ScriptError(std::move(problems));
    return commands;
}

std::vector<Command> LoadScript(const std::filesystem::path& file) {
    auto fail = [&](std::string_view why) {
        return ScriptError({fmt::format("{}: cannot read the script: {}", file.string(), why)});
    };
    std::error_code ec;
    // Tested first because some systems let fopen open a directory and fail at the first read. The
    // overload with `ec` does not throw; if the test itself fails, fopen gets to report the
    // trouble.
    if (std::filesystem::is_directory(file, ec)) throw fail("it is a directory");
    // Binary mode leaves "\r\n" as it is; StripComment takes off the '\r'. The unique_ptr closes
    // the file on the throwing paths too.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"),
                                                       &std::fclose);
    if (!in) throw fail(std::strerror(errno));
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) text.append(buffer, n);
    // fread returns 0 both at the end and on an error, so a failed read would otherwise pass for a
    // shorter script.
    if (std::ferror(in.get())) throw fail(std::strerror(errno));
    return ParseScript(text, file.string());
}

// A record that lacks a field or has it in another type does not match; it is not an error.
bool UntilMatches(const Command& until, const nlohmann::ordered_json& record) {
    if (until.kind != CommandKind::Until || !record.is_object()) return false;
    auto kindField = record.find("kind");
    if (kindField == record.end() || !kindField->is_string() || *kindField != until.traceKind) {
        return false;
    }
    const TraceKindSyntax* kind = FindTraceKind(until.traceKind);
    if (!kind) return false;
    // Has to come before the name lookup, because such a row names no field.
    if (kind->match == NameMatch::Any) return true;
    auto nameField = record.find(kind->nameField);
    if (nameField == record.end() || !nameField->is_string()) return false;
    // get_ref avoids a copy but throws on a type mismatch, hence the is_string test above.
    const std::string& name = nameField->get_ref<const std::string&>();
    // For example, traceName "won" matches the message "level won".
    if (kind->match == NameMatch::Substring) return name.find(until.traceName) != std::string::npos;
    return name == until.traceName;
}

}  // namespace runner
