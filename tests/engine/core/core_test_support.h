// Shared by the engine core tests: CoreTest, a fixture that owns a fresh World (the current one
// for the test) and captures the log without echoing it; Recorder, a behaviour that writes each
// lifecycle call into a shared list ("A.Awake", "A.Update", ...); and TraceCapture, which keeps
// the trace records of one kind while it lives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "tests/support/log_capture.h"

namespace engine::coretest {

// Writes "<label>.<callback>" into `log` for every lifecycle call. Update and LateUpdate are
// written only when `frames` is set. Throws std::runtime_error("<label>.<callback> failed") from
// the callback named `throwIn`. `hook` runs after each callback is written (may be empty).
class Recorder : public Behaviour {
  public:
    Recorder(std::vector<std::string>* log, std::string label, bool frames = false,
             std::string throwIn = {})
        : log_(log), label_(std::move(label)), frames_(frames), throwIn_(std::move(throwIn)) {}

    const std::string& Label() const { return label_; }
    std::function<void(std::string_view callback)> hook;

  protected:
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void Update() override { Record("Update", frames_); }
    void LateUpdate() override { Record("LateUpdate", frames_); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }

  private:
    void Record(std::string_view callback, bool write = true) {
        if (write) log_->push_back(label_ + "." + std::string(callback));
        if (hook) hook(callback);
        if (callback == throwIn_) throw std::runtime_error(label_ + "." + throwIn_ + " failed");
    }

    std::vector<std::string>* log_;
    std::string label_;
    bool frames_;
    std::string throwIn_;
};

// The entries of `log` whose callback (the part after the dot) is one of `callbacks`.
inline std::vector<std::string> Only(const std::vector<std::string>& log,
                                     const std::vector<std::string>& callbacks) {
    std::vector<std::string> out;
    for (const std::string& entry : log) {
        const std::string callback = entry.substr(entry.find('.') + 1);
        for (const std::string& c : callbacks)
            if (callback == c) out.push_back(entry);
    }
    return out;
}

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override { world = std::make_unique<World>(Options()); }
    void TearDown() override { world.reset(); }
    // A fresh world in place of the current one (for tables of cases).
    void Restart() {
        world.reset();
        world = std::make_unique<World>(Options());
    }
    // The options of the test's world (the default virtual clock unless a fixture says otherwise).
    virtual WorldOptions Options() const { return {}; }

    // Runs `count` frames, writing "frame N" into `calls` before each.
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            calls.push_back("frame " + std::to_string(world->Clock().frame + 1));
            world->Step();
        }
    }

    // How many messages of `level` contain `text`.
    int Logged(LogLevel level, std::string_view text = {}) const { return logs.Count(level, text); }

    // A new object (root of the active scene, or child of `parent`) with a Recorder labelled
    // `label`; `active` false makes it inactive before the Recorder is added.
    Recorder* Make(const std::string& label, Transform* parent = nullptr, bool active = true,
                   bool frames = false) {
        GameObject* go = GameObject::Create(label, parent);
        go->SetActive(active);
        return go->AddComponent<Recorder>(&calls, label, frames);
    }

    std::vector<std::string> calls;
    engine::testsupport::LogCapture logs;  // declared first: it outlives the world
    std::unique_ptr<World> world;
};

// Keeps every trace record of `kind` emitted while it lives.
class TraceCapture {
  public:
    explicit TraceCapture(std::string kind) : kind_(std::move(kind)) {
        id_ = Trace::AddListener([this](const Trace::Record& r) {
            if (r.value("kind", "") == kind_) records.push_back(r);
        });
    }
    ~TraceCapture() { Trace::RemoveListener(id_); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<Trace::Record> records;

  private:
    std::string kind_;
    int id_ = 0;
};

}  // namespace engine::coretest
