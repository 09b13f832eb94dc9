#include "engine/assets/asset_reader.h"

#include <SDL_error.h>
#include <SDL_rwops.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "engine/assets/json.h"
#include "engine/assets/load_error.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_allowUnlisted{false};

// The readers opened so far, by root; kept for the run (a manifest is read once).
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const AssetReader>, std::less<>> readers;
};
Registry& Readers() {
    static auto* registry = new Registry();  // never destroyed: texture workers may read late
    return *registry;
}

std::string RootKey(const fs::path& root) {
    if (root.empty()) return {};
    std::string key = root.lexically_normal().generic_string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

// The whole of an SDL_RWops stream; false with `why` set when it fails.
bool ReadAll(SDL_RWops* rw, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    const Sint64 size = SDL_RWsize(rw);
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
    uint8_t chunk[64 * 1024];
    for (;;) {
        const size_t got = SDL_RWread(rw, chunk, 1, sizeof chunk);
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // SDL_RWread reports an error and the end of the file alike; the size tells them apart.
    if (size >= 0 && static_cast<Sint64>(bytes.size()) != size) {
        why = fmt::format("reading stopped after {} of {} bytes ({})", bytes.size(), size,
                          SDL_GetError());
        return false;
    }
    return true;
}

bool ReadThroughSdl(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        why = fmt::format("cannot open the file ({})", SDL_GetError());
        return false;
    }
    const bool ok = ReadAll(rw, bytes, why);
    SDL_RWclose(rw);
    return ok;
}

// `name` fit for a message: a NUL byte would end it early.
std::string Printable(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '\0')
            out += "\\0";
        else
            out.push_back(c);
    }
    return out;
}

bool InsideFolder(std::string_view name, std::string_view folder) {
    return folder.empty() ||
           (name.size() > folder.size() && name.starts_with(folder) && name[folder.size()] == '/');
}

}  // namespace

std::string AssetReader::CheckName(std::string_view name) {
    if (name.empty()) return "an empty name";
    if (name.front() == '/') return "an absolute path (expected a name relative to the asset root)";
    if (name.find('\\') != std::string_view::npos)
        return "a backslash in the name (parts are separated by '/')";
    if (name.find('\0') != std::string_view::npos) return "a NUL byte in the name";
    for (size_t start = 0;;) {
        const size_t slash = name.find('/', start);
        const std::string_view part = name.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..") return "a \"..\" part (names stay inside the asset root)";
        if (part == ".") return "a \".\" part";
        if (part.empty()) return "an empty part (\"//\" or a trailing '/')";
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return {};
}

AssetReader::AssetReader(fs::path root) : root_(std::move(root)) {
    const std::string manifest = PathOf(kManifest).string();
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadThroughSdl(manifest, bytes, why)) {
        std::error_code error;
        if (g_allowUnlisted && !root_.empty() && !fs::exists(manifest, error)) {
            unlisted_ = true;
            return;
        }
        throw LoadError(manifest, "",
                        "the asset manifest cannot be read: " + why +
                            " (the build writes it beside the assets it lists)");
    }
    const nlohmann::json json = ParseJson(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), manifest);
    if (!json.is_object() || !json.contains("files"))
        throw LoadError(manifest, "",
                        "expected an object with \"files\", the list of the asset files");
    for (const auto& [key, value] : json.items())
        if (key != "files")
            throw LoadError(manifest, JsonPath("", key),
                            "unknown key (a manifest has only \"files\")");
    const nlohmann::json& files = json["files"];
    if (!files.is_array())
        throw LoadError(manifest, "/files",
                        fmt::format("expected a list of file names, got {}", JsonKind(files)));
    files_.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i].is_string())
            throw LoadError(manifest, JsonPath("/files", i),
                            fmt::format("expected a file name, got {}", JsonKind(files[i])));
        const std::string& name = files[i].get_ref<const std::string&>();
        if (std::string bad = CheckName(name); !bad.empty())
            throw LoadError(manifest, JsonPath("/files", i),
                            fmt::format("'{}' is not an asset name: {}", name, bad));
        files_.push_back(name);
    }
    std::sort(files_.begin(), files_.end());
    files_.erase(std::unique(files_.begin(), files_.end()), files_.end());
}

std::shared_ptr<const AssetReader> AssetReader::Of(const fs::path& root) {
    Registry& registry = Readers();
    const std::string key = RootKey(root);
    {
        std::lock_guard lock(registry.mutex);
        if (auto it = registry.readers.find(key); it != registry.readers.end()) return it->second;
    }
    auto reader = std::make_shared<const AssetReader>(key.empty() ? fs::path() : fs::path(key));
    std::lock_guard lock(registry.mutex);
    return registry.readers.try_emplace(key, std::move(reader)).first->second;
}

