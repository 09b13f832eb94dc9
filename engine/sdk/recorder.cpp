#include "engine/sdk/recorder.h"

#include <stdexcept>

#include "engine/core/trace.h"
#include "engine/core/world.h"

namespace engine::sdk {
namespace {

struct RecorderState {
    std::FILE* outbox = nullptr;
    std::filesystem::path path;
    std::map<std::string, Recorder::Record, std::less<>> lastAnswers;
    std::string keyScratch;  // reused so that a repeated query allocates nothing
};

RecorderState& State() {
    static RecorderState state;
    return state;
}

}  // namespace

void Recorder::OpenOutbox(const std::filesystem::path& file) {
    CloseOutbox();
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (!f) throw std::runtime_error("cannot open the SDK outbox " + file.string());
    State().outbox = f;
    State().path = file;
}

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
        std::fwrite(text.data(), 1, text.size(), s.outbox);
        std::fflush(s.outbox);
    }
    Trace::Emit("sdk", std::move(fields));
}

}  // namespace engine::sdk
