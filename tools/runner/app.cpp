#include "tools/runner/app.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "app/game_registry.h"
#include "engine/assets/addressables.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/json.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/settings.h"
#include "engine/core/startup_profile.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "engine/platform/haptics.h"
#include "engine/platform/memory.h"
#include "engine/platform/os.h"
#include "engine/platform/preference_commit.h"
#include "engine/platform/preferences.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/device.h"
#include "engine/render/png.h"
#include "engine/render/render_fields.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/shader.h"
#include "engine/render/text.h"
#include "engine/render/texture_cache.h"
#include "engine/sdk/sdk_config.h"
#include "engine/sdk/stand_ins.h"
#include "engine/sdk/texts.h"
#include "engine/ui/ui_system.h"
#include "publishing/ovrin_sdk.h"
#include "tools/runner/executor.h"
#include "tools/runner/launch_inputs.h"

namespace runner {
namespace {

constexpr int kExitOk = 0, kExitStartFailed = 1, kExitUsage = 2;
constexpr int kDefaultHeadlessFrames = 600;
// Frames a start-up profile times one by one: level 1 starts in frame 23 of a headless boot; in a
// window the boot frames follow the real clock, and the game screen comes some 60 frames in.
constexpr int kProfiledFrames = 120;

struct Options {
    bool headless = false;
    bool noGpu = false;
    bool fullscreen = false;
    bool pace = false;
    std::string logLevel = "info";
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

// A whole number from 1 to INT_MAX, refused in one line that says so.
CLI::Validator WholeNumberFromOne(const std::string& what) {
    return CLI::Validator(
        [what](std::string& text) -> std::string {
            int value = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec == std::errc() && end == text.data() + text.size() && value >= 1) return "";
            return fmt::format("expects {} from 1 to {}, got '{}'", what,
                               std::numeric_limits<int>::max(), text);
        },
        "N");
}

// The echo threshold of --log-level; the game logs nothing below info, so debug shows as much.
std::optional<engine::LogLevel> ParseLogLevel(const std::string& name) {
    if (name == "error") return engine::LogLevel::Error;
    if (name == "warning") return engine::LogLevel::Warning;
    if (name == "info" || name == "debug") return engine::LogLevel::Log;
    return std::nullopt;
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "rubout: %s\n", message.c_str());
    return kExitUsage;
}

void DeclareEngineSettings() {
    engine::Os::DeclareSettings();
}

// ---- options ------------------------------------------------------------------------------------

// Parses the command line into `o`. Returns the exit status when the run ends here (help,
// version, a bad command line); nothing when it goes on.
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App cli{"Rub Out: rub out the right thing to reveal what lies beneath."};
    cli.add_flag("--headless", o.headless, "open no window; virtual clocks");
    cli.add_flag("--no-gpu", o.noGpu, "null render device (logic-only runs)");
    cli.add_option("--script", o.script, "script of input commands (docs/runner.md)");
    cli.add_option("--trace", o.trace, "write the trace (JSON lines) to this file");
    cli.add_option("--data-dir", o.dataDir, "where progress lives (default: XDG data dir/rubout)");
    cli.add_option("--frames", o.frames, "run at most this many frames")
        ->check(WholeNumberFromOne("a whole number of frames"));
    cli.add_option("--autoplay", o.autoplay,
                   "play N levels from the stored progress, one report line each")
        ->check(WholeNumberFromOne("a whole number of levels"));
    cli.add_option("--screenshot", o.screenshot, "save the last frame to this PNG file");
    cli.add_option("--set", o.sets,
                   "override a setting: key=value (repeatable; checked at start-up)");
    cli.add_option("--size", o.size, "back-buffer size WxH (default 540x960)");
    cli.add_option("--assets", o.assets,
                   "asset folder (default: $RUBOUT_ASSETS, else the installed or built one)");
    cli.add_option("--scene", o.scene,
                   "start in this scene of the build list instead of the first");
    cli.add_flag("--fullscreen", o.fullscreen, "open the window fullscreen (F11 toggles)");
    cli.add_flag("--pace", o.pace,
                 "headless: frames at 60 a second of real time, as a display gives them");
    cli.add_option("--log-level", o.logLevel,
                   "least level of the log echoed to stderr (default info)")
        ->check(CLI::IsMember({"error", "warning", "info", "debug"}));
    cli.set_version_flag("--version", std::string("rubout ") + RUBOUT_VERSION,
                         "print the version and exit");
    cli.add_flag("--help-settings", o.helpSettings, "list the settings --set accepts");
    cli.footer(
        "Exit status: 0 finished, 1 failed to start, 2 bad command line or script, 3 an `until` "
        "timed out,\n"
        "4 a level --autoplay or a solve played was not won, 128+N stopped by signal N (SIGINT "
        "130,\n"
        "SIGTERM 143) after saving. Scripts, trace and settings: docs/runner.md.");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(e.what());
    }

    engine::Log::SetEchoLevel(*ParseLogLevel(o.logLevel));
    if (o.fullscreen && o.headless)
        return Usage("--fullscreen needs a window; it cannot be used with --headless");
    if (o.pace && !o.headless)
        return Usage("--pace is for --headless runs (a window's frames follow the display)");
    return std::nullopt;
}

