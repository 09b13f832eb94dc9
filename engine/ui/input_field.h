// InputField: a single-line text input. A press on it focuses it (it becomes the event system's
// selected object); while focused it takes typed text (Input::Text), Backspace deletes the last
// character, Return ends the edit, Escape (the back key) restores the text it had when focused
// and ends the edit. Losing focus (a press elsewhere) ends the edit too. Every end raises
// onEndEdit with the text. EnterText (the runner's `type`) replaces the text and ends the edit.
// Line breaks are never taken.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/screen.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_callbacks.h"

namespace engine {

void RegisterUiTypes();

class InputField : public Behaviour,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public TextEntryTarget {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    Ref<TextLabel> textComponent;  // shows the text; may be empty
    Ref<Graphic> placeholder;      // enabled only while the text is empty; may be empty
    int characterLimit = 0;        // in characters (code points); 0 = none
    bool interactable = true;

    // Raised with the text after every change, and when an edit ends.
    ValueCallbackList<std::string> onValueChanged;
    ValueCallbackList<std::string> onEndEdit;

    const std::string& Text() const { return text_; }
    // Sets the text (cut to the limit, line breaks removed); notifies onValueChanged if it changed.
    void SetText(std::string_view utf8);
    bool IsFocused() const { return focused_; }
    // Focus as a press would give it (when interactable); DeactivateInputField ends the edit.
    void ActivateInputField();
    void DeactivateInputField();
    bool IsInteractable() const;

    // TextEntryTarget: replaces the text and ends the edit (onEndEdit), focused or not.
    void EnterText(std::string_view utf8) override;

    void OnSelect() override;
    void OnDeselect() override;

  protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

  private:
    friend void RegisterUiTypes();
    void RaiseEndEdit();
    void Refresh();
    std::string Limited(std::string_view utf8) const;
    std::string text_;
    std::string original_;
    bool focused_ = false;
};

}  // namespace engine
