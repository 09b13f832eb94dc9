// The per-test preference store.
#include "tests/support/scratch_prefs.h"

namespace engine::testsupport {

ScratchPrefs::ScratchPrefs(const std::filesystem::path& folder)
    : store_(PreferenceStore::Open(folder / "prefs.db")) {
    PlayerPrefs::Use(store_.get());
}

ScratchPrefs::~ScratchPrefs() {
    PlayerPrefs::Use(nullptr);
    store_.reset();
}

}  // namespace engine::testsupport
