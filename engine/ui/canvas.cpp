#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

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

void Walk(GameObject* go, Canvas* canvas, CanvasGroup::Effect inherited, std::vector<CanvasItem>& out) {
    if (!go->ActiveSelf()) return;
    CanvasGroup::Effect e = inherited;
    for (const auto& c : go->Components()) {
        auto* g = ComponentCast<CanvasGroup>(c.get());
        if (!g || !g->Enabled()) continue;
        if (g->ignoreParentGroups) e = {};
        e.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        e.interactable = e.interactable && g->interactable;
        e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
    }
    for (const auto& c : go->Components()) {
        auto* g = ComponentCast<Graphic>(c.get());
        if (g && g->Enabled()) out.push_back({g, canvas, e.alpha, e.blocksRaycasts, e.interactable});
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
        CanvasGroup::Effect above = parent ? CanvasGroup::EffectOn(parent->gameObject()) : CanvasGroup::Effect{};
        Walk(root->gameObject(), root, above, out);
    }
}

float Canvas::ScaleFactor() const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const float w = std::log2(static_cast<float>(Screen::Width()) / referenceResolution.x);
    const float h = std::log2(static_cast<float>(Screen::Height()) / referenceResolution.y);
    const float s = std::exp2(w + (h - w) * mathf::Clamp01(matchWidthOrHeight));
    return s > 0 ? s : 1;
}

bool Canvas::IsRootCanvas() const {
    for (const Transform* t = transform()->Parent(); t; t = t->Parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->Enabled()) return false;
    return true;
}

const std::vector<Canvas*>& Canvas::All() { return Registry(); }

void Canvas::RootsInDrawOrder(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Registry())
        if (c->IsRootCanvas()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

Canvas::~Canvas() { std::erase(Registry(), this); }

void Canvas::OnEnable() {
    if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
}

void Canvas::OnDisable() { std::erase(Registry(), this); }

}  // namespace engine
