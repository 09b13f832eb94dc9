// Folders: listings for diagnostics and the folder where progress lives (XDG on a desktop, the
// app's private storage from SDL_GetPrefPath on a phone).
#include <SDL_error.h>
#include <SDL_filesystem.h>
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
            throw std::runtime_error(fmt::format(
                "cannot choose the data folder: the system has none for the app ({})",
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

}  // namespace engine
