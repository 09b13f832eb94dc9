// Tests of the OS services: language names and locale codes, language detection from the
// environment, the phone's preferred locales and the setting, link opening (headless only: no
// opener is ever started here), quit flag, directory listing and the data folder.
#include "engine/platform/os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SDL_log.h>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Saves the given environment variables, unsets them, and puts them back on destruction.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const char* value = std::getenv(name.c_str());
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name.c_str());
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Sets `name` (must be one of the saved ones); nullopt unsets it.
    static void Set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

using testsupport::LogCapture;

// ---- language names and locale codes ------------------------------------------------------------

TEST(SystemLanguageParse, NamesAndLocaleCodes) {
    using L = SystemLanguage;
    const std::vector<std::pair<std::string, std::optional<L>>> cases = {
        // names, any case
        {"English", L::English},
        {"english", L::English},
        {"CHINESESIMPLIFIED", L::ChineseSimplified},
        {"chineseTraditional", L::ChineseTraditional},
        {"Chinese", L::Chinese},
        {"SerboCroatian", L::SerboCroatian},
        {"Unknown", L::Unknown},
        // locale codes: POSIX and BCP 47 spellings, codesets and modifiers
        {"en", L::English},
        {"EN", L::English},
        {"en_US", L::English},
        {"en_US.UTF-8", L::English},
        {"en-GB", L::English},
        {"de_DE@euro", L::German},
        {"fr_CA.utf8", L::French},
        {"pt_BR", L::Portuguese},
        {"es-419", L::Spanish},
        {"ru_RU.KOI8-R", L::Russian},
        {"ja_JP.eucJP", L::Japanese},
        {"ko_KR", L::Korean},
        {"tr_TR", L::Turkish},
        {"it", L::Italian},
        {"nb_NO", L::Norwegian},
        {"iw_IL", L::Hebrew},
        {"sr@latin", L::SerboCroatian},
        // Chinese: script first, then region, else plain Chinese
        {"zh", L::Chinese},
        {"zh_CN", L::ChineseSimplified},
        {"zh-CN", L::ChineseSimplified},
        {"zh_CN.GB18030", L::ChineseSimplified},
        {"zh_SG", L::ChineseSimplified},
        {"zh-Hans", L::ChineseSimplified},
        {"zh-hans", L::ChineseSimplified},
        {"zh-Hans-HK", L::ChineseSimplified},
        {"zh_TW", L::ChineseTraditional},
        {"zh_HK.UTF-8", L::ChineseTraditional},
        {"zh-Hant", L::ChineseTraditional},
        {"zh-Hant-CN", L::ChineseTraditional},
        {"zh_XX", L::Chinese},
        // refused
        {"", std::nullopt},
        {"xx", std::nullopt},
        {"xx_YY", std::nullopt},
        {"e", std::nullopt},
        {"Englishh", std::nullopt},
        {"english!", std::nullopt},
        {" en", std::nullopt},
        {"en US", std::nullopt},
        {"en_", std::nullopt},
        {"_US", std::nullopt},
        {"en__US", std::nullopt},
        {"en_US.", std::nullopt},
        {"en_US@", std::nullopt},
        {"1en", std::nullopt},
        {"en_VERYLONGSUBTAG", std::nullopt},
        {"C", std::nullopt},  // only the environment reads "C" as English
    };
    for (const auto& [text, expected] : cases) {
        std::optional<L> got = ParseSystemLanguage(text);
        EXPECT_EQ(got.has_value(), expected.has_value())
            << "'" << text << "' should " << (expected ? "be " : "be refused")
            << (expected ? SystemLanguageName(*expected) : "") << ", got "
            << (got ? SystemLanguageName(*got) : "nothing");
        if (got && expected) {
            EXPECT_EQ(*got, *expected)
                << "'" << text << "' should be " << SystemLanguageName(*expected) << ", got "
                << SystemLanguageName(*got);
        }
    }
}

TEST(SystemLanguageParse, EveryNameReadsBackAsItsLanguage) {
    std::map<std::string, SystemLanguage> seen;
    for (int i = 0; i <= static_cast<int>(SystemLanguage::Afrikaans); ++i) {
        auto language = static_cast<SystemLanguage>(i);
        std::string name = SystemLanguageName(language);
        EXPECT_TRUE(language == SystemLanguage::Unknown || name != "Unknown")
            << "enumerator " << i << " has no name";
        EXPECT_TRUE(seen.emplace(name, language).second) << "name '" << name << "' used twice";
        EXPECT_EQ(ParseSystemLanguage(name), language)
            << "name '" << name << "' does not read back";
    }
}

