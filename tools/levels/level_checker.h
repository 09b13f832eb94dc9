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
std::vector<Problem> CheckLevels(const std::filesystem::path& assets,
                                 const std::filesystem::path& generated,
                                 const CheckOptions& options = {});

// More rubbing than this (frames with the finger down, at 60 a second) is more than a player
// should be asked for: about ten seconds.
constexpr int kRubbingFramesWarning = 600;

// How the automatic player did on one level of the sequence.
struct PlayedLevel {
    int position = 0;
    std::string key;
    bool won = false;
    int frames = 0, rubFrames = 0;
    int erasables = 0, decoys = 0, forbidden = 0;
};

// Plays the whole sequence from fresh progress with the runner's automatic player, in this
// process, on the null device or (gpu) on the offscreen GPU device at a small back buffer; one
// problem when a level is not won in time. `played` receives every level it played.
std::vector<Problem> PlayLevels(const std::filesystem::path& assets,
                                const std::filesystem::path& generated, bool gpu,
                                std::vector<PlayedLevel>& played);

// One line a played level: what it is made of, its frames and its rubbing; then a warning line
// for each level that needs more than about ten seconds of rubbing.
std::string DescribePlayed(const std::vector<PlayedLevel>& played);

// `rubout-levels check [--assets DIR] [--gpu] [--allow-repeats]`: the checks above, then (when they
// pass) PlayLevels; prints the played levels and every problem, returns 0 when there is no problem
// (warnings do not fail), 1 when there are, 2 for a bad command line.
int RunLevelTool(int argc, char** argv);

}  // namespace levels
