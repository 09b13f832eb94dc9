/*
 * Turns JSON text into an nlohmann tree, and its refusals into LoadErrors that give line and
 * column where an offset is known. Both loaders fetch the whole text and pass it to ParseJson,
 * which scans it for excess nesting and NUL bytes before the parser may build anything. The
 * helpers at the end build the paths and value names that other loading code puts into its own
 * messages.
 */
#include "engine/assets/json.h"

#include "engine/assets/asset_reader.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace engine {
namespace {

// Line and column (both from 1) of byte `offset` in `text`.
std::pair<size_t, size_t> LineColumn(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

// The byte offset where nesting first exceeds the limit, or npos; `nul` gets the offset of the
// first NUL byte (never valid JSON, and the parser would stop reading there).
size_t FindTooDeep(std::string_view text, size_t& nul) {
    // Brackets are counted without matching their kinds; "[}" is left for the parser to refuse.
    int depth = 0;
    bool inString = false;
    nul = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\0' && nul == std::string_view::npos) nul = i;
        // Brackets inside a string do not nest. The byte after a backslash is skipped so that an
        // escaped quote does not end the string early.
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            // With a limit of 512, the 513th bracket open at once is the one reported.
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

// nlohmann's message without its "[json.exception.parse_error.101] parse error at line 1,
// column 2: " prefix.
std::string CleanMessage(const std::string& what) {
    std::string m = what;
    if (auto p = m.find("] "); p != std::string::npos && m.starts_with("[json.exception"))
        m = m.substr(p + 2);
    if (auto p = m.find(": "); p != std::string::npos && m.starts_with("parse error"))
        m = m.substr(p + 2);
    // 35 is the length of the prefix tested for, including its trailing space.
    if (m.starts_with("syntax error while parsing value - ")) m = m.substr(35);
    return m;
}

}  // namespace

nlohmann::json ParseJson(std::string_view text, std::string_view file) {
    const std::string name(file);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    size_t nul = 0;
    // Excess nesting is reported ahead of a NUL byte, even when the NUL comes earlier in the text.
    if (size_t deep = FindTooDeep(text, nul); deep != std::string_view::npos) {
        auto [line, column] = LineColumn(text, deep);
        throw LoadError(name, "",
                        fmt::format("line {}, column {}: nesting deeper than {} levels", line,
                                    column, kMaxJsonDepth));
    }
    if (nul != std::string_view::npos) {
        auto [line, column] = LineColumn(text, nul);
        throw LoadError(
            name, "",
            fmt::format("line {}, column {}: a NUL byte is not allowed in JSON", line, column));
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        size_t at = e.byte > 0 ? e.byte - 1 : 0;
        auto [line, column] = LineColumn(text, at);
        throw LoadError(
            name, "", fmt::format("line {}, column {}: {}", line, column, CleanMessage(e.what())));
    } catch (const nlohmann::json::exception& e) {
        // Numbers beyond what a double holds, and the like.
        throw LoadError(name, "", CleanMessage(e.what()));
    }
}

nlohmann::json LoadJsonFile(const std::filesystem::path& path) {
    // Binary mode keeps line endings as stored, so offsets refer to the bytes of the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(path.string(), "", "cannot read the file (missing or not readable)");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw LoadError(path.string(), "", "reading the file failed");
    return ParseJson(buffer.str(), path.string());
}

nlohmann::json LoadJsonAsset(const AssetReader& reader, std::string_view name) {
    return ParseJson(reader.ReadText(name), reader.PathOf(name).string());
}

std::string JsonPath(std::string_view parent, std::string_view member) {
    std::string out(parent);
    out.push_back('/');
    // Escapes in a single pass, so the '~' of an inserted "~1" is not escaped again: member
    // "a/b~c" becomes "a~1b~0c".
    for (char c : member) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out.push_back(c);
    }
    return out;
}

std::string JsonPath(std::string_view parent, size_t index) {
    return std::string(parent) + "/" + std::to_string(index);
}

const char* JsonKind(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "a list";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::boolean:
            return "true or false";
        // The three number kinds share one name, so 1.5 in an integer field reads "expected a
        // whole number, got a number".
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return "a number";
        case nlohmann::json::value_t::binary:
            return "binary data";
        case nlohmann::json::value_t::discarded:
            return "nothing";
    }
    return "a value";
}

}  // namespace engine
