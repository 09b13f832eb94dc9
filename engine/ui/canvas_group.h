// CanvasGroup: alpha, interactivity and pointer blocking for a whole UI subtree. Groups nest:
// alphas multiply and the two switches combine with AND up the hierarchy, unless a group
// ignores its parents' groups. Only enabled groups on active objects count.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/ui_cache.h"

namespace engine {

class GameObject;

class CanvasGroup : public Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    UiValue<float> alpha{1.0f};          // 0..1, multiplies every graphic beneath
    UiValue<bool> interactable{true};    // false: buttons, sliders and fields beneath do not react
    UiValue<bool> blocksRaycasts{true};  // false: graphics beneath are not hit by the pointer
    UiValue<bool> ignoreParentGroups{false};

    // What the groups above `object` (itself included) allow.
    struct Effect {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect EffectOn(const GameObject* object);
    // Shorthands of EffectOn.
    static float AlphaOf(const GameObject* object) { return EffectOn(object).alpha; }
    static bool AllowsInteraction(const GameObject* object) {
        return EffectOn(object).interactable;
    }
    static bool BlocksRaycasts(const GameObject* object) { return EffectOn(object).blocksRaycasts; }
};

}  // namespace engine
