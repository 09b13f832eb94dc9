// Singleton<T>: the base of scene components that exist once and are reached from anywhere
// (LumoManager, LumoChannel). Instance() finds the one in the loaded scenes, or makes one on a
// new keep-alive object "~T"; it reads empty once the singleton's object has been destroyed
// (then, or once the application is quitting, it answers empty with a warning). One set of
// statics per T; the lookup holds a std::mutex. Main thread only otherwise; T's Awake must not
// ask for its own Instance (the lock is not recursive).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace game {

template <class T>
class Singleton : public engine::Behaviour {
  public:
    // The one T; empty after its object was destroyed (and once applicationIsQuitting is set).
    // Reaching through an empty result throws MissingReferenceError naming T.
    static engine::Ref<T> Instance();

    // Set when a singleton's object is destroyed (T may override OnDestroy to keep it clear).
    static inline bool applicationIsQuitting = false;

    // Forgets the instance and the quitting flag: a new world in the same process (tests).
    static void ResetForNewRun() {
        std::lock_guard<std::mutex> guard(_lock);
        _instance = nullptr;
        applicationIsQuitting = false;
    }

  protected:
    void OnDestroy() override { applicationIsQuitting = true; }

  private:
    // Every T on an active object of the loaded scenes (and the keep-alive scene), in scene order.
    static std::vector<T*> FindAll();

    static inline engine::Ref<T> _instance;
    static inline std::mutex _lock;
};

template <class T>
std::vector<T*> Singleton<T>::FindAll() {
    std::vector<T*> found;
    engine::SceneManager& scenes = engine::World::Current().Scenes();
    auto collect = [&found](const engine::Scene& scene) {
        for (engine::GameObject* root : scene.RootObjects()) {
            if (root->DestroyPending()) continue;
            for (T* t : root->GetComponentsInChildren<T>(false))
                if (!t->gameObject()->DestroyPending()) found.push_back(t);
        }
    };
    for (const auto& scene : scenes.LoadedScenes()) collect(*scene);
    collect(scenes.KeepAliveScene());
    return found;
}

template <class T>
engine::Ref<T> Singleton<T>::Instance() {
    const std::string typeName = engine::ReadableTypeName(typeid(T));
    if (applicationIsQuitting) {
        engine::Log::Warning("[Singleton] Instance '" + typeName +
                             "' already destroyed on application quit. Won't create again - "
                             "returning null.");
        return nullptr;
    }
    // The messages go out once the lock is released, so a log listener may ask for singletons.
    engine::LogLevel level = engine::LogLevel::Log;
    std::string message;
    engine::Ref<T> result;
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (!_instance) {
            const std::vector<T*> all = FindAll();
            _instance = all.empty() ? nullptr : all.front();
            if (all.size() > 1) {
                level = engine::LogLevel::Error;
                message =
                    "[Singleton] Something went really wrong  - there should never be more than 1 "
                    "singleton! Reopenning the scene might fix it.";
            } else if (all.empty()) {
                engine::GameObject* made = engine::GameObject::Create("~" + typeName);
                _instance = made->AddComponent<T>();
                engine::World::Current().DontDestroyOnLoad(made);
                message = "[Singleton] An instance of " + typeName +
                          " is needed in the scene, so '" + made->Name() +
                          " (GameObject)' was created with DontDestroyOnLoad.";
            } else {
                message = "[Singleton] Using instance already created: " +
                          _instance->gameObject()->Name();
            }
        }
        result = _instance;
    }
    if (!message.empty()) engine::Log::Message(level, message);
    return result;
}

}  // namespace game
