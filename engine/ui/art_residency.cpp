#include "engine/ui/art_residency.h"

#include <algorithm>

#include "engine/render/sprite_renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/ui/image.h"

namespace engine {

std::vector<Texture*> ArtBeneath(const GameObject& root) {
    std::vector<Texture*> out;
    auto add = [&out](const std::shared_ptr<Sprite>& sprite) {
        Texture* t = sprite ? sprite->texture() : nullptr;
        if (t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    };
    for (const Image* image : root.GetComponentsInChildren<Image>(true)) add(image->sprite);
    for (const SpriteRenderer* r : root.GetComponentsInChildren<SpriteRenderer>(true))
        add(r->sprite);
    return out;
}

int ReleaseArtBeneath(const GameObject& root) {
    int released = 0;
    for (Texture* t : ArtBeneath(root)) released += t->ReleaseCopies() ? 1 : 0;
    return released;
}

void PrefetchArtBeneath(const GameObject& root) {
    for (Texture* t : ArtBeneath(root)) TextureCache::Instance().Prefetch(*t);
}

void KeepArtBeneathResident(const GameObject& root) {
    for (Texture* t : ArtBeneath(root)) t->SetKeepResident(true);
}

}  // namespace engine
