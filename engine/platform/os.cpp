/*
 * Wraps what the program needs from the desktop system: the user's language, opening links, quit
 * requests, and the asset and data folders. Language and application id come from settings, and an
 * unset language falls back to the environment. A link passes a check, is recorded, and is then
 * handed to a separately spawned opener process unless headless mode is on. Quitting is a flag
 * that both ordinary code and the signal handler raise and that the program has to poll. A bad
 * setting or folder choice throws, while a refused link or an unreadable directory is logged.
 */
#include "engine/platform/os.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/settings.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr const char* kIdentifierKey = "app.identifier";
constexpr const char* kLanguageKey = "system.language";
constexpr const char* kDefaultIdentifier = "com.vorlane.rubout";
constexpr const char* kOpener = "xdg-open";
// Counted in bytes; a link of exactly this length is still accepted.
constexpr std::size_t kMaxUrlLength = 8192;

// ---- languages ----------------------------------------------------------------------------------

struct LanguageName {
    SystemLanguage language;
    const char* name;
};

// Used in both directions: to print a language and to parse one from a setting. Since "Unknown" is
// in the table, that word parses successfully to Unknown instead of being rejected.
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

// Matched against the lower-cased first subtag. Several codes may lead to one language, as nb, nn
// and no do. The codes here have two letters, so a three-letter code passes the syntax check but
// finds no entry.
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

bool IsAlpha(char c) {
    // The character functions are undefined for negative values, which a plain char can hold for
    // bytes from 0x80 up, hence the cast here and in the next two helpers.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The size comparison must come first: std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool AllOf(std::string_view text, bool (*pred)(char)) {
    return std::all_of(text.begin(), text.end(), pred);
}

// Script subtag ("Hans"/"Hant") first, then region; Chinese when neither says.
SystemLanguage ChineseVariant(const std::vector<std::string>& subtags) {
    // Expects lower-cased subtags. The script gets a full pass of its own before any region is
    // considered, so zh-Hant-CN is traditional although cn alone would mean simplified.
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
    // The suffixes are peeled off from the right, the modifier before the codeset. For
    // "sr_RS.UTF-8@latin" this checks and drops "latin", then "UTF-8", and leaves "sr_RS" to be
    // split into "sr" and "rs".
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
        std::size_t sep = text.find_first_of("_-", start);
        // When no separator is left, sep is npos and the length becomes huge; substr clamps it to
        // the end of the text, so the last part needs no special case.
        parts.push_back(ToLower(text.substr(start, sep - start)));
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    const std::string& language = parts.front();
    if (language.size() < 2 || language.size() > 3 || !AllOf(language, IsAlpha))
        return std::nullopt;
    // Each further subtag must be 1 to 8 letters or digits. A doubled or trailing separator, as in
    // "en__US" or "en_", yields an empty part and rejects the whole text.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty() || parts[i].size() > 8 || !AllOf(parts[i], IsAlnum))
            return std::nullopt;
    }
    for (const LanguageCode& entry : kLanguageCodes) {
        if (language != entry.code) continue;
        if (entry.language != SystemLanguage::Chinese) return entry.language;
        // Only Chinese depends on the later subtags; the language itself is left out of what is
        // passed on.
        return ChineseVariant({parts.begin() + 1, parts.end()});
    }
    // A well-formed code for a language not in the table ends like a malformed one: no value.
    return std::nullopt;
}

// A locale from the environment: "C" and "POSIX" (with any codeset) are the English default.
std::optional<SystemLanguage> ParseEnvironmentLocale(std::string_view value) {
    // "C.UTF-8" is cut to "C" before the comparison. Without a dot or at sign the whole value is
    // compared, and case matters here.
    std::string_view base = value.substr(0, value.find_first_of(".@"));
    if (base == "C" || base == "POSIX") return SystemLanguage::English;
    return ParseSystemLanguage(value);
}

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    // Unset and empty variables look the same to callers. The view points into the environment
    // itself, so it must not be kept across a change to that variable.
    return value ? std::string_view(value) : std::string_view();
}

