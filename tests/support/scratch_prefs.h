// A preference store for one test: opened as prefs.db in the test's scratch folder and installed
// as the one PlayerPrefs uses while it lives; uninstalled and closed when it goes out of scope.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/platform/preferences.h"

namespace engine::testsupport {

class ScratchPrefs {
  public:
    // Opens <folder>/prefs.db (the folder must exist) and makes PlayerPrefs use it.
    explicit ScratchPrefs(const std::filesystem::path& folder);
    // Makes PlayerPrefs use no store, then closes this one.
    ~ScratchPrefs();
    ScratchPrefs(const ScratchPrefs&) = delete;
    ScratchPrefs& operator=(const ScratchPrefs&) = delete;

    // The store, for writing or reading it past PlayerPrefs; valid while this object lives.
    PreferenceStore& Store() const { return *store_; }
    PreferenceStore* operator->() const { return store_.get(); }

  private:
    std::unique_ptr<PreferenceStore> store_;
};

}  // namespace engine::testsupport
