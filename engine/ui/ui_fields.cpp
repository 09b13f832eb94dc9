#include "engine/ui/ui_fields.h"

#include <fmt/format.h>

#include <utility>

#include "engine/assets/reflection.h"
#include "engine/render/render_fields.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"

namespace engine {

// A tracked UI field reads as its value type, and stores through its assignment (so loading a
// template reports the change like any other write).
template <class T, class Note>
struct FieldCodec<Tracked<T, Note>> {
    static void Read(const nlohmann::json& j, Tracked<T, Note>& field, ReadContext& ctx) {
        T value = field.get();
        FieldCodec<T>::Read(j, value, ctx);
        field = value;
    }
};

namespace {

// Adds a field read from one of `names` (a JSON string) to the registered type `T`.
template <class T, class E, size_t N>
void EnumField(const char* field, E T::*member, const std::pair<const char*, E> (&names)[N]) {
    auto* info = const_cast<TypeInfo*>(TypeRegistry::Instance().Find<T>());
    auto read = [&names](const nlohmann::json& j, ReadContext& ctx) {
        E value{};
        ReadNamed(j, value, ctx, names);
        return value;
    };
    FieldInfo f;
    f.name = field;
    f.read = [member, read](const nlohmann::json& j, void* object, ReadContext& ctx) {
        static_cast<T*>(object)->*member = read(j, ctx);
    };
    f.check = [read](const nlohmann::json& j, ReadContext& ctx) { (void)read(j, ctx); };
    info->fields.push_back(std::move(f));
}

constexpr std::pair<const char*, Image::Type> kImageTypes[] = {{"Simple", Image::Type::Simple},
                                                               {"Filled", Image::Type::Filled}};
constexpr std::pair<const char*, Image::FillMethod> kFillMethods[] = {
    {"Horizontal", Image::FillMethod::Horizontal},
    {"Vertical", Image::FillMethod::Vertical},
    {"Radial360", Image::FillMethod::Radial360}};
constexpr std::pair<const char*, Button::Transition> kTransitions[] = {
    {"None", Button::Transition::None}, {"ColorTint", Button::Transition::ColorTint}};
constexpr std::pair<const char*, Slider::Direction> kDirections[] = {
    {"LeftToRight", Slider::Direction::LeftToRight},
    {"RightToLeft", Slider::Direction::RightToLeft},
    {"BottomToTop", Slider::Direction::BottomToTop},
    {"TopToBottom", Slider::Direction::TopToBottom}};
constexpr std::pair<const char*, TextAlign> kAlignments[] = {
    {"TopLeft", TextAlign::TopLeft},        {"Top", TextAlign::Top},
    {"TopRight", TextAlign::TopRight},      {"Left", TextAlign::Left},
    {"Center", TextAlign::Center},          {"Right", TextAlign::Right},
    {"BottomLeft", TextAlign::BottomLeft},  {"Bottom", TextAlign::Bottom},
    {"BottomRight", TextAlign::BottomRight}};

}  // namespace

void RegisterUiTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    if (r.Find("Canvas")) return;

    r.Component<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
    r.Component<Canvas>("Canvas")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Enabled();
    r.Component<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups)
        .Enabled();

    r.Component<Graphic>("Graphic")
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Enabled();
    r.Component<Image>("Image")
        .Base<Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect);
    EnumField<Image>("imageType", &Image::type, kImageTypes);
    EnumField<Image>("fillMethod", &Image::fillMethod, kFillMethods);
    r.Component<TextLabel>("TextLabel")
        .Base<Graphic>()
        .Field("text", &TextLabel::text)
        .Field("font", &TextLabel::font)
        .Field("fontMaterial", &TextLabel::fontMaterial)
        .Field("fontSize", &TextLabel::fontSize)
        .Field("wrap", &TextLabel::wrap)
        .Field("lineSpacing", &TextLabel::lineSpacing);
    EnumField<TextLabel>("alignment", &TextLabel::alignment, kAlignments);

    r.Component<Button>("Button")
        .Field("interactable", &Button::interactable)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("normalColor", &Button::normalColor)
        .Field("highlightedColor", &Button::highlightedColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor)
        .Enabled();
    EnumField<Button>("transition", &Button::transition, kTransitions);
    r.Component<Slider>("Slider")
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("interactable", &Slider::interactable)
        .Field("value", &Slider::value_)
        .Enabled();
    EnumField<Slider>("direction", &Slider::direction, kDirections);
    r.Component<InputField>("InputField")
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("interactable", &InputField::interactable)
        .Field("text", &InputField::text_)
        .Enabled();
    r.Component<EventSystem>("EventSystem")
        .Field("dragThreshold", &EventSystem::dragThreshold)
        .Enabled();
}

}  // namespace engine
