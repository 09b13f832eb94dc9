#include "engine/assets/asset_database.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/assets/json.h"

namespace engine {
namespace {
AssetDatabase* g_current = nullptr;
}

AssetDatabase::AssetDatabase(std::filesystem::path root, std::filesystem::path generated)
    : root_(std::move(root)),
      generated_(std::move(generated)),
      authored_(AssetReader::Of(root_)),
      made_(generated_.empty() ? nullptr : AssetReader::Of(generated_)),
      previous_(g_current) {
    g_current = this;
}

AssetDatabase::~AssetDatabase() {
    if (g_current == this) g_current = previous_;
}

AssetDatabase& AssetDatabase::Current() {
    if (!g_current) throw std::logic_error("no asset database is open");
    return *g_current;
}

AssetDatabase* AssetDatabase::CurrentOrNull() {
    return g_current;
}

std::filesystem::path AssetDatabase::FileOf(std::string_view assetPath,
                                            std::string_view extension) const {
    const std::string name = std::string(assetPath) + std::string(extension);
    return ReaderOf(name).PathOf(name);
}

const AssetReader& AssetDatabase::ReaderOf(std::string_view name) const {
    if (made_ && !authored_->Exists(name) && made_->Exists(name)) return *made_;
    return *authored_;
}

bool AssetDatabase::HasFile(std::string_view name) const {
    return authored_->Exists(name) || (made_ && made_->Exists(name));
}

std::vector<uint8_t> AssetDatabase::ReadFile(std::string_view name) const {
    return ReaderOf(name).Read(name);
}

nlohmann::json AssetDatabase::LoadJson(std::string_view assetPath) const {
    const std::string name = std::string(assetPath) + ".json";
    return LoadJsonAsset(ReaderOf(name), name);
}

bool AssetDatabase::IsAssetPath(std::string_view path) {
    bool bad = path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
               path.find('\0') != std::string_view::npos;
    for (size_t start = 0; !bad && start <= path.size();) {
        size_t slash = path.find('/', start);
        std::string_view part = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        bad = part.empty() || part == "." || part == "..";
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return !bad;
}

namespace {

void CheckAssetPath(std::string_view path, const std::string& what) {
    if (!AssetDatabase::IsAssetPath(path))
        throw LoadError(
            std::string(path), "",
            "not a valid " + what + " path (expected a relative path inside the assets folder)");
}

}  // namespace

ConfigAsset* AssetDatabase::GetConfig(std::string_view key) {
    if (auto it = configs_.find(key); it != configs_.end()) return it->second.get();
    CheckAssetPath(key, "asset");
    const std::string file = FileOf("data/" + std::string(key)).string();

    ++configDepth_;
    try {
        nlohmann::json json = LoadJson("data/" + std::string(key));
        if (!json.is_object())
            throw LoadError(file, "", "expected an asset object with a \"type\"");
        auto typeIt = json.find("type");
        if (typeIt == json.end() || !typeIt->is_string())
            throw LoadError(file, "/type", "expected the asset's type name as a string");
        const std::string& typeName = typeIt->get_ref<const std::string&>();
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
        if (!type) throw LoadError(file, "/type", fmt::format("unknown asset type '{}'", typeName));
        if (type->kind != TypeKind::Asset || !type->makeAsset)
            throw LoadError(file, "/type", fmt::format("'{}' is not an asset type", typeName));

        std::unique_ptr<ConfigAsset> asset = type->makeAsset();
        asset->SetName(std::string(key));
        ConfigAsset* raw = asset.get();
        // Registered before its fields are read, so assets may refer to each other in a cycle.
        configs_.emplace(std::string(key), std::move(asset));
        loadingConfigs_.push_back(std::string(key));

        ReadContext ctx;
        ctx.file = file;
        ctx.assets = this;
        ReadFields(*type, json, raw, ctx, {"type"});
        if (--configDepth_ == 0) loadingConfigs_.clear();
        return raw;
    } catch (...) {
        if (--configDepth_ == 0) {
            // Nothing of a failed top-level load survives.
            for (const std::string& k : loadingConfigs_) configs_.erase(k);
            loadingConfigs_.clear();
        }
        throw;
    }
}

std::shared_ptr<const ObjectTemplate> AssetDatabase::LoadTemplateFile(std::string_view assetPath,
                                                                      bool scene) {
    if (auto it = templates_.find(assetPath); it != templates_.end()) {
        if (it->second->IsScene() != scene)
            throw LoadError(it->second->File(), "",
                            scene ? "not a scene file" : "a scene file, not a template");
        return it->second;
    }
    CheckAssetPath(assetPath, scene ? "scene" : "template");
    const std::string file = FileOf(assetPath).string();
    nlohmann::json json = LoadJson(assetPath);
    std::shared_ptr<const ObjectTemplate> t = ObjectTemplate::FromJson(json, file, this, scene);
    templates_.emplace(std::string(assetPath), t);
    if (auto w = walked_.find(assetPath); w != walked_.end()) walked_.erase(w);
    return t;
}

std::shared_ptr<const ObjectTemplate> AssetDatabase::LoadTemplate(std::string_view assetPath) {
    return LoadTemplateFile(assetPath, false);
}

std::shared_ptr<const ObjectTemplate> AssetDatabase::LoadSceneFile(std::string_view assetPath) {
    return LoadTemplateFile(assetPath, true);
}

std::shared_ptr<void> AssetDatabase::LoadResourceErased(std::type_index type,
                                                        std::string_view assetPath) {
    // Templates have their own cache.
    if (type == std::type_index(typeid(const ObjectTemplate)) ||
        type == std::type_index(typeid(ObjectTemplate)))
        return std::const_pointer_cast<ObjectTemplate>(LoadTemplate(assetPath));
    auto key = std::make_pair(type, std::string(assetPath));
    if (auto it = resources_.find(key); it != resources_.end()) return it->second;
    auto loader = loaders_.find(type);
    if (loader == loaders_.end())
        throw LoadError(std::string(assetPath), "", "no loader for resources of this type");
    CheckAssetPath(assetPath, "resource");
    std::shared_ptr<void> value;
    if (auto made = prefetched_.find(key); made != prefetched_.end()) {
        std::future<std::shared_ptr<void>> result = std::move(made->second);
        prefetched_.erase(made);
        value = result.get();  // rethrows the worker's fault, as the loader would have thrown it
    } else {
        value = loader->second(*this, key.second);
    }
    resources_.emplace(std::move(key), value);
    return value;
}

void AssetDatabase::PrefetchResourceErased(std::type_index type, std::string_view assetPath,
                                           std::function<std::shared_ptr<void>()> make) {
    auto key = std::make_pair(type, std::string(assetPath));
    if (resources_.contains(key) || prefetched_.contains(key)) return;
    try {
        prefetched_.emplace(std::move(key), std::async(std::launch::async, std::move(make)));
    } catch (const std::system_error&) {
        // No thread to spare: the load makes it.
    }
}

void AssetDatabase::RegisterPrefetch(std::string prefix, Prefetcher prefetch) {
    for (auto& [p, f] : prefetchers_)
        if (p == prefix) {
            f = std::move(prefetch);
            return;
        }
    prefetchers_.emplace_back(std::move(prefix), std::move(prefetch));
}

void AssetDatabase::PrefetchTemplate(std::string_view assetPath) {
    if (prefetchers_.empty()) return;
    std::vector<std::string> pending{std::string(assetPath)}, seen;
    while (!pending.empty()) {
        std::string path = std::move(pending.back());
        pending.pop_back();
        if (templates_.contains(path) || walked_.contains(path) ||
            std::ranges::find(seen, path) != seen.end())
            continue;
        seen.push_back(path);
        nlohmann::json json;
        try {
            CheckAssetPath(path, "template");
            json = LoadJson(path);
        } catch (const std::exception&) {
            continue;  // the load itself reports it
        }
        walked_.insert(path);
        std::vector<const nlohmann::json*> walk{&json};
        while (!walk.empty()) {
            const nlohmann::json* j = walk.back();
            walk.pop_back();
            if (j->is_structured()) {
                for (const auto& child : *j) walk.push_back(&child);
            } else if (j->is_string()) {
                const std::string& text = j->get_ref<const std::string&>();
                if (text.starts_with("prefab:")) {
                    pending.push_back(text.substr(7));
                    continue;
                }
                if (text.starts_with("asset:")) {
                    if (!configs_.contains(std::string_view(text).substr(6)))
                        pending.push_back("data/" + text.substr(6));
                    continue;
                }
                for (const auto& [prefix, prefetch] : prefetchers_)
                    if (text.starts_with(prefix)) prefetch(*this, text.substr(prefix.size()));
            }
        }
    }
}

size_t AssetDatabase::UnloadUnused() {
    size_t dropped = 0;
    walked_.clear();  // what the walks started may be gone by now: the next walk starts it again
    // Resources first: they may hold templates.
    for (auto it = resources_.begin(); it != resources_.end();) {
        if (it->second.use_count() == 1) {
            it = resources_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    for (auto it = templates_.begin(); it != templates_.end();) {
        if (it->second.use_count() == 1) {
            it = templates_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

}  // namespace engine
