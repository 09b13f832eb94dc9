/*
 * Plays the game through queued pointer input, for either one rub or a solve of several levels.
 * StartRub or StartSolve sets the run up, then Step is called once a frame and queues that frame's
 * press, move or lift. A rub is planned whole by PlanRub into path_, a list of screen points that
 * StepRub uses up one by one. A solve is a state machine on phase_: wait for a stage, rub its
 * erasables in turn, release, wait for the result, press the next button. Its results come from a
 * trace listener, which sets flags that stay set until BeginLevel or SolveRelease clears them.
 */
#include "tools/runner/auto_player.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "channel/lumo_screens.h"
#include "engine/assets/asset_database.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/trace.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "erasing/erasing_logic.h"
#include "levels/level_manager.h"
#include "levels/level_sequence.h"
#include "tools/runner/sweep_planner.h"
#include "ui/button_controller.h"
#include "ui/rate_us_popup.h"

namespace runner {

using engine::Bounds;
using engine::PointerPhase;
using engine::Vector2;

namespace {

// Failed releases allowed on one erasable before the solve moves on to the next.
constexpr int kAttemptsPerObject = 3;
constexpr int kResultFrames = 30;  // frames a release may take to show its result
// The button is found by object name: if the scene's object were renamed, SolveWaitNextButton
// would find no button and finish the stage directly.
constexpr const char* kNextButtonName = "NextButton";

// Walks the loaded scenes depth first without recursion, inactive objects included, so visitors
// test activity themselves. The walk cannot be stopped early, which is why visitors looking for
// one object keep the first match. Roots are taken last to first, children in their own order:
// with roots A and B, where B holds b1 and b2, the visits are B, b1, b2, A. Children are read
// after the visit, so a visitor must not destroy the object it is given.
template <class F>
void ForEachObject(engine::World& world, F&& visit) {
    std::vector<engine::Transform*> stack;
    for (const auto& scene : world.Scenes().LoadedScenes())
        for (engine::GameObject* root : scene->RootObjects()) stack.push_back(root->transform());
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        visit(*t->gameObject());
        for (int i = t->ChildCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i));
    }
}

