// Commits the preference store at the end of every frame of a world: the sets of one frame reach
// the disk together in one transaction, and a frame costs at most one flush. What is left when
// the commit goes away is committed then.
#pragma once

#include "engine/core/world.h"

namespace engine {

class PreferenceStore;

class PreferenceFrameCommit : public FrameSystem {
  public:
    // Joins `world`'s frame; both must outlive this object.
    PreferenceFrameCommit(World& world, PreferenceStore& store);
    ~PreferenceFrameCommit() override;
    PreferenceFrameCommit(const PreferenceFrameCommit&) = delete;
    PreferenceFrameCommit& operator=(const PreferenceFrameCommit&) = delete;

    // The last step of the frame.
    void Present() override;

  private:
    World& world_;
    PreferenceStore& store_;
};

}  // namespace engine
