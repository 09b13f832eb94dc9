/*
 * Shows toasts from a pool. A request takes the last idle toast, or builds one from the template,
 * then activates it, writes its text and starts a wait that later deactivates it and puts it back.
 * Activation restarts the look: OnEnable resets the toast and starts Animate, which steps scale,
 * alpha and position once a frame. All timing is unscaled, so a paused game clock does not hold a
 * toast up.
 */
#include "ui/float_text.h"

#include <algorithm>

#include "engine/assets/load_error.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"

namespace game {

// ---- FloatTextItem -----------------------------------------------------------------------------

void FloatTextItem::Awake() {
    yPos = {0, kRise, 0};
}

// A pooled toast returns with the scale, alpha, height and aniTime its last showing left. With
// aniTime already past the 1 s limit, Animate would end at once.
void FloatTextItem::OnEnable() {
    transform()->SetLocalScale({kStartScale, kStartScale, kStartScale});
    if (auto* rect = GetComponent<engine::RectTransform>()) rect->anchoredPosition = {0, 0};
    if (cg) cg->alpha = kStartAlpha;
    aniTime = 0;
    StartCoroutine(Animate());
}

void FloatTextItem::OnDisable() {
    StopAllCoroutines();
}

engine::Coroutine FloatTextItem::Animate() {
    while (aniTime <= kAnimationLength) {
        co_await engine::EndOfFrame();
        StepAnimation(engine::Time::UnscaledDeltaTime());
    }
}

// Each value covers a share of its remaining gap, rate times dt, so it starts fast and slows, then
// snaps once the gap is small. With dt 0.02 the first step takes scale from 0.5 to 0.575, alpha
// from 0.3 to 0.37 and height from 0 to 60. The cap at 1 stops a long frame from overshooting: dt
// 0.2 would give scale a share of 1.5.
void FloatTextItem::StepAnimation(float dt) {
    aniTime += dt;
    engine::Transform* t = transform();
    const engine::Vector3 s = t->LocalScale();
    if (1.0f - s.x > kScaleSnap) {
        t->SetLocalScale(engine::Vector3::Lerp(s, {1, 1, 1}, std::min(1.0f, dt * kScaleRate)));
    } else {
        t->SetLocalScale({1, 1, 1});
    }
    if (cg) {
        if (1.0f - cg->alpha > kAlphaSnap) {
            cg->alpha += (1.0f - cg->alpha) * std::min(1.0f, dt * kAlphaRate);
        } else {
            cg->alpha = 1;
        }
    }
    if (auto* rect = GetComponent<engine::RectTransform>()) {
        const engine::Vector2 p = rect->anchoredPosition;
        if (kRise - p.y > kPositionSnap) {
            rect->anchoredPosition = p + (yPos.XY() - p) * std::min(1.0f, dt * kPositionRate);
        } else {
            rect->anchoredPosition = yPos.XY();
        }
    }
}

void FloatTextItem::SetText(const std::string& txt, const std::shared_ptr<engine::Sprite>&) {
    engine::TextLabel* label = nullptr;
    if (transform()->ChildCount() > 0)
        label = transform()->GetChild(0)->gameObject()->GetComponent<engine::TextLabel>();
    if (!label) throw engine::MissingReferenceError("TextLabel");
    // Set before measuring, so the width belongs to the new text: a preferred width of 240 gives a
    // box of 340 by 65.
    label->text = txt;
    if (auto* rect = GetComponent<engine::RectTransform>())
        rect->sizeDelta = {label->PreferredWidth() + kPadding, kHeight};
}

// ---- UIFloatText -------------------------------------------------------------------------------

void UIFloatText::ShowFloatTxt(const std::string& txt, const std::shared_ptr<engine::Sprite>& img) {
    if (itemPool.empty()) {
        if (!item) throw engine::MissingReferenceError("ObjectTemplate");
        engine::GameObject* made = item->Instantiate(transform());
        auto* toast = made->GetComponent<FloatTextItem>();
        if (!toast) {
            engine::World::Current().DestroyImmediate(made);
            throw engine::LoadError(item->File(), "/", "the toast template has no FloatTextItem");
        }
        itemPool.emplace_back(toast);
    }
    engine::Ref<FloatTextItem> toast = itemPool.back();
    itemPool.pop_back();
    curShow.push_back(toast);
    toast->gameObject()->SetActive(true);
    toast->SetText(txt, img);
    toast->transform()->SetAsFirstSibling();
    // The wait runs on this component, not on the toast, whose OnDisable stops the toast's own
    // coroutines.
    StartCoroutine(HideLater(toast));
}

engine::Coroutine UIFloatText::HideLater(engine::Ref<FloatTextItem> toast) {
    co_await engine::WaitSecondsRealtime(kShowSeconds);
    auto shown = std::find(curShow.begin(), curShow.end(), toast);
    if (shown != curShow.end()) curShow.erase(shown);
    if (!toast) co_return;  // destroyed by someone else meanwhile
    toast->gameObject()->SetActive(false);
    itemPool.push_back(toast);
}

}  // namespace game
