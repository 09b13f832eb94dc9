// Runs a parsed script against a world: at the start of each frame it issues the input of the
// commands due in that frame. Each input command takes one frame (press, move, release, key
// down, type), tap/click/key take two (down, then up), drag takes 1 + N, wait N takes N,
// `until` runs until its trace record arrives; screenshot and quit take none; `rub`, `solve` and
// `solve-all` issue one pointer input a frame through the automatic player until they are done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "tools/runner/auto_player.h"
#include "tools/runner/script.h"

namespace runner {

class ScriptExecutor : public engine::FrameSystem {
  public:
    // `screenshot` writes the last frame to a file; false and a message on failure.
    using Screenshot = std::function<bool(const std::string& file, std::string& error)>;

    ScriptExecutor(engine::World& world, std::vector<Command> commands, std::string fileName,
                   Screenshot screenshot);
    ~ScriptExecutor() override;

    void PlatformEvents() override;

    // The script has ended (ran out, quit, or failed); ExitCode tells how.
    bool Finished() const { return finished_; }
    int ExitCode() const { return exitCode_; }
    const std::string& Message() const { return message_; }
    // The run ends before the script: a solve in progress counts as not won (status 4), with
    // `why` in its message; other commands just stop.
    void Interrupt(const std::string& why);
    // Told about every level a `solve` or `solve-all` plays (the runner's --autoplay prints it).
    void SetLevelReporter(std::function<void(const LevelReport&)> report) {
        player_.onLevel = std::move(report);
    }

  private:
    void Fail(int code, const Command& at, const std::string& problem);
    bool Issue(const Command& c);  // true when the command took this frame
    engine::GameObject* FindObject(const Command& c);
    bool StartPlayer(const Command& c);  // rub, solve, solve-all
    bool PlayerStep();                   // true when the player took this frame

    engine::World& world_;
    std::vector<Command> commands_;
    std::string fileName_;
    Screenshot screenshot_;
    size_t next_ = 0;
    bool finished_ = false;
    int exitCode_ = 0;
    std::string message_;

    engine::Vector2 pointer_{};
    int waitFrames_ = 0;
    bool releasePending_ = false;
    bool keyUpPending_ = false;
    int dragFrames_ = 0, dragStep_ = 0;
    engine::Vector2 dragFrom_{}, dragTo_{};
    const Command* until_ = nullptr;
    int untilFrames_ = 0;
    bool untilMatched_ = false;
    int traceListener_ = 0;
    AutoPlayer player_;
    const Command* playing_ = nullptr;  // the rub or solve the player is running
};

}  // namespace runner
