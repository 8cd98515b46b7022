// Versions, the feed reader, the update decision and the update preferences.

#include "core/errors.h"
#include "updates/updates.h"

#include <gtest/gtest.h>

using namespace varonite;

namespace {

// Any exception other than UpdateCheckError passes through and fails the test, so the cases also
// pin the error type.
QString check_error(const std::function<void()>& action)
{
    try {
        action();
    } catch (const UpdateCheckError& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

Record feed_with(Record extra)
{
    Record feed = {{"schema", 1}, {"product", FEED_PRODUCT}};
    // Assigning by key lets extra replace the two preset fields as well as add new ones; the
    // valid-feed test swaps schema 1 for 1.0 this way.
    for (auto it = extra.begin(); it != extra.end(); ++it) feed[it.key()] = it.value();
    return feed;
}

QString page(const char* path = "/get") { return QStringLiteral("https://") + update_download_host() + QString::fromLatin1(path); }

}  // namespace

TEST(AppVersionTest, ParsesTheGrammar)
{
    const AppVersion v = AppVersion::parse(" 1.2.3\n");
    EXPECT_EQ(v.major, 1u);
    EXPECT_EQ(v.minor, 2u);
    EXPECT_EQ(v.patch, 3u);
    EXPECT_TRUE(v.prerelease.isEmpty());
    EXPECT_EQ(v.text(), "1.2.3");
    EXPECT_EQ(AppVersion::parse("0.0.0").text(), "0.0.0");
    // Leading zeros are refused in the three numbers but kept as written in the prerelease part.
    EXPECT_EQ(AppVersion::parse("1.2.3-rc.01").text(), "1.2.3-rc.01");
    EXPECT_EQ(AppVersion::parse("1.2.3-rc.01").prerelease, (QStringList{"rc", "01"}));
    EXPECT_EQ(AppVersion::parse(AppVersion::parse("10.20.30-a1.b").text()), AppVersion::parse("10.20.30-a1.b"));

    // The list covers wrong part counts, leading zeros, empty or foreign characters in the
    // prerelease part, an inner space and a number beyond 64 bits. Just the first 17 characters
    // are compared, the length of "Invalid version: ".
    for (const char* bad : {"1.2", "1.2.3.4", "01.2.3", "1.02.3", "v1.2.3", "1.2.3-", "1.2.3-rc..1", "1.2.3-rc-1",
                            "1.2.3+5", "1.2.3 -rc", "", "1.2.3-\u00e9", "99999999999999999999.0.0"})
        EXPECT_EQ(check_error([&] { AppVersion::parse(QString::fromUtf8(bad)); }).left(17), "Invalid version: ") << bad;
    EXPECT_EQ(check_error([] { AppVersion::parse("1.2"); }), "Invalid version: '1.2'");
    // Surrounding blanks are ignored for parsing, yet the message quotes the input exactly as
    // given.
    EXPECT_EQ(check_error([] { AppVersion::parse(" 1.2 "); }), "Invalid version: ' 1.2 '");
    for (const Record& bad : {Record(nullptr), Record(3), Record(true), Record(1.5)})
        EXPECT_EQ(check_error([&] { AppVersion::parse_value(bad); }).left(17), "Invalid version: ");
}

TEST(AppVersionTest, OrdersByKeys)
{
    // The order shows the rules: a shorter identifier list comes first (alpha before alpha.1),
    // numbers before words (alpha.1 before alpha.beta), numbers by value (beta.2 before beta.11),
    // and a prerelease before its release.
    const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                               "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.1.0", "2.0.0"};
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const AppVersion a = AppVersion::parse(ascending[i]), b = AppVersion::parse(ascending[i + 1]);
        EXPECT_TRUE(a < b) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_TRUE(b > a);
        EXPECT_FALSE(b <= a);
    }
    // Digits inside a mixed identifier count by value too: plain text order would put rc10 before
    // rc9.
    EXPECT_LT(AppVersion::parse("1.0.0-rc9"), AppVersion::parse("1.0.0-rc10"));
    EXPECT_LT(AppVersion::parse("1.0.0-RC.1"), AppVersion::parse("1.0.0-rc.1"));
    EXPECT_LT(AppVersion::parse("1.0.0-1"), AppVersion::parse("1.0.0-a"));
    EXPECT_LT(AppVersion::parse("1.0.0-a"), AppVersion::parse("1.0.0-aa"));
    // Both runs of digits are too long for a 64-bit integer, so the order cannot rest on such a
    // conversion.
    EXPECT_LT(AppVersion::parse("1.0.0-99999999999999999999999"), AppVersion::parse("1.0.0-100000000000000000000000"));

