// The addressable loader: object templates fetched by key, asynchronously, with reference
// counts. A load never completes inside the call that starts it: it completes during the load
// step of a later frame. Each successful load holds one reference to its key until released;
// a key with no references left is dropped from the loader (its template goes at the next
// Resources::UnloadUnusedAssets once nothing else holds it).
//
// Keys come from assets/addressables.json:
//   {"folders": ["stages", "prefabs"],          every template file there, keyed by its path
//    "keys": {"Any/Key.prefab": "prefabs/x"}}   explicit keys
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/world.h"

namespace engine {

enum class LoadStatus { None, Succeeded, Failed };

class AddressableLoad : public AsyncOperation {
  public:
    bool IsDone() const override { return status_ != LoadStatus::None; }
    float Progress() const override { return IsDone() ? 1.0f : progress_; }
    LoadStatus Status() const { return status_; }
    const std::string& Key() const { return key_; }
    // The loaded template; null until done, and when the load failed.
    const std::shared_ptr<const ObjectTemplate>& Result() const { return result_; }
    const std::string& Error() const { return error_; }
    bool Released() const { return released_; }
    // Runs when the load is done (at once if it already is), inside the engine's guard.
    void OnCompleted(std::function<void(AddressableLoad&)> callback);

  private:
    friend class Addressables;
    std::string key_;
    LoadStatus status_ = LoadStatus::None;
    float progress_ = 0;
    long long startFrame_ = 0;
    bool isInit_ = false;
    bool released_ = false;
    std::shared_ptr<const ObjectTemplate> result_;
    std::string error_;
    std::vector<std::function<void(AddressableLoad&)>> completed_;
};

using LoadHandle = std::shared_ptr<AddressableLoad>;

class Addressables : public FrameSystem {
  public:
    // Joins `world`'s frame (its load step) and becomes the current loader.
    Addressables(AssetDatabase& assets, World& world);
    ~Addressables() override;
    static Addressables& Current();  // throws std::logic_error when none

    // Reads the key catalogue over a couple of frames; progress 0..1.
    LoadHandle InitializeAsync();
    bool Initialized() const { return initialized_; }
    // Starts loading the template of `key` (initialising first when needed).
    LoadHandle LoadAssetAsync(std::string_view key);
    // Starts the early work of loading `key` (its art decoded on a worker thread) without loading
    // it; nothing happens for a key the catalogue does not hold. Before the initialisation has
    // read the catalogue, the prefetch reads it for itself (the loader's keys stay unread until
    // the initialisation's frame, and a fault in the file is left for it to report).
    void Prefetch(std::string_view key);
    // Gives back the reference a successful load holds. Releasing twice logs an error.
    void Release(const LoadHandle& handle);

    int ReferenceCount(std::string_view key) const;
    // Keys that hold references now.
    size_t LoadedCount() const { return held_.size(); }
    bool HasKey(std::string_view key) const;
    std::vector<std::string> Keys() const;

    void Loads() override;

  private:
    void ReadCatalogue();
    // The catalogue's keys and template paths; throws LoadError for a malformed file.
    std::map<std::string, std::string, std::less<>> ReadKeys() const;
    void Complete(AddressableLoad& load);

    AssetDatabase& assets_;
    World& world_;
    bool initialized_ = false;
    LoadHandle init_;
    std::map<std::string, std::string, std::less<>> catalogue_;  // key -> template path
    // The catalogue as read for a prefetch before the initialisation read it.
    std::optional<std::map<std::string, std::string, std::less<>>> early_;
    struct Held {
        std::shared_ptr<const ObjectTemplate> asset;
        int references = 0;
    };
    std::map<std::string, Held, std::less<>> held_;
    std::vector<LoadHandle> pending_;
    Addressables* previous_ = nullptr;
};

}  // namespace engine
