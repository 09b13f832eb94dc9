/*
 * Checks a level sequence in two passes and prints the outcome. CheckLevels loads and instantiates
 * one stage at a time on a null graphics device, gathering rule breaks, logged errors and art that
 * lies under the game screen's controls, then hands a summary of the entries to
 * CheckSequenceEntries. The helpers before it work out the control rectangles from the game
 * scene's JSON, without instantiating that scene. PlayLevels runs the game with its automatic
 * player and collects results through a callback. RunLevelTool starts it only when the first pass
 * found nothing, and turns both into an exit status.
 */
#include "tools/levels/level_checker.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/game_registry.h"
#include "engine/assets/addressables.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/json.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "engine/platform/os.h"
#include "engine/render/device.h"
#include "engine/render/render_fields.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture.h"
#include "levels/level_manager.h"
#include "levels/level_sequence.h"
#include "levels/stage_check.h"
#include "levels/stage_components.h"
#include "tools/levels/sequence_check.h"
#include "tools/runner/app.h"

namespace levels {
namespace {

// Laps after the first replay positions 41 to 49, so a sequence needs at least 50 entries.
constexpr size_t kLapLength = 50;

// Stops after ten steps even when the load is not done, so a stuck load cannot hang the checker.
// The caller has to look at the handle's status.
engine::LoadHandle Await(engine::World& world, engine::LoadHandle load) {
    for (int i = 0; i < 10 && !load->IsDone(); ++i) world.Step();
    return load;
}

// ---- the game screen's controls over the picture ----------------------------------------------

// The controls drawn over the picture, by their paths in the game scene: the hint button and the
// top bar (the No Ads button, the level number and title, the settings button).
struct Control {
    const char* name;
    std::vector<const char*> paths;  // the control's rectangle holds all of them
};
// Each path starts with a slash and passes through kCanvasPath: ChainTo skips the first character,
// and CanvasRect lays out only what lies below the canvas in the chain.
const Control kControls[] = {
    {"the hint button", {"/ErasingModule/Canvas/GameScreen/StartUI/HintButton"}},
    {"the top bar",
     {"/ErasingModule/Canvas/GameScreen/StartUI/NoAdsButton",
      "/ErasingModule/Canvas/GameScreen/StartUI/LevelNum",
      "/ErasingModule/Canvas/GameScreen/StartUI/LevelText",
      "/ErasingModule/Canvas/GameScreen/Settings/SettingsButton"}},
};
constexpr const char* kCanvasPath = "/ErasingModule/Canvas";

struct ControlRect {
    std::string name;
    engine::Rect world;  // world units of the game camera
};

// The result points into the scene's JSON, so the scene has to outlive it. Null when the object
// has no such component.
const nlohmann::json* ComponentOf(const nlohmann::json& object, std::string_view type) {
    if (object.contains("components"))
        for (const nlohmann::json& c : object["components"])
            if (c.value("type", "") == type) return &c;
    return nullptr;
}

// A null component is allowed and gives the fallback, so callers can pass on ComponentOf's result
// unchecked. An array of fewer than two numbers makes at() throw.
engine::Vector2 Pair(const nlohmann::json* c, const char* field, engine::Vector2 fallback) {
    if (!c || !c->contains(field)) return fallback;
    const nlohmann::json& v = (*c)[field];
    return {v.at(0).get<float>(), v.at(1).get<float>()};
}

// The chain of objects from the scene's root to `path` (empty when a name is missing).
std::vector<const nlohmann::json*> ChainTo(const nlohmann::json& scene, std::string_view path) {
    std::vector<const nlohmann::json*> chain;
    const nlohmann::json* level = &scene["objects"];
    // Starts behind the leading slash. For "/A/B" the first round reads A from 1 to 2 and the
    // second B from 3 to 4: find gives npos there, which min cuts down to the path's length, and
    // that ends the walk.
    size_t at = 1;
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string_view name = path.substr(at, end - at);
        // The search runs on after a match, so of several siblings with one name the last is
        // taken.
        const nlohmann::json* found = nullptr;
        for (const nlohmann::json& o : *level)
            if (o.value("name", "") == name) found = &o;
        if (!found) return {};
        chain.push_back(found);
        if (end == path.size()) break;
        if (!found->contains("children")) return {};
        level = &(*found)["children"];
        at = end + 1;
    }
    return chain;
}

// The rectangle of the object at `path` in canvas units (origin bottom left), laid out as the
// canvas lays out rect transforms, from the canvas at `canvasDepth` of the chain down.
std::optional<engine::Rect> CanvasRect(const nlohmann::json& scene, std::string_view path,
                                       size_t canvasDepth, engine::Vector2 canvasSize) {
    const std::vector<const nlohmann::json*> chain = ChainTo(scene, path);
    // Index canvasDepth in the chain is the canvas itself. A chain that is empty or stops above it
    // has no place on the canvas.
    if (chain.size() <= canvasDepth) return std::nullopt;
    engine::Rect r{0, 0, canvasSize.x, canvasSize.y};
    // Walks from the canvas's child down to the object, r being the parent's rectangle at the
    // start of each round. A missing RectTransform or field counts as centred anchors and pivot,
    // no offset and 100 by 100 units.
    for (size_t i = canvasDepth + 1; i < chain.size(); ++i) {
        const nlohmann::json* t = ComponentOf(*chain[i], "RectTransform");
        const engine::Vector2 anchorMin = Pair(t, "anchorMin", {0.5f, 0.5f}),
                              anchorMax = Pair(t, "anchorMax", {0.5f, 0.5f});
        const engine::Vector2 pivot = Pair(t, "pivot", {0.5f, 0.5f}),
                              position = Pair(t, "anchoredPosition", {0, 0});
        const engine::Vector2 delta = Pair(t, "sizeDelta", {100, 100});
        const float ax0 = r.x + r.width * anchorMin.x, ay0 = r.y + r.height * anchorMin.y;
        const float ax1 = r.x + r.width * anchorMax.x, ay1 = r.y + r.height * anchorMax.y;
        // The size is the span between the anchors plus sizeDelta. In a parent 1080 wide, anchors
        // 0 and 1 with a delta of -40 give 1040; both anchors at 0.5 with a delta of 100 give 100.
        const float w = ax1 - ax0 + delta.x, h = ay1 - ay0 + delta.y;
        // The pivot is placed first, and the corner is set back from it by the pivot's share of
        // the size. The 1040 wide example, with pivot 0.5 and no offset, has its pivot at 540 and
        // its left edge at 20.
        const float px = ax0 + (ax1 - ax0) * pivot.x + position.x,
                    py = ay0 + (ay1 - ay0) * pivot.y + position.y;
        r = {px - w * pivot.x, py - h * pivot.y, w, h};
    }
    return r;
}

// The controls' rectangles in world units, read from the game scene; a problem when the scene
// does not have them, none when there is no game scene (a set of stages on their own).
std::vector<ControlRect> ControlRects(const engine::AssetDatabase& assets,
                                      std::vector<Problem>& problems) {
    if (!assets.HasFile("scenes/game.json")) return {};  // assets without a game screen
    const std::filesystem::path sceneFile = assets.FileOf("scenes/game");
    const nlohmann::json scene = assets.LoadJson("scenes/game");
    const std::vector<const nlohmann::json*> canvasChain = ChainTo(scene, kCanvasPath);
    const std::vector<const nlohmann::json*> cameraChain = ChainTo(scene, "/Main Camera");
    const nlohmann::json* canvas =
        canvasChain.empty() ? nullptr : ComponentOf(*canvasChain.back(), "Canvas");
    const nlohmann::json* camera =
        cameraChain.empty() ? nullptr : ComponentOf(*cameraChain.back(), "Camera");
    // Without both nothing can be placed, so CheckLevels goes on with no rectangles to test. When
    // both are missing, the canvas is the one named.
    if (!canvas || !camera) {
        problems.push_back(
            {sceneFile.string(), canvas ? "/Main Camera" : kCanvasPath,
             "the game screen's canvas or main camera is missing: the controls over the picture "
             "cannot be placed"});
        return {};
    }
    // The back buffer is portrait 9:16 and the canvas matches its width.
    const float referenceWidth = Pair(canvas, "referenceResolution", {1080, 1920}).x;
    const engine::Vector2 canvasSize{referenceWidth, referenceWidth * 16.0f / 9.0f};
    // orthographicSize is half the height the camera sees: 5 gives a view 10 units high and 5.625
    // wide.
    const float worldHeight = 2 * camera->value("orthographicSize", 5.0f),
                worldWidth = worldHeight * 9.0f / 16.0f;
    std::vector<ControlRect> out;
    for (const Control& control : kControls) {
        std::optional<engine::Rect> all;
        for (const char* path : control.paths) {
            std::optional<engine::Rect> r =
                CanvasRect(scene, path, canvasChain.size() - 1, canvasSize);
            // A missing path is reported but does not drop the control: its rectangle is made from
            // the paths that were found.
            if (!r) {
                problems.push_back({sceneFile.string(), path,
                                    fmt::format("{} is not in the game scene", control.name)});
                continue;
            }
            if (!all) {
                all = r;
            } else {
                const float x0 = std::min(all->x, r->x), y0 = std::min(all->y, r->y);
                const float x1 = std::max(all->x + all->width, r->x + r->width),
                            y1 = std::max(all->y + all->height, r->y + r->height);
                all = engine::Rect{x0, y0, x1 - x0, y1 - y0};
            }
        }
        if (!all) continue;
        // The canvas starts at its bottom left corner, the world view is centred on zero. With a
        // width of 1080 and a size of 5, canvas x 540 becomes 540 * 5.625 / 1080 - 2.8125 = 0. The
        // camera's position is not read, so this holds for a camera at x and y zero.
        const float sx = worldWidth / canvasSize.x, sy = worldHeight / canvasSize.y;
        out.push_back({control.name,
                       {all->x * sx - worldWidth / 2, all->y * sy - worldHeight / 2,
                        all->width * sx, all->height * sy}});
    }
    return out;
}

// Whether a visible pixel of `r`'s sprite lies inside `area` (world units).
bool InkInside(const engine::SpriteRenderer& r, const engine::Rect& area) {
    // Maps the overlap of the sprite's bounds and the area back to texture pixels and looks for
    // one with enough alpha, so transparent margins may lie under a control.
    const engine::Sprite* sprite = r.sprite.get();
    if (!sprite || !sprite->texture()) return false;
    const engine::Bounds b = r.Bounds();
    const float bx0 = b.center.x - b.extents.x, by0 = b.center.y - b.extents.y;
    const float bw = 2 * b.extents.x, bh = 2 * b.extents.y;
    const float x0 = std::max(bx0, area.x), x1 = std::min(bx0 + bw, area.x + area.width);
    const float y0 = std::max(by0, area.y), y1 = std::min(by0 + bh, area.y + area.height);
    // Rectangles that only touch do not overlap. Leaving here also keeps a zero width or height
    // out of the divisions below.
    if (x0 >= x1 || y0 >= y1 || bw <= 0 || bh <= 0) return false;
    // The checker runs on the null device, where every texture keeps its pixels.
    std::shared_ptr<engine::Texture> kept;
    if (!sprite->texture()->IsReadable()) kept = sprite->texture()->CopyOfKeptPixels();
    if (!sprite->texture()->IsReadable() && !kept) return false;
    const engine::Texture& t = kept ? *kept : *sprite->texture();
    const engine::Rect px = sprite->rect();
    // The overlap's share of the bounds is applied to the sprite's rectangle in the texture.
    // Bounds 2 units wide from x 0, an overlap from 0.5 to 1 and a rectangle 100 pixels wide at
    // 200 give columns 225 to 250.
    const int tx0 = static_cast<int>(px.x + (x0 - bx0) / bw * px.width),
              tx1 = static_cast<int>(px.x + (x1 - bx0) / bw * px.width);
    const int ty0 = static_cast<int>(px.y + (y0 - by0) / bh * px.height),
              ty1 = static_cast<int>(px.y + (y1 - by0) / bh * px.height);
    for (int y = ty0; y <= ty1; ++y)
        for (int x = tx0; x <= tx1; ++x)
            if (t.GetPixel(x, y).a > 25) return true;  // the erasing's threshold: a tenth of full
    return false;
}

// Builds the path from the object up to its root, putting each name and its slash in front: /Hand
// becomes /Stage/Hand.
std::string PathOf(const engine::GameObject* o) {
    std::string path;
    for (const engine::Transform* t = o->transform(); t; t = t->Parent()) {
        path.insert(0, t->gameObject()->Name());
        path.insert(0, 1, '/');
    }
    return path;
}

// Erasable objects, decoys and what they reveal must stay clear of the controls over the picture.
void CheckControlsClear(engine::GameObject* stage, const std::vector<ControlRect>& controls,
                        const std::string& file, std::vector<Problem>& problems) {
    const auto* description = stage->GetComponent<game::StageComponent>();
    if (!description) return;
    std::vector<const engine::GameObject*> roots;
    for (const auto& e : description->arrayOfErasingObjects)
        if (e) roots.push_back(e->gameObject());
    if (description->nonPlayableErasingObjects)
        roots.push_back(description->nonPlayableErasingObjects.Get());
    // The objects of every language are tested, not just those of the current one.
    if (const auto* variants = stage->GetComponent<game::LevelWithLocalizeText>()) {
        for (const auto& e : variants->erasingObjPerLanguage)
            if (e) roots.push_back(e->gameObject());
        for (const auto& d : variants->nonPlayObjPerLanguage)
            if (d) roots.push_back(d.Get());
    }
    // One sprite can be reported once for each control it reaches under. An object found through
    // two roots gives the same problem twice, which CheckLevels merges at its end.
    for (const engine::GameObject* root : roots)
        for (const engine::SpriteRenderer* r :
             root->GetComponentsInChildren<engine::SpriteRenderer>(true))
            for (const ControlRect& c : controls)
                if (InkInside(*r, c.world))
                    problems.push_back(
                        {file, PathOf(r->gameObject()),
                         fmt::format(
                             "its art reaches under {} (x {:.2f} to {:.2f}, y {:.2f} to {:.2f} "
                             "world units): move it clear",
                             c.name, c.world.x, c.world.x + c.world.width, c.world.y,
                             c.world.y + c.world.height)});
}

}  // namespace

