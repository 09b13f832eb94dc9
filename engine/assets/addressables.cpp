#include "engine/assets/addressables.h"

#include <fmt/format.h>

#include <filesystem>

#include "engine/assets/json.h"
#include "engine/core/log.h"

namespace engine {
namespace {
Addressables* g_current = nullptr;
}

void AddressableLoad::OnCompleted(std::function<void(AddressableLoad&)> callback) {
    if (IsDone()) {
        try {
            callback(*this);
        } catch (...) {
            Log::Exception(std::current_exception());
        }
        return;
    }
    completed_.push_back(std::move(callback));
}

Addressables::Addressables(AssetDatabase& assets, World& world)
    : assets_(assets), world_(world), previous_(g_current) {
    g_current = this;
    world_.AddSystem(this);
}

Addressables::~Addressables() {
    world_.RemoveSystem(this);
    if (g_current == this) g_current = previous_;
}

Addressables& Addressables::Current() {
    if (!g_current) throw std::logic_error("no addressable loader exists");
    return *g_current;
}

LoadHandle Addressables::InitializeAsync() {
    if (init_) return init_;
    init_ = std::make_shared<AddressableLoad>();
    init_->isInit_ = true;
    init_->key_ = "catalogue";
    init_->startFrame_ = world_.Clock().frame;
    pending_.push_back(init_);
    return init_;
}

LoadHandle Addressables::LoadAssetAsync(std::string_view key) {
    if (!init_) InitializeAsync();
    auto load = std::make_shared<AddressableLoad>();
    load->key_ = std::string(key);
    load->startFrame_ = world_.Clock().frame;
    pending_.push_back(load);
    Prefetch(key);
    return load;
}

void Addressables::Prefetch(std::string_view key) {
    const std::map<std::string, std::string, std::less<>>* keys = &catalogue_;
    if (catalogue_.empty() && !initialized_) {
        if (!early_) {
            try {
                early_ = assets_.Reader().Exists("addressables.json")
                             ? ReadKeys()
                             : std::map<std::string, std::string, std::less<>>{};
            } catch (const std::exception&) {
                early_.emplace();  // the initialisation reports it
            }
        }
        keys = &*early_;
    }
    if (auto entry = keys->find(key); entry != keys->end()) assets_.PrefetchTemplate(entry->second);
}

void Addressables::Release(const LoadHandle& handle) {
    if (!handle) {
        Log::Error("Addressables: cannot release an empty load handle");
        return;
    }
    if (handle->released_) {
        Log::Error(
            fmt::format("Addressables: the load of '{}' was already released", handle->key_));
        return;
    }
    handle->released_ = true;
    if (handle->status_ != LoadStatus::Succeeded || handle->isInit_) return;
    auto it = held_.find(handle->key_);
    if (it != held_.end() && --it->second.references <= 0) held_.erase(it);
}

int Addressables::ReferenceCount(std::string_view key) const {
    auto it = held_.find(key);
    return it == held_.end() ? 0 : it->second.references;
}

bool Addressables::HasKey(std::string_view key) const {
    return catalogue_.contains(key);
}

std::vector<std::string> Addressables::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : catalogue_) keys.push_back(k);
    return keys;
}

void Addressables::ReadCatalogue() {
    const AssetReader& reader = assets_.Reader();
    catalogue_.clear();
    early_.reset();
    if (!reader.Exists("addressables.json")) {
        Log::Warning("Addressables: no catalogue at " +
                     reader.PathOf("addressables.json").string() + "; no keys are known");
        return;
    }
    catalogue_ = ReadKeys();
}

