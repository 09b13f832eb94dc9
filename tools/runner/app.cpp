#include "tools/runner/app.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "engine/assets/addressables.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/json.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/settings.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/platform/haptics.h"
#include "engine/platform/os.h"
#include "engine/platform/preference_commit.h"
#include "engine/platform/preferences.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/device.h"
#include "engine/render/text.h"
#include "engine/render/png.h"
#include "engine/render/render_fields.h"
#include "engine/render/scene_renderer.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "engine/sdk/texts.h"
#include "engine/ui/ui_system.h"
#include "publishing/ovrin_sdk.h"
#include "tools/runner/executor.h"
#include "tools/runner/game_registry.h"

namespace runner {
namespace {

constexpr int kExitOk = 0, kExitStartFailed = 1, kExitUsage = 2;
constexpr int kDefaultHeadlessFrames = 600;

struct Options {
    bool headless = false;
    bool noGpu = false;
    std::string script, trace, dataDir, screenshot, size, assets, scene;
    std::optional<int> frames;
    std::optional<int> autoplay;
    std::vector<std::string> sets;
    bool helpSettings = false;
};

// A command-line fault found only once the assets are open (an unknown --scene).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int Usage(const std::string& message) {
    std::fprintf(stderr, "rubout: %s\n", message.c_str());
    return kExitUsage;
}

bool ParseSize(const std::string& text, int& width, int& height) {
    unsigned w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%u%c%u%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The scene build list: assets/build.json {"scenes": [{"name": "Boot", "file": "scenes/boot"}]}.
std::vector<engine::SceneEntry> ReadBuildList(const engine::AssetDatabase& db) {
    const std::filesystem::path file = db.Root() / "build.json";
    nlohmann::json json = engine::LoadJsonFile(file);
    const std::string name = file.string();
    if (!json.is_object() || !json.contains("scenes") || !json["scenes"].is_array())
        throw engine::LoadError(name, "", "expected {\"scenes\": [{\"name\": ..., \"file\": ...}]}");
    std::vector<engine::SceneEntry> scenes;
    const auto& list = json["scenes"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        std::string at = engine::JsonPath("/scenes", i);
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
            !e["file"].is_string() || e.size() != 2)
            throw engine::LoadError(name, at, "expected {\"name\": \"Scene\", \"file\": \"scenes/scene\"}");
        scenes.push_back({e["name"].get<std::string>(), e["file"].get<std::string>()});
    }
    if (scenes.empty()) throw engine::LoadError(name, "/scenes", "the build list needs at least one scene");
    return scenes;
}

void DeclareEngineSettings() { engine::Os::DeclareSettings(); }

}  // namespace