// ---- language detection -------------------------------------------------------------------------

class OsLanguage : public ::testing::Test {
  protected:
    void SetUp() override { Os::DeclareSettings(); }
    void TearDown() override { Settings::ResetToDefaults(); }

    ScopedEnvironment environment_{{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}};
};

TEST_F(OsLanguage, DetectsFromTheFirstNonEmptyVariable) {
    using L = SystemLanguage;
    using Value = std::optional<std::string>;
    struct Case {
        Value language, lcAll, lcMessages, lang;
        L expected;
    };
    const Value unset;
    const std::vector<Case> cases = {
        {unset, unset, unset, unset, L::Unknown},
        {unset, unset, unset, "de_DE.UTF-8", L::German},
        {unset, unset, unset, "C", L::English},
        {unset, unset, unset, "C.UTF-8", L::English},
        {unset, unset, unset, "POSIX", L::English},
        {unset, unset, "fr_FR", "de_DE", L::French},
        {unset, "ja_JP.UTF-8", "fr_FR", "de_DE", L::Japanese},
        {"zh_TW:en", "de_DE", unset, unset, L::ChineseTraditional},
        {"xx:pt_BR:en", unset, unset, "de_DE", L::Portuguese},
        {"::ko", unset, unset, unset, L::Korean},
        {"", "", "", "ru_RU.UTF-8", L::Russian},  // set but empty counts as not set
        {unset, unset, unset, "tlh_Klingon", L::Unknown},
        {"xx", unset, unset, "de_DE", L::Unknown},  // the first non-empty one decides
    };
    for (const Case& c : cases) {
        ScopedEnvironment::Set("LANGUAGE", c.language);
        ScopedEnvironment::Set("LC_ALL", c.lcAll);
        ScopedEnvironment::Set("LC_MESSAGES", c.lcMessages);
        ScopedEnvironment::Set("LANG", c.lang);
        EXPECT_EQ(Os::Language(), c.expected)
            << "LANGUAGE=" << c.language.value_or("<unset>")
            << " LC_ALL=" << c.lcAll.value_or("<unset>")
            << " LC_MESSAGES=" << c.lcMessages.value_or("<unset>")
            << " LANG=" << c.lang.value_or("<unset>") << " should give "
            << SystemLanguageName(c.expected) << ", got " << SystemLanguageName(Os::Language());
    }
}

TEST_F(OsLanguage, SettingOverridesTheEnvironment) {
    ScopedEnvironment::Set("LANG", "de_DE.UTF-8");
    Settings::Set("system.language", "zh-Hant");
    EXPECT_EQ(Os::Language(), SystemLanguage::ChineseTraditional);
    Settings::Set("system.language", "korean");
    EXPECT_EQ(Os::Language(), SystemLanguage::Korean);
    Settings::ResetToDefaults();
    EXPECT_EQ(Os::Language(), SystemLanguage::German) << "an empty setting means detect";
}

TEST_F(OsLanguage, BadSettingThrowsNamingSettingAndValue) {
    Settings::Set("system.language", "Elvish");
    try {
        Os::Language();
        FAIL() << "a bad system.language should throw";
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find("system.language"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("'Elvish'"), std::string::npos) << e.what();
    }
}

TEST_F(OsLanguage, OnAPhoneTheSystemsPreferredLocalesDecide) {
    // SDL reads LANG on Linux, so LANG stands in for the phone's own language list here; the
    // desktop's order of the locale variables no longer applies.
    ScopedEnvironment::Set("LC_ALL", "de_DE.UTF-8");
    ScopedEnvironment::Set("LANG", "zh_TW.UTF-8");
    EXPECT_EQ(Os::Language(), SystemLanguage::German);
    Settings::Set("system.platform", "phone");
    EXPECT_EQ(Os::Language(), SystemLanguage::ChineseTraditional);
    Settings::Set("system.language", "korean");
    EXPECT_EQ(Os::Language(), SystemLanguage::Korean) << "the setting still overrides";

    Settings::Set("system.platform", "tablet");
    try {
        Os::Platform();
        FAIL() << "a bad system.platform should throw";
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find("system.platform"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("'tablet'"), std::string::npos) << e.what();
    }
}

// ---- application identifier ---------------------------------------------------------------------