std::map<std::string, std::string, std::less<>> Addressables::ReadKeys() const {
    const AssetReader& reader = assets_.Reader();
    const std::string file = reader.PathOf("addressables.json").string();
    nlohmann::json json = LoadJsonAsset(reader, "addressables.json");
    const std::string& name = file;
    if (!json.is_object())
        throw LoadError(name, "", "expected an object with \"folders\" and \"keys\"");
    // Read whole into `keys` first, so a fault leaves no half-read catalogue behind.
    std::map<std::string, std::string, std::less<>> keys;
    for (auto& [member, value] : json.items()) {
        if (member == "folders") {
            if (!value.is_array())
                throw LoadError(name, "/folders", "expected a list of folder names");
            for (size_t i = 0; i < value.size(); ++i) {
                if (!value[i].is_string())
                    throw LoadError(name, JsonPath("/folders", i), "expected a folder name");
                const std::string folder = value[i].get<std::string>();
                if (!AssetDatabase::IsAssetPath(folder))
                    throw LoadError(name, JsonPath("/folders", i),
                                    "'" + folder +
                                        "' is not a folder inside the assets (expected a relative "
                                        "path such as \"stages\")");
                // The folder's files come from the manifest: a phone has no folder to walk.
                if (!reader.FolderExists(folder))
                    throw LoadError(name, JsonPath("/folders", i),
                                    "no folder '" + folder + "' in the assets");
                for (const std::string& rel : reader.List(folder)) {
                    if (!rel.ends_with(".json")) continue;
                    const std::string key = rel.substr(0, rel.size() - 5);
                    keys[key] = key;
                }
            }
        } else if (member == "keys") {
            if (!value.is_object())
                throw LoadError(name, "/keys", "expected an object of key: template path");
            for (auto& [key, path] : value.items()) {
                if (!path.is_string())
                    throw LoadError(name, JsonPath("/keys", key), "expected a template path");
                keys[key] = path.get<std::string>();
            }
        } else {
            throw LoadError(name, JsonPath("", member),
                            "unknown key (the catalogue has folders, keys)");
        }
    }
    return keys;
}

void Addressables::Loads() {
    const long long frame = world_.Clock().frame;
    for (size_t i = 0; i < pending_.size();) {
        LoadHandle load = pending_[i];
        bool done = false;
        if (frame > load->startFrame_) {
            if (load->isInit_) {
                if (load->progress_ < 0.5f) {
                    try {
                        ReadCatalogue();
                        load->progress_ = 0.5f;
                        load->startFrame_ = frame;
                    } catch (const std::exception& e) {
                        load->status_ = LoadStatus::Failed;
                        load->error_ = e.what();
                        Log::Error(std::string("Addressables failed to initialise: ") + e.what());
                        done = true;
                    }
                } else {
                    initialized_ = true;
                    load->status_ = LoadStatus::Succeeded;
                    done = true;
                }
            } else if (init_ && init_->status_ == LoadStatus::Failed) {
                load->status_ = LoadStatus::Failed;
                load->error_ = "the addressable loader failed to initialise";
                Log::Error(
                    fmt::format("Failed to load addressable '{}': {}", load->key_, load->error_));
                done = true;
            } else if (initialized_) {
                auto entry = catalogue_.find(load->key_);
                if (entry == catalogue_.end()) {
                    load->status_ = LoadStatus::Failed;
                    load->error_ = fmt::format("no addressable asset has the key '{}'", load->key_);
                    Log::Error("Failed to load addressable: " + load->error_);
                } else {
                    try {
                        load->result_ = assets_.LoadTemplate(entry->second);
                        load->status_ = LoadStatus::Succeeded;
                        if (!load->released_) {
                            Held& h = held_[load->key_];
                            h.asset = load->result_;
                            ++h.references;
                        }
                    } catch (const std::exception& e) {
                        load->status_ = LoadStatus::Failed;
                        load->error_ = e.what();
                        Log::Error(fmt::format("Failed to load addressable '{}': {}", load->key_,
                                               e.what()));
                    }
                }
                done = true;
            }
        }
        if (done) {
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
            Complete(*load);
        } else {
            ++i;
        }
    }
}

void Addressables::Complete(AddressableLoad& load) {
    auto callbacks = std::move(load.completed_);
    load.completed_.clear();
    for (auto& cb : callbacks) {
        try {
            cb(load);
        } catch (...) {
            Log::Exception(std::current_exception());
        }
    }
}

}  // namespace engine
