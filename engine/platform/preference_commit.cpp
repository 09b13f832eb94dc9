/*
 * Joins the world's systems on construction and commits on each Present; the destructor leaves the
 * world before the last commit.
 */
#include "engine/platform/preference_commit.h"

#include "engine/platform/preferences.h"

namespace engine {

PreferenceFrameCommit::PreferenceFrameCommit(World& world, PreferenceStore& store)
    : world_(world), store_(store) {
    world_.AddSystem(this);
}

PreferenceFrameCommit::~PreferenceFrameCommit() {
    world_.RemoveSystem(this);
    store_.Commit();
}

void PreferenceFrameCommit::Present() {
    store_.Commit();
}

}  // namespace engine