// entries gets exactly one element for each position of the sequence, also for an unset entry or a
// failed load, because CheckSequenceEntries matches win lines by index. A fault in one stage is
// recorded and the loop goes on.
std::vector<Problem> CheckLevels(const std::filesystem::path& assetsDir,
                                 const std::filesystem::path& generated,
                                 const CheckOptions& options) {
    std::vector<Problem> problems;
    std::vector<SequenceEntry> entries;
    engine::RegisterEngineTypes();
    game::RegisterGameTypes();
    engine::AssetDatabase assets(assetsDir, generated);
    engine::RegisterRenderResources(assets);
    // Not used by name again, but declared before the world and the loader, so the local is
    // destroyed after them.
    auto device = engine::GraphicsDevice::CreateNull(540, 960);
    engine::World world;
    engine::Addressables loader(assets, world);

    // Faults the loader logs (a missing key, a broken template) are problems too.
    std::vector<std::string> logged;
    // The listener refers to logged, so it has to be removed before this function returns.
    // Messages are copied because a string_view does not own its text.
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
            problems.push_back(
                {sequenceFile, "/levels",
                 fmt::format("the sequence has {} entries; one played in laps needs at least {}",
                             sequence->levels.size(), kLapLength)});
        const std::vector<ControlRect> controls = ControlRects(assets, problems);
        Await(world, loader.InitializeAsync());
        for (size_t i = 0; i < sequence->levels.size(); ++i) {
            const game::LevelObject* entry = sequence->levels[i];
            if (!entry) {
                problems.push_back(
                    {sequenceFile, fmt::format("/levels/{}", i), "the entry is not set"});
                entries.push_back({"", "", false});
                continue;
            }
            // Entered as not loaded first, so that the continue after a failed load still leaves
            // an entry for this position.
            entries.push_back({entry->level, "", false});
            // Emptied before each load, so that a message is charged to the stage whose load,
            // instantiation or checks logged it.
            logged.clear();
            engine::LoadHandle load = Await(world, loader.LoadAssetAsync(entry->level));
            if (load->Status() != engine::LoadStatus::Succeeded) {
                problems.push_back(
                    {sequenceFile, fmt::format("/levels/{}", i),
                     fmt::format("'{}' does not load: {}", entry->level, load->Error())});
                continue;
            }
            const std::string file = load->Result()->File();
            engine::GameObject* stage = nullptr;
            // When Instantiate throws a LoadError, stage stays null: the checks are skipped and
            // the load is still released.
            try {
                stage = load->Result()->Instantiate();
            } catch (const engine::LoadError& e) {
                problems.push_back({file, e.JsonPath(), e.Problem()});
            }
            if (stage) {
                // Only a stage with a StageComponent counts as loaded; without one its title key
                // is unknown and the title checks leave it out.
                if (auto* sc = stage->GetComponent<game::StageComponent>())
                    entries.back() = {entry->level, sc->localizeID, true};
                for (const auto& p : game::CheckStageRules(stage))
                    problems.push_back({file, p.objectPath, p.problem});
                for (const auto& p : game::CheckSpriteConventions(stage))
                    problems.push_back({file, p.objectPath, p.problem});
                CheckControlsClear(stage, controls, file, problems);
                for (const std::string& m : logged) problems.push_back({file, "", m});
                // Destroyed at once, before its load is released, so that stages do not pile up in
                // the world that later loads step.
                world.DestroyImmediate(stage);
            }
            loader.Release(load);
        }
    }
    engine::Log::RemoveListener(listener);
    if (sequence) {
        const std::filesystem::path textsDir = assetsDir / "texts";
        // The text tables are loaded before CheckSequenceEntries is entered, so a LoadError from
        // them replaces all the checks of the entries with one problem.
        try {
            for (const Problem& p :
                 CheckSequenceEntries(entries, engine::sdk::LoadTextTables(textsDir),
                                      options.allowRepeats, sequenceFile, textsDir.string()))
                problems.push_back(p);
        } catch (const engine::LoadError& e) {
            problems.push_back({e.File(), e.JsonPath(), e.Problem()});
        }
    }
    // One report per distinct problem: repeated entries name the same template.
    std::vector<Problem> unique;
    // Keeps the first of equal reports and their order. A template listed at positions 3 and 9 has
    // its own faults reported once, while faults at /levels/2 and /levels/8 stay apart because
    // their paths differ.
    for (const Problem& p : problems) {
        bool seen = false;
        for (const Problem& u : unique)
            seen |= u.file == p.file && u.objectPath == p.objectPath && u.problem == p.problem;
        if (!seen) unique.push_back(p);
    }
    return unique;
}

