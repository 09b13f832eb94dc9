// The asset database: finds authored files under the assets folder and loads them once.
//   configuration and data assets  "asset:Key"       -> data/Key.json, created once, live for the
//   run object templates               "prefab:path"     -> path.json (stages/..., prefabs/...)
//   scene files                    scenes/name.json
//   built-in resources             Resources::Load<T>("Audio/bgm") -> resources/Audio/bgm.*
// Other layers teach it new resource kinds (sprites, clips) with RegisterResourceType.
// Unreferenced templates and resources are dropped by UnloadUnused.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_reader.h"
#include "engine/assets/object_template.h"

namespace engine {

class AssetDatabase {
  public:
    // `root` holds the authored files; `generated` (optional) the files the build makes from them
    // (rasterised art, synthesised sounds), looked up when `root` has no such file.
    // Both are asset roots read through their AssetReader (see asset_reader.h); a root whose
    // manifest is missing or malformed throws LoadError naming it.
    explicit AssetDatabase(std::filesystem::path root, std::filesystem::path generated = {});
    ~AssetDatabase();
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    // The database the engine's static helpers use (the most recently made one still alive).
    static AssetDatabase& Current();  // throws std::logic_error when none
    static AssetDatabase* CurrentOrNull();

    const std::filesystem::path& Root() const { return root_; }
    const std::filesystem::path& GeneratedRoot() const { return generated_; }
    // The file of an asset path ("stages/level01" -> <root>/stages/level01.json, or the generated
    // folder's file when only that lists it; the authored path when neither does).
    std::filesystem::path FileOf(std::string_view assetPath,
                                 std::string_view extension = ".json") const;
    // The reader that holds the file `name` (authored first, then generated), or the authored one
    // when neither lists it. Files are looked up in the manifests, never on disk.
    const AssetReader& ReaderOf(std::string_view name) const;
    const AssetReader& Reader() const { return *authored_; }
    bool HasFile(std::string_view name) const;
    // The file `name` read whole (see AssetReader::Read); throws LoadError.
    std::vector<uint8_t> ReadFile(std::string_view name) const;
    // The JSON file of an asset path (FileOf's file, read and parsed); throws LoadError.
    nlohmann::json LoadJson(std::string_view assetPath) const;

    // True for a plain relative path inside the assets folder: not empty, no leading '/', no '\\',
    // no empty, "." or ".." part. Every path an asset file names is checked with it.
    static bool IsAssetPath(std::string_view path);

    // The configuration asset named `key`, created from data/<key>.json on first use with its
    // references resolved. Throws LoadError; a failed load leaves no asset behind (nor any asset
    // it pulled in).
    ConfigAsset* GetConfig(std::string_view key);
    template <class T>
    T* Get(std::string_view key) {
        ConfigAsset* a = GetConfig(key);
        T* typed = dynamic_cast<T*>(a);
        if (!typed)
            throw LoadError(FileOf("data/" + std::string(key)).string(), "/type",
                            "expected a " + ReadableTypeName(typeid(T)));
        return typed;
    }
    // Every configuration asset loaded so far, by key.
    const std::map<std::string, std::unique_ptr<ConfigAsset>, std::less<>>& LoadedConfigs() const {
        return configs_;
    }

    // An object template (cached while anyone holds it). Throws LoadError.
    std::shared_ptr<const ObjectTemplate> LoadTemplate(std::string_view assetPath);
    // A scene file. Throws LoadError.
    std::shared_ptr<const ObjectTemplate> LoadSceneFile(std::string_view assetPath);

    // Resource kinds: `loader` makes a T from an asset path; results are cached by path.
    using Loader = std::function<std::shared_ptr<void>(AssetDatabase&, const std::string& path)>;
    template <class T>
    void RegisterResourceType(
        std::function<std::shared_ptr<T>(AssetDatabase&, const std::string&)> load) {
        loaders_[typeid(T)] = [load](AssetDatabase& db, const std::string& p) {
            return std::static_pointer_cast<void>(load(db, p));
        };
    }
    template <class T>
    std::shared_ptr<T> LoadResource(std::string_view assetPath) {
        return std::static_pointer_cast<T>(LoadResourceErased(typeid(T), assetPath));
    }

    // Prefetching: a resource kind may ask to hear of the references ("prefix:path") a template
    // file makes before the template loads, to start work on them early (art decoded on a worker
    // thread). PrefetchTemplate reads the file of a template not loaded yet, and hands each such
    // reference, and those of the templates it names ("prefab:path"), to its kind; a file that
    // does not read is left for the load to report.
    // The walk also reads the data files of configuration assets not created yet ("asset:Key"),
    // so that what a scene's assets refer to (their sounds, their templates' art) starts too.
    using Prefetcher = std::function<void(AssetDatabase&, const std::string& path)>;
    void RegisterPrefetch(std::string prefix, Prefetcher prefetch);
    void PrefetchTemplate(std::string_view assetPath);
    // A prefetcher may make the resource itself on a worker thread (`make` must not touch the
    // database): the first load of `assetPath` as a T then waits for it and takes its result, or
    // throws what `make` threw, instead of calling the loader. Nothing happens for a resource
    // already loaded or being made.
    template <class T>
    void PrefetchResource(std::string_view assetPath, std::function<std::shared_ptr<T>()> make) {
        PrefetchResourceErased(typeid(T), assetPath, [make = std::move(make)] {
            return std::static_pointer_cast<void>(make());
        });
    }
    // Resources made by PrefetchResource that no load has taken yet.
    size_t PrefetchedResourceCount() const { return prefetched_.size(); }

    // Drops cached templates and resources that nothing else holds; returns how many.
    size_t UnloadUnused();
    size_t CachedTemplateCount() const { return templates_.size(); }

  private:
    std::shared_ptr<void> LoadResourceErased(std::type_index type, std::string_view assetPath);
    void PrefetchResourceErased(std::type_index type, std::string_view assetPath,
                                std::function<std::shared_ptr<void>()> make);
    std::shared_ptr<const ObjectTemplate> LoadTemplateFile(std::string_view assetPath, bool scene);

    std::filesystem::path root_;
    std::filesystem::path generated_;
    std::shared_ptr<const AssetReader> authored_;
    std::shared_ptr<const AssetReader> made_;  // null without a generated root
    std::map<std::string, std::unique_ptr<ConfigAsset>, std::less<>> configs_;
    std::vector<std::string> loadingConfigs_;  // created during the current top-level GetConfig
    int configDepth_ = 0;
    std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> templates_;
    std::map<std::type_index, Loader> loaders_;
    std::vector<std::pair<std::string, Prefetcher>> prefetchers_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> resources_;
    // Made on workers for a load to come (the futures wait for their worker when dropped).
    std::map<std::pair<std::type_index, std::string>, std::future<std::shared_ptr<void>>>
        prefetched_;
    // Templates and data files walked by PrefetchTemplate and not loaded since: walked once.
    std::set<std::string, std::less<>> walked_;
    AssetDatabase* previous_ = nullptr;
};

// Built-in resources by path under assets/resources/, and the unloading of unused assets.
class Resources {
  public:
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return AssetDatabase::Current().LoadResource<T>("resources/" + std::string(path));
    }
    static size_t UnloadUnusedAssets() { return AssetDatabase::Current().UnloadUnused(); }
};

// The runtime has no garbage collector; kept so that game code reads like its design.
struct GC {
    static void Collect() {}
};

}  // namespace engine
