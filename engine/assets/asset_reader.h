// The one way the game reads files of an asset root. On a desktop the root is a folder (the
// build's build/<preset>/assets, an installed share/rubout); on a phone the assets sit inside the
// APK, where there is no folder to list. So every file is read whole through SDL_RWops
// (SDL_RWFromFile opens APK assets on Android and plain files elsewhere), by its name relative to
// the root, and the root's files are known from its manifest: manifest.json, written by the build
// after every other asset step, {"files": ["addressables.json", "art/ball.png", ...]}. Listing a
// folder of the assets means asking the manifest, never the file system.
//
// Files outside every asset root (the data folder, --trace, --script, screenshots, test fixtures
// given by their own path) are not read here: ReadFileBytes below draws that line in one place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetReader {
  public:
    static constexpr const char* kManifest = "manifest.json";

    // Opens the asset root `root` and reads its manifest. Throws LoadError naming the manifest
    // when it is missing, cannot be read, is malformed or lists a name that is not an asset name.
    // (See AllowRootsWithoutManifest for the one exception.)
    explicit AssetReader(std::filesystem::path root);

    // The reader of `root`, opened once for the whole run and shared. Throws as the constructor.
    static std::shared_ptr<const AssetReader> Of(const std::filesystem::path& root);
    // The reader of an opened root that holds `file` (a path as the root's PathOf makes it),
    // setting `name` to the file's name under the root; nullptr when no opened root holds it.
    static std::shared_ptr<const AssetReader> Holding(const std::filesystem::path& file,
                                                      std::string& name);

    // A folder of an asset root given by its path (the game's <root>/shaders, say): the reader of
    // the opened root that holds it, else of the root just above it (opened now; throws as Of),
    // and the folder's name under that root ("shaders"; empty for the root itself). A root
    // without a manifest (tests only) holds only its own folders this way.
    struct Folder {
        std::shared_ptr<const AssetReader> reader;
        std::string name;
        // The name of `file` in the folder ("shaders" + "sprite.vert" -> "shaders/sprite.vert").
        std::string File(std::string_view file) const;
    };
    static Folder FolderAt(const std::filesystem::path& folder);

    // Empty when `name` is a plain asset-relative name ("art/ball.png"); otherwise why it is not
    // (an absolute path, a ".." or "." part, an empty part, a backslash or NUL byte).
    static std::string CheckName(std::string_view name);

    const std::filesystem::path& Root() const { return root_; }
    // The path of `name` under the root, for messages and as the key of caches.
    std::filesystem::path PathOf(std::string_view name) const;

    // True when the manifest lists the file `name` (false for an invalid name or a folder).
    bool Exists(std::string_view name) const;
    // True when the manifest lists any file inside the folder `folder`.
    bool FolderExists(std::string_view folder) const;
    // The names (relative to the root) of the listed files inside `folder`, at any depth, sorted
    // bytewise; `folder` empty lists them all. Only the manifest is consulted.
    std::vector<std::string> List(std::string_view folder = {}) const;

    // The whole file `name`. Throws LoadError(PathOf(name), "", why): an invalid name, a file the
    // manifest does not list, or a listed file that cannot be opened or read.
    std::vector<uint8_t> Read(std::string_view name) const;
    std::string ReadText(std::string_view name) const;
    // As Read, without throwing: false with `error` set to "<path>: why".
    bool TryRead(std::string_view name, std::vector<uint8_t>& bytes, std::string& error) const;

    // For the test and benchmark programs only, which make asset folders by hand and read the
    // source tree's assets/ (no build writes a manifest there): a root without manifest.json is
    // then taken as it stands on disk, looked up and listed afresh on every question. The game
    // never turns this on, so a root without a manifest fails there as on a phone.
    static void AllowRootsWithoutManifest(bool allow);
    // True for a root read from disk that way.
    bool Unlisted() const { return unlisted_; }

  private:
    std::filesystem::path root_;
    bool unlisted_ = false;
    std::vector<std::string> files_;  // sorted; from the manifest
};

// The bytes of `file`: through the reader of the opened asset root holding it (see Holding),
// else, for a file outside every asset root, straight from the file system. False with `error`
// set to "<path>: why" when it cannot be read.
bool ReadFileBytes(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                   std::string& error);

}  // namespace engine
