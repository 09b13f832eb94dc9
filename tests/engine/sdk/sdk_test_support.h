// Shared by the stand-in SDK tests: SdkTest, a fixture with its own assets folder (texts in
// English and Simplified Chinese, optional config files), a fresh world with the stand-ins
// attached, the "sdk" trace records and the outbox lines of the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/platform/os.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "engine/sdk/texts.h"
#include "tests/support/scratch_dir.h"

namespace engine::sdktest {

using namespace engine::sdk;

namespace fs = std::filesystem;

class SdkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "assets" / "config");
        Log::SetEcho(false);
        wasHeadless_ = Os::Headless();
        Os::SetHeadless(false);  // windowed timings unless a test says otherwise
        Settings::ResetToDefaults();
        Write("assets/texts/en.json",
              R"({"texts": {"loading": "Loading…", "level_title": "Level {0}"},
                  "level_descriptions": ["Rub out the cloud", "Find the key"]})");
        Write("assets/texts/zh-Hans.json",
              R"({"texts": {"loading": "加载中", "level_title": "第{0}关"},
                  "level_descriptions": ["擦掉云", "找到钥匙"]})");
        traceListener_ = Trace::AddListener([this](const Trace::Record& r) {
            if (r["kind"] == "sdk") records_.push_back(r);
        });
    }
    void TearDown() override {
        sdk_.reset();
        world_.reset();
        Trace::RemoveListener(traceListener_);
        Settings::ResetToDefaults();
        Log::SetEcho(true);
        Os::SetHeadless(wasHeadless_);
    }

    fs::path Write(const std::string& name, const std::string& text) {
        return dir_.Write(name, text);
    }
    fs::path Assets() const { return dir_ / "assets"; }
    fs::path OutboxFile() const { return dir_ / "outbox.jsonl"; }

    // Loads the configs of the test's assets, makes the world and the stand-ins.
    void Start() {
        LoadSdkConfigs(Assets());
        world_ = std::make_unique<World>();
        sdk_ = std::make_unique<StandIns>(LoadTextTables(Assets() / "texts"), OutboxFile());
        sdk_->Attach(*world_);
    }
    void Step(int frames = 1) { world_->Run(frames); }

    // The "sdk" records of one call, in order.
    std::vector<Trace::Record> Calls(const std::string& call) const {
        std::vector<Trace::Record> out;
        for (const auto& r : records_)
            if (r["call"] == call) out.push_back(r);
        return out;
    }
    // Parsed as the records are, so that the two compare as one type.
    std::vector<Trace::Record> Outbox() const {
        std::vector<Trace::Record> lines;
        std::ifstream in(OutboxFile());
        for (std::string line; std::getline(in, line);) lines.push_back(Trace::Record::parse(line));
        return lines;
    }

    engine::testsupport::ScratchDir dir_{"sdk"};
    std::unique_ptr<World> world_;
    std::unique_ptr<StandIns> sdk_;
    std::vector<Trace::Record> records_;
    int traceListener_ = 0;
    bool wasHeadless_ = false;
};

}  // namespace engine::sdktest