TEST(OsApplicationIdentifier, DefaultOverrideAndBadValues) {
    Os::DeclareSettings();
    EXPECT_EQ(Os::ApplicationIdentifier(), "com.vorlane.rubout");
    Settings::Set("app.identifier", "org.example.rub_out-2");
    EXPECT_EQ(Os::ApplicationIdentifier(), "org.example.rub_out-2");
    for (const char* bad :
         {"", "rubout", "com..rubout", "com.rubout.", ".com.rubout", "com.rub out", "com/rubout"}) {
        Settings::Set("app.identifier", bad);
        try {
            Os::ApplicationIdentifier();
            ADD_FAILURE() << "'" << bad << "' should be refused";
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find("app.identifier"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::string("'") + bad + "'"), std::string::npos)
                << e.what();
        }
    }
    Settings::ResetToDefaults();
}

// ---- links (headless only) ----------------------------------------------------------------------

class OsOpenUrl : public ::testing::Test {
  protected:
    void SetUp() override {
        Os::SetHeadless(true);
        ASSERT_TRUE(Os::Headless()) << "these tests must never start the desktop's opener";
        Os::ClearOpenedLinks();
    }
    void TearDown() override { Os::ClearOpenedLinks(); }

    LogCapture log_;
};

TEST_F(OsOpenUrl, RecordsAndLogsAcceptedLinksInOrder) {
    const std::vector<std::string> links = {
        "https://example.com/rubout?from=menu#top",
        "http://localhost:8080/privacy",
        "HTTPS://EXAMPLE.COM",
        "https://user@example.com/",
        "http://[::1]:8080/",
        "market://details?id=com.vorlane.rubout",
        "mailto:support@example.com?subject=Rub%20Out",
    };
    for (const std::string& link : links) EXPECT_TRUE(Os::OpenUrl(link)) << link;
    EXPECT_EQ(Os::OpenedLinks(), links);
    std::vector<std::string> expectedInfo;
    expectedInfo.reserve(links.size());
    for (const std::string& link : links) expectedInfo.push_back("open link: " + link);
    EXPECT_EQ(log_.At(LogLevel::Log), expectedInfo);
    EXPECT_TRUE(log_.At(LogLevel::Error).empty());
}

TEST_F(OsOpenUrl, RefusesAnythingElseWithAnErrorNamingTheLink) {
    struct Case {
        std::string url;
        std::string named;  // what the error message must contain
    };
    const std::vector<Case> cases = {
        {"", "empty"},
        {"file:///etc/passwd", "'file:///etc/passwd'"},
        {"-x", "'-x'"},
        {"--help", "'--help'"},
        {"javascript:alert(1)", "'javascript:alert(1)'"},
        {"ftp://example.com/file", "'ftp://example.com/file'"},
        {"example.com", "'example.com'"},
        {"/etc/passwd", "'/etc/passwd'"},
        {"1http://example.com", "'1http://example.com'"},
        {"http:example.com", "'http:example.com'"},
        {"https://", "'https://'"},
        {"https:///path", "'https:///path'"},
        {"https://user@/", "'https://user@/'"},
        {"https://:443/", "'https://:443/'"},
        {"mailto:", "'mailto:'"},
        {"market:", "'market:'"},
        {"https://example.com/a b", "'https://example.com/a b'"},
        {"https://example.com/\n--help", "'https://example.com/\\x0a--help'"},
        {std::string("https://example.com/\0x", 22), "\\x00"},
        {"https://example.com/" + std::string(9000, 'a'), "longer than"},
    };
    for (const Case& c : cases) {
        log_.Clear();
        EXPECT_FALSE(Os::OpenUrl(c.url)) << "'" << c.url << "' should be refused";
        auto errors = log_.At(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << "one error for '" << c.url << "'";
        EXPECT_NE(errors[0].find(c.named), std::string::npos)
            << "error should contain " << c.named << ": " << errors[0];
        EXPECT_TRUE(log_.At(LogLevel::Log).empty()) << "refused '" << c.url << "' was logged";
    }
    EXPECT_TRUE(Os::OpenedLinks().empty()) << "a refused link was recorded";
}

TEST(OsQuit, RequestStaysUntilReset) {
    Os::ResetQuit();
    EXPECT_FALSE(Os::QuitRequested());
    Os::Quit();
    Os::Quit();
    EXPECT_TRUE(Os::QuitRequested());
    Os::ResetQuit();
    EXPECT_FALSE(Os::QuitRequested());
}

// ---- directory listing --------------------------------------------------------------------------

class OsListDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* file :
             {"level01.json", "level02.json", "level1.json", "level100.json", "readme.txt",
              ".hidden", "sub/level03.json", "sub/notes.txt", "sub/deeper/level04.json"}) {
            folder_.Write(file, "x");
        }
        fs::create_directories(folder_.Path() / "empty");
    }

    using Names = std::vector<std::string>;
    engine::testsupport::ScratchDir folder_{"os"};
};

