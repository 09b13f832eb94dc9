// Runner script parsing: what each command line becomes, the messages for bad lines, comments,
// blank lines, reading files, and which trace records end an `until`.
#include "tools/runner/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/scratch_dir.h"

namespace runner {

// Readable failures for EXPECT_EQ on commands.
void PrintTo(const Command& c, std::ostream* os) {
    *os << "{" << CommandName(c.kind) << " line=" << c.line << " frames=" << c.frames
        << " seconds=" << c.seconds << " x=" << c.x << " y=" << c.y << " x2=" << c.x2
        << " y2=" << c.y2 << " key='" << c.key << "' path='" << c.path << "' text='" << c.text
        << "' traceKind='" << c.traceKind << "' traceName='" << c.traceName << "' file='" << c.file
        << "'}";
}

namespace {

using K = CommandKind;

std::vector<std::string> ProblemsOf(std::string_view script) {
    try {
        ParseScript(script, "play.txt");
    } catch (const ScriptError& e) {
        return e.problems;
    }
    return {};
}

// ---- good lines -------------------------------------------------------------------------------

struct GoodLine {
    std::string_view line;
    Command expected;  // `line` is filled in by the test
};

const GoodLine kGoodLines[] = {
    {"wait 0", {.kind = K::Wait}},
    {"wait 12", {.kind = K::Wait, .frames = 12}},
    {"wait-seconds 1.5", {.kind = K::WaitSeconds, .seconds = 1.5}},
    {"wait-seconds 0", {.kind = K::WaitSeconds}},
    {"press 0 1", {.kind = K::Press, .x = 0.0f, .y = 1.0f}},
    {"press 0.5 0.25", {.kind = K::Press, .x = 0.5f, .y = 0.25f}},
    {"move 1 .75", {.kind = K::Move, .x = 1.0f, .y = 0.75f}},
    {"release", {.kind = K::Release}},
    {"tap 2.5e-1 1.0", {.kind = K::Tap, .x = 0.25f, .y = 1.0f}},
    {"tap -0 0", {.kind = K::Tap}},  // negative zero is still the left edge
    {"drag 0.1 0.2 0.9 0.8 30",
     {.kind = K::Drag, .frames = 30, .x = 0.1f, .y = 0.2f, .x2 = 0.9f, .y2 = 0.8f}},
    {"key back", {.kind = K::Key, .key = "back"}},
    {"click /Canvas/Settings/Button", {.kind = K::Click, .path = "/Canvas/Settings/Button"}},
    {"click /Canvas", {.kind = K::Click, .path = "/Canvas"}},
    {"type /Canvas/Name hello world",
     {.kind = K::Type, .path = "/Canvas/Name", .text = "hello world"}},
    {"type /Field abc#1", {.kind = K::Type, .path = "/Field", .text = "abc#1"}},
    {"type /Field", {.kind = K::Type, .path = "/Field"}},
    {"type /Field  two  spaces",  // only the first blank separates the text
     {.kind = K::Type, .path = "/Field", .text = " two  spaces"}},
    {"type /Field a b # what it is for", {.kind = K::Type, .path = "/Field", .text = "a b"}},
    {"type /Field trailing   ", {.kind = K::Type, .path = "/Field", .text = "trailing"}},
    {"until event OnLevelWon",
     {.kind = K::Until, .frames = 600, .traceKind = "event", .traceName = "OnLevelWon"}},
    {"until scene Game 120",
     {.kind = K::Until, .frames = 120, .traceKind = "scene", .traceName = "Game"}},
    {"until pref level 1",
     {.kind = K::Until, .frames = 1, .traceKind = "pref", .traceName = "level"}},
    {"until haptic - 60",
     {.kind = K::Until, .frames = 60, .traceKind = "haptic", .traceName = "-"}},
    {"until log stage   loaded",  // the message is taken as written, inner blanks too
     {.kind = K::Until, .frames = 600, .traceKind = "log", .traceName = "stage   loaded"}},
    {"until log Loaded level 3 300",
     {.kind = K::Until, .frames = 300, .traceKind = "log", .traceName = "Loaded level 3"}},
    {"until log 42",  // a lone number is the message, not the bound
     {.kind = K::Until, .frames = 600, .traceKind = "log", .traceName = "42"}},
    {"until log level -3",
     {.kind = K::Until, .frames = 600, .traceKind = "log", .traceName = "level -3"}},
    {"screenshot out/win.png", {.kind = K::Screenshot, .file = "out/win.png"}},
    {"quit", {.kind = K::Quit}},
    {"\t  wait\t 5  ", {.kind = K::Wait, .frames = 5}},
    {"wait 5\r", {.kind = K::Wait, .frames = 5}},
};

TEST(ScriptParse, GoodLinesBecomeTheirCommands) {
    for (const GoodLine& c : kGoodLines) {
        SCOPED_TRACE(std::string(c.line));
        std::vector<Command> commands;
        ASSERT_NO_THROW(commands = ParseScript(c.line, "play.txt"));
        ASSERT_EQ(commands.size(), 1u);
        Command expected = c.expected;
        expected.line = 1;
        EXPECT_EQ(commands[0], expected);
    }
}

// ---- bad lines --------------------------------------------------------------------------------

struct BadLine {
    std::string_view line;
    std::vector<std::string> messages;  // without the "play.txt:3: " in front
};

const BadLine kBadLines[] = {
    {"jump", {"unknown command 'jump'"}},
    {"Wait 5", {"unknown command 'Wait'"}},
    {"wait x", {"'wait' expects a whole number of frames, got 'x'"}},
    {"wait 1.5", {"'wait' expects a whole number of frames, got '1.5'"}},
    {"wait 5#x", {"'wait' expects a whole number of frames, got '5#x'"}},
    {"wait -1", {"'wait' expects a whole number of frames (0 or more), got '-1'"}},
    {"wait 99999999999",
     {"'wait' expects a whole number of frames (at most 2147483647), got '99999999999'"}},
    {"wait", {"'wait' expects FRAMES, got no arguments"}},
    {"wait 1 2", {"'wait' expects FRAMES, got 2 arguments"}},
    {"wait-seconds x", {"'wait-seconds' expects a number of seconds, got 'x'"}},
    {"wait-seconds nan", {"'wait-seconds' expects a number of seconds, got 'nan'"}},
    {"wait-seconds inf", {"'wait-seconds' expects a number of seconds, got 'inf'"}},
    {"wait-seconds -0.5", {"'wait-seconds' expects a number of seconds (0 or more), got '-0.5'"}},
    {"wait-seconds 1e9",
     {"'wait-seconds' expects a number of seconds (at most 35791394), got '1e9'"}},
    {"press 1.5 0.5",
     {"'press' expects X from 0 to 1 (a fraction of the screen width), got '1.5'"}},
    {"move 0.5 -0.1",
     {"'move' expects Y from 0 to 1 (a fraction of the screen height), got '-0.1'"}},
    {"tap 2 +1",
     {"'tap' expects X from 0 to 1 (a fraction of the screen width), got '2'",
      "'tap' expects Y from 0 to 1 (a fraction of the screen height), got '+1'"}},
    {"press 0.5", {"'press' expects X Y, got 1 argument"}},
    {"release now", {"'release' expects no arguments, got 1 argument"}},
    {"drag 0 0 1 1 0", {"'drag' expects a whole number of frames (1 or more), got '0'"}},
    {"drag 0 0 1.1 1 5",
     {"'drag' expects X2 from 0 to 1 (a fraction of the screen width), got '1.1'"}},
    {"drag 0 0 1 1", {"'drag' expects X1 Y1 X2 Y2 FRAMES, got 4 arguments"}},
    {"key home", {"'key' expects a key name (back), got 'home'"}},
    {"key", {"'key' expects NAME, got no arguments"}},
    {"click Canvas/Button",
     {"'click' expects a scene path such as /Canvas/Settings/Button (starting with '/', no "
      "empty names), got 'Canvas/Button'"}},
    {"click /Canvas//Button",
     {"'click' expects a scene path such as /Canvas/Settings/Button (starting with '/', no "
      "empty names), got '/Canvas//Button'"}},
    {"click /Canvas/",
     {"'click' expects a scene path such as /Canvas/Settings/Button (starting with '/', no "
      "empty names), got '/Canvas/'"}},
    {"click /",
     {"'click' expects a scene path such as /Canvas/Settings/Button (starting with '/', no "
      "empty names), got '/'"}},
    {"click /A /B", {"'click' expects PATH, got 2 arguments"}},
    {"type", {"'type' expects PATH TEXT, got no arguments"}},
    {"type Field abc",
     {"'type' expects a scene path such as /Canvas/Settings/Button (starting with '/', no "
      "empty names), got 'Field'"}},
    {"until evnt OnLevelWon",
     {"'until' expects a trace kind (event, pref, log, scene, os, sdk, sound, haptic, init), got "
      "'evnt'"}},
    {"until event", {"'until' expects KIND NAME [MAXFRAMES], got 1 argument"}},
    {"until event On Level 5", {"'until' expects KIND NAME [MAXFRAMES], got 4 arguments"}},
    {"until event OnLevelWon 0", {"'until' expects a whole number of frames (1 or more), got '0'"}},
    {"until event OnLevelWon ten", {"'until' expects a whole number of frames, got 'ten'"}},
    {"until log stage loaded 0", {"'until' expects a whole number of frames (1 or more), got '0'"}},
    {"screenshot", {"'screenshot' expects FILE, got no arguments"}},
    {"screenshot a b", {"'screenshot' expects FILE, got 2 arguments"}},
    {"quit now", {"'quit' expects no arguments, got 1 argument"}},
};

TEST(ScriptParse, BadLinesAreReportedWithFileAndLine) {
    for (const BadLine& c : kBadLines) {
        SCOPED_TRACE(std::string(c.line));
        // Put the line third, behind a comment and a blank line, so that the number is counted.
        std::string script = "# a script\n\n" + std::string(c.line) + "\n";
        std::vector<std::string> expected;
        for (const std::string& m : c.messages) expected.push_back("play.txt:3: " + m);
        EXPECT_EQ(ProblemsOf(script), expected);
    }
}

TEST(ScriptParse, EveryProblemOfAScriptIsReportedInLineOrder) {
    const std::string_view script =
        "wait 10\n"
        "jump 3\n"
        "tap 0.5 0.5\n"
        "wait x\n"
        "\n"
        "click Settings\n"
        "quit\n";
    try {
        ParseScript(script, "levels/play.txt");
        FAIL() << "a script with bad lines must not parse";
    } catch (const ScriptError& e) {
        const std::vector<std::string> expected = {
            "levels/play.txt:2: unknown command 'jump'",
            "levels/play.txt:4: 'wait' expects a whole number of frames, got 'x'",
            "levels/play.txt:6: 'click' expects a scene path such as /Canvas/Settings/Button "
            "(starting with '/', no empty names), got 'Settings'",
        };
        EXPECT_EQ(e.problems, expected);
        EXPECT_EQ(std::string(e.what()), expected[0] + "\n" + expected[1] + "\n" + expected[2]);
    }
}

// ---- comments and blank lines -----------------------------------------------------------------

TEST(ScriptParse, CommentsAndBlankLinesAreSkippedButCounted) {
    const std::string_view script =
        "# opens the settings\r\n"
        "\r\n"
        "   \t\n"
        "  # indented comment\n"
        "#wait x  (a comment right at the start of the line)\n"
        "wait 3 # three frames\n"
        "click /Canvas/Settings\t#\ttab before the hash\n"
        "###\n"
        "type /Canvas/Name #1 hidden\n"
        "quit";  // no newline at the end
    std::vector<Command> commands = ParseScript(script, "play.txt");
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0], (Command{.kind = K::Wait, .line = 6, .frames = 3}));
    EXPECT_EQ(commands[1], (Command{.kind = K::Click, .line = 7, .path = "/Canvas/Settings"}));
    EXPECT_EQ(commands[2], (Command{.kind = K::Type, .line = 9, .path = "/Canvas/Name"}));
    EXPECT_EQ(commands[3], (Command{.kind = K::Quit, .line = 10}));
}

