// Folders: listings for diagnostics (never of the asset root, which is read through
// engine/assets/asset_reader.h and its manifest), the asset root, and the folder where progress
// lives (XDG on a desktop, the app's private storage from SDL_GetPrefPath on a phone).
#include <SDL_error.h>
#include <SDL_filesystem.h>
#include <SDL_rwops.h>
#include <fnmatch.h>
#include <pwd.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/os.h"
#include "engine/platform/os_internal.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
using namespace os_detail;

fs::path HomeDirectory() {
    if (std::string_view home = Environment("HOME"); !home.empty()) return fs::path(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] != '\0') {
        return fs::path(found->pw_dir);
    }
    return {};
}

// The system's folder for this app's own files; empty when it has none.
fs::path PreferencePath() {
    char* path = SDL_GetPrefPath(nullptr, "rubout");
    if (!path) return {};
    fs::path folder(path);
    SDL_free(path);
    return folder.has_filename() ? folder : folder.parent_path();  // SDL ends it with a '/'
}

}  // namespace

std::vector<std::string> Os::ListDirectory(const fs::path& folder, std::string_view pattern,
                                           bool recursive) {
    std::vector<std::string> names;
    try {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            Log::Warning(fmt::format("list directory: no folder '{}'{}", folder.string(),
                                     error ? fmt::format(" ({})", error.message()) : ""));
            return names;
        }
        const std::string glob = pattern.empty() ? std::string("*") : std::string(pattern);
        // Entries are built as folder / relative, so the prefix can be cut off as text.
        const std::string prefix = (folder / "").generic_string();
        auto visit = [&](const fs::directory_entry& entry) {
            const fs::path& path = entry.path();
            if (fnmatch(glob.c_str(), path.filename().c_str(), 0) != 0) return;
            std::string text = path.generic_string();
            names.push_back(text.starts_with(prefix) ? text.substr(prefix.size())
                                                     : path.filename().generic_string());
        };
        const auto options = fs::directory_options::skip_permission_denied;
        if (recursive) {
            fs::recursive_directory_iterator it(folder, options, error);
            for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
                visit(*it);
            }
        } else {
            fs::directory_iterator it(folder, options, error);
            for (; !error && it != fs::directory_iterator(); it.increment(error)) visit(*it);
        }
        if (error) {
            Log::Warning(fmt::format("list directory: cannot read all of '{}': {}", folder.string(),
                                     error.message()));
        }
    } catch (const std::exception& e) {
        Log::Warning(
            fmt::format("list directory: cannot read '{}': {}", folder.string(), e.what()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

fs::path Os::DataDirectory(const fs::path& override) {
    fs::path folder;
    if (!override.empty()) {
        folder = override;
    } else if (Os::Platform() == OsPlatform::Phone) {
        folder = PreferencePath();
        if (folder.empty()) {
            throw std::runtime_error(
                fmt::format("cannot choose the data folder: the system has none for the app ({})",
                            SDL_GetError()));
        }
    } else if (std::string_view xdg = Environment("XDG_DATA_HOME"); xdg.starts_with('/')) {
        folder = fs::path(xdg) / "rubout";
    } else if (fs::path home = HomeDirectory(); !home.empty()) {
        folder = home / ".local" / "share" / "rubout";
    } else {
        throw std::runtime_error(
            "cannot choose the data folder: neither XDG_DATA_HOME nor HOME is set "
            "(pass --data-dir)");
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error && !fs::is_directory(folder, error) && !error) {
        throw std::runtime_error(
            fmt::format("the data folder '{}' exists but is not a folder", folder.string()));
    }
    if (error) {
        throw std::runtime_error(fmt::format("cannot create the data folder '{}': {}",
                                             folder.string(), error.message()));
    }
    return folder;
}

// ---- the asset root -----------------------------------------------------------------------------

namespace {

// A folder holding build.json, asked by opening it the way the asset reader will (an APK has
// nothing to stat or list).
bool IsAssetRoot(const fs::path& folder) {
    const std::string file =
        folder.empty() ? std::string("build.json") : (folder / "build.json").string();
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

// The folder of the running program (SDL asks the system), empty when it cannot tell.
fs::path ExecutableFolder() {
    char* base = SDL_GetBasePath();
    if (!base) return {};
    fs::path folder(base);
    SDL_free(base);
    return folder;
}

}  // namespace

fs::path Os::AssetRoot(const fs::path& override) {
    if (!override.empty()) {
        if (IsAssetRoot(override)) return override;
        throw std::runtime_error(fmt::format(
            "--assets '{}' is not an asset folder (it holds no build.json)", override.string()));
    }
    if (std::string_view env = Environment("RUBOUT_ASSETS"); !env.empty()) {
        if (IsAssetRoot(fs::path(env))) return fs::path(env);
        throw std::runtime_error(
            fmt::format("RUBOUT_ASSETS='{}' is not an asset folder (it holds no build.json)", env));
    }
    std::vector<fs::path> tried;
#ifdef __ANDROID__
    // The APK's assets: SDL_RWFromFile opens names relative to them.
    if (IsAssetRoot({})) return {};
    tried.push_back("the APK's assets");
#endif
    if (fs::path exe = ExecutableFolder(); !exe.empty()) {
        for (fs::path candidate : {exe / ".." / "share" / "rubout", exe / "assets"}) {
            candidate = candidate.lexically_normal();
            if (IsAssetRoot(candidate)) return candidate;
            tried.push_back(candidate);
        }
    }
    std::string names;
    for (const fs::path& t : tried) {
        if (!names.empty()) names += ", ";
        names += t.string();
    }
    throw std::runtime_error(
        fmt::format("no asset folder found (tried {}); pass --assets DIR or set RUBOUT_ASSETS",
                    names.empty() ? "nothing: the program's own folder is unknown" : names));
}

}  // namespace engine
