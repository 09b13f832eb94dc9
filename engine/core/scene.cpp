#include "engine/core/scene.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"

namespace engine {

// ---- Scene --------------------------------------------------------------------------------------

GameObject* Scene::Find(std::string_view path) const {
    if (path.empty() || path.front() != '/') return nullptr;
    path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (GameObject* root : roots_) {
        if (root->Name() != rootName) continue;
        if (Transform* t = root->transform()->Find(rest)) return t->gameObject();
    }
    return nullptr;
}

void SceneLoadOperation::OnCompleted(std::function<void()> callback) {
    if (done_) {
        callback();
        return;
    }
    completed_.push_back(std::move(callback));
}

// ---- SceneManager -------------------------------------------------------------------------------

SceneManager::SceneManager(World& world) : world_(world) {}
SceneManager::~SceneManager() = default;

void SceneManager::SetBuildList(std::vector<SceneEntry> scenes) {
    buildList_ = std::move(scenes);
}

Scene& SceneManager::ActiveScene() {
    if (!active_) {
        scenes_.push_back(std::unique_ptr<Scene>(new Scene("Untitled", -1)));
        active_ = scenes_.back().get();
    }
    return *active_;
}

Scene& SceneManager::KeepAliveScene() {
    if (!keepAlive_) keepAlive_.reset(new Scene("DontDestroyOnLoad", -1));
    return *keepAlive_;
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s->Name() == name) return s.get();
    return nullptr;
}

GameObject* SceneManager::FindObject(std::string_view path) const {
    if (active_)
        if (GameObject* g = active_->Find(path)) return g;
    for (const auto& s : scenes_)
        if (s.get() != active_)
            if (GameObject* g = s->Find(path)) return g;
    return keepAlive_ ? keepAlive_->Find(path) : nullptr;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name,
                                                                 LoadSceneMode mode) {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) return Start(buildList_[i], static_cast<int>(i), mode);
    Log::Error(fmt::format(
        "Scene '{}' couldn't be loaded because it is not in the build list of scenes", name));
    return nullptr;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex,
                                                                 LoadSceneMode mode) {
    if (buildIndex < 0 || buildIndex >= SceneCountInBuildSettings()) {
        Log::Error(
            fmt::format("Scene with build index {} couldn't be loaded: the build list has {} "
                        "scenes",
                        buildIndex, buildList_.size()));
        return nullptr;
    }
    return Start(buildList_[static_cast<size_t>(buildIndex)], buildIndex, mode);
}

std::shared_ptr<SceneLoadOperation> SceneManager::Start(const SceneEntry& entry, int buildIndex,
                                                        LoadSceneMode mode) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->name_ = entry.name;
    op->file_ = entry.file;
    op->buildIndex_ = buildIndex;
    op->mode_ = mode;
    op->stageFrame_ = world_.Clock().frame;
    pending_.push_back(op);
    Trace::Emit("scene", {{"op", "load"}, {"name", entry.name}});
    if (prefetch_) prefetch_(entry.file);
    return op;
}

void SceneManager::PrefetchScene(std::string_view name) const {
    if (!prefetch_) return;
    for (const SceneEntry& entry : buildList_)
        if (entry.name == name) {
            prefetch_(entry.file);
            return;
        }
}

void SceneManager::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= SceneCountInBuildSettings())
        throw std::out_of_range(fmt::format("no scene at build index {} (the build list has {})",
                                            buildIndex, buildList_.size()));
    const SceneEntry& entry = buildList_[static_cast<size_t>(buildIndex)];
    if (!resolver_) throw std::runtime_error("no scene resolver is installed");
    SceneLoadOperation op;
    op.name_ = entry.name;
    op.file_ = entry.file;
    op.buildIndex_ = buildIndex;
    Trace::Emit("scene", {{"op", "load"}, {"name", entry.name}});
    std::function<void(Scene&)> build = resolver_(entry.file);  // throws on a malformed file
    // Activation logs a builder's fault; at start-up it is also passed on to the caller.
    std::exception_ptr failure;
    op.build_ = [&](Scene& scene) {
        try {
            build(scene);
        } catch (...) {
            failure = std::current_exception();
            throw;
        }
    };
    Activate(op);
    if (failure) std::rethrow_exception(failure);
}