    // 01 and 1 have the same value, so neither version comes before the other, while == still
    // tells them apart. Code that wants "neither newer nor older" must test the order, not ==.
    const AppVersion leading = AppVersion::parse("1.0.0-rc.01"), plain = AppVersion::parse("1.0.0-rc.1");
    EXPECT_FALSE(leading < plain);
    EXPECT_FALSE(leading > plain);
    EXPECT_TRUE(leading <= plain);
    EXPECT_TRUE(leading >= plain);
    EXPECT_FALSE(leading == plain);
}

TEST(UpdateFeedTest, ReadsValidFeeds)
{
    const UpdateFeed bare = parse_feed(feed_with({}));
    EXPECT_FALSE(bare.latest);
    EXPECT_FALSE(bare.minimum_supported_version);
    EXPECT_EQ(evaluate_update(bare, "1.0.2").status, UpdateStatus::UP_TO_DATE);

    // Schema may be written 1.0, and unknown keys at either level are ignored, so a feed can gain
    // fields without breaking this reader.
    Record full = feed_with({{"schema", 1.0},
                             {"latest", {{"version", "1.1.0"}, {"download_page", page("/x?y=1").toStdString()}, {"extra", 1}}},
                             {"minimum_supported_version", "1.0.0"},
                             {"unknown", {1, 2}}});
    const UpdateFeed feed = parse_feed(full);
    ASSERT_TRUE(feed.latest);
    EXPECT_EQ(feed.latest->version.text(), "1.1.0");
    EXPECT_EQ(feed.latest->download_page, page("/x?y=1"));
    EXPECT_EQ(feed.latest->download_url, QUrl(page("/x?y=1")));
    EXPECT_EQ(feed.minimum_supported_version->text(), "1.0.0");
    // An explicit null counts as a missing key.
    EXPECT_FALSE(parse_feed(feed_with({{"latest", nullptr}, {"minimum_supported_version", nullptr}})).latest);
}

