// LocalizeStyle: sits beside a TextLabel that shows a localised text. When it first runs it gives
// the label the active text style's font and the material for its TextType, then, when it has a
// localisation key, replaces the label's text with the publishing SDK's text for that key. Once
// per label: a later change of the SDK's language reaches only labels that run afterwards.
#pragma once

#include <string>

#include "engine/assets/config_asset.h"
#include "engine/core/component.h"
#include "engine/ui/text_label.h"
#include "ui/localization_style_config.h"

namespace game {

class DataManager;

class LocalizeStyle : public engine::Behaviour {
  public:
    // ---- editor fields ------------------------------------------------------------------------
    engine::AssetPtr<DataManager> dataManager;  // source of the active style (required)
    TextType textType = TextType::Header;
    // The label on the same object; found when first run (empty before).
    engine::Ref<engine::TextLabel> _textMeshPro;
    // Localisation key; empty or only white space keeps the authored text.
    std::string localizationId;

    // Font and material of the active style onto the label (a TextType outside the two known
    // values keeps the label's material).
    void SetStyle();
    // The SDK's text for localizationId (no substitution values) onto the label.
    void SetLocalizedText();

    // Whether `key` is empty or only white space.
    static bool IsBlank(const std::string& key);

  protected:
    void Start() override;
};

}  // namespace game
