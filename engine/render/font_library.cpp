// Font look-up and loading: the bundled font list (fonts.json in the asset root's fonts/), the
// fontconfig search for other families on a desktop, the "font:Family@language" field, and the
// SDL2_ttf handles, one per font, that glyph metrics, kerning and rasterisation go through. Font
// files are read only by OpenFontFile, the bundled list only by ReadFontList; both read bundled
// files through the asset reader (engine/assets/asset_reader.h).
#include "engine/render/font_library.h"

#include <SDL2/SDL_ttf.h>
#include <fmt/format.h>
#include <fontconfig/fontconfig.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "engine/assets/asset_reader.h"
#include "engine/assets/field_codecs.h"

namespace engine {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- reading font files ------------------------------------------------------------------------

// The bytes of the bundled font files open now, by path, shared by the handles that read them.
std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>>& FontBytes() {
    static auto* bytes = new std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>>();
    return *bytes;
}

// Opens the font file of `font` at `size` pixels; nullptr (TTF_GetError says why) when it cannot.
// A bundled font (a file of an asset root) is read whole through the asset reader and opened from
// memory, its bytes kept in `bytes` for as long as the handle reads them; one that fontconfig
// found on this machine is opened from its file.
TTF_Font* OpenFontFile(const Font& font, int size,
                       std::shared_ptr<const std::vector<uint8_t>>& bytes) {
    std::string name;
    std::shared_ptr<const AssetReader> reader = AssetReader::Holding(font.File(), name);
    if (!reader) return TTF_OpenFontIndex(font.File().c_str(), size, font.FaceIndex());
    std::weak_ptr<const std::vector<uint8_t>>& shared = FontBytes()[font.File()];
    bytes = shared.lock();
    if (!bytes) {
        std::vector<uint8_t> read;
        std::string error;
        if (!reader->TryRead(name, read, error)) {
            TTF_SetError("%s", error.c_str());
            return nullptr;
        }
        bytes = std::make_shared<const std::vector<uint8_t>>(std::move(read));
        shared = bytes;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    return rw ? TTF_OpenFontIndexRW(rw, 1, size, font.FaceIndex()) : nullptr;
}

// Reads the bundled font list `list` of `folder`; what is not JSON comes back as a discarded value.
nlohmann::json ReadFontList(const AssetReader::Folder& folder, const std::string& list) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!folder.reader->TryRead(list, bytes, error))
        throw std::runtime_error("fonts: cannot read " + error);
    return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

// ---- SDL2_ttf handles, one per font
// ---------------------------------------------------------------

struct TtfHandle {
    TTF_Font* font = nullptr;
    int size = 0;
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // a bundled font's file, read from memory
};

std::unordered_map<uint64_t, TtfHandle>& Handles() {
    static auto* handles = new std::unordered_map<uint64_t, TtfHandle>();
    return *handles;
}

void EnsureTtf() {
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(fmt::format("SDL_ttf cannot start: {}", TTF_GetError()));
}

uint64_t gNextFontId = 1;

std::map<std::string, std::shared_ptr<Font>>& FontCache() {
    static auto* fonts = new std::map<std::string, std::shared_ptr<Font>>();
    return *fonts;
}

std::string FcString(FcPattern* p, const char* object, int index = 0) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, index, &s) != FcResultMatch || !s) return {};
    return reinterpret_cast<const char*>(s);
}

}  // namespace

// ---- SDL2_ttf handles
// ------------------------------------------------------------------------------

TTF_Font* TtfAt(const Font& font, int size) {
    EnsureTtf();
    TtfHandle& h = Handles()[font.Id()];
    if (!h.font) {
        h.font = OpenFontFile(font, size, h.bytes);
        if (!h.font)
            throw std::runtime_error(fmt::format("font \"{}\": cannot open {} (face {}): {}",
                                                 font.Family(), font.File(), font.FaceIndex(),
                                                 TTF_GetError()));
        h.size = size;
        TTF_SetFontDirection(h.font, TTF_DIRECTION_LTR);
        const std::string& lang = font.Language();
        if (lang.starts_with("zh") || lang.starts_with("ja"))
            TTF_SetFontScriptName(h.font, "Hani");
        else if (lang.starts_with("ko"))
            TTF_SetFontScriptName(h.font, "Hang");
        else
            TTF_SetFontScriptName(h.font, "Latn");
    }
    if (h.size != size) {
        TTF_SetFontSize(h.font, size);
        h.size = size;
    }
    return h.font;
}

// ---- Font
// -----------------------------------------------------------------------------------------

Font::Font(std::string family, std::string file, int faceIndex, std::string language)
    : family_(std::move(family)),
      file_(std::move(file)),
      faceIndex_(faceIndex),
      language_(std::move(language)),
      id_(gNextFontId++) {}

