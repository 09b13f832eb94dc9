/*
 * Turns each SDK call into one record and sends it to the trace and, when queued, as a JSON line
 * to the outbox. Calls come in through Call, or through the Query template, which first asks
 * Changed whether the answer is new; both end in Emit. The open file, its byte count and the last
 * answers sit in one process-wide state, so OpenOutbox and CloseOutbox affect every caller.
 */
#include "engine/sdk/recorder.h"

#include <stdexcept>

#include "engine/core/json_lines.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"

namespace engine::sdk {
namespace {

struct RecorderState {
    JsonLinesFile outbox;
    std::filesystem::path path;
    std::uintmax_t bytes = 0, limit = 0;  // in the open outbox; where it is set aside
    // The transparent comparison lets Changed look up a string_view directly.
    std::map<std::string, Recorder::Record, std::less<>> lastAnswers;
    std::string keyScratch;  // reused so that a repeated query allocates nothing
};

RecorderState& State() {
    static RecorderState state;
    return state;
}

}  // namespace

void Recorder::OpenOutbox(const std::filesystem::path& file, std::uintmax_t limitBytes) {
    CloseOutbox();
    RecorderState& s = State();
    if (!s.outbox.Open(file, JsonLinesFile::Mode::Append))
        throw std::runtime_error("cannot open the SDK outbox " + file.string());
    s.path = file;
    // The file may hold lines from earlier runs, so counting starts from its present size. When
    // the size cannot be read, counting starts at 0.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    s.bytes = error ? 0 : size;
    s.limit = limitBytes;
}

namespace {

// Sets a full outbox aside as "<file>.1" and begins a fresh one; on a fault the outbox stays as
// it is and grows (losing records would be worse).
void RotateOutbox(RecorderState& s) {
    // The file is closed before the rename because some platforms refuse to rename an open file.
    s.outbox.Close();
    std::filesystem::path aside = s.path;
    aside += ".1";
    std::error_code error;
    std::filesystem::rename(s.path, aside, error);
    // When it cannot be opened again, the outbox is closed from now on.
    if (!s.outbox.Open(s.path, JsonLinesFile::Mode::Append)) s.path.clear();
    // After a failed rename the count stays, so the next line over the limit tries again.
    if (!error) s.bytes = 0;
}

}  // namespace

void Recorder::CloseOutbox() {
    RecorderState& s = State();
    s.outbox.Close();
    s.path.clear();
}

const std::filesystem::path& Recorder::OutboxPath() {
    return State().path;
}

void Recorder::Call(std::string_view sdk, std::string_view call, Record args, bool queue) {
    Emit(sdk, call, std::move(args), nullptr, queue);
}

bool Recorder::Active() {
    return State().outbox.IsOpen() || Trace::Active();
}

void Recorder::ForgetQueries() {
    State().lastAnswers.clear();
}

bool Recorder::Changed(std::string_view sdk, std::string_view call, std::string_view argKey,
                       const Record& result) {
    RecorderState& s = State();
    std::string& key = s.keyScratch;
    // The newlines keep the parts apart: "ab" with "c" and "a" with "bc" give different keys.
    key.assign(sdk).push_back('\n');
    key.append(call).push_back('\n');
    key.append(argKey);
    auto it = s.lastAnswers.find(std::string_view(key));
    if (it != s.lastAnswers.end()) {
        if (it->second == result) return false;
        it->second = result;
        return true;
    }
    s.lastAnswers.emplace(key, result);
    return true;
}

void Recorder::Emit(std::string_view sdk, std::string_view call, Record args, const Record* result,
                    bool queue) {
    RecorderState& s = State();
    if (!s.outbox.IsOpen() && !Trace::Active()) return;
    Record fields;
    fields["sdk"] = sdk;
    fields["call"] = call;
    fields["args"] = args.is_null() ? Record::object() : std::move(args);
    if (result) fields["result"] = *result;
    if (s.outbox.IsOpen() && queue) {
        Record line;
        const World* world = World::CurrentOrNull();
        line["frame"] = world ? world->Clock().frame : 0;
        line["t"] = world ? world->Clock().gameTime : 0.0;
        // The record type keeps insertion order, so "frame" and "t" come first in the line.
        for (auto& [k, v] : fields.items()) line[k] = v;
        const std::string text = JsonLinesFile::Line(line);
        // With a limit of 100 and 90 bytes written, a 20-byte line goes to a fresh file. An empty
        // file takes a line of any length, so one oversized record cannot cause endless rotation.
        if (s.bytes > 0 && s.bytes + text.size() > s.limit) RotateOutbox(s);
        // Rotation may have left the outbox closed.
        if (s.outbox.IsOpen()) {
            s.outbox.WriteLine(text);
            s.bytes += text.size();
        }
    }
    Trace::Emit("sdk", std::move(fields));
}

}  // namespace engine::sdk
