// Text: fonts found with fontconfig (the Chinese face of the CJK collection, clear errors), the
// font field form, layout (widths, wrapping for Latin and CJK), and drawing read back from an
// offscreen target: CJK glyph pixels, alignment, outline, shadow, one draw per label, atlas growth;
// the atlas's fields computed by its workers, byte for byte those computed inline.
#include <gtest/gtest.h>

#include <SDL2/SDL_ttf.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/render/text.h"

#include "engine/render/glyph_atlas.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/log.h"
#include "engine/engine_types.h"
#include "tests/engine/render/render_test_support.h"
#include "tests/support/log_capture.h"

namespace engine {
namespace {

const char* const kLatin = "Noto Sans";
const char* const kChinese = "Noto Sans CJK SC";

TEST(TextFont, ChineseRequestPicksTheSimplifiedChineseFaceOfTheCollection) {
    auto font = Font::Find(kChinese, "zh-cn");
    EXPECT_EQ(font->Family(), kChinese);
    EXPECT_TRUE(font->File().ends_with(".ttc")) << font->File();
    // The face at FaceIndex is the SC one, not the first (Japanese) face of the collection.
    ASSERT_EQ(TTF_WasInit() || TTF_Init() == 0, true);
    TTF_Font* face = TTF_OpenFontIndex(font->File().c_str(), 16, font->FaceIndex());
    ASSERT_NE(face, nullptr) << TTF_GetError();
    EXPECT_STREQ(TTF_FontFaceFamilyName(face), kChinese) << "face " << font->FaceIndex();
    TTF_CloseFont(face);
    EXPECT_EQ(Font::Find(kChinese, "zh-cn"), font) << "the same request gives the same font";
    EXPECT_EQ(Font::Find("noto sans cjk sc", "zh-CN"), font) << "family and language ignore case";
}

TEST(TextFont, UnknownFamilyOrUncoveredLanguageIsAClearError) {
    struct Case {
        const char* family;
        const char* language;
        const char* expected;
    } cases[] = {
        {"Rub Out Imaginary Sans", "", "\"Rub Out Imaginary Sans\" is not installed"},
        {"Rub Out Imaginary Sans", "zh-cn", "\"Rub Out Imaginary Sans\" is not installed"},
        {kLatin, "zh-cn", "no face covering language \"zh-cn\""},
        {"", "", "no family"},
    };
    for (const Case& c : cases) {
        try {
            Font::Find(c.family, c.language);
            ADD_FAILURE() << c.family << "@" << c.language << " should fail";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(TextFont, FieldFormNamesFamilyAndOptionalLanguage) {
    ReadContext ctx;
    ctx.file = "data/Style.json";
    std::shared_ptr<Font> font;
    FieldCodec<std::shared_ptr<Font>>::Read(nlohmann::json("font:Noto Sans CJK SC@zh-cn"), font,
                                            ctx);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, Font::Find(kChinese, "zh-cn"));
    FieldCodec<std::shared_ptr<Font>>::Read(nlohmann::json("font:Noto Sans"), font, ctx);
    EXPECT_EQ(font->Family(), kLatin);
    FieldCodec<std::shared_ptr<Font>>::Read(nlohmann::json(nullptr), font, ctx);
    EXPECT_EQ(font, nullptr);

    struct Bad {
        nlohmann::json value;
        const char* expected;
    } bad[] = {
        {42, "expected a font"},
        {"Noto Sans", "expected a font"},
        {"font:", "no family name"},
        {"font:Noto Sans@", "nothing after '@'"},
        {"font:Rub Out Imaginary Sans", "is not installed"},
    };
    for (const Bad& b : bad) {
        try {
            FieldCodec<std::shared_ptr<Font>>::Read(b.value, font, ctx);
            ADD_FAILURE() << b.value.dump() << " should fail";
        } catch (const LoadError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(b.expected), std::string::npos) << what;
            EXPECT_NE(what.find("data/Style.json"), std::string::npos) << what;
        }
    }
}

TEST(TextFont, FontMaterialIsADataAssetWithItsFields) {
    RegisterEngineTypes();
    const TypeInfo* info = TypeRegistry::Instance().Find("FontMaterial");
    ASSERT_NE(info, nullptr) << "RegisterRenderTypes registers FontMaterial";
    EXPECT_EQ(info->kind, TypeKind::Asset);
    for (const char* field : {"outlineWidth", "outlineColor", "shadowOffset", "shadowColor",
                              "shadowSoftness", "weight"})
        EXPECT_NE(info->FindField(field), nullptr) << field;
}

// ---- layout (no GPU needed) ------------------------------------------------------------------

TEST(TextLayout, LatinMeasuresWiderForLongerTextAndWrapsAtTheWidth) {
    auto font = Font::Find(kLatin);
    Vector2 one = TextRenderer::Measure("Rub", *font, 32);
    Vector2 two = TextRenderer::Measure("Rub out the ink", *font, 32);
    EXPECT_GT(one.x, 20);
    EXPECT_GT(two.x, one.x * 3);
    EXPECT_FLOAT_EQ(two.y, one.y) << "one line each";
    EXPECT_NEAR(TextRenderer::Measure("Rub", *font, 64).x, one.x * 2, 3) << "scales with the size";

    Vector2 wrapped = TextRenderer::Measure("Rub out the ink", *font, 32, two.x * 0.6f);
    EXPECT_LE(wrapped.x, two.x * 0.6f);
    EXPECT_GT(wrapped.y, one.y * 1.5f) << "two lines";
    // A width narrower than one word breaks inside it rather than overflowing.
    Vector2 narrow = TextRenderer::Measure("Rubbing", *font, 32, one.x);
    EXPECT_LE(narrow.x, one.x + 0.5f);
    EXPECT_GT(narrow.y, one.y * 1.5f);
    // Spaces at a break don't count; hard line breaks always break.
    EXPECT_FLOAT_EQ(TextRenderer::Measure("Rub   ", *font, 32).x, one.x);
    EXPECT_GT(TextRenderer::Measure("Rub\nRub", *font, 32).y, one.y * 1.5f);
    EXPECT_GT(TextRenderer::Measure("Rub\nRub", *font, 32, 0, 2.0f).y,
              TextRenderer::Measure("Rub\nRub", *font, 32).y);
    EXPECT_EQ(TextRenderer::Measure("", *font, 32), (Vector2{0, 0}));
}

TEST(TextLayout, ChineseBreaksBetweenAnyCharactersButNotBeforeClosingPunctuation) {
    auto font = Font::Find(kChinese, "zh-cn");
    Vector2 one = TextRenderer::Measure("加", *font, 32);
    Vector2 line = TextRenderer::Measure("加载中", *font, 32);
    EXPECT_NEAR(line.x, one.x * 3, 1) << "CJK characters are one em each";
    Vector2 wrapped = TextRenderer::Measure("加载中", *font, 32, one.x * 2.5f);
    EXPECT_NEAR(wrapped.x, one.x * 2, 1);
    EXPECT_GT(wrapped.y, one.y * 1.5f);
    // In a two-character width the full stop stays with 载, so 载。 moves down together:
    // 加 / 载。 / 中 rather than 加载 / 。中.
    EXPECT_FLOAT_EQ(TextRenderer::Measure("加载。中", *font, 32, one.x * 2.5f).y,
                    TextRenderer::Measure("加\n载\n中", *font, 32).y);
    // Bad UTF-8 measures as replacement characters instead of failing.
    EXPECT_GT(TextRenderer::Measure("a\xff\xfe"
                                    "b",
                                    *Font::Find(kLatin), 32)
                  .x,
              TextRenderer::Measure("ab", *Font::Find(kLatin), 32).x);
}

// ---- the glyph atlas (no GPU needed) ----------------------------------------------------------

// Fields the workers compute land where the inline ones do, with the same bytes: labels of every
// size a screen meets, a glyph asked for again, and enough large glyphs to grow the first page.
TEST(TextAtlas, FieldsFromTheWorkersEqualThoseComputedInline) {
    auto latin = Font::Find(kLatin);
    auto chinese = Font::Find(kChinese, "zh-cn");
    struct Label {
        const Font* font;
        int raster;
        std::u32string text;
    };
    std::u32string many;
    for (char32_t c = 0x4E00; c < 0x4E00 + 40; ++c) many += c;
    const std::vector<Label> labels = {{latin.get(), 44, U"Tool Use Agreement"},
                                       {latin.get(), 140, U"Rub Out"},
                                       {latin.get(), 12, U"small, with a space"},
                                       {latin.get(), 44, U"Agreement again"},
                                       {chinese.get(), 96, many},
                                       {latin.get(), 68, U"Let the sun shine"}};
    text_detail::GlyphAtlas inlineAtlas(0), workers(2);
    for (text_detail::GlyphAtlas* atlas : {&inlineAtlas, &workers})
        for (const Label& l : labels)
            for (char32_t c : l.text)
                atlas->Rasterise(*l.font, l.raster, c, atlas->GlyphFor(*l.font, l.raster, c));
    ASSERT_EQ(workers.PageCount(), inlineAtlas.PageCount());
    EXPECT_GT(inlineAtlas.PageAt(0).size, text_detail::kFirstPageSize) << "the page grew";
    for (int i = 0; i < inlineAtlas.PageCount(); ++i) {
        ASSERT_EQ(workers.PageAt(i).size, inlineAtlas.PageAt(i).size) << "page " << i;
        EXPECT_TRUE(workers.PageField(i) == inlineAtlas.PageField(i)) << "page " << i;
    }
    for (const Label& l : labels)
        for (char32_t c : l.text) {
            const auto& a = inlineAtlas.GlyphFor(*l.font, l.raster, c);
            const auto& b = workers.GlyphFor(*l.font, l.raster, c);
            EXPECT_EQ(std::tie(a.page, a.cellX, a.cellY), std::tie(b.page, b.cellX, b.cellY))
                << "character " << static_cast<uint32_t>(c) << " at " << l.raster;
        }
}

// ---- drawing (offscreen GL) ------------------------------------------------------------------

struct Ink {
    int count = 0;
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    double sumX = 0, sumY = 0;
    float CentreX() const { return count ? static_cast<float>(sumX / count) : -1; }
    float CentreY() const { return count ? static_cast<float>(sumY / count) : -1; }
};

class TextDraw : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 160;
    void SetUp() override {
        RUBOUT_REQUIRE_GPU();
        target = RenderTexture::Create(kW, kH);
        RenderTexture::SetActive(target.get());
        GraphicsDevice::Current()->BindTarget(target.get());
        GraphicsDevice::Current()->Clear({0, 0, 0, 1});
        latin = Font::Find(kLatin);
    }
    void TearDown() override {
        RenderTexture::SetActive(nullptr);
        if (GraphicsDevice::Current()) GraphicsDevice::Current()->BindTarget(nullptr);
    }
    void Clear() { GraphicsDevice::Current()->Clear({0, 0, 0, 1}); }
    // Ink where `channel` (0 r, 1 g, 2 b) is over half.
    Ink Read(int channel = 0) {
        auto copy = std::make_shared<Texture>(kW, kH, true);
        copy->ReadPixels({0, 0, static_cast<float>(kW), static_cast<float>(kH)}, 0, 0);
        Ink ink;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                Color32 c = copy->GetPixel(x, y);
                uint8_t v = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
                if (v < 128) continue;
                ++ink.count;
                ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
                ink.sumX += x, ink.sumY += y;
            }
        return ink;
    }
    std::shared_ptr<RenderTexture> target;
    std::shared_ptr<Font> latin;
};

TEST_F(TextDraw, ChineseTextProducesGlyphPixelsInTheChineseFace) {
    auto font = Font::Find(kChinese, "zh-cn");
    Rect rect{20, 40, 200, 80};
    uint64_t before = TextRenderer::DrawCalls();
    TextRenderer::Draw("加载中", *font, 40, {1, 1, 1, 1}, nullptr, rect, TextAlign::Center);
    EXPECT_EQ(TextRenderer::DrawCalls() - before, 1u) << "one draw per label";
    Ink ink = Read();
    EXPECT_GT(ink.count, 400) << "three dense characters at 40 px";
    EXPECT_GE(ink.minX, 20);
    EXPECT_LE(ink.maxX, 220);
    EXPECT_GE(ink.minY, 40);
    EXPECT_LE(ink.maxY, 120);
    EXPECT_GT(ink.maxX - ink.minX, 100) << "three em-wide characters side by side";

    // The Latin face has no Chinese glyphs: its fallback box is not the same ink.
    Clear();
    TextRenderer::Draw("加载中", *latin, 40, {1, 1, 1, 1}, nullptr, rect, TextAlign::Center);
    EXPECT_NE(Read().count, ink.count);
}

TEST_F(TextDraw, CharactersTheFaceLacksComeFromTheFallbackFaceAndAreLoggedOnce) {
    testsupport::LogCapture log(testsupport::LogCapture::Echo::Keep);
    Rect rect{20, 40, 280, 80};
    TextRenderer::Draw("Go 加载中", *Font::Find(kChinese, "zh-cn"), 40, {1, 1, 1, 1}, nullptr, rect,
                       TextAlign::Center);
    const int chineseFace = Read().count;

    TextRenderer::SetFallbackFont(kChinese, "zh-cn");
    for (int i = 0; i < 2; ++i) {
        Clear();
        TextRenderer::Draw("Go 加载中", *latin, 40, {1, 1, 1, 1}, nullptr, rect, TextAlign::Center);
    }
    const int mixed = Read().count;
    TextRenderer::SetFallbackFont("");
    const std::vector<std::string> warnings = log.At(LogLevel::Warning);

    EXPECT_NEAR(mixed, chineseFace, chineseFace / 5.0)
        << "the Chinese characters are drawn, not boxes";
    ASSERT_EQ(warnings.size(), 1u) << "once, however often the text is drawn";
    EXPECT_NE(warnings[0].find("\"Noto Sans\" lacks \"加载中\""), std::string::npos) << warnings[0];
}

TEST_F(TextDraw, AlignmentPlacesTheInkInTheRect) {
    const Rect rect{10, 10, 300, 140};
    const Vector2 size = TextRenderer::Measure("HHHH", *latin, 32);
    // Expected ink centre per column (left, centre, right) and ink edge per row: the top of
    // the ink just under the rect's top, the middle of it at the centre, its bottom (the
    // baseline, H has no descender) above the rect's bottom by at most the descent.
    const float columnX[] = {rect.x + size.x / 2, rect.x + rect.width / 2,
                             rect.x + rect.width - size.x / 2};
    const TextAlign aligns[] = {TextAlign::TopLeft,    TextAlign::Top,    TextAlign::TopRight,
                                TextAlign::Left,       TextAlign::Center, TextAlign::Right,
                                TextAlign::BottomLeft, TextAlign::Bottom, TextAlign::BottomRight};
    for (int i = 0; i < 9; ++i) {
        Clear();
        TextRenderer::Draw("HHHH", *latin, 32, {1, 1, 1, 1}, nullptr, rect, aligns[i]);
        Ink ink = Read();
        ASSERT_GT(ink.count, 100) << "align " << i;
        EXPECT_NEAR(ink.CentreX(), columnX[i % 3], 3) << "align " << i;
        switch (i / 3) {
            case 0:
                EXPECT_LE(ink.maxY, rect.y + rect.height) << "align " << i;
                EXPECT_GE(ink.maxY, rect.y + rect.height - size.y / 2) << "align " << i;
                break;
            case 1:
                EXPECT_NEAR(ink.CentreY(), rect.Center().y, size.y / 4) << "align " << i;
                break;
            default:
                EXPECT_GE(ink.minY, rect.y) << "align " << i;
                EXPECT_LE(ink.minY, rect.y + size.y / 2) << "align " << i;
        }
    }
}

TEST_F(TextDraw, OutlineWidensTheInkAndWeightThickensIt) {
    Rect rect{0, 0, kW, kH};
    TextRenderer::Draw("Ink", *latin, 48, {1, 1, 1, 1}, nullptr, rect, TextAlign::Center);
    Ink plain = Read();
    FontMaterial outlined;
    outlined.outlineWidth = 3;
    outlined.outlineColor = {1, 0, 0, 1};
    Clear();
    TextRenderer::Draw("Ink", *latin, 48, {1, 1, 1, 1}, &outlined, rect, TextAlign::Center);
    Ink red = Read(0), face = Read(1);  // the face is white, the outline red: green marks the face
    EXPECT_NEAR(red.maxX - red.minX, plain.maxX - plain.minX + 6, 2);
    EXPECT_NEAR(red.maxY - red.minY, plain.maxY - plain.minY + 6, 2);
    EXPECT_NEAR(face.count, plain.count, plain.count / 10.0)
        << "the outline goes round the face, not over it";

    FontMaterial bold;
    bold.weight = 1.5f;
    Clear();
    TextRenderer::Draw("Ink", *latin, 48, {1, 1, 1, 1}, &bold, rect, TextAlign::Center);
    EXPECT_GT(Read().count, plain.count * 5 / 4);
}

TEST_F(TextDraw, ShadowPutsInkAtTheOffsetBehindTheFace) {
    Rect rect{0, 0, kW, kH};
    FontMaterial shadowed;
    shadowed.shadowOffset = {6, -5};
    shadowed.shadowColor = {0, 1, 0, 1};
    uint64_t before = TextRenderer::DrawCalls();
    TextRenderer::Draw("Rub", *latin, 48, {1, 0, 0, 1}, &shadowed, rect, TextAlign::Center);
    EXPECT_EQ(TextRenderer::DrawCalls() - before, 1u) << "face and shadow in one draw";
    Ink face = Read(0), shadow = Read(1);
    ASSERT_GT(face.count, 200);
    ASSERT_GT(shadow.count, 100);
    EXPECT_NEAR(shadow.minX - face.minX, 6, 1.5);
    EXPECT_NEAR(shadow.maxY - face.maxY, -5, 1.5);
    EXPECT_LT(shadow.count, face.count) << "the face hides the shadow where they overlap";

    shadowed.shadowSoftness = 4;
    shadowed.shadowColor = {0, 1, 0, 0.5f};
    Clear();
    TextRenderer::Draw("Rub", *latin, 48, {1, 0, 0, 1}, &shadowed, rect, TextAlign::Center);
    EXPECT_LT(Read(1).count, shadow.count) << "a half-transparent shadow is dimmer";
    EXPECT_EQ(Read(0).count, face.count) << "the face is unchanged";
}

// A heavy header material on small text: outline and soft shadow are cut back to what the
// distance field holds, so the shadow of a round letter stays round instead of filling its
// glyph quad as a faint box (the bounding box of every touched pixel has empty corners).
TEST_F(TextDraw, HeavyOutlineAndSoftShadowOnSmallTextLeaveNoGlyphBox) {
    FontMaterial heavy;
    heavy.weight = 1.5f;
    heavy.outlineWidth = 6;
    heavy.outlineColor = {1, 0, 0, 1};
    heavy.shadowOffset = {0, -6};
    heavy.shadowColor = {0, 1, 0, 1};
    heavy.shadowSoftness = 3;
    for (float size : {16.0f, 20.0f, 28.0f, 40.0f}) {
        Clear();
        TextRenderer::Draw("o", *latin, size, {0, 0, 1, 1}, &heavy, {0, 0, kW, kH},
                           TextAlign::Center);
        auto copy = std::make_shared<Texture>(kW, kH, true);
        copy->ReadPixels({0, 0, static_cast<float>(kW), static_cast<float>(kH)}, 0, 0);
        int minX = kW, maxX = -1, minY = kH, maxY = -1;
        auto touched = [&](int x, int y) {
            Color32 c = copy->GetPixel(x, y);
            return c.r > 2 || c.g > 2 || c.b > 2;
        };
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (touched(x, y)) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        ASSERT_GT(maxX, minX) << "size " << size;
        for (auto [x, y] : {std::pair{minX, minY}, {maxX, minY}, {minX, maxY}, {maxX, maxY}})
            EXPECT_FALSE(touched(x, y)) << "size " << size << ": corner " << x << "," << y
                                        << " of the shadow's bounds is drawn (a glyph box)";
    }
}

TEST_F(TextDraw, AlphaFadesAndWrappingFollowsTheRect) {
    Rect rect{10, 10, 120, 140};
    TextRenderer::Draw("Rub out the ink", *latin, 24, {1, 1, 1, 1}, nullptr, rect,
                       TextAlign::TopLeft);
    Ink wrapped = Read();
    EXPECT_LE(wrapped.maxX, 130);
    EXPECT_GT(wrapped.maxY - wrapped.minY, 40) << "more than one line";
    Clear();
    TextRenderer::Draw("Rub out the ink", *latin, 24, {1, 1, 1, 1}, nullptr, rect,
                       TextAlign::TopLeft, false);
    EXPECT_GT(Read().maxX, 130) << "no wrap: one line runs past the rect";
    Clear();
    TextRenderer::Draw("Rub", *latin, 24, {1, 1, 1, 1}, nullptr, rect, TextAlign::TopLeft, true, 1,
                       0.3f);
    EXPECT_EQ(Read().count, 0) << "at alpha 0.3 no pixel reaches half brightness";
}

TEST_F(TextDraw, AtlasGrowsAndKeepsEarlierGlyphs) {
    auto font = Font::Find(kChinese, "zh-cn");
    Rect rect{0, 0, kW, kH};
    TextRenderer::Draw("加载中", *font, 96, {1, 1, 1, 1}, nullptr, rect, TextAlign::Center);
    Ink first = Read();
    std::string many;
    for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c) {
        many += static_cast<char>(0xE0 | (c >> 12));
        many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (c & 0x3F));
    }
    int pagesBefore = TextRenderer::AtlasPageCount();
    int sizeBefore = TextRenderer::AtlasPageSize();
    TextRenderer::Draw(many, *font, 96, {1, 1, 1, 1}, nullptr, rect, TextAlign::Center);
    EXPECT_TRUE(TextRenderer::AtlasPageCount() > pagesBefore ||
                TextRenderer::AtlasPageSize() > sizeBefore);
    Clear();
    TextRenderer::Draw("加载中", *font, 96, {1, 1, 1, 1}, nullptr, rect, TextAlign::Center);
    Ink again = Read();
    EXPECT_EQ(again.count, first.count);
    EXPECT_EQ(again.minX, first.minX);
    EXPECT_EQ(again.maxY, first.maxY);
}

}  // namespace
}  // namespace engine
