#include "engine/ui/input_field.h"

#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/trace.h"
#include "engine/ui/canvas_group.h"

namespace engine {
namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::string InputField::Limited(std::string_view utf8) const {
    std::string out;
    out.reserve(utf8.size());
    int chars = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t end = i + 1;
        while (end < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[end]))) ++end;
        const std::string_view ch = utf8.substr(i, end - i);
        i = end;
        if (ch == "\n" || ch == "\r") continue;
        if (characterLimit > 0 && chars >= characterLimit) break;
        out.append(ch);
        ++chars;
    }
    return out;
}

void InputField::SetText(std::string_view utf8) {
    std::string next = Limited(utf8);
    if (next == text_) return;
    text_ = std::move(next);
    Refresh();
    onValueChanged.Raise(text_);
}

bool InputField::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

void InputField::Awake() {
    text_ = Limited(text_);
    Refresh();
}

void InputField::Refresh() {
    if (TextLabel* label = textComponent.Get()) label->text = text_;
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (focused_ || !IsInteractable()) return;
    focused_ = true;
    original_ = text_;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    if (EventSystem* es = EventSystem::Current();
        es && es->CurrentSelectedGameObject() == gameObject())
        es->SetSelectedGameObject(nullptr);
    RaiseEndEdit();
}

void InputField::RaiseEndEdit() {
    if (Trace::Active())
        Trace::Emit("ui", {{"op", "end-edit"}, {"path", gameObject()->Path()}, {"text", text_}});
    onEndEdit.Raise(text_);
}

void InputField::OnSelect() {
    ActivateInputField();
}
void InputField::OnDeselect() {
    DeactivateInputField();
}

void InputField::OnDisable() {
    DeactivateInputField();
}

void InputField::EnterText(std::string_view utf8) {
    SetText(utf8);
    if (focused_) {
        DeactivateInputField();
    } else {
        RaiseEndEdit();
    }
}

void InputField::Update() {
    if (!focused_) return;
    const InputState& input = Input::State();
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    if (input.KeyDown(Key::Back)) {
        SetText(original_);
        DeactivateInputField();
        return;
    }
    if (!input.Text().empty()) SetText(text_ + input.Text());
    if (input.KeyDown(Key::Backspace) && !text_.empty()) {
        size_t end = text_.size() - 1;
        while (end > 0 && IsContinuation(static_cast<unsigned char>(text_[end]))) --end;
        SetText(std::string_view(text_).substr(0, end));
    }
    if (input.KeyDown(Key::Return)) DeactivateInputField();
}

}  // namespace engine
