#include "engine/sdk/recorder.h"

#include <stdexcept>

#include "engine/core/trace.h"
#include "engine/core/world.h"

namespace engine::sdk {
namespace {

struct RecorderState {
    std::FILE* outbox = nullptr;
    std::filesystem::path path;
    std::uintmax_t bytes = 0, limit = 0;  // in the open outbox; where it is set aside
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
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (!f) throw std::runtime_error("cannot open the SDK outbox " + file.string());
    RecorderState& s = State();
    s.outbox = f;
    s.path = file;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    s.bytes = error ? 0 : size;
    s.limit = limitBytes;
}

namespace {

// Sets a full outbox aside as "<file>.1" and begins a fresh one; on a fault the outbox stays as
// it is and grows (losing records would be worse).
void RotateOutbox(RecorderState& s) {
    std::fclose(s.outbox);
    std::filesystem::path aside = s.path;
    aside += ".1";
    std::error_code error;
    std::filesystem::rename(s.path, aside, error);
    s.outbox = std::fopen(s.path.c_str(), "a");
    if (!s.outbox) s.path.clear();  // the outbox is closed from now on
    if (!error) s.bytes = 0;
}

}  // namespace

void Recorder::CloseOutbox() {
    RecorderState& s = State();
    if (s.outbox) std::fclose(s.outbox);
    s.outbox = nullptr;
    s.path.clear();
}

const std::filesystem::path& Recorder::OutboxPath() { return State().path; }

void Recorder::Call(std::string_view sdk, std::string_view call, Record args, bool queue) {
    Emit(sdk, call, std::move(args), nullptr, queue);
}

bool Recorder::Active() { return State().outbox != nullptr || Trace::Active(); }

void Recorder::ForgetQueries() { State().lastAnswers.clear(); }

bool Recorder::Changed(std::string_view sdk, std::string_view call, std::string_view argKey,
                       const Record& result) {
    RecorderState& s = State();
    std::string& key = s.keyScratch;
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
    if (!s.outbox && !Trace::Active()) return;
    Record fields;
    fields["sdk"] = sdk;
    fields["call"] = call;
    fields["args"] = args.is_null() ? Record::object() : std::move(args);
    if (result) fields["result"] = *result;
    if (s.outbox && queue) {
        Record line;
        const World* world = World::CurrentOrNull();
        line["frame"] = world ? world->Clock().frame : 0;
        line["t"] = world ? world->Clock().gameTime : 0.0;
        for (auto& [k, v] : fields.items()) line[k] = v;
        std::string text = line.dump(-1, ' ', false, Record::error_handler_t::replace);
        text.push_back('\n');
        if (s.bytes > 0 && s.bytes + text.size() > s.limit) RotateOutbox(s);
        if (s.outbox) {
            std::fwrite(text.data(), 1, text.size(), s.outbox);
            std::fflush(s.outbox);
            s.bytes += text.size();
        }
    }
    Trace::Emit("sdk", std::move(fields));
}

}  // namespace engine::sdk
