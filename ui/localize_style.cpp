/*
 * Styles a label once at Start, then swaps in the localised text if a key is set. The label must
 * be looked up first, since both setters demand it through Required.
 */
#include "ui/localize_style.h"

#include <algorithm>
#include <cctype>

#include "app/data_manager.h"
#include "engine/core/game_object.h"
#include "publishing/ovrin_sdk.h"

namespace game {

// all_of is true for an empty range, so an empty key counts as blank. The unsigned char parameter
// matters because isspace is undefined for most negative values, which UTF-8 bytes can give as
// plain char.
bool LocalizeStyle::IsBlank(const std::string& key) {
    return std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isspace(c); });
}

void LocalizeStyle::Start() {
    _textMeshPro = GetComponent<engine::TextLabel>();
    SetStyle();
    if (!IsBlank(localizationId)) SetLocalizedText();
}

void LocalizeStyle::SetStyle() {
    engine::TextLabel* label = _textMeshPro.Required();
    LocalizationStyleConfig* style = dataManager->LocalizationConfig();
    if (!style) throw engine::MissingReferenceError("LocalizationStyleConfig");
    label->font = style->fontAsset;
    switch (textType) {
        case TextType::Header:
            label->fontMaterial = style->headerMat;
            break;
        case TextType::Description:
            label->fontMaterial = style->descMat;
            break;
    }
}

void LocalizeStyle::SetLocalizedText() {
    _textMeshPro.Required()->text = OvrinSdk::LocalizedText(localizationId);
}

}  // namespace game