std::shared_ptr<const AssetReader> AssetReader::Holding(const fs::path& file, std::string& name) {
    const std::string path = file.lexically_normal().generic_string();
    Registry& registry = Readers();
    std::lock_guard lock(registry.mutex);
    std::shared_ptr<const AssetReader> best;
    size_t bestLength = 0;
    for (const auto& [root, reader] : registry.readers) {
        std::string rest;
        if (root.empty()) {
            if (file.is_absolute()) continue;  // the APK's root holds relative names only
            rest = path;
        } else if (path.size() > root.size() && path.starts_with(root) &&
                   (root == "/" || path[root.size()] == '/')) {
            rest = path.substr(root == "/" ? 1 : root.size() + 1);
        } else {
            continue;
        }
        if (!best || root.size() > bestLength) {
            best = reader;
            bestLength = root.size();
            name = rest;
        }
    }
    return best;
}

AssetReader::Folder AssetReader::FolderAt(const fs::path& folder) {
    const fs::path normal = folder.lexically_normal();
    const fs::path plain = normal.has_filename() ? normal : normal.parent_path();
    std::string inside;
    auto reader = Holding(folder / "file", inside);
    // A root read from disk (tests only) that merely lies above the folder does not claim it: a
    // folder made by hand under it is a root of its own.
    if (reader &&
        (!reader->Unlisted() || RootKey(reader->Root()) == RootKey(plain.parent_path()))) {
        const size_t slash = inside.rfind('/');
        return {reader, slash == std::string::npos ? std::string() : inside.substr(0, slash)};
    }
    return {Of(plain.parent_path()), plain.filename().string()};
}

std::string AssetReader::Folder::File(std::string_view file) const {
    return name.empty() ? std::string(file) : name + "/" + std::string(file);
}

void AssetReader::AllowRootsWithoutManifest(bool allow) {
    g_allowUnlisted = allow;
}

fs::path AssetReader::PathOf(std::string_view name) const {
    return root_.empty() ? fs::path(name) : root_ / name;
}

bool AssetReader::Exists(std::string_view name) const {
    if (!CheckName(name).empty()) return false;
    if (unlisted_) {
        std::error_code error;
        return fs::is_regular_file(PathOf(name), error);
    }
    return std::binary_search(files_.begin(), files_.end(), name, std::less<>());
}

bool AssetReader::FolderExists(std::string_view folder) const {
    if (!CheckName(folder).empty()) return false;
    if (unlisted_) {
        std::error_code error;
        return fs::is_directory(PathOf(folder), error);
    }
    const std::string prefix = std::string(folder) + "/";
    auto it = std::lower_bound(files_.begin(), files_.end(), prefix);
    return it != files_.end() && it->starts_with(prefix);
}

std::vector<std::string> AssetReader::List(std::string_view folder) const {
    std::vector<std::string> names;
    if (!folder.empty() && !CheckName(folder).empty()) return names;
    if (unlisted_) {
        std::error_code error;
        const fs::path dir = folder.empty() ? root_ : PathOf(folder);
        for (fs::recursive_directory_iterator it(dir, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file(error)) continue;
            std::string name = it->path().lexically_relative(root_).generic_string();
            if (name != kManifest) names.push_back(std::move(name));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    for (const std::string& name : files_)
        if (InsideFolder(name, folder)) names.push_back(name);
    return names;
}

bool AssetReader::TryRead(std::string_view name, std::vector<uint8_t>& bytes,
                          std::string& error) const {
    if (std::string bad = CheckName(name); !bad.empty()) {
        error = fmt::format("'{}' is not an asset name: {}", Printable(name), bad);
        return false;
    }
    const std::string path = PathOf(name).string();
    if (!Exists(name)) {
        error = fmt::format(
            "{}: no such asset file{}", path,
            unlisted_ ? "" : fmt::format(" (not listed in {})", PathOf(kManifest).string()));
        return false;
    }
    std::string why;
    if (!ReadThroughSdl(path, bytes, why)) {
        error = fmt::format("{}: {}{}", path, why,
                            unlisted_ ? "" : fmt::format(" (it is listed in {})", kManifest));
        return false;
    }
    return true;
}

std::vector<uint8_t> AssetReader::Read(std::string_view name) const {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!TryRead(name, bytes, error)) {
        if (!CheckName(name).empty()) throw LoadError(Printable(name), "", error);
        // The message already starts with the path; LoadError puts its own in front.
        const std::string path = PathOf(name).string();
        std::string_view why = error;
        if (why.starts_with(path + ": ")) why.remove_prefix(path.size() + 2);
        throw LoadError(path, "", std::string(why));
    }
    return bytes;
}

std::string AssetReader::ReadText(std::string_view name) const {
    std::vector<uint8_t> bytes = Read(name);
    return std::string(bytes.begin(), bytes.end());
}

bool ReadFileBytes(const fs::path& file, std::vector<uint8_t>& bytes, std::string& error) {
    std::string name;
    if (auto reader = AssetReader::Holding(file, name)) return reader->TryRead(name, bytes, error);
    // Outside every asset root: a file of this machine, read as one.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = file.string() + ": the file could not be read";
        return false;
    }
    return true;
}

}  // namespace engine
