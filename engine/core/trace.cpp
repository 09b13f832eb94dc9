#include "engine/core/trace.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace engine {
namespace {

struct TraceState {
    std::FILE* file = nullptr;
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
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) throw std::runtime_error("cannot open trace file " + file.string());
    State().file = f;
}

void Trace::Close() {
    TraceState& s = State();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

bool Trace::Active() {
    const TraceState& s = State();
    return s.file != nullptr || !s.listeners.empty();
}

void Trace::Emit(std::string_view kind, Record fields) {
    TraceState& s = State();
    if (!s.file && s.listeners.empty()) return;
    Record record;
    record["frame"] = s.frame ? s.frame() : 0;
    record["t"] = s.time ? s.time() : 0.0;
    record["kind"] = kind;
    if (fields.is_object()) {
        for (auto& [key, value] : fields.items()) record[key] = std::move(value);
    }
    if (s.file) {
        std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), s.file);
        std::fflush(s.file);
    }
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