Font::~Font() {
    auto& handles = Handles();
    auto it = handles.find(id_);
    if (it == handles.end()) return;
    if (it->second.font && TTF_WasInit()) TTF_CloseFont(it->second.font);
    handles.erase(it);
}

// Family (lower case) -> font file, of the fonts the game ships.
static std::map<std::string, std::string>& BundledFonts() {
    static std::map<std::string, std::string> fonts;
    return fonts;
}

size_t Font::UseBundledFonts(const std::filesystem::path& folder) {
    std::map<std::string, std::string> fonts;
    if (!folder.empty()) {
        // The fonts folder of an asset root: the list and the files go through its reader.
        const AssetReader::Folder assets = AssetReader::FolderAt(folder);
        const std::string listName = assets.File("fonts.json");
        const std::string list = assets.reader->PathOf(listName).string();
        nlohmann::json j = ReadFontList(assets, listName);
        if (!j.is_object())
            throw std::runtime_error(
                fmt::format("fonts: '{}' is not a JSON object of family names to files", list));
        for (const auto& [family, file] : j.items()) {
            if (!file.is_string())
                throw std::runtime_error(
                    fmt::format("fonts: '{}': the file of \"{}\" is not a string", list, family));
            const std::string name = assets.File(file.get<std::string>());
            const std::filesystem::path path = assets.reader->PathOf(name);
            if (!assets.reader->Exists(name))
                throw std::runtime_error(
                    fmt::format("fonts: '{}': \"{}\" names '{}', which is not there", list, family,
                                path.string()));
            fonts[Lower(family)] = path.string();
        }
    }
    BundledFonts() = std::move(fonts);
    FontCache().clear();
    return BundledFonts().size();
}

std::shared_ptr<Font> Font::Find(const std::string& family, const std::string& language) {
    if (family.empty()) throw std::runtime_error("font: no family given");
    std::string key = Lower(family) + "@" + Lower(language);
    auto& cache = FontCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (auto it = BundledFonts().find(Lower(family)); it != BundledFonts().end()) {
        auto font = std::make_shared<Font>(family, it->second, 0, language);
        cache[key] = font;
        return font;
    }

    static const bool started = [] {
        if (!FcInit()) return false;
        std::atexit(
            [] { FcFini(); });  // frees fontconfig's configuration (else it shows as a leak)
        return true;
    }();
    if (!started)
        throw std::runtime_error(fmt::format("font \"{}\": fontconfig cannot start", family));
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!language.empty())
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        throw std::runtime_error(
            fmt::format("font \"{}\": fontconfig finds no fonts at all", family));

    // Fontconfig always offers something; accept it only when one of its family names is the one
    // asked for (so "Noto Sans CJK SC" never silently becomes DejaVu Sans).
    std::string matchedFamily, offered = FcString(match, FC_FAMILY);
    for (int i = 0;; ++i) {
        std::string name = FcString(match, FC_FAMILY, i);
        if (name.empty()) break;
        if (Lower(name) == Lower(family)) {
            matchedFamily = name;
            break;
        }
    }
    std::string file = FcString(match, FC_FILE);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    bool languageOk = true;
    if (!language.empty()) {
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch && langs)
            languageOk =
                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(language.c_str())) !=
                FcLangDifferentLang;
    }
    FcPatternDestroy(match);
    if (matchedFamily.empty())
        throw std::runtime_error(fmt::format(
            "font \"{}\" is not installed (fontconfig would substitute \"{}\")", family, offered));
    if (!languageOk)
        throw std::runtime_error(
            fmt::format("font \"{}\" has no face covering language \"{}\"", family, language));
    if (file.empty())
        throw std::runtime_error(fmt::format("font \"{}\": fontconfig gives no file", family));
    auto font = std::make_shared<Font>(matchedFamily, file, index, language);
    cache[key] = font;
    return font;
}

// ---- fields
// -----------------------------------------------------------------------------------------

std::shared_ptr<Font> LoadFontForField(ReadContext& ctx, const nlohmann::json& j) {
    if (j.is_null()) return nullptr;
    if (!j.is_string() || !j.get_ref<const std::string&>().starts_with("font:"))
        ctx.Fail(fmt::format(
            "expected a font \"font:Family\" or \"font:Family@language\" or null, got {}",
            j.is_string() ? j.dump() : JsonKind(j)));
    std::string spec = j.get<std::string>().substr(5);
    std::string family = spec, language;
    if (size_t at = spec.rfind('@'); at != std::string::npos) {
        family = spec.substr(0, at);
        language = spec.substr(at + 1);
        if (language.empty())
            ctx.Fail(fmt::format("font {}: nothing after '@' (expected a language like zh-cn)",
                                 j.dump()));
    }
    if (family.empty()) ctx.Fail(fmt::format("font {}: no family name", j.dump()));
    try {
        return Font::Find(family, language);
    } catch (const std::exception& e) {
        ctx.Fail(e.what());
    }
}

}  // namespace engine