void SceneManager::Tick() {
    const long long frame = world_.Clock().frame;
    for (size_t i = 0; i < pending_.size();) {
        auto op = pending_[i];
        if (op->stage_ == SceneLoadOperation::Stage::Requested && frame > op->stageFrame_) {
            try {
                if (!resolver_) throw std::runtime_error("no scene resolver is installed");
                op->build_ = resolver_(op->file_);
                // Checked here: at activation the old scene would already be gone.
                if (!op->build_)
                    throw std::runtime_error("the resolver made nothing of '" + op->file_ + "'");
                op->stage_ = SceneLoadOperation::Stage::Loaded;
                op->stageFrame_ = frame;
                op->progress_ = 0.9f;
            } catch (...) {
                Failed(*op, "load", std::current_exception());
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
                Complete(*op);
                continue;
            }
        }
        // Only the oldest pending load may activate; later ones wait behind it.
        if (i == 0 && op->stage_ == SceneLoadOperation::Stage::Loaded && op->allowActivation_ &&
            frame > op->stageFrame_) {
            pending_.erase(pending_.begin());
            Activate(*op);
            Complete(*op);
            continue;
        }
        ++i;
    }
}

void SceneManager::Activate(SceneLoadOperation& op) {
    if (op.mode_ == LoadSceneMode::Single) {
        auto old = std::move(scenes_);
        scenes_.clear();
        active_ = nullptr;
        for (auto& scene : old) {
            const std::vector<GameObject*> roots = scene->roots_;
            for (GameObject* root : roots) {
                Ref<GameObject> alive(root);
                if (alive) world_.DestroyNow(root);
            }
        }
        // Objects made by OnDestroy callbacks during the unload went into a fresh scene; drop it.
        for (auto& s : scenes_) {
            const std::vector<GameObject*> roots = s->roots_;
            for (GameObject* root : roots) world_.DestroyNow(root);
        }
        scenes_.clear();
        active_ = nullptr;
    }
    scenes_.push_back(std::unique_ptr<Scene>(new Scene(op.name_, op.buildIndex_)));
    Scene& scene = *scenes_.back();
    // Objects made while building go into this scene; an additive load then gives the active
    // scene back.
    Scene* keepActive = op.mode_ == LoadSceneMode::Additive ? active_ : nullptr;
    active_ = &scene;
    Trace::Emit("scene", {{"op", "activate"}, {"name", op.name_}});
    try {
        op.build_(scene);
    } catch (...) {
        Failed(op, "build", std::current_exception());
    }
    if (keepActive) active_ = keepActive;
}

void SceneManager::Failed(SceneLoadOperation& op, const char* step,
                          const std::exception_ptr& fault) {
    const std::string problem = DescribeException(fault);
    Log::Error(fmt::format("Scene '{}' failed to {}: {}", op.name_, step, problem));
    op.failed_ = true;
    if (onFailure_) onFailure_(op.name_, problem);
}

void SceneManager::Complete(SceneLoadOperation& op) {
    op.done_ = true;
    op.progress_ = 1.0f;
    op.build_ = nullptr;
    auto callbacks = std::move(op.completed_);
    op.completed_.clear();
    for (auto& cb : callbacks) {
        try {
            cb();
        } catch (...) {
            Log::Exception(std::current_exception());
        }
    }
}

void SceneManager::UnloadAll() {
    pending_.clear();
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<GameObject*> roots;
        for (auto& s : scenes_) roots.insert(roots.end(), s->roots_.begin(), s->roots_.end());
        if (keepAlive_)
            roots.insert(roots.end(), keepAlive_->roots_.begin(), keepAlive_->roots_.end());
        if (roots.empty()) break;
        for (GameObject* root : roots) {
            Ref<GameObject> alive(root);
            if (alive) world_.DestroyNow(root);
        }
    }
    scenes_.clear();
    keepAlive_.reset();
    active_ = nullptr;
}

}  // namespace engine
