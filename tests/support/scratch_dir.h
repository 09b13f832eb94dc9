// A scratch folder for one test: made fresh under the system temporary folder with a name of
// its own (the process, the test and a running number), removed with everything in it when it
// goes out of scope.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::testsupport {

class ScratchDir {
  public:
    // Makes the folder; `what` names the tests it serves and starts the folder's name.
    explicit ScratchDir(std::string_view what);
    // Removes the folder and everything in it; a failure to remove is ignored.
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder; valid while this object lives.
    const std::filesystem::path& Path() const { return path_; }
    // The folder, where a path is asked for.
    operator const std::filesystem::path&() const { return path_; }
    // `relative` inside the folder.
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }
    // Writes `text` to `relative` inside the folder, making its parent folders; the file's path.
    std::filesystem::path Write(const std::filesystem::path& relative, std::string_view text) const;

  private:
    std::filesystem::path path_;
};

}  // namespace engine::testsupport
