// The game's hub (EventManager), player data (DataManager) and level sequence, wired in code as
// the game scene wires them, over a preference store in a scratch folder: for the tests that run
// one part of the game at a time. A fixture takes the rig as a base, so that its parts read as the
// fixture's own (events, data, sequence, store, dir); the fixture makes its world and SDK itself.
//
// At its end the rig puts every setting back to its default (the part under test, or the test,
// may have set some), then uninstalls and closes the store and removes the folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_manager.h"
#include "app/event_manager.h"
#include "levels/level_sequence.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scratch_prefs.h"

namespace game::testsupport {

class GameRig {
  public:
    // `what` names the tests and starts the scratch folder's name; the sequence holds `levels`
    // entries naming no stage; the hub is initialised and the data store points at both.
    explicit GameRig(std::string_view what, int levels = 0);
    ~GameRig();
    GameRig(const GameRig&) = delete;
    GameRig& operator=(const GameRig&) = delete;

    // The sequence holds `n` new entries, each naming the stage `key`.
    void SetLevels(int n, const std::string& key = {});

    engine::testsupport::ScratchDir dir;
    engine::testsupport::ScratchPrefs store;
    EventManager events;
    LevelSequence sequence;
    std::vector<std::unique_ptr<LevelObject>> entries;  // what the sequence points at
    DataManager data;
};

}  // namespace game::testsupport
