/*
 * Plays a list of commands against a running world, feeding at most one queued pointer or key
 * event a frame. Each frame, whatever an earlier command left unfinished (a release, a drag, a
 * wait, the automatic player, an `until`) goes first, and new commands are issued only once
 * nothing is left over. Commands that need no frame run back to back until one takes the frame.
 * The pointer position is shared by the pointer commands and the player, so a release lifts where
 * the last of them left the finger. The first failure ends the run with an exit code and a
 * message.
 */
#include "tools/runner/executor.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/trace.h"
#include "engine/platform/app_lifecycle.h"
#include "engine/platform/os.h"

namespace runner {

using engine::PointerPhase;
using engine::Screen;

ScriptExecutor::ScriptExecutor(engine::World& world, std::vector<Command> commands,
                               std::string fileName, Screenshot screenshot)
    : world_(world),
      commands_(std::move(commands)),
      fileName_(std::move(fileName)),
      screenshot_(std::move(screenshot)),
      player_(world) {
    // The listener captures `this`, so the executor has to stay at one address while registered.
    // It only sets a flag; the next frame's PlatformEvents acts on it.
    traceListener_ = engine::Trace::AddListener([this](const engine::Trace::Record& record) {
        if (until_ && !untilMatched_ && UntilMatches(*until_, record)) untilMatched_ = true;
    });
    world_.AddSystem(this);
}

// Both registrations hold a pointer to this object, so they are undone before its members go away.
ScriptExecutor::~ScriptExecutor() {
    world_.RemoveSystem(this);
    engine::Trace::RemoveListener(traceListener_);
}

void ScriptExecutor::Fail(int code, const Command& at, const std::string& problem) {
    finished_ = true;
    exitCode_ = code;
    // Commands made by the runner itself (--autoplay) have no line.
    message_ = at.line > 0 ? fmt::format("{}:{}: {}", fileName_, at.line, problem)
                           : fmt::format("{}: {}", fileName_, problem);
}

// On a miss the run has already failed with code 2 when null comes back, so callers just return.
engine::GameObject* ScriptExecutor::FindObject(const Command& c) {
    engine::GameObject* go = world_.Scenes().FindObject(c.path);
    if (!go) Fail(2, c, fmt::format("no object at '{}' in the loaded scenes", c.path));
    return go;
}

// Tests the carry-overs in a fixed order, and each one that uses the frame returns. A script
// ending in a tap still gets its release, because the run finishes only on a later frame that
// finds nothing pending and no command left.
void ScriptExecutor::PlatformEvents() {
    if (finished_) return;
    engine::InputState& input = world_.GetInput();

    // Commands that span frames carry on first.
    if (releasePending_) {
        releasePending_ = false;
        input.QueuePointer(0, PointerPhase::Up, pointer_);
        return;
    }
    if (keyUpPending_) {
        keyUpPending_ = false;
        input.QueueKey(engine::Key::Back, false);
        return;
    }
    if (dragStep_ < dragFrames_) {
        ++dragStep_;
        // Counting the step before dividing makes the last move land exactly on the target: 4
        // frames give 0.25, 0.5, 0.75 and 1. No release follows, so the finger stays down until a
        // later command lifts it.
        float t = static_cast<float>(dragStep_) / static_cast<float>(dragFrames_);
        pointer_ = dragFrom_ + (dragTo_ - dragFrom_) * t;
        input.QueuePointer(0, PointerPhase::Move, pointer_);
        return;
    }
    if (waitFrames_ > 0) {
        --waitFrames_;
        return;
    }
    if (playing_) {
        if (PlayerStep()) return;
    }
    if (until_) {
        // The match is tested before the bound, so a record that arrives during the last allowed
        // frame still counts.
        if (!untilMatched_) {
            if (untilFrames_ >= until_->frames) {
                Fail(3, *until_,
                     fmt::format("'until {} {}' did not happen within {} frames", until_->traceKind,
                                 until_->traceName, until_->frames));
                return;
            }
            ++untilFrames_;
            return;
        }
        until_ = nullptr;
    }
    while (next_ < commands_.size()) {
        const Command& c = commands_[next_++];
        // The check of `finished_` is needed because a failed screenshot returns false, which
        // would otherwise let the next command run.
        if (Issue(c) || finished_) return;
    }
    finished_ = true;
}

// Cuts a running solve short and takes over the player's error as the run's result. A rub, or a
// run that has already finished, is left alone.
void ScriptExecutor::Interrupt(const std::string& why) {
    if (finished_ || !playing_ || playing_->kind == CommandKind::Rub) return;
    player_.GiveUp(why);
    if (player_.GetStatus() == AutoPlayer::Status::Failed)
        Fail(player_.ErrorCode(), *playing_, player_.Error());
    playing_ = nullptr;
}

// Returns true when this frame is used up. A failure is reported before `playing_` is cleared,
// since the message needs that command's line.
bool ScriptExecutor::PlayerStep() {
    AutoPlayer::Status status = player_.Step();
    if (status == AutoPlayer::Status::Failed) {
        Fail(player_.ErrorCode(), *playing_, player_.Error());
        playing_ = nullptr;
        return true;
    }
    pointer_ = player_.Finger();
    if (status == AutoPlayer::Status::Running) return true;
    playing_ = nullptr;  // done: the next command may use this frame unless this one took it
    return player_.IssuedInput();
}

bool ScriptExecutor::StartPlayer(const Command& c) {
    bool started = false;
    if (c.kind == CommandKind::Rub) {
        RubTarget target;
        target.index = c.index;
        target.path = c.path;
        // A target word other than these three is taken as an erasable object.
        target.kind = c.target == "path"    ? RubTarget::Kind::Path
                      : c.target == "decoy" ? RubTarget::Kind::Decoy
                      : c.target == "block" ? RubTarget::Kind::Block
                                            : RubTarget::Kind::Erasable;
        started = player_.StartRub(target);
    } else {
        started = player_.StartSolve(c.levels);
    }
    if (!started) {
        Fail(player_.ErrorCode(), c, player_.Error());
        return true;
    }
    // Points into `commands_`, as `until_` does, so that list must not change during the run. It
    // is set before the first step because a failing step reads it.
    playing_ = &c;
    // The player's first input goes in this frame.
    return PlayerStep() || finished_;
}

// Returns true when the command takes this frame, false when the next one may still run in it.
bool ScriptExecutor::Issue(const Command& c) {
    engine::InputState& input = world_.GetInput();
    switch (c.kind) {
        case CommandKind::Wait:
            if (c.frames == 0) return false;
            // A wait of 3 leaves 2 here: those two frames pass and the next command is issued on
            // the fourth.
            waitFrames_ = c.frames - 1;  // this frame is the first
            return true;
        case CommandKind::WaitSeconds: {
            // Rounds up at 60 frames a second, so 0.51 s is 30.6 and becomes 31 frames. The small
            // subtraction keeps a product a hair above a whole number from costing an extra frame.
            int frames = static_cast<int>(std::ceil(c.seconds * 60.0 - 1e-9));
            if (frames <= 0) return false;
            waitFrames_ = frames - 1;
            return true;
        }
        case CommandKind::Press:
            pointer_ = Screen::FromTopLeftFraction(c.x, c.y);
            input.QueuePointer(0, PointerPhase::Down, pointer_);
            return true;
        case CommandKind::Move:
            pointer_ = Screen::FromTopLeftFraction(c.x, c.y);
            input.QueuePointer(0, PointerPhase::Move, pointer_);
            return true;
        case CommandKind::Release:
            input.QueuePointer(0, PointerPhase::Up, pointer_);
            return true;
        case CommandKind::Tap:
            pointer_ = Screen::FromTopLeftFraction(c.x, c.y);
            input.QueuePointer(0, PointerPhase::Down, pointer_);
            // Down and up go in separate frames; PlatformEvents queues the up at the start of the
            // next one.
            releasePending_ = true;
            return true;
        case CommandKind::Drag:
            dragFrom_ = pointer_ = Screen::FromTopLeftFraction(c.x, c.y);
            dragTo_ = Screen::FromTopLeftFraction(c.x2, c.y2);
            dragFrames_ = c.frames;
            dragStep_ = 0;
            input.QueuePointer(0, PointerPhase::Down, pointer_);
            return true;
        case CommandKind::Key:
            input.QueueKey(engine::Key::Back, true);
            keyUpPending_ = true;
            return true;
        case CommandKind::Click: {
            engine::GameObject* go = FindObject(c);
            if (!go) return true;
            auto* element = go->GetComponent<engine::ScreenElement>();
            if (!element) {
                Fail(2, c,
                     fmt::format("the object at '{}' is not a UI element on the screen", c.path));
                return true;
            }
            // The centre is read once, so the release goes to the same point even if the element
            // moves in between.
            pointer_ = element->ScreenRect().Center();
            input.QueuePointer(0, PointerPhase::Down, pointer_);
            releasePending_ = true;
            return true;
        }
        case CommandKind::Type: {
            engine::GameObject* go = FindObject(c);
            if (!go) return true;
            auto* target = go->GetComponent<engine::TextEntryTarget>();
            if (!target) {
                Fail(2, c, fmt::format("the object at '{}' is not a text input", c.path));
                return true;
            }
            target->EnterText(c.text);
            return true;
        }
        case CommandKind::Until:
            until_ = &c;
            // The issuing frame counts as the first: with a bound of 3, two more frames pass and
            // the one after them fails with code 3. Clearing the flag below means only records
            // emitted from now on can match.
            untilFrames_ = 1;
            untilMatched_ = false;
            return true;
        case CommandKind::Screenshot: {
            std::string error;
            if (!screenshot_ || !screenshot_(c.file, error))
                Fail(2, c, error.empty() ? "screenshots are not available in this run" : error);
            return false;
        }
        // What the window does with SDL's app events, so a headless run goes the same way.
        case CommandKind::Background:
            engine::AppLifecycle::EnterBackground(world_);
            return false;
        case CommandKind::Foreground:
            engine::AppLifecycle::EnterForeground(world_);
            return false;
        case CommandKind::LowMemory:
            engine::AppLifecycle::LowMemory();
            return false;
        case CommandKind::LoseContext:
            engine::AppLifecycle::LoseGpuContext();
            return false;
        case CommandKind::Quit:
            // Ends the run at once with success, skipping the commands that remain.
            finished_ = true;
            exitCode_ = 0;
            return true;
        case CommandKind::Rub:
        case CommandKind::Solve:
        case CommandKind::SolveAll:
            return StartPlayer(c);
    }
    return false;
}

}  // namespace runner
