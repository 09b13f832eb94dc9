#include "levels/stage_check.h"

#include <fmt/format.h>

#include <cmath>

#include "levels/stage_components.h"

namespace game {
namespace {

std::vector<engine::SpriteRenderer*> Erasables(StageComponent& sc, bool withVariants) {
    std::vector<engine::SpriteRenderer*> out;
    for (const auto& r : sc.arrayOfErasingObjects)
        if (r) out.push_back(r.Get());
    if (withVariants)
        if (auto* lang = sc.GetComponent<LevelWithLocalizeText>())
            for (const auto& r : lang->erasingObjPerLanguage)
                if (r && std::find(out.begin(), out.end(), r.Get()) == out.end())
                    out.push_back(r.Get());
    return out;
}

}  // namespace

std::vector<StageProblem> CheckStageRules(engine::GameObject* stage) {
    std::vector<StageProblem> problems;
    const std::string root = stage->Path();
    auto* sc = stage->GetComponent<StageComponent>();
    if (!sc) return {{root, "the root object has no StageComponent"}};

    if (sc->hasAdditionalOptions)
        if (auto* lang = stage->GetComponent<LevelWithLocalizeText>()) {
            auto check = [&](const auto& list, const char* name) {
                if (list.size() != LevelWithLocalizeText::kSlots) {
                    problems.push_back(
                        {root, fmt::format("LevelWithLocalizeText.{} has {} entries, needs {}",
                                           name, list.size(), LevelWithLocalizeText::kSlots)});
                    return;
                }
                for (size_t i = 0; i < list.size(); ++i)
                    if (!list[i])
                        problems.push_back(
                            {root,
                             fmt::format("LevelWithLocalizeText.{}[{}] is not set", name, i)});
            };
            check(lang->erasingObjPerLanguage, "erasingObjPerLanguage");
            check(lang->nonPlayObjPerLanguage, "nonPlayObjPerLanguage");
        }

    if (sc->arrayOfErasingObjects.empty())
        problems.push_back({root, "StageComponent.arrayOfErasingObjects is empty"});
    for (size_t i = 0; i < sc->arrayOfErasingObjects.size(); ++i)
        if (!sc->arrayOfErasingObjects[i])
            problems.push_back(
                {root, fmt::format("StageComponent.arrayOfErasingObjects[{}] is not set", i)});
    for (engine::SpriteRenderer* r : Erasables(*sc, true)) {
        const int children = r->transform()->ChildCount();
        if (children < 1 || children == 3)
            problems.push_back(
                {r->gameObject()->Path(),
                 fmt::format("an erasable object needs 1, 2 or at least 4 children, it has {}",
                             children)});
    }
    if (!sc->disableWhenErased) {
        problems.push_back({root, "StageComponent.disableWhenErased is not set"});
    } else if (!sc->disableWhenErased->transform()->Parent()) {
        problems.push_back({root, "StageComponent.disableWhenErased must have a parent"});
    }
    return problems;
}

std::vector<StageProblem> CheckSpriteConventions(engine::GameObject* stage) {
    std::vector<StageProblem> problems;
    auto* sc = stage->GetComponent<StageComponent>();
    if (!sc) return problems;
    for (engine::SpriteRenderer* r : Erasables(*sc, true)) {
        const std::string path = r->gameObject()->Path();
        if (!r->sprite) {
            problems.push_back({path, "an erasable object needs a sprite"});
            continue;
        }
        const engine::Sprite& s = *r->sprite;
        const engine::Rect rect = s.rect();
        const engine::Texture* t = s.texture();
        if (t && (rect.x != 0 || rect.y != 0 || rect.width != static_cast<float>(t->ArtWidth()) ||
                  rect.height != static_cast<float>(t->ArtHeight())))
            problems.push_back({path, "the sprite's rectangle must be its whole texture"});
        if (s.NormalizedPivot() != engine::Vector2(0.5f, 0.5f))
            problems.push_back({path, "the sprite's pivot must be its centre"});
        if (s.pixelsPerUnit() != 100.0f)
            problems.push_back(
                {path, fmt::format("the sprite must have 100 pixels per unit, has {}",
                                   s.pixelsPerUnit())});
        for (engine::Transform* t2 = r->transform(); t2; t2 = t2->Parent()) {
            engine::Vector3 e = t2->LocalEulerAngles();
            if (std::fabs(e.x) > 1e-4f || std::fabs(e.y) > 1e-4f || std::fabs(e.z) > 1e-4f) {
                problems.push_back(
                    {path, "an erasable object must not be rotated (nor any of its parents)"});
                break;
            }
        }
    }
    return problems;
}

}  // namespace game
