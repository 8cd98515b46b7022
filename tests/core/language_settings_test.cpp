// Settings stores, the interface-language preference and language-code normalisation.

#include "core/app_version.h"
#include "core/language.h"
#include "core/user_settings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

using namespace varonite;

namespace {

// Inherits the in-memory storing unchanged and only counts flushes, so a test can tell a value
// that was merely stored from one that was also synced.
struct CountingStore : MemorySettingsBackend {
    int syncs = 0;
    void sync() override { ++syncs; }
};

}  // namespace

TEST(LanguageCodeTest, NormalisesTextsAndOtherValues)
{
    // Outer whitespace, including U+2003, is ignored, and the part before the underscore or hyphen
    // decides. That part must then be exactly a known code: "en -GB" leaves "en " with its space
    // and falls back to "es", as do "english" and an empty part.
    const std::pair<const char*, const char*> texts[] = {
        {"", "es"}, {"  EN_us ", "en"}, {"en-GB", "en"}, {"ES", "es"}, {"pt-BR", "es"},
        {"english", "es"}, {"_en", "es"}, {"-en", "es"}, {"en -GB", "es"}, {"\u2003en\n", "en"},
    };
    for (const auto& [input, expected] : texts)
        EXPECT_EQ(normalize_language_code(QString::fromUtf8(input)), QLatin1String(expected)) << input;

    // Values that are not text give the default, true included; a text inside a record follows the
    // same rules as a plain one.
    EXPECT_EQ(normalize_language_value(Record(nullptr)), "es");
    EXPECT_EQ(normalize_language_value(Record(false)), "es");
    EXPECT_EQ(normalize_language_value(Record(true)), "es");
    EXPECT_EQ(normalize_language_value(Record(0)), "es");
    EXPECT_EQ(normalize_language_value(Record("en_US")), "en");
}

TEST(MemorySettingsBackendTest, StoresTextsAsGiven)
{
    MemorySettingsBackend store;
    EXPECT_EQ(store.value("missing"), QString());
    EXPECT_EQ(store.value("missing", "fallback"), "fallback");
    store.remove("missing");
    store.setValue("a/b", "  Mixed Case \n");
    EXPECT_EQ(store.value("a/b"), "  Mixed Case \n");
    store.remove("a/b");
    EXPECT_TRUE(store.values.isEmpty());
}

TEST(LanguageSettingsTest, ReadsNormalisedWithoutRewriting)
{
    auto store = std::make_shared<CountingStore>();
    LanguageSettings settings(store);
    EXPECT_EQ(settings.language(), "es");
    store->setValue(LANGUAGE_SETTINGS_KEY, "en_US");
    EXPECT_EQ(settings.language(), "en");
    // The raw text is still "en_US" although the read returned "en", so normalising happens on the
    // way out only.
    EXPECT_EQ(store->values.value(LANGUAGE_SETTINGS_KEY), "en_US");
    store->setValue(LANGUAGE_SETTINGS_KEY, "fr");
    EXPECT_EQ(settings.language(), "es");
    EXPECT_EQ(store->syncs, 0);
}

TEST(LanguageSettingsTest, WritesNormalisedCodeAndSyncsEveryTime)
{
    auto store = std::make_shared<CountingStore>();
    LanguageSettings settings(store);
    EXPECT_EQ(settings.set_language(" EN "), "en");
    EXPECT_EQ(store->values.value(LANGUAGE_SETTINGS_KEY), "en");
    EXPECT_EQ(settings.set_language("fr"), "es");
    EXPECT_EQ(store->values.value(LANGUAGE_SETTINGS_KEY), "es");
    // This writes the code already stored, yet the count below still reaches 3: an unchanged value
    // is not a reason to skip the sync.
    settings.set_language("es");
    EXPECT_EQ(store->syncs, 3);
}

TEST(LanguageSettingsTest, SharedStoresSeeEachOther)
{
    auto shared = std::make_shared<MemorySettingsBackend>();
    LanguageSettings a(shared), b(shared), c(std::make_shared<MemorySettingsBackend>());
    a.set_language("en");
    EXPECT_EQ(b.language(), "en");
    EXPECT_EQ(c.language(), "es");
}

TEST(LanguageSettingsTest, PlatformStoreKeepsThePreferenceAcrossRestarts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The path has to be set before the first settings object is built, because QSettings objects
    // that already exist keep their location.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    {
        LanguageSettings first;  // the platform store of "Varonite"/"Varonite"
        first.set_language("en");
    }
    // The first object was destroyed at the end of its scope, so the value must come from the
    // platform store and not from that object.
    LanguageSettings after_restart;
    EXPECT_EQ(after_restart.language(), "en");
    QSettings direct(QSettings::NativeFormat, QSettings::UserScope, "Varonite", "Varonite");
    EXPECT_EQ(direct.value("interface/language").toString(), "en");
}

TEST(AppVersionTest, IsTheReleasedVersion) { EXPECT_STREQ(APP_VERSION, "1.0.2"); }