TEST(ScriptParse, EmptyOrCommentOnlyScriptHasNoCommands) {
    EXPECT_TRUE(ParseScript("", "play.txt").empty());
    EXPECT_TRUE(ParseScript("\n\n# nothing to do\n", "play.txt").empty());
}

// Every enumerator, not a list of them kept here: a kind added to the enum without its row in the
// command table fails (LoseContext is the last enumerator).
TEST(ScriptParse, EveryCommandKindHasItsOwnName) {
    std::set<std::string_view> names;
    for (int i = 0; i <= static_cast<int>(K::LoseContext); ++i) {
        const auto kind = static_cast<CommandKind>(i);
        std::string_view name = CommandName(kind);
        EXPECT_NE(name, "?") << "kind " << static_cast<int>(kind) << " has no row in the table";
        EXPECT_TRUE(names.insert(name).second) << "name '" << name << "' is used twice";
    }
    EXPECT_EQ(CommandName(K::WaitSeconds), "wait-seconds");
}

// ---- files ------------------------------------------------------------------------------------

class ScriptFile : public ::testing::Test {
  protected:
    engine::testsupport::ScratchDir dir_{"script"};
};

TEST_F(ScriptFile, LoadsAndNamesTheFileInMessages) {
    std::filesystem::path good = dir_ / "good.txt";
    std::ofstream(good) << "wait 2\nquit\n";
    std::vector<Command> commands = LoadScript(good);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1], (Command{.kind = K::Quit, .line = 2}));

    std::filesystem::path bad = dir_ / "bad.txt";
    std::ofstream(bad) << "wait 2\nfly\n";
    try {
        LoadScript(bad);
        FAIL() << "a bad script must not load";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.problems, std::vector<std::string>{bad.string() + ":2: unknown command 'fly'"});
    }
}

