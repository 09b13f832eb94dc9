// The level checker: loads the level sequence and every stage template it names, instantiates
// each on a null graphics device and checks the authoring rules and sprite conventions, and that
// the sequence is long enough to be played in laps; then that the automatic player wins it all.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace levels {

struct Problem {
    std::string file;        // the template (or data) file
    std::string objectPath;  // "" when the file as a whole
    std::string problem;
};

struct CheckOptions {
    // Lets the sequence list a level more than once (while the sequence still repeats levels as
    // stand-ins for positions that have no level of their own yet).
    bool allowRepeats = false;
};

// Every problem of the sequence and its stages in the assets folders, and of the levels' texts.
std::vector<Problem> CheckLevels(const std::filesystem::path& assets, const std::filesystem::path& generated,
                                 const CheckOptions& options = {});

// Plays the whole sequence from fresh progress with the runner's automatic player (in this
// process, on the null device); one problem when a level is not won in time. Prints its lines.
std::vector<Problem> PlayLevels(const std::filesystem::path& assets, const std::filesystem::path& generated);

// `rubout-levels check [--assets DIR] [--allow-repeats]`: the checks above, then (when they pass) PlayLevels;
// prints every problem, returns 0 when there is none, 1 when there are, 2 for a bad command line.
int RunLevelTool(int argc, char** argv);

}  // namespace levels