// The first variable that is not empty decides alone. If none of its entries is recognised the
// result is Unknown, and the remaining variables are not consulted. LANGUAGE="xx:fr_CA" skips xx
// and gives French.
SystemLanguage DetectLanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string_view value = Environment(name);
        if (value.empty()) continue;
        // LANGUAGE is a priority list ("fr_CA:fr:en"); the locale variables hold one locale.
        std::size_t start = 0;
        // The bound is inclusive because a trailing colon puts start at the very end, where substr
        // still yields a valid empty entry that is skipped.
        while (start <= value.size()) {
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

// ---- links --------------------------------------------------------------------------------------

struct OsState {
    // Holds accepted links in the order they were opened, including those not launched because of
    // headless mode, until ClearOpenedLinks is called.
    std::vector<std::string> openedLinks;
    std::vector<pid_t> unreaped;  // openers whose reaper thread could not be started
    bool headless = false;
};

OsState& State() {
    static OsState state;
    return state;
}

// These two are kept out of OsState because the signal handler writes them, and a handler is
// limited to lock-free atomics and volatile sig_atomic_t.
std::atomic<bool> quitRequested{false};
volatile sig_atomic_t stopSignal = 0;

// The link as it can be shown in a log line: control bytes become \xNN.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Compared as unsigned so that bytes from 0x80 up are not mistaken for control bytes; they
        // pass through and UTF-8 text stays readable. A newline is written as \x0a.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += fmt::format("\\x{:02x}", byte);
        } else {
            out += c;
        }
    }
    return out;
}

// Empty when `url` may be opened, else why not.
std::string RefusalReason(std::string_view url) {
    // The checks run from cheap to specific, and later ones rely on earlier ones: the scheme is
    // examined only once the text is known to be non-empty, bounded and without spaces or control
    // bytes.
    if (url.empty()) return "the link is empty";
    if (url.size() > kMaxUrlLength) {
        return fmt::format("the link is longer than {} characters", kMaxUrlLength);
    }
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return "the link contains a space or a control character";
    }
    std::size_t colon = url.find(':');
    // With no colon this takes the whole text, which is harmless because validScheme then fails on
    // npos.
    std::string_view scheme = url.substr(0, colon);
    bool validScheme = colon != std::string_view::npos && !scheme.empty() && IsAlpha(scheme[0]) &&
                       std::all_of(scheme.begin(), scheme.end(), [](char c) {
                           return IsAlnum(c) || c == '+' || c == '-' || c == '.';
                       });
    if (!validScheme) return "not an absolute URL (it has no scheme)";
    std::string lowerScheme = ToLower(scheme);
    std::string_view rest = url.substr(colon + 1);
    if (lowerScheme == "http" || lowerScheme == "https") {
        if (!rest.starts_with("//"))
            return fmt::format("a {} link needs '//' and a host", lowerScheme);
        // Takes what lies between "//" and the next slash, question mark or hash. For
        // "//u@host:80/x" that is "u@host:80". With no such delimiter the length is clamped to the
        // end.
        std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
        // Cuts at the last at sign, so user information is never mistaken for the host. When there
        // is none, npos + 1 wraps to 0 and the whole authority is kept.
        std::string_view host = authority.substr(authority.rfind('@') + 1);
        // A bracketed IPv6 host contains colons of its own, so the port is cut off only for other
        // hosts.
        if (!host.starts_with('[')) host = host.substr(0, host.find(':'));
        if (host.empty()) return fmt::format("the {} link has no host", lowerScheme);
        return {};
    }
    if (lowerScheme == "market" || lowerScheme == "mailto") {
        // These schemes have no host to check, so it is enough that something follows the colon
        // other than a bare "//".
        if (rest.empty() || rest == "//") return fmt::format("the {} link is empty", lowerScheme);
        return {};
    }
    return fmt::format("the scheme '{}' is not allowed (only http, https, market and mailto)",
                       scheme);
}

void ReapUnreaped() {
    auto& pids = State().unreaped;
    // waitpid returns 0 while the child still runs, and that entry stays for the next call. A
    // reaped child is dropped, and so is one that waitpid no longer knows, since it could never be
    // collected.
    std::erase_if(pids, [](pid_t pid) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        return done == pid || (done < 0 && errno != EINTR);
    });
}

