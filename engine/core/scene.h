// Scenes and the scene manager: a build list of scenes, loaded by name or build position,
// asynchronously, with held activation (progress stops at 0.9 until allowed); a single-mode load
// replaces every loaded scene except the keep-alive objects (DontDestroyOnLoad).
// What a scene file contains is the asset layer's business (SceneManager::SetResolver).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/coroutine.h"

namespace engine {

class GameObject;
class World;

class Scene {
  public:
    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }  // -1 for scenes made at run time
    const std::vector<GameObject*>& RootObjects() const { return roots_; }
    // The object at "/Root/Child/..." in this scene, or nullptr.
    GameObject* Find(std::string_view path) const;

  private:
    friend class World;
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    friend class ObjectTemplate;
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    std::string name_;
    int buildIndex_;
    std::vector<GameObject*> roots_;
};

enum class LoadSceneMode { Single, Additive };

class SceneLoadOperation : public AsyncOperation {
  public:
    bool IsDone() const override { return done_; }
    float Progress() const override { return progress_; }
    // While false, the load stops at progress 0.9 and the scene is not activated.
    bool AllowSceneActivation() const { return allowActivation_; }
    void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }
    bool Failed() const { return failed_; }
    const std::string& SceneName() const { return name_; }
    // Runs once when the operation is done (at once if it already is).
    void OnCompleted(std::function<void()> callback);

  private:
    friend class SceneManager;
    enum class Stage { Requested, Loaded, Done };
    std::string name_;
    std::string file_;
    int buildIndex_ = -1;
    LoadSceneMode mode_ = LoadSceneMode::Single;
    Stage stage_ = Stage::Requested;
    long long stageFrame_ = 0;
    float progress_ = 0;
    bool allowActivation_ = true;
    bool done_ = false;
    bool failed_ = false;
    std::function<void(Scene&)> build_;
    std::vector<std::function<void()>> completed_;
};

struct SceneEntry {
    std::string name;  // e.g. "Game"
    std::string file;  // what the resolver understands, e.g. "scenes/game.json"
};

class SceneManager {
  public:
    // Parses a scene file and returns what builds its objects into a scene; throws on a fault
    // (the fault is logged and the load fails; nothing is activated).
    using Resolver = std::function<std::function<void(Scene&)>(const std::string& file)>;

    explicit SceneManager(World& world);
    ~SceneManager();

    void SetBuildList(std::vector<SceneEntry> scenes);
    const std::vector<SceneEntry>& BuildList() const { return buildList_; }
    int SceneCountInBuildSettings() const { return static_cast<int>(buildList_.size()); }
    void SetResolver(Resolver resolver) { resolver_ = std::move(resolver); }
    // Told of a scene file as soon as its asynchronous load starts, so that work on it (its art
    // decoding) can begin before the resolver runs on a later frame.
    void SetPrefetcher(std::function<void(const std::string& file)> prefetch) {
        prefetch_ = std::move(prefetch);
    }
    // Told, after the fault is logged, about every scene that fails to load or to build: its
    // name and the fault's message (the file and what was wrong in it).
    using FailureListener =
        std::function<void(const std::string& scene, const std::string& problem)>;
    void SetFailureListener(FailureListener listener) { onFailure_ = std::move(listener); }

    // Starts a load; completes on a later frame. Unknown scenes log an error and return nullptr.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name,
                                                       LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex,
                                                       LoadSceneMode mode = LoadSceneMode::Single);

    // Tells the prefetcher of the scene `name` ahead of its load, so that its art and sounds can
    // decode while the current scene runs; nothing happens for a name not in the build list.
    void PrefetchScene(std::string_view name) const;

    // A load started and not activated yet: its objects (and so its art) are made, not shown.
    bool Loading() const { return !pending_.empty(); }

    // Loads and activates the scene at `buildIndex` at once (start-up only: the first scene of a
    // run). Throws what the resolver throws, or std::out_of_range for a bad index.
    void LoadSceneNow(int buildIndex);

    // The scene new objects go into; made on demand ("Untitled") when nothing is loaded.
    Scene& ActiveScene();
    Scene* GetSceneByName(std::string_view name) const;
    const std::vector<std::unique_ptr<Scene>>& LoadedScenes() const { return scenes_; }
    // The keep-alive scene that DontDestroyOnLoad moves objects into.
    Scene& KeepAliveScene();
    // The object at "/Root/Child" in any loaded scene (active scene first), or nullptr.
    GameObject* FindObject(std::string_view path) const;

    // The load step of a frame (World calls it).
    void Tick();
    // Destroys every scene and its objects (World teardown).
    void UnloadAll();

  private:
    std::shared_ptr<SceneLoadOperation> Start(const SceneEntry& entry, int buildIndex,
                                              LoadSceneMode mode);
    void Activate(SceneLoadOperation& op);
    void Complete(SceneLoadOperation& op);
    void Failed(SceneLoadOperation& op, const char* step, const std::exception_ptr& fault);

    World& world_;
    std::vector<SceneEntry> buildList_;
    Resolver resolver_;
    std::function<void(const std::string& file)> prefetch_;
    FailureListener onFailure_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> keepAlive_;
    Scene* active_ = nullptr;
    std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
};

}  // namespace engine
