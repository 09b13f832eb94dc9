// Registers the game screen's decorative component types (SmallAnimation, WinObjAnim, AlphaImage,
// BackLight, FloatTextItem, UIFloatText, TutorSkip, FindInDirectory) with the loader.
#pragma once

namespace game {

void RegisterUiGameTypes();

}  // namespace game