TEST_F(ScriptFile, UnreadableFileIsAnErrorNamingIt) {
    for (const std::filesystem::path& file : {dir_ / "missing.txt", dir_.Path()}) {
        SCOPED_TRACE(file.string());
        try {
            LoadScript(file);
            FAIL() << "an unreadable script must not load";
        } catch (const ScriptError& e) {
            ASSERT_EQ(e.problems.size(), 1u);
            EXPECT_EQ(e.problems[0].rfind(file.string() + ": cannot read the script: ", 0), 0u)
                << e.problems[0];
        }
    }
}

// ---- until ------------------------------------------------------------------------------------

struct UntilCase {
    std::string_view line;
    std::string_view record;
    bool matches;
};

const UntilCase kUntilCases[] = {
    {"until event OnLevelWon", R"({"frame":3,"t":0.05,"kind":"event","name":"OnLevelWon",
                                   "handlers":0})",
     true},
    {"until event OnLevelWon", R"({"kind":"event","name":"OnLevelWonX"})", false},
    {"until event OnLevelWon", R"({"kind":"scene","name":"OnLevelWon"})", false},
    {"until scene Game", R"({"kind":"scene","op":"load","name":"Game"})", true},
    {"until pref level", R"({"kind":"pref","key":"level","value":"4"})", true},
    {"until pref level", R"({"kind":"pref","key":"levels","value":"4"})", false},
    {"until os open-link", R"({"kind":"os","op":"open-link","url":"https://example.org"})", true},
    {"until sdk ShowInterstitial", R"({"kind":"sdk","sdk":"ads","call":"ShowInterstitial"})", true},
    {"until sound win", R"({"kind":"sound","player":"sfx","op":"play","clip":"win"})", true},
    {"until haptic -", R"({"kind":"haptic"})", true},
    {"until log stage loaded", R"({"kind":"log","level":"log","message":"the stage loaded ok"})",
     true},
    {"until log stage loaded", R"({"kind":"log","level":"log","message":"stage is loaded"})",
     false},
    {"until event OnLevelWon", R"({"kind":"event"})", false},           // no name field
    {"until event OnLevelWon", R"({"kind":"event","name":7})", false},  // name of the wrong type
};

TEST(ScriptUntil, MatchesTheNameFieldOfItsKind) {
    for (const UntilCase& c : kUntilCases) {
        SCOPED_TRACE(std::string(c.line) + " on " + std::string(c.record));
        std::vector<Command> commands = ParseScript(c.line, "play.txt");
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(UntilMatches(commands[0], nlohmann::ordered_json::parse(c.record)), c.matches);
    }
}

}  // namespace
}  // namespace runner
