// What the game tells the texture cache about the art of a part of its screen, beneath an object
// (inactive objects too): its images' and sprite renderers' textures. See TextureCache::EndFrame
// for what happens to art off screen on its own.
#pragma once

#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/texture.h"

namespace engine {

// The textures beneath `root`, each once, in the order met.
std::vector<Texture*> ArtBeneath(const GameObject& root);
// A screen left for good: its art gives up its copies now (read again should it show after all).
// Returns how many textures did.
int ReleaseArtBeneath(const GameObject& root);
// A part about to show (a panel a few frames ahead): its released art decodes on the workers.
void PrefetchArtBeneath(const GameObject& root);
// Art that must be ready the moment it shows: the frame sweep leaves it as it is.
void KeepArtBeneathResident(const GameObject& root);

}  // namespace engine