// Waits for the opener on a thread of its own so no zombie is left; falls back to reaping it
// without blocking on a later call when no thread can be started.
void Reap(pid_t pid) {
    try {
        // The pid is captured by value because the detached thread outlives this call.
        std::thread([pid] {
            int status = 0;
            // Only an interrupted wait is repeated; any other failure ends the thread.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        State().unreaped.push_back(pid);
    }
}

// Starts the opener with the link as its only argument: no shell, standard streams on /dev/null,
// none of our other descriptors, default signal handling.
bool LaunchOpener(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these actions in the order they were added, so standard output is already
    // on /dev/null when standard error is duplicated from it.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Closes every descriptor from 3 up, so open files and sockets do not leak into the opener.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // The mask is stored while the set is still empty, which unblocks everything in the child. The
    // same variable is then filled for the default-action list, so the two calls cannot be
    // swapped.
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A signal ignored by this process would stay ignored across the exec, so these three are put
    // back to their default action.
    posix_spawnattr_setsigdefault(&attributes, &signals);
    // Without these flags the mask and the default list set above would have no effect.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv takes pointers to writable characters, hence the local copies of both strings.
    std::string program = kOpener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Failure comes back as the return value and not through errno, so that value is what gets
    // turned into a message.
    int error = posix_spawnp(&pid, kOpener, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Log::Error(fmt::format("open link: cannot start {} for '{}': {}", kOpener, url,
                               std::strerror(error)));
        return false;
    }
    // Success means only that the opener was started; its own result is not examined.
    Reap(pid);
    return true;
}

// ---- folders ------------------------------------------------------------------------------------

fs::path HomeDirectory() {
    // HOME wins over the user database, so a user can redirect the folder. The database is asked
    // only when HOME is unset or empty.
    if (std::string_view home = Environment("HOME"); !home.empty()) return fs::path(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with a null result means the user has no entry. The strings found point into
    // the buffer, so the path is built from them before the buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] != '\0') {
        return fs::path(found->pw_dir);
    }
    return {};
}

}  // namespace

// ---- languages ----------------------------------------------------------------------------------

const char* SystemLanguageName(SystemLanguage language) {
    for (const LanguageName& entry : kLanguageNames) {
        if (entry.language == language) return entry.name;
    }
    return "Unknown";
}

std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Full names are tried first and in any case; a long one such as "ChineseSimplified" would
    // fail the two-or-three-letter rule of locale codes.
    for (const LanguageName& entry : kLanguageNames) {
        if (EqualsIgnoreCase(text, entry.name)) return entry.language;
    }
    return ParseLocaleCode(text);
}

// ---- settings -----------------------------------------------------------------------------------

void Os::DeclareSettings() {
    Settings::Declare(kIdentifierKey, kDefaultIdentifier,
                      "reverse-domain application id (store pages, save-data names)");
    Settings::Declare(kLanguageKey, "",
                      "device language: a name (English, ChineseSimplified) or a locale code "
                      "(en_US, zh-Hant); empty = detect from the environment");
}

