// Registers the game screen's decorative component types (SmallAnimation, WinObjAnim, AlphaImage,
// BackLight, FloatTextItem, UIFloatText, TutorSkip, FindInDirectory) and its settings and tester
// panels (SettingsPanel, DebugController) with the loader.
#pragma once

namespace game {

void RegisterUiGameTypes();

}  // namespace game
