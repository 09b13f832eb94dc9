// The automatic player behind the runner's `rub`, `solve` and `solve-all` commands and
// `rubout --autoplay`: it plays the erasing gameplay through the same pointer queue as a finger,
// one input a frame. A rub presses on the target's touch zone and sweeps it in a serpentine
// (lanes half a brush apart, planned in sweep_planner.h), keeping the brush clear of the stage's
// forbidden areas; a solve
// rubs every erasable object still on the picture, in order, and moves on to the next level.
// It only reads the game's state to plan and to see results; it never changes it, except that
// it finishes a won level through the erasing events while the game screen has no next button.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/render/sprite.h"

namespace game {
class DataManager;
class EventManager;
class ErasingLogic;
class LevelManager;
}  // namespace game

namespace runner {

// What a rub sweeps: an erasable object, a decoy or a forbidden area of the stage on screen (by
// index into its description), or the sprite renderer of the object at a scene path.
struct RubTarget {
    enum class Kind { Erasable, Decoy, Block, Path } kind = Kind::Erasable;
    int index = 0;     // Erasable, Decoy, Block
    std::string path;  // Path
};

// One played level, as `--autoplay` prints it.
struct LevelReport {
    int levelNum = 0;  // the number shown to the player (before the win)
    int position = 0;  // position in the level sequence
    std::string key;   // addressable key of the stage template
    bool won = false;
    int frames = 0;  // from the start of its solve to the win (or to giving up)
    // Rubbing: the frames in which the finger was down sweeping an erasable object, from each
    // press to its release (waiting for results and pressing buttons are not rubbing).
    int rubFrames = 0;
    // What the stage is made of, as played (after its language variant is chosen).
    int erasables = 0, decoys = 0, forbidden = 0;
};

// The game objects the player reads. Empty fields are found in the running game: the assets
// "DataManager", "EventManager" and "LevelManager", and the ErasingLogic of the loaded scenes.
struct GameHandles {
    game::DataManager* data = nullptr;
    game::EventManager* events = nullptr;
    game::LevelManager* levels = nullptr;
    game::ErasingLogic* logic = nullptr;
};

class AutoPlayer {
  public:
    // A level not won within this many frames of its solve is given up.
    static constexpr int kLevelFrameBudget = 3000;

    enum class Status { Idle, Running, Done, Failed };

    explicit AutoPlayer(engine::World& world, GameHandles handles = {});
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    // Starts a rub that stays pressed at its end. False and Error() when it cannot run (no stage
    // in play, an index out of range, a path with no sprite renderer).
    bool StartRub(const RubTarget& target);
    // Starts solving `levels` levels in a row (waits for a stage to come into play first).
    bool StartSolve(int levels);

    // Ends a running solve as not won (status 4), reporting the level it was playing or waiting
    // for; `why` completes "level ... was not won" (e.g. "before the run's --frames bound").
    void GiveUp(const std::string& why);

    // Issues this frame's input; call once a frame, at its start, while Running.
    Status Step();
    Status GetStatus() const { return status_; }
    // Why the last start or step failed; ErrorCode is 2 (cannot run) or 4 (a level not won).
    const std::string& Error() const { return error_; }
    int ErrorCode() const { return errorCode_; }
    // Where the finger is (back-buffer pixels, origin bottom left), and whether the last Step
    // queued an input.
    engine::Vector2 Finger() const { return finger_; }
    bool IssuedInput() const { return issued_; }

    // Called after each level a solve plays (won or given up).
    std::function<void(const LevelReport&)> onLevel;

  private:
    enum class Phase {
        None,
        RubPress,
        RubMove,
        RubHold,  // a rub
        WaitStage,
        NextObject,
        Release,
        WaitResult,  // a solve
        WaitNextButton,
        NextButtonUp,
        WaitNextStage,
    };

    bool Resolve();
    bool StageInPlay() const;
    bool WonStageOnScreen() const;  // won, waiting for the next button
    bool PlanRub(const RubTarget& target);
    void Press(engine::Vector2 brush);
    void Move(engine::Vector2 brush);
    void Lift();
    void Fail(int code, std::string message);
    void BeginLevel();
    void EndLevel(bool won, const std::string& why = "");
    void NameWaitedLevel();  // a stage that never came into play: the level it was to show
    // A solve, one function a phase; each returns true when the next phase starts this frame.
    void StepSolve();
    bool SolveWaitStage();
    bool SolveNextObject();
    bool SolveRub();
    void SolveRelease();
    void SolveWaitResult();
    bool SolveWaitNextButton();
    void SolveNextLevel();
    bool EndWonLevel();          // the level was won: true when it ended it
    bool OutOfFrames();          // counts this frame of the solve; true when it ended the level
    bool StepRub();              // true when the rub has reached its end
    bool PopUpInTheWay();        // a presented pop-up covers the screen (closed once it can be)
    bool StartScreenInTheWay();  // the channel's start screen is up (its start button is pressed)

    engine::World& world_;
    GameHandles given_, game_;
    Status status_ = Status::Idle;
    std::string error_;
    int errorCode_ = 0;
    Phase phase_ = Phase::None;
    bool solving_ = false;

    // The rub in progress: finger positions (screen pixels), one a frame; held frames after.
    std::vector<engine::Vector2> path_;
    size_t pathAt_ = 0;
    engine::Vector2 finger_{};
    bool pressed_ = false;
    bool issued_ = false;
    bool liftedAtStart_ = false;
    bool finishingOnly_ = false;
    bool closingPopUp_ = false;   // the pointer is down on a pop-up's close button
    bool pressingStart_ = false;  // the pointer is down on the start screen's start button

    // The solve in progress.
    int levelsLeft_ = 0;
    int levelFrames_ = 0;
    int objectAt_ = 0;
    int attempts_ = 0;
    int waitFrames_ = 0;
    LevelReport report_{};
    int traceListener_ = 0;
    bool sawStepWon_ = false, sawLevelWon_ = false, sawCanceled_ = false, sawStarted_ = false;
};

}  // namespace runner