// What the start has read before anything of the game exists.
struct StartInputs {
    std::filesystem::path assetDir;
    engine::sdk::TextTables sdkTexts;
    int width = 540, height = 960;
    std::vector<Command> commands;
};

// The --help-settings list: key, default and description of every setting, in columns.
void PrintSettings() {
    size_t keyWidth = 0, defaultWidth = 0;
    for (const auto& [key, entry] : engine::Settings::All()) {
        keyWidth = std::max(keyWidth, key.size());
        defaultWidth = std::max(defaultWidth, entry.defaultValue.size());
    }
    for (const auto& [key, entry] : engine::Settings::All())
        std::printf("%-*s  %-*s  %s\n", static_cast<int>(keyWidth), key.c_str(),
                    static_cast<int>(defaultWidth), entry.defaultValue.c_str(),
                    entry.description.c_str());
}

// Declares the settings, loads the SDK configs and texts, applies and checks --set, reads --size
// and the script (or the --autoplay command). Returns the exit status when the run ends here.
std::optional<int> ReadStartInputs(const Options& o, StartInputs& in) {
    // Before SDL starts: SDL then keeps its own handlers (which only post a quit event) out.
    engine::Os::CatchStopSignals();

    DeclareEngineSettings();
    game::DeclareGameSettings();
    game::OvrinSdk::DeclareSettings();
    // The stand-in SDK configs declare their settings, so they load before `--set` applies.
    try {
        in.assetDir = engine::Os::AssetRoot(o.assets);
        engine::sdk::LoadSdkConfigs(in.assetDir);
        in.sdkTexts = engine::sdk::LoadTextTables(in.assetDir / "texts");
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "rubout: the game could not start: %s\n", e.what());
        return kExitStartFailed;
    }
    if (o.helpSettings) {
        PrintSettings();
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
        engine::Settings::CheckAll();
    } catch (const engine::SettingsError& e) {
        return Usage(e.what());
    }

    if (!o.size.empty() && !ParseSize(o.size, in.width, in.height))
        return Usage(
            fmt::format("--size expects WIDTHxHEIGHT between 16 and 8192, got '{}'", o.size));
    engine::Screen::SetSize(in.width, in.height);

    if (o.autoplay && !o.script.empty())
        return Usage("--autoplay and --script cannot be used together");
    if (o.autoplay)
        in.commands.push_back(Command{.kind = CommandKind::SolveAll, .levels = *o.autoplay});
    if (!o.script.empty()) {
        try {
            in.commands = LoadScript(o.script);
        } catch (const ScriptError& e) {
            return Usage(e.what());
        }
    }
    return std::nullopt;
}

// ---- set-up -------------------------------------------------------------------------------------

// Everything a running game is made of, made in the constructor in the order the parts need each
// other and ended in reverse: progress outlives the objects that write it on shutdown, the SDK
// stand-ins outlive the world. Throws UsageError for an unknown --scene, and whatever a part that
// cannot start throws.
struct Session {
    // Forgets the bundled fonts when the game ends, after the objects that draw text.
    struct ForgetBundledFonts {
        ~ForgetBundledFonts() { engine::Font::UseBundledFonts({}); }
    };

    std::filesystem::path dataDir;
    std::unique_ptr<engine::PreferenceStore> prefs;
    std::optional<engine::AssetDatabase> assets;
    std::optional<ForgetBundledFonts> forgetBundledFonts;
    std::optional<engine::sdk::StandIns> sdk;
    std::optional<engine::World> world;
    std::optional<engine::PreferenceFrameCommit> saveEachFrame;
    std::optional<engine::Addressables> addressables;
    std::unique_ptr<engine::GraphicsDevice> device;
    std::unique_ptr<engine::SdlWindow> window;
    std::optional<engine::SceneRenderer> sceneRenderer;
    std::optional<engine::UiSystem> ui;
    std::optional<engine::AudioMixer> mixer;
    // Every scene of the build list is part of the start: the first that fails to load or build
    // is told here, and ends the run with status 1.
    std::string startFault;
    // Why the off-screen GL context could not be made (headless on a GPU), logged with the devices.
    std::string offscreenFault;