std::string Os::ApplicationIdentifier() {
    // Declared here as well as in Language, so reading the key does not depend on someone having
    // called DeclareSettings earlier.
    DeclareSettings();
    const std::string& id = Settings::Get(kIdentifierKey);
    // Needs at least one dot, and then every segment between dots must be non-empty and made of
    // letters, digits, underscores or hyphens. "com.example.game" passes; "game" and "com..game"
    // do not.
    bool valid = !id.empty() && id.find('.') != std::string::npos;
    std::size_t start = 0;
    while (valid) {
        std::size_t dot = id.find('.', start);
        std::string_view segment = std::string_view(id).substr(start, dot - start);
        valid = !segment.empty() && std::all_of(segment.begin(), segment.end(), [](char c) {
            return IsAlnum(c) || c == '_' || c == '-';
        });
        // Ends the walk after the last segment. An invalid segment before that ends it through the
        // loop condition, and both arrive at the check below.
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (!valid) {
        throw SettingsError(fmt::format(
            "setting '{}' must be a reverse-domain name like com.example.game, got '{}'",
            kIdentifierKey, id));
    }
    return id;
}

SystemLanguage Os::Language() {
    DeclareSettings();
    const std::string& forced = Settings::Get(kLanguageKey);
    // An empty setting means detection, which may answer Unknown without complaint. A setting that
    // is filled in but not understood throws, so a typing mistake does not pass silently.
    if (forced.empty()) return DetectLanguage();
    if (auto language = ParseSystemLanguage(forced)) return *language;
    throw SettingsError(fmt::format(
        "setting '{}' must be a language name (English, ChineseSimplified, ...) or a locale code "
        "(en_US, zh-Hant, ...), got '{}'",
        kLanguageKey, forced));
}

// ---- links --------------------------------------------------------------------------------------

bool Os::OpenUrl(std::string_view url) {
    // Collects openers left over from earlier calls without blocking, before another may be
    // started.
    ReapUnreaped();
    if (std::string reason = RefusalReason(url); !reason.empty()) {
        // A refused link may hold control bytes, so it is escaped for the log. An accepted one has
        // passed that check and is logged as it is.
        Log::Error(fmt::format("open link refused: '{}': {}", Printable(url), reason));
        return false;
    }
    OsState& state = State();
    // Recorded before the launch, so the list also keeps a link whose opener then fails to start.
    state.openedLinks.emplace_back(url);
    Log::Info(fmt::format("open link: {}", url));
    Trace::Emit("os", {{"op", "open-link"}, {"url", url}});
    if (state.headless) return true;
    // Passes the stored copy by reference, which holds because nothing changes the list during the
    // launch.
    return LaunchOpener(state.openedLinks.back());
}

const std::vector<std::string>& Os::OpenedLinks() {
    // Returns the live list, not a copy: later OpenUrl and ClearOpenedLinks calls show through the
    // reference.
    return State().openedLinks;
}
void Os::ClearOpenedLinks() {
    State().openedLinks.clear();
}
void Os::SetHeadless(bool headless) {
    State().headless = headless;
}
bool Os::Headless() {
    return State().headless;
}

// ---- quit ---------------------------------------------------------------------------------------

void Os::Quit() {
    // Relaxed order is enough because the flag stands alone and publishes no other data.
    quitRequested.store(true, std::memory_order_relaxed);
}
bool Os::QuitRequested() {
    return quitRequested.load(std::memory_order_relaxed);
}
void Os::ResetQuit() {
    // Clears the signal number along with the flag, so a later quit from code is not reported as
    // caused by an old signal.
    quitRequested.store(false, std::memory_order_relaxed);
    stopSignal = 0;
}

namespace {
void OnStopSignal(int signal) {
    // Limited to plain stores, because a signal can interrupt the program in the middle of an
    // allocation or a log call, and repeating either here could deadlock.
    stopSignal = signal;
    Os::Quit();
}
}  // namespace

void Os::CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action as the handler is first entered, separately for
    // each signal. SA_RESTART lets many interrupted system calls carry on instead of failing with
    // EINTR.
    action.sa_flags = SA_RESETHAND | SA_RESTART;  // the second one kills
    for (int signal : {SIGINT, SIGTERM}) {
        // A signal ignored by whoever started us (a background job's SIGINT) stays ignored.
        struct sigaction current {};
        // A null new action only reads the current one, so nothing is changed before the decision.
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int Os::StopSignal() {
    // Zero while neither signal has arrived, which tells a quit asked for by code from one caused
    // by a signal.
    return stopSignal;
}

// ---- folders ------------------------------------------------------------------------------------

std::vector<std::string> Os::ListDirectory(const fs::path& folder, std::string_view pattern,
                                           bool recursive) {
    // Collects into one list that is returned on every path: empty when the folder is missing,
    // partial when reading stops midway.
    std::vector<std::string> names;
    try {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            Log::Warning(fmt::format("list directory: no folder '{}'{}", folder.string(),
                                     error ? fmt::format(" ({})", error.message()) : ""));
            return names;
        }
        const std::string glob = pattern.empty() ? std::string("*") : std::string(pattern);
        // Entries are built as folder / relative, so the prefix can be cut off as text.
        const std::string prefix = (folder / "").generic_string();
        auto visit = [&](const fs::directory_entry& entry) {
            const fs::path& path = entry.path();
            // Only the last path component is matched, so "*.json" also finds files in subfolders
            // when recursive. Folders are matched like files, and with flags 0 the star also
            // covers names that start with a dot.
            if (fnmatch(glob.c_str(), path.filename().c_str(), 0) != 0) return;
            std::string text = path.generic_string();
            // With folder "data" the prefix is "data/", so "data/levels/a.json" is listed as
            // "levels/a.json". A path without the prefix falls back to its bare name.
            names.push_back(text.starts_with(prefix) ? text.substr(prefix.size())
                                                     : path.filename().generic_string());
        };
        const auto options = fs::directory_options::skip_permission_denied;
        if (recursive) {
            fs::recursive_directory_iterator it(folder, options, error);
            // Advancing through increment(error) records a failure instead of throwing. The loop
            // then stops, and names found so far are kept. Links to directories are not followed,
            // as the options do not ask for it.
            for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
                visit(*it);
            }
        } else {
            fs::directory_iterator it(folder, options, error);
            for (; !error && it != fs::directory_iterator(); it.increment(error)) visit(*it);
        }
        if (error) {
            Log::Warning(fmt::format("list directory: cannot read all of '{}': {}", folder.string(),
                                     error.message()));
        }
    } catch (const std::exception& e) {
        Log::Warning(
            fmt::format("list directory: cannot read '{}': {}", folder.string(), e.what()));
    }
    // Directory iteration has no defined order, so sorting gives callers the same list each time.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

bool IsAssetRoot(const fs::path& folder) {
    std::error_code error;
    // A failed check is treated like a missing file: the folder simply does not count as an asset
    // root.
    return fs::is_regular_file(folder / "build.json", error);
}

// The folder of the running program (SDL asks the system), empty when it cannot tell.
fs::path ExecutableFolder() {
    char* base = SDL_GetBasePath();
    if (!base) return {};
    fs::path folder(base);
    // SDL leaves the string to the caller to free, and the path has already taken its copy.
    SDL_free(base);
    return folder;
}

}  // namespace

