/*
 * Registers the screen's decorative components with the type registry and defines how AnimType is
 * read from JSON. Both SmallAnimation and WinObjAnim have an `_animType` field of that type, so
 * they share the codec and its range check. The codec specialization has to stand before the
 * registrations, because C++ requires it to be declared before a use that would instantiate the
 * general template.
 */
#include "ui/ui_game_types.h"

#include <fmt/format.h>

#include "engine/assets/reflection.h"
#include "engine/render/render_fields.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "levels/level_sequence.h"
#include "ui/alpha_image.h"
#include "ui/debug_controller.h"
#include "ui/float_text.h"
#include "ui/settings_panel.h"
#include "ui/small_animation.h"
#include "ui/tutor_skip.h"

namespace engine {

// AnimType is written as its integer value; anything outside 0..5 is refused by name.
template <>
struct FieldCodec<game::AnimType> {
    static void Read(const nlohmann::json& j, game::AnimType& out, ReadContext& ctx) {
        int v = 0;
        FieldCodec<int>::Read(j, v, ctx);
        // 4 is read as exactPos, while 6 is reported through ctx.Fail. A new enumerator needs this
        // bound and the message extended along with the enum.
        if (v < 0 || v > 5)
            ctx.Fail(
                fmt::format("expected an animation type 0..5 (zRot, xPos, yPos, colorAnim, "
                            "exactPos, scale), got {}",
                            v));
        out = static_cast<game::AnimType>(v);
    }
};

}  // namespace engine

namespace game {

void RegisterUiGameTypes() {
    auto& r = engine::TypeRegistry::Instance();
    // Only the editor fields are listed. Run-time state such as `anim`, `startPos` and `time` is
    // left out, since Start and OnEnable fill it in.
    r.Component<SmallAnimation>("SmallAnimation")
        .Field("animationCurve", &SmallAnimation::animationCurve)
        .Field("speed", &SmallAnimation::speed)
        .Field("_animType", &SmallAnimation::_animType)
        .Field("exactPos", &SmallAnimation::exactPos)
        .Field("delayBeforeStart", &SmallAnimation::delayBeforeStart)
        .Field("spriteRenderer", &SmallAnimation::spriteRenderer)
        .Field("deleteFirstKeyAfterStart", &SmallAnimation::deleteFirstKeyAfterStart);
    r.Component<WinObjAnim>("WinObjAnim")
        .Field("animationCurve", &WinObjAnim::animationCurve)
        .Field("speed", &WinObjAnim::speed)
        .Field("_animType", &WinObjAnim::_animType)
        .Field("finalPos", &WinObjAnim::finalPos);
    r.Component<AlphaImage>("AlphaImage")
        .Field("animationCurve", &AlphaImage::animationCurve)
        .Field("image", &AlphaImage::image);
    r.Component<BackLight>("BackLight")
        .Field("animationCurve", &BackLight::animationCurve)
        .Field("speed", &BackLight::speed)
        .Field("lightMat", &BackLight::lightMat);
    r.Component<FloatTextItem>("FloatTextItem")
        .Field("aniTime", &FloatTextItem::aniTime)
        .Field("cg", &FloatTextItem::cg);
    r.Component<UIFloatText>("UIFloatText").Field("item", &UIFloatText::item);
    // Has no fields to bind: its sprite renderer is looked up on its own object in Start.
    r.Component<TutorSkip>("TutorSkip");
    r.Component<FindInDirectory>("FindInDirectory")
        .Field("path", &FindInDirectory::path)
        .Field("LevelSequence", &FindInDirectory::LevelSequence);
    // These two panels are registered by functions of their own, called here so that one call to
    // RegisterUiGameTypes covers them too.
    RegisterSettingsPanelType();
    RegisterDebugControllerType();
}

}  // namespace game
