// The device language: the setting, else the desktop's locale variables, else the languages the
// system prefers (SDL_GetPreferredLocales, which is what a phone offers).
#include <SDL_locale.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "engine/core/settings.h"
#include "engine/platform/os.h"
#include "engine/platform/os_internal.h"

namespace engine {
namespace os_detail {

// Takes a plain char so it can be passed to AllOf as a predicate. The cast matters: std::isalpha
// is undefined for negative values, which a signed char holds for bytes from 0x80 up.
bool IsAlpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
// Works byte by byte on a copy, so the view passed in may point at constant data. ParseLocaleCode
// relies on this to compare its parts with lower-case tables.
std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
// The view points into the process environment and owns nothing, so it must not be kept across a
// change to that variable. A variable set to "" looks the same as an unset one.
std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace os_detail

namespace {
using namespace os_detail;

// ---- languages ----------------------------------------------------------------------------------

struct LanguageName {
    SystemLanguage language;
    const char* name;
};

// Read in both directions: SystemLanguageName returns these strings and ParseSystemLanguage
// accepts them in any letter case, so renaming one also changes which setting values are valid.
// Each element spells out its type because std::array deduces its own from them.
constexpr std::array kLanguageNames{
    LanguageName{SystemLanguage::Unknown, "Unknown"},
    LanguageName{SystemLanguage::English, "English"},
    LanguageName{SystemLanguage::ChineseSimplified, "ChineseSimplified"},
    LanguageName{SystemLanguage::ChineseTraditional, "ChineseTraditional"},
    LanguageName{SystemLanguage::Chinese, "Chinese"},
    LanguageName{SystemLanguage::Russian, "Russian"},
    LanguageName{SystemLanguage::German, "German"},
    LanguageName{SystemLanguage::French, "French"},
    LanguageName{SystemLanguage::Spanish, "Spanish"},
    LanguageName{SystemLanguage::Portuguese, "Portuguese"},
    LanguageName{SystemLanguage::Italian, "Italian"},
    LanguageName{SystemLanguage::Japanese, "Japanese"},
    LanguageName{SystemLanguage::Korean, "Korean"},
    LanguageName{SystemLanguage::Turkish, "Turkish"},
    LanguageName{SystemLanguage::Arabic, "Arabic"},
    LanguageName{SystemLanguage::Dutch, "Dutch"},
    LanguageName{SystemLanguage::Polish, "Polish"},
    LanguageName{SystemLanguage::Ukrainian, "Ukrainian"},
    LanguageName{SystemLanguage::Vietnamese, "Vietnamese"},
    LanguageName{SystemLanguage::Thai, "Thai"},
    LanguageName{SystemLanguage::Indonesian, "Indonesian"},
    LanguageName{SystemLanguage::Malay, "Malay"},
    LanguageName{SystemLanguage::Hindi, "Hindi"},
    LanguageName{SystemLanguage::Swedish, "Swedish"},
    LanguageName{SystemLanguage::Norwegian, "Norwegian"},
    LanguageName{SystemLanguage::Danish, "Danish"},
    LanguageName{SystemLanguage::Finnish, "Finnish"},
    LanguageName{SystemLanguage::Icelandic, "Icelandic"},
    LanguageName{SystemLanguage::Faroese, "Faroese"},
    LanguageName{SystemLanguage::Czech, "Czech"},
    LanguageName{SystemLanguage::Slovak, "Slovak"},
    LanguageName{SystemLanguage::Slovenian, "Slovenian"},
    LanguageName{SystemLanguage::Hungarian, "Hungarian"},
    LanguageName{SystemLanguage::Romanian, "Romanian"},
    LanguageName{SystemLanguage::Greek, "Greek"},
    LanguageName{SystemLanguage::Hebrew, "Hebrew"},
    LanguageName{SystemLanguage::Bulgarian, "Bulgarian"},
    LanguageName{SystemLanguage::Belarusian, "Belarusian"},
    LanguageName{SystemLanguage::SerboCroatian, "SerboCroatian"},
    LanguageName{SystemLanguage::Catalan, "Catalan"},
    LanguageName{SystemLanguage::Basque, "Basque"},
    LanguageName{SystemLanguage::Estonian, "Estonian"},
    LanguageName{SystemLanguage::Latvian, "Latvian"},
    LanguageName{SystemLanguage::Lithuanian, "Lithuanian"},
    LanguageName{SystemLanguage::Afrikaans, "Afrikaans"},
};

struct LanguageCode {
    const char* code;  // ISO 639-1, lower case (plus the retired codes still seen in locales)
    SystemLanguage language;
};

// Codes must be lower case, since ParseLocaleCode lowers its input before comparing. Several codes
// may share a language (nb, nn and no all give Norwegian), but a code should appear once because
// the first match ends the search. "zh" is only a starting point: ChineseVariant refines it.
constexpr std::array kLanguageCodes{
    LanguageCode{"en", SystemLanguage::English},
    LanguageCode{"zh", SystemLanguage::Chinese},
    LanguageCode{"ru", SystemLanguage::Russian},
    LanguageCode{"de", SystemLanguage::German},
    LanguageCode{"fr", SystemLanguage::French},
    LanguageCode{"es", SystemLanguage::Spanish},
    LanguageCode{"pt", SystemLanguage::Portuguese},
    LanguageCode{"it", SystemLanguage::Italian},
    LanguageCode{"ja", SystemLanguage::Japanese},
    LanguageCode{"ko", SystemLanguage::Korean},
    LanguageCode{"tr", SystemLanguage::Turkish},
    LanguageCode{"ar", SystemLanguage::Arabic},
    LanguageCode{"nl", SystemLanguage::Dutch},
    LanguageCode{"pl", SystemLanguage::Polish},
    LanguageCode{"uk", SystemLanguage::Ukrainian},
    LanguageCode{"vi", SystemLanguage::Vietnamese},
    LanguageCode{"th", SystemLanguage::Thai},
    LanguageCode{"id", SystemLanguage::Indonesian},
    LanguageCode{"in", SystemLanguage::Indonesian},
    LanguageCode{"ms", SystemLanguage::Malay},
    LanguageCode{"hi", SystemLanguage::Hindi},
    LanguageCode{"sv", SystemLanguage::Swedish},
    LanguageCode{"nb", SystemLanguage::Norwegian},
    LanguageCode{"nn", SystemLanguage::Norwegian},
    LanguageCode{"no", SystemLanguage::Norwegian},
    LanguageCode{"da", SystemLanguage::Danish},
    LanguageCode{"fi", SystemLanguage::Finnish},
    LanguageCode{"is", SystemLanguage::Icelandic},
    LanguageCode{"fo", SystemLanguage::Faroese},
    LanguageCode{"cs", SystemLanguage::Czech},
    LanguageCode{"sk", SystemLanguage::Slovak},
    LanguageCode{"sl", SystemLanguage::Slovenian},
    LanguageCode{"hu", SystemLanguage::Hungarian},
    LanguageCode{"ro", SystemLanguage::Romanian},
    LanguageCode{"el", SystemLanguage::Greek},
    LanguageCode{"he", SystemLanguage::Hebrew},
    LanguageCode{"iw", SystemLanguage::Hebrew},
    LanguageCode{"bg", SystemLanguage::Bulgarian},
    LanguageCode{"be", SystemLanguage::Belarusian},
    LanguageCode{"sh", SystemLanguage::SerboCroatian},
    LanguageCode{"sr", SystemLanguage::SerboCroatian},
    LanguageCode{"hr", SystemLanguage::SerboCroatian},
    LanguageCode{"bs", SystemLanguage::SerboCroatian},
    LanguageCode{"ca", SystemLanguage::Catalan},
    LanguageCode{"eu", SystemLanguage::Basque},
    LanguageCode{"et", SystemLanguage::Estonian},
    LanguageCode{"lv", SystemLanguage::Latvian},
    LanguageCode{"lt", SystemLanguage::Lithuanian},
    LanguageCode{"af", SystemLanguage::Afrikaans},
};

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The size test has to come first: std::equal gets no end for `b` and would read past it if `a`
// were longer.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// True for empty text, so callers that need at least one character test for that themselves.
bool AllOf(std::string_view text, bool (*pred)(char)) {
    return std::all_of(text.begin(), text.end(), pred);
}

// Script subtag ("Hans"/"Hant") first, then region; Chinese when neither says.
SystemLanguage ChineseVariant(const std::vector<std::string>& subtags) {
    // Two passes, so a script beats a region wherever it stands: "zh-Hant-CN" gives
    // ChineseTraditional although "cn" alone would give ChineseSimplified. The tags arrive already
    // in lower case.
    for (const std::string& tag : subtags) {
        if (tag == "hans") return SystemLanguage::ChineseSimplified;
        if (tag == "hant") return SystemLanguage::ChineseTraditional;
    }
    for (const std::string& tag : subtags) {
        if (tag == "cn" || tag == "sg" || tag == "my") return SystemLanguage::ChineseSimplified;
        if (tag == "tw" || tag == "hk" || tag == "mo") return SystemLanguage::ChineseTraditional;
    }
    return SystemLanguage::Chinese;
}

// language[(_|-)subtag...][.codeset][@modifier], as in POSIX locales and BCP 47 tags.
std::optional<SystemLanguage> ParseLocaleCode(std::string_view text) {
    // The modifier is cut off before the codeset because it comes last. For "de_DE.UTF-8@euro"
    // this leaves "de_DE.UTF-8", then "de_DE". Taken the other way round, the codeset would be
    // "UTF-8@euro" and fail on the '@'. The modifier is checked for form but does not affect the
    // result.
    if (auto at = text.find('@'); at != std::string_view::npos) {
        std::string_view modifier = text.substr(at + 1);
        if (modifier.empty() || !AllOf(modifier, IsAlnum)) return std::nullopt;
        text = text.substr(0, at);
    }
    if (auto dot = text.find('.'); dot != std::string_view::npos) {
        std::string_view codeset = text.substr(dot + 1);
        bool valid = !codeset.empty() && std::all_of(codeset.begin(), codeset.end(), [](char c) {
            return IsAlnum(c) || c == '-' || c == '_';
        });
        if (!valid) return std::nullopt;
        text = text.substr(0, dot);
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        // Without a further separator `sep` is npos, and substr clamps the huge length to the end
        // of the text. A trailing separator leaves `start` equal to the size, which substr allows;
        // it yields an empty part, so "en_" is rejected below.
        std::size_t sep = text.find_first_of("_-", start);
        parts.push_back(ToLower(text.substr(start, sep - start)));
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    const std::string& language = parts.front();
    // Three letters are well formed, but the table holds two-letter codes only, so such a language
    // still ends in nullopt. This check also turns away "C" and "POSIX", which is why
    // ParseEnvironmentLocale handles them before coming here.
    if (language.size() < 2 || language.size() > 3 || !AllOf(language, IsAlpha))
        return std::nullopt;
    // Subtags are validated for every language but used only for Chinese: "pt_BR" and "pt_PT" both
    // give Portuguese, while "pt_" followed by nine letters gives nothing.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty() || parts[i].size() > 8 || !AllOf(parts[i], IsAlnum))
            return std::nullopt;
    }
    for (const LanguageCode& entry : kLanguageCodes) {
        if (language != entry.code) continue;
        if (entry.language != SystemLanguage::Chinese) return entry.language;
        // Passes on everything after the language. For a bare "zh" that is an empty list, and the
        // answer stays Chinese.
        return ChineseVariant({parts.begin() + 1, parts.end()});
    }
    return std::nullopt;
}

// A locale from the environment: "C" and "POSIX" (with any codeset) are the English default.
std::optional<SystemLanguage> ParseEnvironmentLocale(std::string_view value) {
    // Cut at the first '.' or '@', so "C.UTF-8" becomes "C". The comparison is case-sensitive, and
    // only the base is shortened: the full value goes on to ParseSystemLanguage, which checks the
    // rest of it.
    std::string_view base = value.substr(0, value.find_first_of(".@"));
    if (base == "C" || base == "POSIX") return SystemLanguage::English;
    return ParseSystemLanguage(value);
}

// The desktop way: the locale variables.
SystemLanguage DetectLanguageFromEnvironment() {
    // The first variable with a value decides. If none of its entries is recognised the answer is
    // Unknown, and the later variables are not consulted.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string_view value = Environment(name);
        if (value.empty()) continue;
        // LANGUAGE is a priority list ("fr_CA:fr:en"); the locale variables hold one locale.
        std::size_t start = 0;
        // Tries the entries in order. With LANGUAGE set to "xx:de", the first colon is at 2 and
        // "xx" is not recognised; `start` becomes 3, no colon is left, and "de" gives German. A
        // trailing colon makes `start` equal the size, which is still a valid position and gives
        // an empty entry.
        while (start <= value.size()) {
            // Compared as a string_view because comparing the two pointers would not compare the
            // text.
            std::size_t colon = std::string_view(name) == "LANGUAGE" ? value.find(':', start)
                                                                     : std::string_view::npos;
            std::string_view entry = value.substr(start, colon - start);
            if (!entry.empty()) {
                if (auto language = ParseEnvironmentLocale(entry)) return *language;
            }
            if (colon == std::string_view::npos) break;
            start = colon + 1;
        }
        return SystemLanguage::Unknown;
    }
    return SystemLanguage::Unknown;
}

// The phone way: the system's preferred languages, most preferred first; the first one we know.
SystemLanguage DetectPreferredLanguage() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    SystemLanguage found = SystemLanguage::Unknown;
    // SDL ends the array with an entry whose language is null, and returns null when it has no
    // list; the condition covers both.
    for (const SDL_Locale* l = locales; l && l->language; ++l) {
        std::string code = l->language;
        // The country may be null. When present it matters for Chinese: "zh" with "TW" becomes
        // "zh_TW" and gives ChineseTraditional.
        if (l->country) code += std::string("_") + l->country;
        if (auto language = ParseSystemLanguage(code)) {
            found = *language;
            // Leaves the loop instead of returning, so the list is still freed below. SDL_free
            // accepts null.
            break;
        }
    }
    SDL_free(locales);
    return found;
}

}  // namespace

