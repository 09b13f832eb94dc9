// Operating-system services the game asks for: the application identifier, the device language,
// opening a link, the quit request read by the frame loop, a directory listing for diagnostics
// and the folder where progress lives. A desktop reaches them the POSIX/XDG way, a phone through
// SDL (setting "system.platform"; either can run on Linux, so both are tested there). No
// windowing here (see the window and input module for that). Process-wide, main thread only
// (Quit() alone may also be called from a signal handler).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The languages the game can tell apart. Chinese is the language without a known script or
// region ("zh"); ChineseSimplified / ChineseTraditional when the locale says which.
enum class SystemLanguage {
    Unknown,
    English,
    ChineseSimplified,
    ChineseTraditional,
    Chinese,
    Russian,
    German,
    French,
    Spanish,
    Portuguese,
    Italian,
    Japanese,
    Korean,
    Turkish,
    Arabic,
    Dutch,
    Polish,
    Ukrainian,
    Vietnamese,
    Thai,
    Indonesian,
    Malay,
    Hindi,
    Swedish,
    Norwegian,
    Danish,
    Finnish,
    Icelandic,
    Faroese,
    Czech,
    Slovak,
    Slovenian,
    Hungarian,
    Romanian,
    Greek,
    Hebrew,
    Bulgarian,
    Belarusian,
    SerboCroatian,
    Catalan,
    Basque,
    Estonian,
    Latvian,
    Lithuanian,
    Afrikaans,
};

// The enumerator's name as written above ("English", "ChineseSimplified"); static storage.
const char* SystemLanguageName(SystemLanguage language);

// Reads a language name (case-insensitive, e.g. "english", "ChineseTraditional") or a locale code
// ("en", "en_US.UTF-8", "pt-BR", "zh_CN", "zh-Hans", "zh_TW", "zh-Hant-HK", "sr@latin").
// Chinese picks its script from the script subtag, else from the region (CN/SG/MY simplified,
// TW/HK/MO traditional), else stays Chinese. Empty, malformed or unknown text gives nullopt.
std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text);

// How the system's services are reached.
enum class OsPlatform {
    Desktop,  // locale variables, XDG folders, xdg-open, log on stderr
    Phone,    // SDL_GetPreferredLocales, SDL_GetPrefPath, SDL_OpenURL, SDL_Log
};

class Os {
  public:
    // Declares "app.identifier", "system.language" and "system.platform"; safe to call more than
    // once. The other members call it themselves, so it is only needed before listing or setting
    // them.
    static void DeclareSettings();

    // Reverse-domain application id from setting "app.identifier" (default
    // "com.vorlane.rubout"); throws SettingsError naming the setting and value when malformed.
    static std::string ApplicationIdentifier();

    // Setting "system.platform": "desktop" or "phone" (the default on Android); anything else
    // throws SettingsError naming the setting and the value.
    static OsPlatform Platform();

    // The device language: setting "system.language" when not empty (a name or a locale code;
    // a bad value throws SettingsError naming the setting and the value). Else on a desktop the
    // first non-empty of LANGUAGE (a ':' list, first entry that is known), LC_ALL, LC_MESSAGES,
    // LANG, where "C" and "POSIX" mean English; on a phone the first known of the system's
    // preferred locales. Unknown when nothing is set or the value is unknown.
    static SystemLanguage Language();

    // Opens `url` with the desktop's opener (xdg-open, started without a shell and not waited
    // for; the child is reaped in the background) or on a phone with SDL_OpenURL. Only absolute
    // http, https, market and mailto URLs without spaces or control characters are accepted;
    // anything else is refused with an error log naming the link and false is returned. Every
    // accepted link is recorded and logged as "open link: <url>"; when headless it is only
    // recorded. Returns false too when the opener could not be started (also logged as an error).
    static bool OpenUrl(std::string_view url);
    // Every accepted link in the order it was asked for; valid until ClearOpenedLinks().
    static const std::vector<std::string>& OpenedLinks();
    // Forgets the recorded links (tests and the runner between runs).
    static void ClearOpenedLinks();

    // When headless no outside program is ever started (the runner and the tests). Off by default.
    static void SetHeadless(bool headless);
    static bool Headless();

    // Asks the application to end; the frame loop finishes the current frame, then stops.
    // Async-signal-safe.
    static void Quit();
    static bool QuitRequested();
    // Clears the request (tests, or a loop that runs again).
    static void ResetQuit();
    // From now on SIGINT and SIGTERM ask the application to end (as Quit() does) instead of
    // killing it, so the frame loop finishes its frame and the progress is saved on the way out;
    // a second signal of the same kind kills as usual. A signal that was ignored when the process
    // started (SIGINT in a background job) stays ignored. Call it before SDL starts a subsystem:
    // SDL then leaves the handlers alone (it only replaces default ones).
    static void CatchStopSignals();
    // The signal that asked the application to end (SIGINT or SIGTERM); 0 when none did.
    static int StopSignal();

    // For folders of this machine (diagnostics, the data folder), never the asset root: a phone
    // cannot list its assets, which are found through the manifest (engine/assets/asset_reader.h).
    // Names of the entries of `folder` (files, folders and links), sorted bytewise. `pattern` is
    // a shell glob ('*', '?', "[a-z]"; empty means "*") matched against the entry's own name,
    // hidden entries included. When `recursive`, folders are descended (links are not followed)
    // and the results are paths relative to `folder` joined with '/'. A missing or unreadable
    // folder gives an empty list and a warning naming it; never throws.
    static std::vector<std::string> ListDirectory(const std::filesystem::path& folder,
                                                  std::string_view pattern = "*",
                                                  bool recursive = false);

    // The folder where progress lives: `override` when not empty, else on a phone the app's own
    // folder from SDL_GetPrefPath, else $XDG_DATA_HOME/rubout (when absolute), else
    // $HOME/.local/share/rubout; created with its parents if missing.
    // Throws std::runtime_error naming the folder when it cannot be created or is not a folder.
    static std::filesystem::path DataDirectory(const std::filesystem::path& override = {});

    // The asset root: the one folder holding the game's authored assets, its shaders (shaders/)
    // and the art and sounds the build makes from them. The first of: `override` (--assets),
    // $RUBOUT_ASSETS, <executable's folder>/../share/rubout (an installed game), <executable's
    // folder>/assets (a build tree, which the build assembles from the source tree); on Android
    // the APK's assets, as the empty path, before those two. A folder counts when build.json
    // opens there (through SDL_RWops, as the asset reader will read it). A given `override` or
    // $RUBOUT_ASSETS that is not an asset root is an error rather than skipped. Throws
    // std::runtime_error naming every folder tried.
    static std::filesystem::path AssetRoot(const std::filesystem::path& override = {});
};

}  // namespace engine
