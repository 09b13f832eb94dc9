// The benchmarks read asset folders they make by hand, and the source tree's assets/, which no
// build lists in a manifest: they are taken as they stand on disk (see
// AssetReader::AllowRootsWithoutManifest). The game program the soak benchmark starts never does
// this.
#include "engine/assets/asset_reader.h"

namespace {
const bool kAllowed = [] {
    engine::AssetReader::AllowRootsWithoutManifest(true);
    return true;
}();
}  // namespace
