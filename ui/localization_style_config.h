// LocalizationStyleConfig: a text style for one language group (English, Chinese): the font every
// styled label uses and the two materials for header and description texts. A data asset under
// assets/data/, alive for the whole run. TextType says which of the two materials a label takes.
// Fields in JSON: "fontAsset": "font:Noto Sans", "headerMat" / "descMat": "asset:<FontMaterial>".
#pragma once

#include <memory>

#include "engine/assets/config_asset.h"
#include "engine/render/text.h"

namespace game {

// Which material of the active style a label takes.
enum class TextType { Header = 0, Description = 1 };

class LocalizationStyleConfig : public engine::ConfigAsset {
  public:
    std::shared_ptr<engine::Font> fontAsset;    // shared; nullptr leaves labels without a font
    engine::FontMaterial* headerMat = nullptr;  // a data asset (lives for the run); nullptr = plain
    engine::FontMaterial* descMat = nullptr;    // a data asset (lives for the run); nullptr = plain
};

}  // namespace game

namespace engine {

// TextType fields are written by name: "Header" | "Description".
template <>
struct FieldCodec<game::TextType> {
    static void Read(const nlohmann::json& j, game::TextType& out, ReadContext& ctx) {
        if (j == "Header") {
            out = game::TextType::Header;
        } else if (j == "Description") {
            out = game::TextType::Description;
        } else {
            ctx.Fail("expected \"Header\" or \"Description\", got " + j.dump());
        }
    }
};

}  // namespace engine
