// Which header names a table's samples where none is spelled as the sample column is: a
// slip of the keyboard in a name long enough to tell it from other words ("Smaple"),
// never in a short one ("Nmae"), and only among a table's other headers; a soil's
// profile only where no header names each analysis (a probe's "Comment" does). And a
// water's sodium and potassium given together, written either way round.

#include "data_io/recognition/header_recognition.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

TEST(SampleHeaders, AMisspelledNameOfSixLettersOrMoreNamesTheSamplesAmongOtherHeaders)
{
    struct Case {
        QStringList headers;
        std::optional<QString> sample;
    };
    const std::vector<Case> cases{
        // One slip in a name of six letters or more: a letter swapped, left out, doubled.
        {{"Smaple", "SiO2", "MgO"}, QStringLiteral("Smaple")},
        {{"Sampel", "SiO2", "MgO"}, QStringLiteral("Sampel")},
        {{"Sampe-ID", "SiO2", "MgO"}, QStringLiteral("Sampe-ID")},
        {{"Sammple", "SiO2", "MgO"}, QStringLiteral("Sammple")},
        {{"Sampon", "SiO2", "MgO"}, QStringLiteral("Sampon")},
        {{"Muestar", "SiO2", "MgO"}, QStringLiteral("Muestar")},
        // Two slips, or a slip in the four letters of "name", name nothing.
        {{"Smapel", "SiO2", "MgO"}, std::nullopt},
        {{"Nmae", "SiO2", "MgO"}, std::nullopt},
        {{"Nam", "SiO2", "MgO"}, std::nullopt},
        {{"Namme", "SiO2", "MgO"}, std::nullopt},
        // Read alone, a header says nothing of a table.
        {{"Smaple"}, std::nullopt},
        {{"Sampe-ID"}, std::nullopt},
        // A header that names the samples comes first.
        {{"Smaple", "Sample", "SiO2"}, QStringLiteral("Sample")},
        // A soil's profile, where no header names each analysis; a probe's comment does.
        {{"Profile", "Horizon", "C (%)", "N (%)"}, QStringLiteral("Profile")},
        {{"Comment", "Profile", "SiO2", "MgO", "FeO"}, std::nullopt},
        {{"Profile", "Point", "SiO2", "MgO", "FeO"}, std::nullopt},
        {{"Profile"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.join(u',').toStdString());
        const ColumnMap map = detect_columns(c.headers);
        EXPECT_EQ(map.sample, c.sample);
    }
}

// On every road: a probe's transect, its points named by their comments and numbered
// along a profile, gives the comments as the samples' names, never the profile's number.
TEST(SampleHeaders, AProbesProfileNumberNamesNoSampleBesideItsComments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rows rows{{"Comment", "Profile", "SiO2", "MgO", "FeO", "CaO"},
                    {"Ol1 core", "1", "40.1", "47.2", "12.1", "0.2"},
                    {"Ol1 mid", "1", "40.0", "46.8", "12.6", "0.2"},
                    {"Ol1 rim", "1", "39.8", "45.9", "13.5", "0.3"}};
    on_every_road(dir, "probe_profile", rows, [&](const FileRoad& road) {
        SCOPED_TRACE(traced(road));
        EXPECT_EQ(sample_names_of(road), (QStringList{"Ol1 core", "Ol1 mid", "Ol1 rim"}));
        ASSERT_EQ(samples_of(road).size(), 3u);
        EXPECT_EQ(stored(*samples_of(road)[2], QStringLiteral("MgO")), std::optional<double>(45.9));
    });
}

TEST(SampleHeaders, SodiumAndPotassiumTogetherAreReadWrittenEitherWayRound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const std::string header : {"Na+K", "Na + K", "K+Na", "K + Na", "KNa", "NaK"}) {
        SCOPED_TRACE(header);
        const Rows rows{{"Sample", "Ca", "Mg", header, "Cl", "SO4", "HCO3"},
                        {"W1", "46", "15", "29", "30", "40", "180"},
                        {"W2", "48", "16", "27", "31", "41", "175"}};
        on_every_road(dir, "na_k_" + std::to_string(++n), rows, [&](const FileRoad& road) {
            SCOPED_TRACE(traced(road));
            ASSERT_EQ(samples_of(road).size(), 2u);
            EXPECT_EQ(stored(*samples_of(road)[0], QStringLiteral("Na+K")), std::optional<double>(29.0));
            EXPECT_EQ(stored(*samples_of(road)[1], QStringLiteral("Na+K")), std::optional<double>(27.0));
            EXPECT_FALSE(stored(*samples_of(road)[0], QStringLiteral("K")));
        });
    }
}
