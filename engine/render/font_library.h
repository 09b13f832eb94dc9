// Font look-up: the typefaces the game ships (the fonts/ folder of the asset root, listed in its
// fonts.json) come first, fontconfig is the fallback on a desktop for any other family. A Font is
// a family and language resolved to a font file and face; the SDL2_ttf handle the text renderer
// draws with is opened from that file on first use and kept per font and pixel size here too, so
// the font file is read in exactly one place (OpenFontFile in font_library.cpp).
//
// Field form for the asset loader:
//   font       "font:Noto Sans" | "font:Noto Sans CJK SC" | "font:Noto Sans CJK SC@zh-cn"
//              (family, optionally "@language" to pick the face of a collection); null = none
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/reflection.h"

// SDL_ttf's font handle, declared as SDL_ttf declares it so this header need not pull in SDL.
// NOLINTNEXTLINE(clang-diagnostic-reserved-identifier): SDL_ttf's own name
typedef struct _TTF_Font TTF_Font;

namespace engine {

// A typeface the game ships (see UseBundledFonts) or, on a desktop, one found with fontconfig,
// usable at any pixel size. Shared by pointer; Find returns the
// same object for the same request. `language` picks the face of a collection (e.g. "zh-cn" ->
// Noto Sans CJK SC inside NotoSansCJK-Regular.ttc).
class Font {
  public:
    // Finds `family` (fontconfig family name, case-insensitive) for `language` (an RFC 3066 tag
    // like "en", "zh-cn", "ja"; empty = any), regular weight, upright. Fallback rules: fontconfig
    // would substitute any installed font, so its best match is accepted only when one of its
    // family names equals the request, else std::runtime_error names the family and what
    // fontconfig offered; with a language, the face of that family whose language set covers it
    // is preferred (the SC face of the CJK collection for "zh-cn") and a family with no face
    // covering it is an error too. There is no per-character fallback: characters the face
    // lacks draw as its missing-glyph box, so pick the font per language.
    // A family the game ships is taken from its own files first, for any language; fontconfig
    // is only the fallback for the others.
    static std::shared_ptr<Font> Find(const std::string& family, const std::string& language = "");

    // Uses the fonts in `folder` (its fonts.json maps family names to font files in it, as the
    // build writes them) from now on; an empty path goes back to fontconfig alone. Fonts found
    // before keep their files. Throws std::runtime_error naming the file when the list cannot
    // be read or names a file that is not there. Returns how many families it holds.
    static size_t UseBundledFonts(const std::filesystem::path& folder);

    // The matched family name as fontconfig reports it (e.g. "Noto Sans CJK SC").
    const std::string& Family() const { return family_; }
    // The font file's absolute path.
    const std::string& File() const { return file_; }
    // The face index inside a collection file (.ttc); 0 for a single-face file.
    int FaceIndex() const { return faceIndex_; }
    // The language this font was requested for ("" = none); sets the shaping script.
    const std::string& Language() const { return language_; }

    Font(std::string family, std::string file, int faceIndex, std::string language);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // ---- used by the text renderer -----------------------------------------------------------
    // A stable id for caches (unique per Font object for the run).
    uint64_t Id() const { return id_; }

  private:
    std::string family_;
    std::string file_;
    int faceIndex_ = 0;
    std::string language_;
    uint64_t id_ = 0;
};

// The font's SDL_ttf handle set to `size` pixels, opened on first use (throws
// std::runtime_error naming the font and file when it cannot be opened). For the text renderer.
TTF_Font* TtfAt(const Font& font, int size);

std::shared_ptr<Font> LoadFontForField(ReadContext& ctx, const nlohmann::json& j);

template <>
struct FieldCodec<std::shared_ptr<Font>> {
    static void Read(const nlohmann::json& j, std::shared_ptr<Font>& out, ReadContext& ctx) {
        out = LoadFontForField(ctx, j);
    }
};

}  // namespace engine