fs::path Os::AssetRoot(const fs::path& override) {
    // An explicit choice is final: if the folder given by argument or by environment is not an
    // asset root, this throws instead of quietly using another one. The search beside the program
    // runs only when neither is given.
    if (!override.empty()) {
        if (IsAssetRoot(override)) return override;
        throw std::runtime_error(fmt::format(
            "--assets '{}' is not an asset folder (it holds no build.json)", override.string()));
    }
    if (std::string_view env = Environment("RUBOUT_ASSETS"); !env.empty()) {
        if (IsAssetRoot(fs::path(env))) return fs::path(env);
        throw std::runtime_error(fmt::format(
            "RUBOUT_ASSETS='{}' is not an asset folder (it holds no build.json)", env));
    }
    std::vector<fs::path> tried;
    if (fs::path exe = ExecutableFolder(); !exe.empty()) {
        // The installed layout is tried before an assets folder next to the program.
        for (fs::path candidate : {exe / ".." / "share" / "rubout", exe / "assets"}) {
            // Resolves the ".." as text: from "/opt/game/bin/" the first candidate becomes a
            // folder under "/opt/game/share", which also reads better in the error message.
            // Symbolic links are not followed in this step.
            candidate = candidate.lexically_normal();
            if (IsAssetRoot(candidate)) return candidate;
            tried.push_back(candidate);
        }
    }
    std::string names;
    // Joins the rejected candidates with commas for the message; the list stays empty if the
    // program's folder is unknown.
    for (const fs::path& t : tried) names += (names.empty() ? "" : ", ") + t.string();
    throw std::runtime_error(fmt::format(
        "no asset folder found (tried {}); pass --assets DIR or set RUBOUT_ASSETS",
        names.empty() ? "nothing: the program's own folder is unknown" : names));
}

fs::path Os::DataDirectory(const fs::path& override) {
    fs::path folder;
    // The first usable source wins: the argument, then XDG_DATA_HOME, then the home directory. The
    // argument is used exactly as given, with no subfolder added.
    if (!override.empty()) {
        // Unlike the asset folder, this one need not exist yet.
        folder = override;
    } else if (std::string_view xdg = Environment("XDG_DATA_HOME"); xdg.starts_with('/')) {
        // Reached only for an absolute path; a relative value is skipped like an unset one, and
        // the home directory is tried.
        folder = fs::path(xdg) / "rubout";
    } else if (fs::path home = HomeDirectory(); !home.empty()) {
        folder = home / ".local" / "share" / "rubout";
    } else {
        throw std::runtime_error(
            "cannot choose the data folder: neither XDG_DATA_HOME nor HOME is set "
            "(pass --data-dir)");
    }
    std::error_code error;
    // Creates missing parents too, and an existing folder is not an error.
    fs::create_directories(folder, error);
    // The second test of error is not a repeat: is_directory may have just set it. In that case
    // the system's message is reported by the next check instead of the claim that the path is not
    // a folder.
    if (!error && !fs::is_directory(folder, error) && !error) {
        throw std::runtime_error(
            fmt::format("the data folder '{}' exists but is not a folder", folder.string()));
    }
    if (error) {
        throw std::runtime_error(fmt::format("cannot create the data folder '{}': {}",
                                             folder.string(), error.message()));
    }
    return folder;
}

}  // namespace engine
