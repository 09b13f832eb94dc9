// Text drawing: fontconfig look-up, SDL2_ttf glyphs, the glyph atlas, layout and the text draw.
#include "engine/render/text.h"

#include <stdexcept>

namespace engine {

Font::Font(std::string family, std::string file, int faceIndex, std::string language)
    : family_(std::move(family)), file_(std::move(file)), faceIndex_(faceIndex), language_(std::move(language)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Find(const std::string& family, const std::string&) {
    throw std::runtime_error("font \"" + family + "\": text is not built yet");
}

Vector2 TextRenderer::Measure(const std::string&, const Font&, float, float, float) { return {}; }
void TextRenderer::Draw(const std::string&, const Font&, float, Color, const FontMaterial*, Rect, TextAlign,
                        bool, float, float) {}
uint64_t TextRenderer::DrawCalls() { return 0; }
int TextRenderer::AtlasPageSize() { return 0; }
int TextRenderer::AtlasPageCount() { return 0; }
void TextRenderer::ReleaseCaches() {}

void RegisterTextTypes() {}

std::shared_ptr<Font> LoadFontForField(ReadContext& ctx, const nlohmann::json&) {
    ctx.Fail("fonts are not built yet");
}

}  // namespace engine