// Reads the sequence only for its length, then drives the runner through its command line with a
// data folder of its own. A failed run gives one problem made from the exit status; the details of
// each level are in played.
std::vector<Problem> PlayLevels(const std::filesystem::path& assetsDir,
                                const std::filesystem::path& generated, bool gpu,
                                std::vector<PlayedLevel>& played) {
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
    // Process ids are reused, so a folder left by an earlier run could still hold progress and
    // would keep this run from starting at the first entry.
    std::filesystem::remove_all(data);
    std::vector<std::string> args = {
        "rubout",     "--headless",  "--autoplay", std::to_string(length),
        "--data-dir", data.string(), "--assets",   assetsDir.string()};
    // A back buffer a quarter of the phone's in each direction keeps the GPU run cheap; the
    // erasing grids follow the sprites, not the screen, so the levels play the same.
    if (gpu) {
        args.push_back("--size");
        args.push_back("135x240");
    } else {
        args.push_back("--no-gpu");
    }
    // argv points into the strings of args, so args must not change from here on. The closing null
    // follows the convention of main and is not counted in argc.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = runner::RunRubout(
        static_cast<int>(args.size()), argv.data(), [&](const runner::LevelReport& r) {
            played.push_back({r.position, r.key, r.won, r.frames, r.rubFrames, r.erasables,
                              r.decoys, r.forbidden});
        });
    // The overload with an error code does not throw, so a folder that cannot be deleted does not
    // hide the result of the run.
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    if (status == 0) return {};
    return {{sequenceFile, "/levels",
             fmt::format("the automatic player did not win all {} levels of the sequence on the {} "
                         "device (rubout "
                         "--autoplay ended with status {}; the lines above name the level)",
                         length, gpu ? "offscreen GPU" : "null", status)}};
}