    Session(const Options& o, StartInputs& in) {
        if (o.headless && !o.noGpu) {
            // Mesa's off-screen context takes tens of milliseconds, as does SQLite making or
            // checking the save: the save opens on a worker meanwhile. Nothing else runs then, and
            // the device's fault is logged where it always was, so the log and trace keep their
            // order.
            // The asset database opens there too, and the first screen's art starts decoding on
            // the texture cache's workers, in the set the device is to want.
            std::future<void> progress = std::async(std::launch::async, [&] {
                OpenProgress(o);
                assets.emplace(in.assetDir);
                PrefetchFirstScreen(o, engine::WantsHalfResolutionArt(true, in.width));
            });
            try {
                device = engine::GraphicsDevice::CreateOffscreen(in.width, in.height);
            } catch (const std::exception& e) {
                offscreenFault = e.what();
            }
            progress.get();
            // The phase is the longer of the two: the device, or the worker's share after the
            // save opened (the asset database and the first screen's art queued).
            engine::StartupProfile::Mark("off-screen GL device; the asset database meanwhile");
        } else {
            OpenProgress(o);
        }
        OpenAssets(in);
        MakeWorld(o, in);
        OpenDevices(o, in);
        LoadFirstScene(o);
    }

  private:
    // The preference store in the data folder, which every later part may write to.
    void OpenProgress(const Options& o);
    // The asset database and the fonts it bundles.
    void OpenAssets(const StartInputs& in);
    // Starts the first scene's art decoding, before the device that picks its art set is made;
    // faults are left for the scene's load to report.
    void PrefetchFirstScreen(const Options& o, bool halfResolutionArt);
    // The SDK stand-ins, the registered types and the world with its progress and asset systems.
    void MakeWorld(const Options& o, StartInputs& in);
    // Window or off-screen GL, the renderers, sound and haptics.
    void OpenDevices(const Options& o, const StartInputs& in);
    // The build list (starting at --scene) and its first scene.
    void LoadFirstScene(const Options& o);
};

void Session::OpenProgress(const Options& o) {
    dataDir = engine::Os::DataDirectory(o.dataDir);
    prefs = engine::PreferenceStore::Open(dataDir / "prefs.db");
    prefs->SetWriteListener([](std::string_view key, const nlohmann::ordered_json& value) {
        engine::Trace::Emit("pref", {{"key", key}, {"value", value}});
    });
    engine::PlayerPrefs::Use(prefs.get());
    engine::StartupProfile::Mark("preferences opened");
}

void Session::OpenAssets(const StartInputs& in) {
    const std::filesystem::path& assetDir = in.assetDir;
    if (!assets) assets.emplace(assetDir);
    // The fonts the build subsets for the game; without them (an asset folder made by hand)
    // fontconfig finds the installed ones.
    if (assets->Reader().Exists("fonts/fonts.json")) {
        engine::Font::UseBundledFonts(assetDir / "fonts");
    } else {
        engine::Log::Info("fonts: the game's own fonts are not built; using the installed ones");
    }
    forgetBundledFonts.emplace();
    engine::StartupProfile::Mark("asset database, fonts");
}

void Session::PrefetchFirstScreen(const Options& o, bool halfResolutionArt) {
    try {
        const std::vector<engine::SceneEntry> buildList = ReadBuildList(*assets);
        auto first = std::find_if(buildList.begin(), buildList.end(),
                                  [&](const engine::SceneEntry& e) { return e.name == o.scene; });
        if (o.scene.empty()) first = buildList.begin();
        if (first == buildList.end()) return;
        // Replaced by the device's own prefetchers once it is made.
        for (const char* prefix : {"sprite:", "texture:"})
            assets->RegisterPrefetch(
                prefix, [halfResolutionArt](engine::AssetDatabase& db, const std::string& path) {
                    engine::TextureCache::Instance().Prefetch(
                        engine::ArtFileOf(db, path, halfResolutionArt));
                });
        assets->PrefetchTemplate(first->file);
    } catch (const std::exception&) {
        // The load reports it.
    }
}