// A missing database and a failed load both come back as null, so Resolve can simply be tried
// again on a later frame.
template <class T>
T* FindConfig(const char* key) {
    engine::AssetDatabase* db = engine::AssetDatabase::CurrentOrNull();
    if (!db) return nullptr;
    try {
        return db->Get<T>(key);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

AutoPlayer::AutoPlayer(engine::World& world, GameHandles handles) : world_(world), given_(handles) {
    // The listener captures this, so the destructor has to remove it before the flags it writes
    // are gone.
    traceListener_ = engine::Trace::AddListener([this](const engine::Trace::Record& r) {
        auto kind = r.find("kind");
        auto name = r.find("name");
        // The name must be known to be a string here, because get_ref throws on another JSON type.
        if (kind == r.end() || *kind != "event" || name == r.end() || !name->is_string()) return;
        const std::string& n = name->get_ref<const std::string&>();
        if (n == "OnStepWon") sawStepWon_ = true;
        if (n == "OnLevelWon") sawLevelWon_ = true;
        if (n == "OnAttemptCanceled") sawCanceled_ = true;
        if (n == "OnLevelStarted") sawStarted_ = true;
    });
}

AutoPlayer::~AutoPlayer() {
    engine::Trace::RemoveListener(traceListener_);
}

// ---- finding the game ---------------------------------------------------------------------------

bool AutoPlayer::Resolve() {
    // Starts again from the handles given at construction, so nothing looked up in an earlier
    // scene is carried over.
    game_ = given_;
    if (!game_.data) game_.data = FindConfig<game::DataManager>("DataManager");
    if (!game_.events) game_.events = FindConfig<game::EventManager>("EventManager");
    if (!game_.levels) game_.levels = FindConfig<game::LevelManager>("LevelManager");
    if (!game_.logic) {
        ForEachObject(world_, [&](engine::GameObject& go) {
            if (!game_.logic) game_.logic = go.GetComponent<game::ErasingLogic>();
        });
    }
    // The level manager is not required: without it BeginLevel still works and only the position
    // and key stay unset.
    return game_.data && game_.events && game_.logic;
}

// PlanRub relies on this check before it uses the data, the logic and the main camera without
// testing them again. The empty test matters because all_of is true for an empty list.
bool AutoPlayer::StageInPlay() const {
    if (!game_.data || !game_.logic || !game_.data->GameSegment() || !engine::Camera::Main())
        return false;
    const auto& erasables = game_.data->levelData.ArrayOfErasingSpriteRenderers;
    return !erasables.empty() &&
           std::all_of(erasables.begin(), erasables.end(), [](const auto& r) { return bool(r); });
}

// A won stage has left the game segment but still holds its erasables, with their renderers
// switched off.
bool AutoPlayer::WonStageOnScreen() const {
    if (!game_.data || game_.data->GameSegment()) return false;
    const auto& erasables = game_.data->levelData.ArrayOfErasingSpriteRenderers;
    return !erasables.empty() && std::all_of(erasables.begin(), erasables.end(),
                                             [](const auto& r) { return r && !r->Enabled(); });
}

// The codes become exit statuses: 2 for a command that cannot be carried out, 4 for a level not
// won. Clearing the phase leaves StepSolve nothing to do.
void AutoPlayer::Fail(int code, std::string message) {
    status_ = Status::Failed;
    errorCode_ = code;
    error_ = std::move(message);
    phase_ = Phase::None;
}

// ---- planning -----------------------------------------------------------------------------------

bool AutoPlayer::PlanRub(const RubTarget& target) {
    if (!StageInPlay()) {
        Fail(2, "no stage is in play (wait for 'until event StartGameSegment' first)");
        return false;
    }
    const game::LevelData& d = game_.data->levelData;
    const game::ErasingLogic& logic = *game_.logic;
    // Returns false so that a case can fail and leave in one statement. Index 3 on a stage with
    // one erasable gives "the stage has 1 erasable object; there is no erasable 3".
    auto bad = [&](const char* what, size_t count) {
        Fail(2, fmt::format("the stage has {} {} object{}; there is no {} {}", count, what,
                            count == 1 ? "" : "s", what, target.index));
        return false;
    };
    // A negative index becomes 0 here only to keep the cast in range; the cases test target.index
    // itself and refuse it.
    const size_t i = static_cast<size_t>(std::max(target.index, 0));
    Bounds zone{};
    std::vector<Bounds> forbidden;
    switch (target.kind) {
        case RubTarget::Kind::Erasable:
            if (target.index < 0 || i >= d.ArrayOfErasingSpriteRenderers.size())
                return bad("erasable", d.ArrayOfErasingSpriteRenderers.size());
            zone = logic.ErasableZone(target.index);
            break;
        case RubTarget::Kind::Decoy: {
            // The flag decides whether the list counts: with it off the stage has 0 decoys,
            // whatever the list holds.
            const size_t n =
                d.HasNonPlayableErasingObjects ? d.NonPlayableErasingObjects.size() : 0;
            if (target.index < 0 || i >= n || !d.NonPlayableErasingObjects[i])
                return bad("decoy", n);
            zone = logic.NonPlayableZone(target.index);
            break;
        }
        case RubTarget::Kind::Block: {
            const size_t n = d.HasBlockBounds ? d.BlockBounds.size() : 0;
            if (target.index < 0 || i >= n || !d.BlockBounds[i]) return bad("block", n);
            zone = d.BlockBounds[i]->Bounds();
            break;
        }
        case RubTarget::Kind::Path: {
            engine::GameObject* go = world_.Scenes().FindObject(target.path);
            auto* r = go ? go->GetComponent<engine::SpriteRenderer>() : nullptr;
            if (!r) {
                Fail(2, go ? fmt::format("the object at '{}' has no sprite renderer", target.path)
                           : fmt::format("no object at '{}' in the loaded scenes", target.path));
                return false;
            }
            // The drawn bounds are the fallback. When the renderer is one of the stage's erasables
            // or decoys, its touch zone replaces them, so a target named by path gets the same
            // zone as one named by index.
            zone = r->Bounds();
            for (size_t k = 0; k < d.ArrayOfErasingSpriteRenderers.size(); ++k)
                if (d.ArrayOfErasingSpriteRenderers[k].Get() == r)
                    zone = logic.ErasableZone(static_cast<int>(k));
            for (size_t k = 0;
                 d.HasNonPlayableErasingObjects && k < d.NonPlayableErasingObjects.size(); ++k)
                if (d.NonPlayableErasingObjects[k].Get() == r)
                    zone = logic.NonPlayableZone(static_cast<int>(k));
            break;
        }
    }
    // The brush: the eraser pointer's sprite in world units.
    Vector2 brush{0.5f, 0.5f};
    if (engine::SpriteRenderer* p = logic.pointerSpriteRenderer.Get(); p && p->sprite) {
        const engine::Rect rect = p->sprite->rect();
        const engine::Vector3 scale = p->transform()->LossyScale();
        const float ppu = p->sprite->pixelsPerUnit();
        // Pixels over pixels per unit, times the world scale: a sprite 100 pixels wide at 100
        // pixels per unit and scale 0.5 gives a brush 0.5 units wide. The absolute value keeps a
        // mirrored (negative) scale from giving a negative size.
        brush = {std::abs(rect.width / ppu * scale.x), std::abs(rect.height / ppu * scale.y)};
    }
    // Rubbing an erasable object keeps the brush, however it is tilted, off the forbidden areas.
    if (target.kind == RubTarget::Kind::Erasable && d.HasBlockBounds)
        for (const auto& b : d.BlockBounds)
            if (b) forbidden.push_back(b->Bounds());
    // The forbidden list is empty for the other target kinds, even for a path that leads to an
    // erasable, so those plans take no account of the blocks.
    const std::vector<Vector2> brushPath = PlanBrushPath({zone, brush, std::move(forbidden)});
    if (brushPath.empty()) {
        Fail(2, "every place of the target's touch zone puts the brush on a forbidden area");
        return false;
    }
    // Finger positions: the brush sits one world unit above the finger.
    const engine::Camera& cam = *engine::Camera::Main();
    path_.clear();
    path_.reserve(brushPath.size());
    for (Vector2 at : brushPath) {
        // For the brush to be at (2, 5) the finger goes to (2, 4), which is then turned into
        // pixels. The conversion uses the camera as it stands now: if the camera moved during the
        // rub, the points would no longer match the zone.
        const engine::Vector3 s = cam.WorldToScreenPoint({at.x, at.y - 1.0f, 0});
        path_.push_back({s.x, s.y});
    }
    pathAt_ = 0;
    return true;
}

// ---- input --------------------------------------------------------------------------------------

void AutoPlayer::Press(Vector2 at) {
    // Kept because Lift releases at the last finger position instead of taking one.
    finger_ = at;
    issued_ = true;
    world_.GetInput().QueuePointer(0, PointerPhase::Down, at);
    pressed_ = true;
}

void AutoPlayer::Lift() {
    issued_ = true;
    world_.GetInput().QueuePointer(0, PointerPhase::Up, finger_);
    pressed_ = false;
}

void AutoPlayer::Move(Vector2 at) {
    finger_ = at;
    issued_ = true;
    world_.GetInput().QueuePointer(0, PointerPhase::Move, at);
}

// Queues one point a call and returns true only on the call after the last point, which queues
// nothing. A path of three points gives false three times, then true, so the caller may use that
// fourth frame for a lift.
bool AutoPlayer::StepRub() {
    if (pathAt_ >= path_.size()) return true;
    const Vector2 at = path_[pathAt_++];
    if (!pressed_)
        Press(at);
    else
        Move(at);
    return false;
}

// ---- starting -----------------------------------------------------------------------------------

bool AutoPlayer::StartRub(const RubTarget& target) {
    status_ = Status::Running;
    error_.clear();
    solving_ = false;
    if (!Resolve()) {
        Fail(2, "the game scene is not loaded (no erasing gameplay to rub on)");
        return false;
    }
    if (!PlanRub(target)) return false;
    // A finger already down is taken over: the rub then starts with a move, not a second press.
    // Step reports Done without lifting, so the press can go on into the next command.
    pressed_ = world_.GetInput().PointerHeld();
    phase_ = Phase::RubMove;
    return true;
}

bool AutoPlayer::StartSolve(int levels) {
    status_ = Status::Running;
    error_.clear();
    solving_ = true;
    finishingOnly_ = false;
    // A count below 1 is played as one level.
    levelsLeft_ = std::max(levels, 1);
    levelFrames_ = 0;
    phase_ = Phase::WaitStage;
    pressed_ = world_.GetInput().PointerHeld();
    if (pressed_) {  // a solve begins with the finger up
        // The press may have come from elsewhere, so the place to lift at is read from the input,
        // not from an earlier finger_.
        finger_ = world_.GetInput().PointerPosition();
        Lift();
        liftedAtStart_ = true;
    }
    return true;
}

// ---- the frame ----------------------------------------------------------------------------------

AutoPlayer::Status AutoPlayer::Step() {
    if (liftedAtStart_) {  // the lift of StartSolve took this frame
        // Returns before issued_ is cleared, so the lift queued by StartSolve still counts as this
        // frame's input and nothing else is queued on top of it.
        liftedAtStart_ = false;
        return status_;
    }
    issued_ = false;
    if (status_ != Status::Running) return status_;
    // A solve's frames count from its start, whatever holds the level up (a stage that never
    // loads, a start screen that never goes).
    if (solving_ && OutOfFrames()) return status_;
    if (StartScreenInTheWay()) return status_;
    if (!solving_) {
        if (StepRub()) status_ = Status::Done;
        // The last input was issued on the previous frame; this frame is free for what follows.
        return status_;
    }
    StepSolve();
    return status_;
}

// Needs game_.data, so Resolve must have found it first. Besides filling the report it restarts
// the object and attempt counters for the stage.
void AutoPlayer::BeginLevel() {
    report_ = {};
    report_.levelNum = game_.data->LevelNum();
    if (game_.levels) {
        report_.position = game_.levels->CurIndex();
        const auto& seq = game_.levels->levelSequence;
        // A position outside the sequence, or an empty entry, leaves the key empty; EndLevel then
        // prints "?".
        if (report_.position >= 0 && static_cast<size_t>(report_.position) < seq.size() &&
            seq[static_cast<size_t>(report_.position)])
            report_.key = seq[static_cast<size_t>(report_.position)]->level;
    }
    const game::LevelData& d = game_.data->levelData;
    report_.erasables = static_cast<int>(d.ArrayOfErasingSpriteRenderers.size());
    report_.decoys =
        d.HasNonPlayableErasingObjects ? static_cast<int>(d.NonPlayableErasingObjects.size()) : 0;
    report_.forbidden = d.HasBlockBounds ? static_cast<int>(d.BlockBounds.size()) : 0;
    objectAt_ = 0;
    attempts_ = 0;
    // A win flag left from the level before would end this one at once; sawLevelWon_ is cleared
    // nowhere else.
    sawLevelWon_ = sawStepWon_ = sawCanceled_ = false;
}

// The report goes out before the failure is recorded. A win leaves the status running, and the
// caller chooses the next phase.
void AutoPlayer::EndLevel(bool won, const std::string& why) {
    report_.won = won;
    report_.frames = levelFrames_;
    if (onLevel) onLevel(report_);
    if (!won)
        Fail(4,
             fmt::format("level {} (sequence position {}, '{}') was not won {}", report_.levelNum,
                         report_.position, report_.key.empty() ? "?" : report_.key,
                         why.empty() ? fmt::format("within {} frames", kLevelFrameBudget) : why));
}

void AutoPlayer::GiveUp(const std::string& why) {
    if (status_ != Status::Running || !solving_) return;
    if (pressed_) Lift();
    // Must come before EndLevel, whose Fail resets the phase that NameWaitedLevel tests.
    NameWaitedLevel();
    EndLevel(false, why);
}

// BeginLevel has not run while the solve still waits for a stage, so the report is blank. This
// fills it from the game data, if there is any, so that the failure names the level.
void AutoPlayer::NameWaitedLevel() {
    if (phase_ != Phase::WaitStage || !report_.key.empty()) return;
    if (!game_.data) Resolve();
    if (game_.data) BeginLevel();
}

// The rate-us pop-up blocks the screen while it is presented: a player closes it with its close
// button once that is usable, and so does the automatic player before it presses anything (press
// one frame, lift the next).
bool AutoPlayer::PopUpInTheWay() {
    // The second half of a click: the press was queued on an earlier call and this one only lifts.
    // True means that the pop-up has taken the frame and the caller must queue nothing more.
    if (closingPopUp_) {
        Lift();
        closingPopUp_ = false;
        return true;
    }
    game::RateUsPopup* popup = nullptr;
    ForEachObject(world_, [&](engine::GameObject& go) {
        if (popup || !go.ActiveInHierarchy()) return;
        auto* p = go.GetComponent<game::RateUsPopup>();
        if (p && p->_canvasGroup && p->_canvasGroup->blocksRaycasts) popup = p;
    });
    if (!popup) return false;
    game::ButtonController* close = popup->m_closeButton.Get();
    // The button is pressed only when fully opaque and accepting input, so a click is not spent on
    // a pop-up that is still fading in.
    if (close && close->_image && close->_image->raycastTarget && close->_image->color.a >= 1 &&
        popup->_canvasGroup->interactable && popup->_canvasGroup->alpha >= 1) {
        Press(close->gameObject()->GetComponent<engine::RectTransform>()->ScreenRect().Center());
        closingPopUp_ = true;
    }
    // Also true when nothing was pressed, which makes the solve wait until the close button is
    // usable.
    return true;
}

// The channel edition's start screen covers the game screen until its start button is pressed:
// the automatic player presses it first, as a player would (lifting a held finger before, and
// lifting on the next frame).
bool AutoPlayer::StartScreenInTheWay() {
    if (pressingStart_) {
        Lift();
        pressingStart_ = false;
        return true;
    }
    engine::Button* start = nullptr;
    ForEachObject(world_, [&](engine::GameObject& go) {
        if (start || !go.ActiveInHierarchy()) return;
        auto* screen = go.GetComponent<game::LumoStartUI>();
        if (screen && screen->Enabled() && screen->startBtn) start = screen->startBtn.Get();
    });
    if (!start || !start->gameObject()->ActiveInHierarchy()) return false;
    // With a finger down the sequence takes three frames: lift, press, lift. If the screen is
    // still there afterwards, it is pressed again on the next frame.
    if (pressed_) {
        Lift();
        return true;
    }
    Press(start->gameObject()->GetComponent<engine::RectTransform>()->ScreenRect().Center());
    pressingStart_ = true;
    return true;
}

bool AutoPlayer::OutOfFrames() {
    ++levelFrames_;
    // The count is not reset by the win, and the limit doubles instead: a level won at frame 100
    // has twice the budget less 100 frames left for its next button.
    const bool winning = phase_ == Phase::WaitNextButton || phase_ == Phase::NextButtonUp;
    if (winning && levelFrames_ > 2 * kLevelFrameBudget) {
        Fail(4,
             fmt::format("level {} was won but the next button did not come up", report_.levelNum));
        return true;
    }
    if (winning || levelFrames_ <= kLevelFrameBudget) return false;
    if (pressed_) Lift();
    NameWaitedLevel();
    EndLevel(false);
    return true;
}

void AutoPlayer::StepSolve() {
    // Finishes a click on the pop-up before any phase runs. New pop-ups are looked for only in
    // SolveNextObject and SolveWaitNextButton, so a rub under way is not interrupted.
    if (closingPopUp_ && PopUpInTheWay()) return;
    // A step returns true when the next one may run in the same frame, hence the fallthroughs.
    // When a stage comes into play, a single frame can plan the first object and press its first
    // point; when the path is used up, the same frame queues the release.
    switch (phase_) {
        case Phase::WaitStage:
            if (!SolveWaitStage()) return;
            [[fallthrough]];
        case Phase::NextObject:
            if (!SolveNextObject()) return;
            [[fallthrough]];
        case Phase::RubMove:
            if (!SolveRub()) return;
            [[fallthrough]];
        case Phase::Release:
            SolveRelease();
            return;
        case Phase::WaitResult:
            SolveWaitResult();
            return;
        case Phase::WaitNextButton:
            if (!SolveWaitNextButton()) return;
            [[fallthrough]];
        case Phase::NextButtonUp:
            SolveNextLevel();
            return;
        default:
            return;
    }
}

// Tested both before an object is chosen and while a result is awaited, since the win may be
// announced in either phase.
bool AutoPlayer::EndWonLevel() {
    if (!sawLevelWon_) return false;
    EndLevel(true);
    phase_ = Phase::WaitNextButton;
    return true;
}

bool AutoPlayer::SolveWaitStage() {
    if (!Resolve()) return false;
    if (WonStageOnScreen()) {  // won before this solve began: only move on from it
        // Makes SolveNextLevel leave levelsLeft_ alone, so a level won earlier does not count as
        // one of those asked for.
        finishingOnly_ = true;
        phase_ = Phase::WaitNextButton;
        return false;
    }
    if (!StageInPlay()) return false;
    BeginLevel();
    phase_ = Phase::NextObject;
    return true;
}

bool AutoPlayer::SolveNextObject() {
    if (EndWonLevel()) return false;
    const auto& erasables = game_.data->levelData.ArrayOfErasingSpriteRenderers;
    // Passes over erasables that are gone or switched off, which need no rubbing.
    while (static_cast<size_t>(objectAt_) < erasables.size() &&
           !(erasables[static_cast<size_t>(objectAt_)] &&
             erasables[static_cast<size_t>(objectAt_)]->Enabled()))
        ++objectAt_;
    if (static_cast<size_t>(objectAt_) >= erasables.size())
        return false;  // waits for the win or the budget
    if (PopUpInTheWay()) return false;
    if (!PlanRub({RubTarget::Kind::Erasable, objectAt_, {}})) {
        // An object that cannot be rubbed without a spoiler: the level is not won.
        status_ = Status::Running;
        // PlanRub has just recorded a failure with code 2. Setting the status back and spending
        // the whole budget makes the next Step count one frame past the limit, so OutOfFrames
        // reports the level as not won, with code 4.
        levelFrames_ = kLevelFrameBudget;
        return false;
    }
    phase_ = Phase::RubMove;
    return true;
}

bool AutoPlayer::SolveRub() {
    if (StepRub()) return true;
    // Counts the frames that queue a point; SolveRelease adds its own, so a path of three points
    // counts as 4 rubbing frames.
    ++report_.rubFrames;
    return false;
}

void AutoPlayer::SolveRelease() {
    ++report_.rubFrames;  // the release frame ends the press
    // Cleared before the lift so that only what follows this release is taken as its result.
    // sawLevelWon_ is kept, since a level win counts whenever it came.
    sawStepWon_ = sawCanceled_ = false;
    Lift();
    waitFrames_ = 0;
    phase_ = Phase::WaitResult;
}

void AutoPlayer::SolveWaitResult() {
    const auto& erasables = game_.data->levelData.ArrayOfErasingSpriteRenderers;
    const auto& r = erasables[static_cast<size_t>(objectAt_)];
    if (EndWonLevel()) return;
    // The renderer is checked as well as the event: an erasable that is gone or switched off
    // counts as done even if no step win was seen.
    if (sawStepWon_ || !r || !r->Enabled()) {
        ++objectAt_;
        attempts_ = 0;
        phase_ = Phase::NextObject;
        return;
    }
    // A release with no answer counts as a failed attempt on the 31st check. The next attempt goes
    // back through NextObject and plans the path afresh.
    if (sawCanceled_ || ++waitFrames_ > kResultFrames) {
        if (++attempts_ >= kAttemptsPerObject) {
            ++objectAt_;  // give this one up; the level then runs out of frames
            attempts_ = 0;
        }
        phase_ = Phase::NextObject;
    }
}

bool AutoPlayer::SolveWaitNextButton() {
    // The game screen's next button once it exists; until then the level ends directly.
    engine::GameObject* button = nullptr;
    bool exists = false;
    ForEachObject(world_, [&](engine::GameObject& go) {
        if (go.Name() != kNextButtonName) return;
        // Set for an inactive button too, which tells a button that is not up yet (wait) from a
        // scene that has none (finish the stage here).
        exists = true;
        if (!button && go.ActiveInHierarchy() && go.GetComponent<engine::ScreenElement>())
            button = &go;
    });
    if (!exists) {
        game_.events->erasingEvents->FinishStage();
        return true;
    }
    if (!button) return false;  // the win presentation is still on
    if (PopUpInTheWay()) return false;
    Press(button->GetComponent<engine::ScreenElement>()->ScreenRect().Center());
    // The lift follows on the next frame, in SolveNextLevel.
    phase_ = Phase::NextButtonUp;
    return false;
}

void AutoPlayer::SolveNextLevel() {
    if (phase_ == Phase::NextButtonUp) Lift();  // not when the level ended without a button
    // Each level gets a full budget, and the blank report lets NameWaitedLevel see that the next
    // level has not been named yet.
    levelFrames_ = 0;
    report_ = {};
    if (finishingOnly_) {
        finishingOnly_ = false;
        phase_ = Phase::WaitStage;
    } else if (--levelsLeft_ <= 0) {
        // Asked for 2 levels, the first pass leaves 1 and waits for another stage; the second
        // leaves 0 and ends the solve.
        status_ = Status::Done;
        phase_ = Phase::None;
    } else {
        phase_ = Phase::WaitStage;
    }
}

}  // namespace runner
