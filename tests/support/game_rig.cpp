#include "tests/support/game_rig.h"

#include "engine/core/settings.h"

namespace game::testsupport {

GameRig::GameRig(std::string_view what, int levels) : dir(what), store(dir) {
    events.Init();
    data.eventManager = &events;
    data.levelSequence = &sequence;
    SetLevels(levels);
}

GameRig::~GameRig() {
    engine::Settings::ResetToDefaults();
}

void GameRig::SetLevels(int n, const std::string& key) {
    sequence.levels.clear();
    entries.clear();
    for (int i = 0; i < n; ++i) {
        entries.push_back(std::make_unique<LevelObject>());
        entries.back()->level = key;
        sequence.levels.push_back(entries.back().get());
    }
}

}  // namespace game::testsupport
