// Fuzz targets for the readers that take bytes or text straight from a file or the command line:
// images, sounds, runner scripts, settings (`--set`, `--size`), the build list, the stand-in SDK
// configs and the text tables.
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/game_registry.h"
#include "engine/assets/json.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/settings.h"
#include "engine/platform/os.h"
#include "engine/render/png.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/texts.h"
#include "fuzz/fuzz_targets.h"
#include "publishing/ovrin_sdk.h"
#include "tools/runner/launch_inputs.h"
#include "tools/runner/script.h"

namespace fuzzing {
namespace {

// A broken promise of a reader: reported as a finding, never caught by the targets.
[[noreturn]] void Broken(const std::string& what) {
    throw std::logic_error("fuzz check failed: " + what);
}

int Png(const uint8_t* data, size_t size) {
    int width = -1, height = -1;
    std::vector<uint8_t> rgba;
    std::string error;
    if (!engine::DecodePng(std::span(data, size), "fuzz.png", width, height, rgba, &error)) {
        if (error.empty() || !rgba.empty()) Broken("a refused PNG must say why and give no pixels");
        return 0;
    }
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        Broken("a decoded PNG's pixels must match its size");
    return 0;
}

int Sound(const uint8_t* data, size_t size, const char* file) {
    try {
        auto clip = engine::AudioClip::Decode("fuzz", std::span(data, size), file);
        for (float s : clip->ToStereo())
            if (!(s >= -1.0f && s <= 1.0f)) Broken("a decoded sample must lie in -1..1");
    } catch (const engine::LoadError&) {
    }
    return 0;
}

int Wav(const uint8_t* data, size_t size) {
    return Sound(data, size, "fuzz.wav");
}
int Ogg(const uint8_t* data, size_t size) {
    return Sound(data, size, "fuzz.ogg");
}

int Script(const uint8_t* data, size_t size) {
    try {
        for (const runner::Command& c : runner::ParseScript(AsText(data, size), "fuzz.script"))
            if (c.line < 1) Broken("every command must know its line");
    } catch (const runner::ScriptError& e) {
        if (e.problems.empty()) Broken("a refused script must name a problem");
    }
    return 0;
}

void DeclareEverySetting() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::Os::DeclareSettings();
    game::DeclareGameSettings();
    game::OvrinSdk::DeclareSettings();
    engine::sdk::DeclareSdkSettings();
}

template <class Read>
void ReadSetting(Read read) {
    try {
        read();
    } catch (const engine::SettingsError&) {
    }
}

// One command-line value a line: "size WxH" is a `--size`, anything else a `--set key=value`;
// then every typed read of what was set, and the checks the runner makes after `--set`.
int SettingsAndSize(const uint8_t* data, size_t size) {
    DeclareEverySetting();
    engine::Settings::ResetToDefaults();
    std::string_view text = AsText(data, size);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.starts_with("size ")) {
            int w = 0, h = 0;
            if (runner::ParseSize(line.substr(5), w, h) &&
                (w < runner::kMinBackBufferSide || h < runner::kMinBackBufferSide ||
                 w > runner::kMaxBackBufferSide || h > runner::kMaxBackBufferSide))
                Broken("an accepted --size must lie within the bounds");
            continue;
        }
        try {
            engine::Settings::SetFromArgument(line);
        } catch (const engine::SettingsError&) {
            continue;
        }
        std::string key = line.substr(0, line.find('='));
        ReadSetting([&] { (void)engine::Settings::GetInt(key); });
        ReadSetting([&] { (void)engine::Settings::GetDouble(key); });
        ReadSetting([&] { (void)engine::Settings::GetBool(key); });
    }
    ReadSetting([] { engine::sdk::ValidateSdkSettings(); });
    ReadSetting([] { game::OvrinSdk::ValidateSettings(); });
    ReadSetting([] { (void)engine::Os::Language(); });
    ReadSetting([] { (void)engine::Os::ApplicationIdentifier(); });
    ReadSetting([] { engine::Settings::CheckAll(); });
    engine::Settings::ResetToDefaults();
    return 0;
}

// The JSON readers below all start from the strict parser, as the game's files do.
template <class Read>
int FromJson(const uint8_t* data, size_t size, const char* file, Read read) {
    try {
        read(engine::ParseJson(AsText(data, size), file));
    } catch (const engine::LoadError&) {
    }
    return 0;
}

int BuildList(const uint8_t* data, size_t size) {
    return FromJson(data, size, "build.json", [](const nlohmann::json& json) {
        if (runner::ParseBuildList(json, "build.json").empty())
            Broken("an accepted build list has scenes");
    });
}

int SdkConfig(const uint8_t* data, size_t size) {
    return FromJson(data, size, "config/fuzz.json", [](const nlohmann::json& json) {
        for (const engine::sdk::ConfigSchema* schema : engine::sdk::AllSchemas()) {
            try {
                if (engine::sdk::CheckConfig(*schema, json, "config/fuzz.json").size() !=
                    schema->keys.size())
                    Broken("a checked config gives a value for every key of its schema");
            } catch (const engine::LoadError&) {
            }
        }
    });
}

int TextTable(const uint8_t* data, size_t size) {
    return FromJson(data, size, "texts/fuzz.json", [](const nlohmann::json& json) {
        (void)engine::sdk::ParseTextTable(json, "texts/fuzz.json");
    });
}

}  // namespace

void AddByteTargets(std::vector<FuzzTarget>& targets) {
    targets.insert(targets.end(), {{"png", Png},
                                   {"wav", Wav},
                                   {"ogg", Ogg},
                                   {"script", Script},
                                   {"settings", SettingsAndSize},
                                   {"build_list", BuildList},
                                   {"sdk_config", SdkConfig},
                                   {"texts", TextTable}});
}

}  // namespace fuzzing
