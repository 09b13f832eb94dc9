// The one error type of asset loading: names the file, the JSON path inside it (a JSON pointer
// such as "/children/0/components/1/sortingOrder") and what was expected there.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class LoadError : public std::runtime_error {
  public:
    LoadError(std::string file, std::string jsonPath, std::string problem)
        : std::runtime_error(Compose(file, jsonPath, problem)),
          file_(std::move(file)),
          jsonPath_(std::move(jsonPath)),
          problem_(std::move(problem)) {}

    const std::string& File() const { return file_; }
    const std::string& JsonPath() const { return jsonPath_; }  // "" when the file as a whole
    const std::string& Problem() const { return problem_; }

  private:
    static std::string Compose(const std::string& file, const std::string& path,
                               const std::string& problem) {
        std::string s = file;
        if (!path.empty()) s += " at " + path;
        return s + ": " + problem;
    }
    std::string file_, jsonPath_, problem_;
};

}  // namespace engine