int RunRubout(int argc, char** argv, const std::function<void(const LevelReport&)>& onLevel) {
    Options o;
    CLI::App cli{"Rub Out: rub out the right thing to reveal what lies beneath."};
    cli.add_flag("--headless", o.headless, "open no window; virtual clocks");
    cli.add_flag("--no-gpu", o.noGpu, "null render device (logic-only runs)");
    cli.add_option("--script", o.script, "script of input commands (docs/runner.md)");
    cli.add_option("--trace", o.trace, "write the trace (JSON lines) to this file");
    cli.add_option("--data-dir", o.dataDir, "where progress lives (default: XDG data dir/rubout)");
    cli.add_option("--frames", o.frames, "run at most this many frames")->check(CLI::PositiveNumber);
    cli.add_option("--autoplay", o.autoplay, "play N levels from the stored progress, one report line each")
        ->check(CLI::PositiveNumber);
    cli.add_option("--screenshot", o.screenshot, "save the last frame to this PNG file");
    cli.add_option("--set", o.sets, "override a setting: key=value (repeatable)");
    cli.add_option("--size", o.size, "back-buffer size WxH (default 540x960)");
    cli.add_option("--assets", o.assets, "assets folder (default: the source tree's assets/)");
    cli.add_option("--scene", o.scene, "start in this scene of the build list instead of the first");
    cli.add_flag("--help-settings", o.helpSettings, "list the settings --set accepts");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(e.what());
    }

    DeclareEngineSettings();
    game::DeclareGameSettings();
    game::OvrinSdk::DeclareSettings();
    const std::filesystem::path assetDir =
        o.assets.empty() ? std::filesystem::path(RUBOUT_DEFAULT_ASSET_DIR) : std::filesystem::path(o.assets);
    // The stand-in SDK configs declare their settings, so they load before `--set` applies.
    engine::sdk::TextTables sdkTexts;
    try {
        engine::sdk::LoadSdkConfigs(assetDir);
        sdkTexts = engine::sdk::LoadTextTables(assetDir / "texts");
    } catch (const engine::LoadError& e) {
        std::fprintf(stderr, "rubout: the game could not start: %s\n", e.what());
        return kExitStartFailed;
    }
    if (o.helpSettings) {
        for (const auto& [key, entry] : engine::Settings::All())
            std::printf("%-32s %-24s %s\n", key.c_str(), entry.defaultValue.c_str(), entry.description.c_str());
        return kExitOk;
    }
    try {
        for (const std::string& s : o.sets) engine::Settings::SetFromArgument(s);
        engine::sdk::ValidateSdkSettings();
        game::OvrinSdk::ValidateSettings();
        // A phone logs to the system log (logcat), a desktop to stderr.
        engine::Log::SetSystemLog(engine::Os::Platform() == engine::OsPlatform::Phone);
        (void)engine::Os::Language();  // a bad system.language is a usage error
        (void)engine::Os::ApplicationIdentifier();
    } catch (const engine::SettingsError& e) {
        return Usage(e.what());
    }

    int width = 540, height = 960;
    if (!o.size.empty() && !ParseSize(o.size, width, height))
        return Usage(fmt::format("--size expects WIDTHxHEIGHT between 16 and 8192, got '{}'", o.size));
    engine::Screen::SetSize(width, height);

    std::vector<Command> commands;
    if (o.autoplay && !o.script.empty()) return Usage("--autoplay and --script cannot be used together");
    if (o.autoplay) commands.push_back(Command{.kind = CommandKind::SolveAll, .levels = *o.autoplay});
    if (!o.script.empty()) {
        try {
            commands = LoadScript(o.script);
        } catch (const ScriptError& e) {
            return Usage(e.what());
        }
    }

    try {
        if (!o.trace.empty()) engine::Trace::Open(o.trace);
    } catch (const std::exception& e) {
        return Usage(e.what());
    }
    int logToTrace = engine::Log::AddListener([](engine::LogLevel level, std::string_view message) {
        engine::Trace::Emit("log", {{"level", engine::LogLevelName(level)}, {"message", message}});
    });
    engine::Os::SetHeadless(o.headless);

    int status = kExitOk;
    try {
        // Owned in this order so that progress outlives the objects that write it on shutdown.
        std::filesystem::path dataDir = engine::Os::DataDirectory(o.dataDir);
        auto prefs = engine::PreferenceStore::Open(dataDir / "prefs.db");
        prefs->SetWriteListener([](std::string_view key, const nlohmann::ordered_json& value) {
            engine::Trace::Emit("pref", {{"key", key}, {"value", value}});
        });
        engine::PlayerPrefs::Use(prefs.get());

        engine::AssetDatabase assets(assetDir, RUBOUT_GENERATED_ASSET_DIR);
        // The fonts the build subsets for the game; without them (a desktop run from a bare
        // source tree) fontconfig finds the installed ones.
        if (std::filesystem::exists(assets.GeneratedRoot() / "fonts" / "fonts.json")) {
            engine::Font::UseBundledFonts(assets.GeneratedRoot() / "fonts");
        } else {
            engine::Log::Info("fonts: the game's own fonts are not built; using the installed ones");
        }
        struct ForgetBundledFonts {
            ~ForgetBundledFonts() { engine::Font::UseBundledFonts({}); }
        } forgetBundledFonts;
        // Made before the world, so that scene objects may still call it while the world ends.
        engine::sdk::StandIns sdk(std::move(sdkTexts), dataDir / "sdk_outbox.jsonl");
        engine::RegisterAudioResources(assets);
        engine::RegisterEngineTypes();
        game::RegisterGameTypes();

        engine::WorldOptions worldOptions;
        worldOptions.virtualClock = o.headless;
        worldOptions.pace = !o.headless;
        engine::World world(worldOptions);
        engine::PreferenceFrameCommit saveEachFrame(world, *prefs);
        engine::Addressables addressables(assets, world);
        sdk.Attach(world);
        // The GPU: a window's GL ES 3 context; headless, SDL's offscreen driver on Mesa; --no-gpu,
        // the null device. A headless run without any GL falls back to the null device.
        std::unique_ptr<engine::GraphicsDevice> device;
        std::unique_ptr<engine::SdlWindow> window;
        if (o.noGpu) device = engine::GraphicsDevice::CreateNull(width, height);
        if (!o.headless) {
            window = std::make_unique<engine::SdlWindow>(world, width, height, "Rub Out", !o.noGpu);
        } else if (!o.noGpu) {
            try {
                device = engine::GraphicsDevice::CreateOffscreen(width, height);
            } catch (const std::exception& e) {
                engine::Log::Warning(std::string("no GL context, drawing nothing: ") + e.what());
                device = engine::GraphicsDevice::CreateNull(width, height);
            }
        }
        engine::RegisterRenderResources(assets);
        engine::SceneRenderer sceneRenderer(world);
        engine::UiSystem ui(world, &sceneRenderer);
        // Sound: the audio device in a windowed run when one opens, the virtual clock otherwise.
        engine::AudioMixer mixer(world, {.openDevice = !o.headless});
        if (!o.headless) engine::Haptics::Open();

        std::vector<engine::SceneEntry> buildList = ReadBuildList(assets);
        int firstScene = 0;
        if (!o.scene.empty()) {
            auto it = std::find_if(buildList.begin(), buildList.end(),
                                   [&](const engine::SceneEntry& e) { return e.name == o.scene; });
            if (it == buildList.end()) {
                std::string names;
                for (const auto& e : buildList) names += (names.empty() ? "" : ", ") + e.name;
                throw UsageError(fmt::format("--scene '{}' is not in the build list ({})", o.scene, names));
            }
            firstScene = static_cast<int>(it - buildList.begin());
        }
        world.Scenes().SetBuildList(std::move(buildList));
        world.Scenes().SetResolver([&assets](const std::string& file) {
            std::shared_ptr<const engine::ObjectTemplate> scene = assets.LoadSceneFile(file);
            return std::function<void(engine::Scene&)>(
                [scene](engine::Scene& target) { scene->InstantiateInto(target); });
        });
        game::OnApplicationStart();
        world.Scenes().LoadSceneNow(firstScene);

        // The back buffer as it stands after the last frame's cameras and canvas.
        auto screenshot = [](const std::string& file, std::string& error) {
            return engine::GraphicsDevice::Current()->SaveScreenshot(file, &error);
        };
        std::unique_ptr<ScriptExecutor> executor;
        if (!o.script.empty())
            executor = std::make_unique<ScriptExecutor>(world, std::move(commands), o.script, screenshot);
        if (o.autoplay) {
            executor = std::make_unique<ScriptExecutor>(world, std::move(commands), "--autoplay", screenshot);
            if (onLevel) {
                executor->SetLevelReporter(onLevel);
            } else {
                executor->SetLevelReporter([](const LevelReport& r) {
                    std::printf("level %d  position %d  template %s  %s  %d frames  %d rubbing\n", r.levelNum,
                                r.position, r.key.empty() ? "?" : r.key.c_str(), r.won ? "won" : "not won", r.frames,
                                r.rubFrames);
                    std::fflush(stdout);
                });
            }
        }

        int limit = o.frames.value_or(o.headless && !executor ? kDefaultHeadlessFrames : -1);
        for (int frame = 0; limit < 0 || frame < limit; ++frame) {
            if (executor && executor->Finished()) break;
            if (engine::Os::QuitRequested()) break;
            world.Step();
        }
        if (executor && executor->Finished() && executor->ExitCode() != kExitOk) {
            std::fprintf(stderr, "rubout: %s\n", executor->Message().c_str());
            status = executor->ExitCode();
        }
        if (!o.screenshot.empty()) {
            std::string error;
            if (!screenshot(o.screenshot, error)) {
                std::fprintf(stderr, "rubout: %s\n", error.c_str());
                status = status == kExitOk ? kExitUsage : status;
            }
        }
        executor.reset();
    } catch (const UsageError& e) {
        status = Usage(e.what());
    } catch (const engine::PreferenceOpenError& e) {
        // The save stays as it is on disk; the message says why it cannot be used.
        std::fprintf(stderr, "rubout: %s\n", e.what());
        status = kExitStartFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rubout: the game could not start: %s\n", e.what());
        status = kExitStartFailed;
    }
    engine::Haptics::Close();
    engine::PlayerPrefs::Use(nullptr);
    engine::Log::RemoveListener(logToTrace);
    engine::Trace::Close();
    return status;
}

}  // namespace runner
