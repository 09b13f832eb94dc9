#include "fuzz/fuzz_targets.h"

namespace fuzzing {

const std::vector<FuzzTarget>& FuzzTargets() {
    static const std::vector<FuzzTarget> targets = [] {
        std::vector<FuzzTarget> all;
        AddByteTargets(all);
        AddAssetTargets(all);
        return all;
    }();
    return targets;
}

const FuzzTarget* FindFuzzTarget(std::string_view name) {
    for (const FuzzTarget& t : FuzzTargets())
        if (t.name == name) return &t;
    return nullptr;
}

}  // namespace fuzzing