TEST_F(OsListDirectory, MatchesPatternsAgainstNames) {
    const std::vector<std::pair<std::string, Names>> cases = {
        {"*",
         {".hidden", "empty", "level01.json", "level02.json", "level1.json", "level100.json",
          "readme.txt", "sub"}},
        {"",
         {".hidden", "empty", "level01.json", "level02.json", "level1.json", "level100.json",
          "readme.txt", "sub"}},
        {"*.json", {"level01.json", "level02.json", "level1.json", "level100.json"}},
        {"level??.json", {"level01.json", "level02.json"}},
        {"level[0-9].json", {"level1.json"}},
        {"*.txt", {"readme.txt"}},
        {"s*", {"sub"}},
        {"nothing*", {}},
    };
    for (const auto& [pattern, expected] : cases) {
        EXPECT_EQ(Os::ListDirectory(folder_.Path(), pattern), expected)
            << "pattern '" << pattern << "'";
    }
}

TEST_F(OsListDirectory, RecursiveGivesRelativePaths) {
    EXPECT_EQ(Os::ListDirectory(folder_.Path(), "*.json", true),
              (Names{"level01.json", "level02.json", "level1.json", "level100.json",
                     "sub/deeper/level04.json", "sub/level03.json"}));
    EXPECT_EQ(
        Os::ListDirectory(folder_.Path(), "level0?.json", true),
        (Names{"level01.json", "level02.json", "sub/deeper/level04.json", "sub/level03.json"}));
    Names all = Os::ListDirectory(folder_.Path() / "sub" / "", "*", true);
    EXPECT_EQ(all, (Names{"deeper", "deeper/level04.json", "level03.json", "notes.txt"}))
        << "folders are listed too, and a trailing '/' on the folder changes nothing";
}

TEST_F(OsListDirectory, MissingFolderWarnsAndGivesNothing) {
    LogCapture log;
    for (const fs::path& missing :
         {folder_.Path() / "no-such-folder", folder_.Path() / "readme.txt"}) {
        log.Clear();
        Names names;
        EXPECT_NO_THROW(names = Os::ListDirectory(missing, "*", true));
        EXPECT_TRUE(names.empty()) << missing;
        auto warnings = log.At(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u) << missing;
        EXPECT_NE(warnings[0].find(missing.string()), std::string::npos) << warnings[0];
    }
}

// ---- data folder --------------------------------------------------------------------------------

class OsDataDirectory : public ::testing::Test {
  protected:
    ScopedEnvironment environment_{{"XDG_DATA_HOME", "HOME"}};
    engine::testsupport::ScratchDir folder_{"os"};
};

TEST_F(OsDataDirectory, ChoosesOverrideThenXdgThenHome) {
    const fs::path home = folder_.Path() / "home";
    const fs::path xdg = folder_.Path() / "xdg";
    const fs::path custom = folder_.Path() / "custom" / "deep";
    const fs::path fromHome = home / ".local" / "share" / "rubout";
    using Value = std::optional<std::string>;
    struct Case {
        fs::path override;
        Value xdgDataHome;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {custom, xdg.string(), custom},  {{}, xdg.string(), xdg / "rubout"},
        {{}, std::nullopt, fromHome},    {{}, "", fromHome},
        {{}, "relative/data", fromHome},  // a relative XDG_DATA_HOME is ignored
    };
    ScopedEnvironment::Set("HOME", home.string());
    for (const Case& c : cases) {
        ScopedEnvironment::Set("XDG_DATA_HOME", c.xdgDataHome);
        fs::remove_all(folder_.Path() / "custom");
        fs::remove_all(xdg);
        fs::remove_all(home);
        EXPECT_EQ(Os::DataDirectory(c.override), c.expected)
            << "override '" << c.override << "', XDG_DATA_HOME " << c.xdgDataHome.value_or("unset");
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected << " was not created";
        EXPECT_EQ(Os::DataDirectory(c.override), c.expected) << "an existing folder is fine";
    }
    EXPECT_FALSE(fs::exists(folder_.Path() / "relative")) << "relative XDG_DATA_HOME was used";
}

