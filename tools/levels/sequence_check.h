// The sequence-wide checks of the level checker: every entry names its own level (a level listed
// twice would be played twice in a lap), and every level has its title and its win line in each
// language the game ships.
#pragma once

#include <string>
#include <vector>

#include "engine/sdk/texts.h"
#include "tools/levels/level_checker.h"

namespace levels {

// One entry of the sequence, as the checker found it.
struct SequenceEntry {
    std::string level;     // the entry's stage template key ("stages/level07")
    std::string titleKey;  // its StageComponent's localizeID; "" when the stage has none
    bool loaded = true;    // false when the stage did not load (its title is then unknown)
};

// The languages every level needs texts in (tags of assets/texts/<tag>.json).
const std::vector<std::string>& ShippedLanguageTags();

// Problems of `entries` (position i is entries[i]) against the text tables: a level listed again
// (unless `allowRepeats`), a missing texts file, a title key missing from a table, a missing or
// empty win line at a position. `sequenceFile` and `textsDir` name the files in the problems.
std::vector<Problem> CheckSequenceEntries(const std::vector<SequenceEntry>& entries,
                                          const engine::sdk::TextTables& tables, bool allowRepeats,
                                          const std::string& sequenceFile,
                                          const std::string& textsDir);

}  // namespace levels