// ---- languages ----------------------------------------------------------------------------------

const char* SystemLanguageName(SystemLanguage language) {
    for (const LanguageName& entry : kLanguageNames) {
        if (entry.language == language) return entry.name;
    }
    return "Unknown";
}

// Tries the names first, then the locale form. The two cannot clash: every name is a single word
// of at least four letters, and a code has at most three before its first separator. The name
// "Unknown" is a successful parse that yields SystemLanguage::Unknown, which is different from
// nullopt.
std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (const LanguageName& entry : kLanguageNames) {
        if (EqualsIgnoreCase(text, entry.name)) return entry.language;
    }
    return ParseLocaleCode(text);
}

// A setting that is present but not understood throws instead of falling back to detection, so a
// typing error does not pass unnoticed. Detection itself reports failure as Unknown. The setting
// skips ParseEnvironmentLocale, so "C" is an error here although it means English in the
// environment. The result is not cached: each call works it out again.
SystemLanguage Os::Language() {
    DeclareSettings();
    const std::string& forced = Settings::Get(kLanguageKey);
    if (forced.empty()) {
        return Os::Platform() == OsPlatform::Phone ? DetectPreferredLanguage()
                                                   : DetectLanguageFromEnvironment();
    }
    if (auto language = ParseSystemLanguage(forced)) return *language;
    throw SettingsError(fmt::format(
        "setting '{}' must be a language name (English, ChineseSimplified, ...) or a locale code "
        "(en_US, zh-Hant, ...), got '{}'",
        kLanguageKey, forced));
}

}  // namespace engine