TEST_F(OsDataDirectory, OnAPhoneTheSystemsAppFolderIsUsed) {
    // On Linux SDL's app folder is the XDG one, so both ways agree there; what is checked is
    // that the phone way asks SDL and still lets --data-dir win.
    Os::DeclareSettings();
    Settings::Set("system.platform", "phone");
    const fs::path xdg = folder_.Path() / "xdg";
    ScopedEnvironment::Set("XDG_DATA_HOME", xdg.string());
    EXPECT_EQ(Os::DataDirectory(), xdg / "rubout");
    EXPECT_TRUE(fs::is_directory(xdg / "rubout"));
    EXPECT_EQ(Os::DataDirectory(folder_.Path() / "custom"), folder_.Path() / "custom");
    Settings::ResetToDefaults();
}

TEST(OsSystemLog, OnAPhoneTheLogGoesThroughSdl) {
    struct Captured {
        std::vector<std::pair<SDL_LogPriority, std::string>> lines;
    } captured;
    SDL_LogOutputFunction previous = nullptr;
    void* previousData = nullptr;
    SDL_LogGetOutputFunction(&previous, &previousData);
    SDL_LogSetOutputFunction(
        [](void* data, int, SDL_LogPriority priority, const char* message) {
            static_cast<Captured*>(data)->lines.emplace_back(priority, message);
        },
        &captured);
    Log::SetSystemLog(true);
    Log::Warning("low battery");
    Log::Error("disk full");
    Log::SetSystemLog(false);
    SDL_LogSetOutputFunction(previous, previousData);
    ASSERT_EQ(captured.lines.size(), 2u);
    EXPECT_EQ(captured.lines[0], std::make_pair(SDL_LOG_PRIORITY_WARN, std::string("low battery")));
    EXPECT_EQ(captured.lines[1], std::make_pair(SDL_LOG_PRIORITY_ERROR, std::string("disk full")));
}

TEST_F(OsDataDirectory, ThrowsNamingAFolderThatCannotBeMade) {
    folder_.Write("file.txt", "x");
    for (const fs::path& bad : {folder_.Path() / "file.txt", folder_.Path() / "file.txt" / "sub"}) {
        try {
            Os::DataDirectory(bad);
            ADD_FAILURE() << bad << " should not be usable as the data folder";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
        }
    }
    ScopedEnvironment::Set("XDG_DATA_HOME", (folder_.Path() / "file.txt").string());
    EXPECT_THROW(Os::DataDirectory(), std::runtime_error);
}

// ---- asset root ---------------------------------------------------------------------------------

class OsAssetRoot : public ::testing::Test {
  protected:
    ScopedEnvironment environment_{{"RUBOUT_ASSETS"}};
    engine::testsupport::ScratchDir folder_{"os"};
};

TEST_F(OsAssetRoot, ChoosesTheOptionThenTheEnvironmentAndRefusesAFolderThatIsNoRoot) {
    folder_.Write("option/build.json", "{}");
    folder_.Write("env/build.json", "{}");
    folder_.Write("empty/readme.txt", "x");
    const fs::path option = folder_.Path() / "option", env = folder_.Path() / "env";
    const fs::path empty = folder_.Path() / "empty", missing = folder_.Path() / "missing";
    using Value = std::optional<std::string>;
    struct Case {
        fs::path option;
        Value environment;
        fs::path expected;  // empty: an error naming `named`
        std::string named;
    };
    const std::vector<Case> cases = {
        {option, env.string(), option, ""},
        {{}, env.string(), env, ""},
        {empty, env.string(), {}, "--assets '" + empty.string() + "'"},
        {missing, std::nullopt, {}, "--assets '" + missing.string() + "'"},
        {{}, empty.string(), {}, "RUBOUT_ASSETS='" + empty.string() + "'"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment::Set("RUBOUT_ASSETS", c.environment);
        const std::string what =
            "option '" + c.option.string() + "', RUBOUT_ASSETS " + c.environment.value_or("unset");
        if (!c.expected.empty()) {
            EXPECT_EQ(Os::AssetRoot(c.option), c.expected) << what;
            continue;
        }
        try {
            Os::AssetRoot(c.option);
            ADD_FAILURE() << what << ": should not be an asset root";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

TEST_F(OsAssetRoot, WithoutOptionOrEnvironmentLooksBesideTheProgramAndNamesWhereItLooked) {
    // The test program has no asset root beside it (build/<preset>/tests/): the error says where
    // it looked and how to choose one.
    ScopedEnvironment::Set("RUBOUT_ASSETS", std::nullopt);
    try {
        const fs::path found = Os::AssetRoot();
        ADD_FAILURE() << "found " << found << " beside the test program";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        for (const char* words : {"share/rubout", "tests/assets", "--assets", "RUBOUT_ASSETS"})
            EXPECT_NE(message.find(words), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace engine