void Session::MakeWorld(const Options& o, StartInputs& in) {
    // Made before the world, so that scene objects may still call it while the world ends.
    sdk.emplace(std::move(in.sdkTexts), dataDir / "sdk_outbox.jsonl");
    engine::RegisterAudioResources(*assets);
    engine::RegisterEngineTypes();
    game::RegisterGameTypes();
    engine::StartupProfile::Mark("SDK stand-ins, types");

    engine::WorldOptions worldOptions;
    worldOptions.virtualClock = o.headless;
    worldOptions.pace = !o.headless;
    world.emplace(worldOptions);
    saveEachFrame.emplace(*world, *prefs);
    addressables.emplace(*assets, *world);
    sdk->Attach(*world);
    engine::StartupProfile::Mark("world");
}

void Session::OpenDevices(const Options& o, const StartInputs& in) {
    // The GPU: a window's GL ES 3 context; headless, SDL's offscreen driver on Mesa; --no-gpu,
    // the null device. A headless run without any GL falls back to the null device.
    const int width = in.width, height = in.height;
    if (o.noGpu) device = engine::GraphicsDevice::CreateNull(width, height);
    if (!o.headless) {
        try {
            window = std::make_unique<engine::SdlWindow>(*world, width, height, "Rub Out", !o.noGpu,
                                                         o.fullscreen);
        } catch (const engine::NoDisplayError& e) {
            throw std::runtime_error(fmt::format(
                "no display to open a window on ({}); run with --headless to play without one",
                e.what()));
        }
        window->SetIcon(in.assetDir / "icon.png");
    } else if (!o.noGpu && !device) {
        engine::Log::Warning("no GL context, drawing nothing: " + offscreenFault);
        device = engine::GraphicsDevice::CreateNull(width, height);
    }
    engine::RegisterRenderResources(*assets);
    engine::StartupProfile::Mark("graphics device");
    sceneRenderer.emplace(*world);
    ui.emplace(*world, &*sceneRenderer);
    // Sound: the audio device in a windowed run when one opens, the virtual clock otherwise.
    mixer.emplace(*world, engine::AudioMixerOptions{.openDevice = !o.headless});
    if (!o.headless) engine::Haptics::Open();
    engine::StartupProfile::Mark("audio mixer");
}

void Session::LoadFirstScene(const Options& o) {
    std::vector<engine::SceneEntry> buildList = ReadBuildList(*assets);
    int firstScene = 0;
    if (!o.scene.empty()) {
        auto it = std::find_if(buildList.begin(), buildList.end(),
                               [&](const engine::SceneEntry& e) { return e.name == o.scene; });
        if (it == buildList.end()) {
            std::string names;
            for (const auto& e : buildList) names += (names.empty() ? "" : ", ") + e.name;
            throw UsageError(
                fmt::format("--scene '{}' is not in the build list ({})", o.scene, names));
        }
        firstScene = static_cast<int>(it - buildList.begin());
    }
    world->Scenes().SetBuildList(std::move(buildList));
    world->Scenes().SetFailureListener(
        [this](const std::string& scene, const std::string& problem) {
            if (startFault.empty())
                startFault = fmt::format("scene '{}' did not load: {}", scene, problem);
        });
    world->Scenes().SetResolver([this](const std::string& file) {
        std::shared_ptr<const engine::ObjectTemplate> scene = assets->LoadSceneFile(file);
        return std::function<void(engine::Scene&)>([scene](engine::Scene& target) {
            scene->InstantiateInto(target);
            // What only the scene before used (its art above all) goes now, not at the end of
            // the first stage; what this one shares with it is held by now and stays.
            engine::Resources::UnloadUnusedAssets();
        });
    });
    world->Scenes().SetPrefetcher(
        [this](const std::string& file) { assets->PrefetchTemplate(file); });
    game::OnApplicationStart();
    // The first screen's art decodes on the texture cache's workers while the scene file is read
    // and its other art decoded here.
    assets->PrefetchTemplate(world->Scenes().BuildList()[static_cast<size_t>(firstScene)].file);
    world->Scenes().LoadSceneNow(firstScene);
    engine::StartupProfile::Mark("first scene loaded");
}

// ---- the loop -----------------------------------------------------------------------------------