TEST(UpdateFeedTest, RefusesBadFeedsWithTheirMessages)
{
    const Record good_latest = {{"version", "1.1.0"}, {"download_page", page().toStdString()}};
    // Some cases hold two mistakes to pin the order of the checks: the version is read before the
    // page, and latest before the minimum. Schema true is refused although it would convert to 1,
    // and a missing page is reported as an empty address.
    struct Case {
        Record payload;
        QString message;
    } cases[] = {
        {Record::array({1}), "The update feed is not a JSON object."},
        {Record("text"), "The update feed is not a JSON object."},
        {Record{{"product", FEED_PRODUCT}}, "Unsupported update feed."},
        {Record{{"schema", 2}, {"product", FEED_PRODUCT}}, "Unsupported update feed."},
        {Record{{"schema", "1"}, {"product", FEED_PRODUCT}}, "Unsupported update feed."},
        {Record{{"schema", true}, {"product", FEED_PRODUCT}}, "Unsupported update feed."},
        {Record{{"schema", 1}, {"product", QString::fromLatin1(FEED_PRODUCT).toUpper().toStdString()}},
         "Unsupported update feed."},
        {feed_with({{"latest", Record::array()}}), "The latest release is not a JSON object."},
        {feed_with({{"latest", "1.1.0"}}), "The latest release is not a JSON object."},
        {feed_with({{"latest", {{"version", "1.1"}, {"download_page", "http://elsewhere"}}}}), "Invalid version: '1.1'"},
        {feed_with({{"latest", {{"version", "bad"}}}, {"minimum_supported_version", "also bad"}}), "Invalid version: 'bad'"},
        {feed_with({{"latest", good_latest}, {"minimum_supported_version", "1.0"}}), "Invalid version: '1.0'"},
        {feed_with({{"latest", {{"version", "1.1.0"}}}}), "Untrusted download page: ''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_error([&] { parse_feed(c.payload); }), c.message) << c.payload.dump();
}

TEST(UpdateFeedTest, DownloadPageRule)
{
    const QString host = update_download_host();
    const AppVersion v = AppVersion::parse("1.1.0");
    // Scheme and host match in any letter case, and the page is handed back as written, not
    // normalised.
    const QString upper = QStringLiteral("HTTPS://") + host.toUpper() + QStringLiteral("/Get");
    EXPECT_EQ(trusted_download_page(Record(upper.toStdString()), v).download_page, upper);
    EXPECT_EQ(trusted_download_page(Record(("https://" + host + ":0/").toStdString()), v).download_page,
              "https://" + host + ":0/");

    // The host must match as a whole: a subdomain, a trailing dot, a spelled-out port 443 or a
    // user name is refused, as is an address that merely contains the host in its path or after a
    // #.
    const QString refused[] = {
        "http://" + host + "/get",
        "https://www." + host + "/get",
        "https://" + host + "./get",
        "https://" + host + ":443/get",
        "https://user@" + host + "/get",
        "https://user:secret@" + host + "/get",
        "https://evil.example/" + host,
        "https://evil.example#@" + host,
        "//" + host + "/get",
        "https://" + host + "/get with space",
    };
    for (const QString& address : refused)
        EXPECT_EQ(check_error([&] { trusted_download_page(Record(address.toStdString()), v); }),
                  "Untrusted download page: '" + address + "'");
    // A port that is not a number is a general error, not a failed check.
    EXPECT_THROW(trusted_download_page(Record(("https://" + host + ":https/").toStdString()), v), InvalidValueError);
    // Ports end at 65535, so 70000 is treated like the non-number above.
    EXPECT_THROW(trusted_download_page(Record(("https://" + host + ":70000/").toStdString()), v), InvalidValueError);
}

TEST(UpdateDecisionTest, EvaluatesTheFeed)
{
    const auto feed = [](const char* latest, const char* minimum) {
        UpdateFeed f;
        if (latest) f.latest = ReleaseInfo{AppVersion::parse(latest), page(), QUrl(page())};
        if (minimum) f.minimum_supported_version = AppVersion::parse(minimum);
        return f;
    };
    // The minimum outweighs the latest: with latest 1.0.0, minimum 1.0.5 and current 1.0.2 the
    // offered release is older than the current one, and still the status is REQUIRED. 1.1.0-rc.1
    // is offered to 1.0.2 since its minor number is higher.
    struct Case {
        const char* latest;
        const char* minimum;
        const char* current;
        UpdateStatus status;
    } cases[] = {
        {"1.0.2", "1.0.2", "1.0.2", UpdateStatus::UP_TO_DATE},
        {"1.0.1", nullptr, "1.0.2", UpdateStatus::UP_TO_DATE},
        {"1.1.0", nullptr, "1.0.2", UpdateStatus::AVAILABLE},
        {"1.1.0-rc.1", nullptr, "1.0.2", UpdateStatus::AVAILABLE},
        {nullptr, "2.0.0", "1.0.2", UpdateStatus::REQUIRED},
        {"1.0.0", "1.0.5", "1.0.2", UpdateStatus::REQUIRED},
        {"3.0.0", "2.0.0", "1.0.2", UpdateStatus::REQUIRED},
    };
    for (const auto& c : cases) {
        const UpdateDecision d = evaluate_update(feed(c.latest, c.minimum), c.current);
        EXPECT_EQ(d.status, c.status) << (c.latest ? c.latest : "-") << " " << (c.minimum ? c.minimum : "-");
        EXPECT_EQ(d.current.text(), c.current);
        // The release is carried along whatever the status is, even when nothing needs updating.
        EXPECT_EQ(bool(d.release), c.latest != nullptr);
    }
    EXPECT_EQ(evaluate_update(feed(nullptr, nullptr)).current.text(), APP_VERSION);
    EXPECT_EQ(check_error([&] { evaluate_update(feed("1.0.0", nullptr), "1.0"); }), "Invalid version: '1.0'");
    EXPECT_EQ(to_text(UpdateStatus::AVAILABLE), "available");
}

TEST(UpdateDecisionTest, NotifiesAsTheRuleSays)
{
    auto store = std::make_shared<MemorySettingsBackend>();
    UpdateSettings settings(store);
    // The version skipped here decides the AVAILABLE rows: 1.1.0 stays quiet unless the check is
    // manual, while 1.2.0 is announced.
    settings.skip_version(AppVersion::parse("1.1.0"));
    // Builds the decision by hand, so that pairs such as AVAILABLE without a release can be tested
    // without going through evaluate_update.
    const auto decision = [](UpdateStatus status, const char* release) {
        UpdateDecision d;
        d.status = status;
        d.current = AppVersion::parse("1.0.2");
        if (release) d.release = ReleaseInfo{AppVersion::parse(release), page(), QUrl(page())};
        return d;
    };
    // A manual check gets an answer even with nothing new. In an automatic one, REQUIRED is
    // announced despite the skipped 1.1.0 and also without a release, while AVAILABLE needs a
    // release to name.
    struct Case {
        UpdateStatus status;
        const char* release;
        bool manual;
        bool expected;
    } cases[] = {
        {UpdateStatus::UP_TO_DATE, nullptr, true, true},
        {UpdateStatus::UP_TO_DATE, nullptr, false, false},
        {UpdateStatus::AVAILABLE, "1.1.0", false, false},
        {UpdateStatus::AVAILABLE, "1.1.0", true, true},
        {UpdateStatus::AVAILABLE, "1.2.0", false, true},
        {UpdateStatus::AVAILABLE, nullptr, false, false},
        {UpdateStatus::REQUIRED, "1.1.0", false, true},
        {UpdateStatus::REQUIRED, nullptr, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(should_notify(decision(c.status, c.release), settings, c.manual), c.expected)
            << to_text(c.status).toStdString() << " " << (c.release ? c.release : "-") << " manual=" << c.manual;
}

TEST(UpdateSettingsTest, ReadsAndWritesPreferences)
{
    auto store = std::make_shared<MemorySettingsBackend>();
    UpdateSettings settings(store);
    // An empty store gives the defaults: checking on, nothing skipped.
    EXPECT_TRUE(settings.check_at_startup());
    EXPECT_EQ(settings.skipped_version(), QString());
    settings.set_check_at_startup(false);
    EXPECT_EQ(store->values.value(CHECK_AT_STARTUP_KEY), "false");
    EXPECT_FALSE(settings.check_at_startup());
    // Reading trims blanks and ignores case, though writing stores plain "false".
    for (const char* stored : {" FALSE ", "False", "false"}) {
        store->setValue(CHECK_AT_STARTUP_KEY, stored);
        EXPECT_FALSE(settings.check_at_startup()) << stored;
    }
    // Only the word false turns the check off. Other text, even 0, no or nothing, leaves it on.
    for (const char* stored : {"0", "no", "", "True", "1"}) {
        store->setValue(CHECK_AT_STARTUP_KEY, stored);
        EXPECT_TRUE(settings.check_at_startup()) << stored;
    }
    settings.skip_version(AppVersion::parse("1.2.3-rc.1"));
    EXPECT_EQ(store->values.value(SKIPPED_VERSION_KEY), "1.2.3-rc.1");
    EXPECT_EQ(settings.skipped_version(), "1.2.3-rc.1");
}
