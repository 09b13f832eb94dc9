#include "engine/core/trace.h"

#include "engine/core/json_lines.h"

#include <stdexcept>
#include <vector>

namespace engine {
namespace {

struct TraceState {
    JsonLinesFile file;
    std::vector<std::pair<int, Trace::Listener>> listeners;
    int nextId = 1;
    std::function<long long()> frame;
    std::function<double()> time;
};

TraceState& State() {
    static TraceState state;
    return state;
}

}  // namespace

void Trace::Open(const std::filesystem::path& file) {
    Close();
    if (!State().file.Open(file, JsonLinesFile::Mode::Truncate))
        throw std::runtime_error("cannot open trace file " + file.string());
}

void Trace::Close() {
    State().file.Close();
}

bool Trace::Active() {
    const TraceState& s = State();
    return s.file.IsOpen() || !s.listeners.empty();
}

void Trace::Emit(std::string_view kind, Record fields) {
    TraceState& s = State();
    if (!s.file.IsOpen() && s.listeners.empty()) return;
    Record record;
    record["frame"] = s.frame ? s.frame() : 0;
    record["t"] = s.time ? s.time() : 0.0;
    record["kind"] = kind;
    if (fields.is_object()) {
        for (auto& [key, value] : fields.items()) record[key] = std::move(value);
    }
    if (s.file.IsOpen()) s.file.Write(record);
    auto snapshot = s.listeners;
    for (auto& [id, listener] : snapshot) listener(record);
}

int Trace::AddListener(Listener listener) {
    TraceState& s = State();
    s.listeners.emplace_back(s.nextId, std::move(listener));
    return s.nextId++;
}

void Trace::RemoveListener(int id) {
    std::erase_if(State().listeners, [id](const auto& e) { return e.first == id; });
}

void Trace::SetClock(std::function<long long()> frame, std::function<double()> gameTime) {
    State().frame = std::move(frame);
    State().time = std::move(gameTime);
}

}  // namespace engine