std::string DescribePlayed(const std::vector<PlayedLevel>& played) {
    std::string out;
    for (const PlayedLevel& p : played)
        out += fmt::format(
            "position {:2}  {:<16} erasable {}  decoys {}  forbidden {}  {}  {:4} frames  {:4} "
            "rubbing\n",
            p.position + 1, p.key.empty() ? "?" : p.key, p.erasables, p.decoys, p.forbidden,
            p.won ? "won    " : "not won", p.frames, p.rubFrames);
    // A second loop, so that the warnings follow the whole table. Exactly 600 frames pass without
    // one; 660 are reported as 11.0 s.
    for (const PlayedLevel& p : played)
        if (p.rubFrames > kRubbingFramesWarning)
            out += fmt::format(
                "warning: position {} ({}) needs {} frames of rubbing ({:.1f} s), more than about "
                "ten seconds\n",
                p.position + 1, p.key, p.rubFrames, p.rubFrames / 60.0);
    return out;
}

int RunLevelTool(int argc, char** argv) {
    std::filesystem::path assets;
    bool check = false, gpu = false;
    CheckOptions options;
    // An --assets with nothing after it falls through to the unknown argument branch.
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
            std::fprintf(stderr,
                         "rubout-levels: unknown argument '%s'\nusage: rubout-levels check "
                         "[--assets DIR] [--gpu] [--allow-repeats]\n",
                         a.c_str());
            return 2;
        }
    }
    if (!check) {
        std::fprintf(stderr,
                     "usage: rubout-levels check [--assets DIR] [--gpu] [--allow-repeats]\n");
        return 2;
    }
    try {
        // assets is still empty here when the option was not given. A failure to settle the folder
        // ends with status 2, apart from the 1 for faulty levels.
        assets = engine::Os::AssetRoot(assets);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "rubout-levels: %s\n", e.what());
        return 2;
    }
    // Errors reach the report through the listener in CheckLevels, so the log's own echo is
    // limited to the Exception level.
    engine::Log::SetEchoLevel(engine::LogLevel::Exception);
    std::vector<Problem> problems = CheckLevels(assets, {}, options);
    // Well-formed levels must also be winnable: the automatic player plays the whole sequence.
    std::vector<PlayedLevel> played;
    // played stays empty when the first pass found problems, and DescribePlayed then gives an
    // empty string.
    if (problems.empty()) problems = PlayLevels(assets, {}, gpu, played);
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
