/*
 * Checks the sequence as a list, from the entries and text tables it is given, without loading
 * anything itself. Repeats and missing title keys are looked for once, then the titles and win
 * lines once for each shipped language. Problem paths count positions from 0, as the JSON does,
 * while the messages mostly count from 1.
 */
#include "tools/levels/sequence_check.h"

#include <fmt/format.h>

#include <map>

namespace levels {

// The tags serve both as keys of the text tables and as names of the texts files. The list is
// built on the first call and shared by later ones.
const std::vector<std::string>& ShippedLanguageTags() {
    static const std::vector<std::string> tags = {"en", "zh-Hans"};
    return tags;
}

std::vector<Problem> CheckSequenceEntries(const std::vector<SequenceEntry>& entries,
                                          const engine::sdk::TextTables& tables, bool allowRepeats,
                                          const std::string& sequenceFile,
                                          const std::string& textsDir) {
    std::vector<Problem> problems;
    if (!allowRepeats) {
        std::map<std::string, size_t> first;  // level -> first position that lists it
        for (size_t i = 0; i < entries.size(); ++i) {
            // emplace leaves an existing element alone, so at is the first listing: a level at
            // indices 0, 4 and 7 is reported twice, both times as already at position 1.
            auto [at, added] = first.emplace(entries[i].level, i);
            if (!added)
                problems.push_back(
                    {sequenceFile, fmt::format("/levels/{}", i),
                     fmt::format("'{}' is already at position {}; each level may appear once",
                                 entries[i].level, at->second + 1)});
        }
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].loaded && entries[i].titleKey.empty())
            problems.push_back(
                {sequenceFile, fmt::format("/levels/{}", i),
                 fmt::format("'{}' has no title key (localizeID)", entries[i].level)});
    for (const std::string& tag : ShippedLanguageTags()) {
        const std::string file = fmt::format("{}/{}.json", textsDir, tag);
        auto table = tables.find(tag);
        // One problem stands for the whole language, instead of one for each entry.
        if (table == tables.end()) {
            problems.push_back(
                {file, "",
                 "the texts file is missing; every level needs its texts in this language"});
            continue;
        }
        const auto& texts = table->second.texts;
        const auto& lines = table->second.levelDescriptions;
        for (size_t i = 0; i < entries.size(); ++i) {
            const SequenceEntry& e = entries[i];
            // A stage that did not load is reported already; only its win line can be checked.
            if (e.loaded && !e.titleKey.empty() && texts.find(e.titleKey) == texts.end())
                problems.push_back({file, "/texts",
                                    fmt::format("no '{}', the title of '{}' at position {}",
                                                e.titleKey, e.level, i + 1)});
            // Win lines belong to positions, not levels, so a repeated level needs one at each
            // place. Lines beyond the last entry are not looked at.
            if (i >= lines.size() || lines[i].empty())
                problems.push_back(
                    {file, fmt::format("/level_descriptions/{}", i),
                     fmt::format("no win line for position {} ('{}')", i + 1, e.level)});
        }
    }
    return problems;
}

}  // namespace levels
