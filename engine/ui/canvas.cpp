#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> all;
    return all;
}

void Walk(GameObject* go, Canvas* canvas, CanvasGroup::Effect inherited,
          std::vector<CanvasItem>& out) {
    if (!go->ActiveSelf()) return;
    CanvasGroup::Effect e = inherited;
    for (const auto& c : go->Components()) {
        auto* g = ComponentCast<CanvasGroup>(c.get());
        if (!g || !g->Enabled()) continue;
        if (g->ignoreParentGroups) e = {};
        e.alpha *= std::clamp(g->alpha.get(), 0.0f, 1.0f);
        e.interactable = e.interactable && g->interactable;
        e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
    }
    for (const auto& c : go->Components()) {
        auto* g = ComponentCast<Graphic>(c.get());
        if (g && g->Enabled())
            out.push_back({g, canvas, e.alpha, e.blocksRaycasts, e.interactable});
    }
    for (Transform* child : go->transform()->Children()) Walk(child->gameObject(), canvas, e, out);
}

}  // namespace

void Canvas::CollectDrawList(std::vector<CanvasItem>& out) {
    out.clear();
    static std::vector<Canvas*> roots;
    RootsInDrawOrder(roots);
    for (Canvas* root : roots) {
        const Transform* parent = root->transform()->Parent();
        CanvasGroup::Effect above =
            parent ? CanvasGroup::EffectOn(parent->gameObject()) : CanvasGroup::Effect{};
        Walk(root->gameObject(), root, above, out);
    }
}

const std::vector<CanvasItem>& Canvas::DrawList() {
    struct Kept {
        std::vector<CanvasItem> items, check;
        uint64_t tree = 0, content = 0;
    };
    static Kept kept;
    if (kept.tree != Transform::Revision() || kept.content != UiCache::ContentRevision()) {
        CollectDrawList(kept.items);
        kept.tree = Transform::Revision();
        kept.content = UiCache::ContentRevision();
        UiCache::NoteRecompute();
    } else if (UiCache::Checking()) {
        CollectDrawList(kept.check);
        auto same = [](const CanvasItem& a, const CanvasItem& b) {
            return a.graphic == b.graphic && a.canvas == b.canvas && a.alpha == b.alpha &&
                   a.blocksRaycasts == b.blocksRaycasts && a.interactable == b.interactable;
        };
        if (!std::equal(kept.items.begin(), kept.items.end(), kept.check.begin(), kept.check.end(),
                        same))
            UiCache::ReportMismatch("the draw list has " + std::to_string(kept.check.size()) +
                                    " graphics, kept with " + std::to_string(kept.items.size()) +
                                    " (or in another order or state)");
    }
    return kept.items;
}

float Canvas::ScaleFactor() const {
    const Vector2 reference = referenceResolution;
    if (reference.x <= 0 || reference.y <= 0) return 1;
    const float w = std::log2(static_cast<float>(Screen::Width()) / reference.x);
    const float h = std::log2(static_cast<float>(Screen::Height()) / reference.y);
    const float s = std::exp2(w + (h - w) * mathf::Clamp01(matchWidthOrHeight));
    return s > 0 ? s : 1;
}

bool Canvas::IsRootCanvas() const {
    for (const Transform* t = transform()->Parent(); t; t = t->Parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->Enabled()) return false;
    return true;
}

const std::vector<Canvas*>& Canvas::All() {
    return Registry();
}

void Canvas::RootsInDrawOrder(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Registry())
        if (c->IsRootCanvas()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder.get() < b->sortingOrder.get();
    });
}

Canvas::~Canvas() {
    std::erase(Registry(), this);
}

void Canvas::OnEnable() {
    if (std::find(Registry().begin(), Registry().end(), this) == Registry().end())
        Registry().push_back(this);
}

void Canvas::OnDisable() {
    std::erase(Registry(), this);
}

}  // namespace engine