// Runs frames until the script or --autoplay ends, --frames runs out, a stop is asked for or a
// scene fails to start; then takes the --screenshot. Returns the run's exit status.
int RunFrames(Session& session, const Options& o, std::vector<Command> commands,
              const std::function<void(const LevelReport&)>& onLevel) {
    engine::World& world = *session.world;
    int status = kExitOk;
    // The back buffer as it stands after the last frame's cameras and canvas.
    auto screenshot = [](const std::string& file, std::string& error) {
        return engine::GraphicsDevice::Current()->SaveScreenshot(file, &error);
    };
    std::unique_ptr<ScriptExecutor> executor;
    if (!o.script.empty())
        executor =
            std::make_unique<ScriptExecutor>(world, std::move(commands), o.script, screenshot);
    else if (o.autoplay) {
        executor =
            std::make_unique<ScriptExecutor>(world, std::move(commands), "--autoplay", screenshot);
        if (onLevel) {
            executor->SetLevelReporter(onLevel);
        } else {
            executor->SetLevelReporter([](const LevelReport& r) {
                std::printf("level %d  position %d  template %s  %s  %d frames  %d rubbing\n",
                            r.levelNum, r.position, r.key.empty() ? "?" : r.key.c_str(),
                            r.won ? "won" : "not won", r.frames, r.rubFrames);
                std::fflush(stdout);
            });
        }
    }

    const std::string& startFault = session.startFault;
    int limit = o.frames.value_or(o.headless && !executor ? kDefaultHeadlessFrames : -1);
    int frame = 0;
    // --pace: a frame starts no sooner than a 60 Hz display would show it, so what the workers
    // do meanwhile (decoding art and music) gets the wall time a phone gives it. The game's clock
    // stays virtual.
    const auto frameLength = std::chrono::microseconds(16667);
    auto nextFrame = std::chrono::steady_clock::now();
    for (; limit < 0 || frame < limit; ++frame) {
        if (executor && executor->Finished()) break;
        if (engine::Os::QuitRequested() || !startFault.empty()) break;
        if (o.pace) {
            // After a long frame the next waits for the display's next refresh, as a swap would.
            std::this_thread::sleep_until(nextFrame);
            nextFrame = std::max(nextFrame, std::chrono::steady_clock::now()) + frameLength;
        }
        world.Step();
        if (frame == 0) {
            engine::StartupProfile::Mark("first frame");
            engine::StartupProfile::Report("first frame drawn");
            // The shaders the first screen does not use: a broken one fails the start (once,
            // naming it), not every frame that draws with it.
            engine::Shader::CompileAll();
            engine::StartupProfile::Mark("the other shaders compiled");
        } else if (frame < kProfiledFrames && engine::StartupProfile::Enabled()) {
            // Each frame up to the first level on its own line, to find the slow ones.
            engine::StartupProfile::Mark(fmt::format("frame {}", frame).c_str());
        }
    }
    engine::StartupProfile::Mark("the frames after the first");
    engine::StartupProfile::Report("the run's end");
    if (!startFault.empty()) throw std::runtime_error(startFault);
    // --autoplay promises N levels: running out of --frames first is a level not won.
    if (o.autoplay && executor && frame == limit)
        executor->Interrupt(fmt::format("before the run ended at --frames {}", limit));
    if (executor && executor->Finished() && executor->ExitCode() != kExitOk) {
        std::fprintf(stderr, "rubout: %s\n", executor->Message().c_str());
        status = executor->ExitCode();
    }
    if (int signal = engine::Os::StopSignal()) {
        engine::Log::Info(
            fmt::format("stopped by signal {} at frame {}; progress is saved", signal, frame));
        status = 128 + signal;
    }
    if (!o.screenshot.empty()) {
        std::string error;
        if (!screenshot(o.screenshot, error)) {
            std::fprintf(stderr, "rubout: %s\n", error.c_str());
            status = status == kExitOk ? kExitUsage : status;
        }
    }
    return status;
}

}  // namespace

int RunRubout(int argc, char** argv, const std::function<void(const LevelReport&)>& onLevel) {
    engine::StartupProfile::Mark("start");
    engine::ConfigureAllocator();
    Options o;
    if (std::optional<int> exit = ParseOptions(argc, argv, o)) return *exit;
    StartInputs in;
    if (std::optional<int> exit = ReadStartInputs(o, in)) return *exit;

    try {
        if (!o.trace.empty()) engine::Trace::Open(o.trace);
    } catch (const std::exception& e) {
        return Usage(std::string("--trace: ") + e.what());
    }
    int logToTrace = engine::Log::AddListener([](engine::LogLevel level, std::string_view message) {
        engine::Trace::Emit("log", {{"level", engine::LogLevelName(level)}, {"message", message}});
    });
    engine::Os::SetHeadless(o.headless);

    int status = kExitOk;
    try {
        Session session(o, in);
        status = RunFrames(session, o, std::move(in.commands), onLevel);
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
