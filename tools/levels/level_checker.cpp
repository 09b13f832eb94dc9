#include "tools/levels/level_checker.h"

#include <fmt/format.h>

#include <unistd.h>

#include <cstdio>

#include "engine/assets/addressables.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/device.h"
#include "engine/render/render_fields.h"
#include "levels/level_manager.h"
#include "levels/level_sequence.h"
#include "levels/stage_check.h"
#include "levels/stage_components.h"
#include "tools/runner/app.h"
#include "tools/runner/game_registry.h"
#include "tools/levels/sequence_check.h"

namespace levels {
namespace {

// Laps after the first replay positions 41 to 49, so a sequence needs at least 50 entries.
constexpr size_t kLapLength = 50;

engine::LoadHandle Await(engine::World& world, engine::LoadHandle load) {
    for (int i = 0; i < 10 && !load->IsDone(); ++i) world.Step();
    return load;
}

}  // namespace

std::vector<Problem> CheckLevels(const std::filesystem::path& assetsDir, const std::filesystem::path& generated,
                                 const CheckOptions& options) {
    std::vector<Problem> problems;
    std::vector<SequenceEntry> entries;
    engine::RegisterEngineTypes();
    game::RegisterGameTypes();
    engine::AssetDatabase assets(assetsDir, generated);
    engine::RegisterRenderResources(assets);
    auto device = engine::GraphicsDevice::CreateNull(540, 960);
    engine::World world;
    engine::Addressables loader(assets, world);

    // Faults the loader logs (a missing key, a broken template) are problems too.
    std::vector<std::string> logged;
    int listener = engine::Log::AddListener([&](engine::LogLevel level, std::string_view m) {
        if (level >= engine::LogLevel::Error) logged.emplace_back(m);
    });

    const std::string sequenceFile = assets.FileOf("data/LevelSequence").string();
    game::LevelSequence* sequence = nullptr;
    try {
        sequence = assets.Get<game::LevelSequence>("LevelSequence");
    } catch (const std::exception& e) {
        problems.push_back({sequenceFile, "", e.what()});
    }
    if (sequence) {
        if (sequence->levels.size() < kLapLength)
            problems.push_back({sequenceFile, "/levels",
                                fmt::format("the sequence has {} entries; one played in laps needs at least {}",
                                            sequence->levels.size(), kLapLength)});
        Await(world, loader.InitializeAsync());
        for (size_t i = 0; i < sequence->levels.size(); ++i) {
            const game::LevelObject* entry = sequence->levels[i];
            if (!entry) {
                problems.push_back({sequenceFile, fmt::format("/levels/{}", i), "the entry is not set"});
                entries.push_back({"", "", false});
                continue;
            }
            entries.push_back({entry->level, "", false});
            logged.clear();
            engine::LoadHandle load = Await(world, loader.LoadAssetAsync(entry->level));
            if (load->Status() != engine::LoadStatus::Succeeded) {
                problems.push_back({sequenceFile, fmt::format("/levels/{}", i),
                                    fmt::format("'{}' does not load: {}", entry->level, load->Error())});
                continue;
            }
            const std::string file = load->Result()->File();
            engine::GameObject* stage = nullptr;
            try {
                stage = load->Result()->Instantiate();
            } catch (const engine::LoadError& e) {
                problems.push_back({file, e.JsonPath(), e.Problem()});
            }
            if (stage) {
                if (auto* sc = stage->GetComponent<game::StageComponent>()) entries.back() = {entry->level, sc->localizeID, true};
                for (const auto& p : game::CheckStageRules(stage)) problems.push_back({file, p.objectPath, p.problem});
                for (const auto& p : game::CheckSpriteConventions(stage)) problems.push_back({file, p.objectPath, p.problem});
                for (const std::string& m : logged) problems.push_back({file, "", m});
                world.DestroyImmediate(stage);
            }
            loader.Release(load);
        }
    }
    engine::Log::RemoveListener(listener);
    if (sequence) {
        const std::filesystem::path textsDir = assetsDir / "texts";
        try {
            for (const Problem& p : CheckSequenceEntries(entries, engine::sdk::LoadTextTables(textsDir),
                                                         options.allowRepeats, sequenceFile, textsDir.string()))
                problems.push_back(p);
        } catch (const engine::LoadError& e) {
            problems.push_back({e.File(), e.JsonPath(), e.Problem()});
        }
    }
    // One report per distinct problem: repeated entries name the same template.
    std::vector<Problem> unique;
    for (const Problem& p : problems) {
        bool seen = false;
        for (const Problem& u : unique) seen |= u.file == p.file && u.objectPath == p.objectPath && u.problem == p.problem;
        if (!seen) unique.push_back(p);
    }
    return unique;
}

std::vector<Problem> PlayLevels(const std::filesystem::path& assetsDir, const std::filesystem::path& generated,
                                bool gpu, std::vector<PlayedLevel>& played) {
    size_t length = 0;
    std::string sequenceFile;
    {
        engine::RegisterEngineTypes();
        game::RegisterGameTypes();
        engine::AssetDatabase assets(assetsDir, generated);
        sequenceFile = assets.FileOf("data/LevelSequence").string();
        try {
            length = assets.Get<game::LevelSequence>("LevelSequence")->levels.size();
        } catch (const std::exception& e) {
            return {{sequenceFile, "", e.what()}};
        }
    }
    if (length == 0) return {};
    // Fresh progress, so the run starts at the first entry and plays the sequence through.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / fmt::format("rubout-levels-play-{}", ::getpid());
    std::filesystem::remove_all(data);
    std::vector<std::string> args = {"rubout", "--headless", "--autoplay", std::to_string(length),
                                     "--data-dir", data.string(), "--assets", assetsDir.string()};
    // A back buffer a quarter of the phone's in each direction keeps the GPU run cheap; the
    // erasing grids follow the sprites, not the screen, so the levels play the same.
    if (gpu) {
        args.push_back("--size");
        args.push_back("135x240");
    } else {
        args.push_back("--no-gpu");
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = runner::RunRubout(static_cast<int>(args.size()), argv.data(), [&](const runner::LevelReport& r) {
        played.push_back({r.position, r.key, r.won, r.frames, r.rubFrames, r.erasables, r.decoys, r.forbidden});
    });
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    if (status == 0) return {};
    return {{sequenceFile, "/levels",
             fmt::format("the automatic player did not win all {} levels of the sequence on the {} device (rubout "
                         "--autoplay ended with status {}; the lines above name the level)",
                         length, gpu ? "offscreen GPU" : "null", status)}};
}

std::string DescribePlayed(const std::vector<PlayedLevel>& played) {
    std::string out;
    for (const PlayedLevel& p : played)
        out += fmt::format("position {:2}  {:<16} erasable {}  decoys {}  forbidden {}  {}  {:4} frames  {:4} rubbing\n",
                           p.position + 1, p.key.empty() ? "?" : p.key, p.erasables, p.decoys, p.forbidden,
                           p.won ? "won    " : "not won", p.frames, p.rubFrames);
    for (const PlayedLevel& p : played)
        if (p.rubFrames > kRubbingFramesWarning)
            out += fmt::format("warning: position {} ({}) needs {} frames of rubbing ({:.1f} s), more than about "
                               "ten seconds\n",
                               p.position + 1, p.key, p.rubFrames, p.rubFrames / 60.0);
    return out;
}

int RunLevelTool(int argc, char** argv) {
    std::filesystem::path assets = RUBOUT_DEFAULT_ASSET_DIR;
    bool check = false, gpu = false;
    CheckOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "check") {
            check = true;
        } else if (a == "--gpu") {
            gpu = true;
        } else if (a == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (a == "--allow-repeats") {
            options.allowRepeats = true;
        } else {
            std::fprintf(stderr, "rubout-levels: unknown argument '%s'\nusage: rubout-levels check [--assets DIR] [--gpu] [--allow-repeats]\n",
                         a.c_str());
            return 2;
        }
    }
    if (!check) {
        std::fprintf(stderr, "usage: rubout-levels check [--assets DIR] [--gpu] [--allow-repeats]\n");
        return 2;
    }
    engine::Log::SetEchoLevel(engine::LogLevel::Exception);
    std::vector<Problem> problems = CheckLevels(assets, RUBOUT_GENERATED_ASSET_DIR, options);
    // Well-formed levels must also be winnable: the automatic player plays the whole sequence.
    std::vector<PlayedLevel> played;
    if (problems.empty()) problems = PlayLevels(assets, RUBOUT_GENERATED_ASSET_DIR, gpu, played);
    std::fputs(DescribePlayed(played).c_str(), stdout);
    for (const Problem& p : problems) {
        if (p.objectPath.empty())
            std::printf("%s: %s\n", p.file.c_str(), p.problem.c_str());
        else
            std::printf("%s at %s: %s\n", p.file.c_str(), p.objectPath.c_str(), p.problem.c_str());
    }
    if (!problems.empty()) {
        std::printf("%zu problem(s)\n", problems.size());
        return 1;
    }
    std::printf("every level is well-formed and was won by the automatic player on the %s device\n",
                gpu ? "offscreen GPU" : "null");
    return 0;
}

}  // namespace levels
