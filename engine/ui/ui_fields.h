// How templates name the UI toolkit's components and fields (see RegisterUiTypes). Enumerations
// are written by name: Image "imageType" (as "type" names the component) "Simple" | "Filled",
// "fillMethod" "Horizontal" | "Vertical" | "Radial360"; Button "transition" "None" | "ColorTint";
// Slider "direction" "LeftToRight" | "RightToLeft" | "BottomToTop" | "TopToBottom"; TextLabel
// "alignment" "TopLeft" ... "BottomRight". Every behaviour also takes "enabled". References:
// "/Path#Image", "/Path#RectTransform".
#pragma once

namespace engine {

// Registers Canvas, RectTransform, CanvasGroup, Image, TextLabel, Button, Slider, InputField and
// EventSystem (idempotent; called by RegisterEngineTypes).
void RegisterUiTypes();

}  // namespace engine
