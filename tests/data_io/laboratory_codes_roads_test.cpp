// A laboratory's codes in a number's place, on every road: a limit named without its
// figure ("<MDL"), a value not measured or not sampled ("UNK", "NSS", "---"), a figure
// over the range ("> 1000"), flagged ("45.2 J") or marked ("*0.76"), and a figure the
// flag says was not detected ("0.5 U"). Each is read as what it says and told once for
// its column, never as a figure written wrong; a real "< 0.5" beside them stays a
// below-detection value.

#include "data_io/numbers/missing_values.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

TEST(LaboratoryCodes, ReadAsWhatEachSays)
{
    using enum LaboratoryCodeMeaning;
    struct Case {
        const char16_t* text;
        std::optional<LaboratoryCodeMeaning> meaning;
        const char16_t* figure;
    };
    const Case cases[] = {
        {u"<MDL", below_limit, u""},    {u"< PQL", below_limit, u""},   {u"n.d.", below_limit, u""},
        {u"Not Detected", below_limit, u""}, {u"UNK", not_measured, u""}, {u"N/A", not_measured, u""},
        {u"-", not_measured, u""},      {u"NSS", not_sampled, u""},     {u"---", not_sampled, u""},
        // Two dashes give no value, three or more say no sample was taken.
        {u"--", not_measured, u""},     {u"----", not_sampled, u""},
        {u">1000", over_range, u"1000"}, {u"> 2,5", over_range, u"2,5"}, {u"45.2 J", estimated, u"45.2"},
        {u"0.8J", estimated, u"0.8"},   {u"12 e", estimated, u"12"},    {u"*0.76", marked, u"0.76"},
        {u"0.5 U", below_limit, u"0.5"}, {u"0.5UJ", below_limit, u"0.5"},
        // No code: figures, below-detection figures, elements, words and a cut exponent.
        {u"12.5", std::nullopt, u""},   {u"< 0.5", std::nullopt, u""},  {u"Na", std::nullopt, u""},
        {u"Nd", std::nullopt, u""},     {u"2.5E", std::nullopt, u""},   {u"RL", std::nullopt, u""},
        {u"#N/A", std::nullopt, u""},   {u"J", std::nullopt, u""},      {u"<Cl", std::nullopt, u""},
        {u"12 ppm", std::nullopt, u""}, {u"nan", std::nullopt, u""}};
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const std::optional<LaboratoryCodeReading> code = read_laboratory_code(text);
        ASSERT_EQ(code.has_value(), c.meaning.has_value());
        if (!code) continue;
        EXPECT_EQ(code->meaning, *c.meaning);
        EXPECT_EQ(code->figure, QString::fromUtf16(c.figure));
    }
    // A limit named after its sign is a record's value for the header search too, but a
    // bare "RL" heads a column of reporting limits.
    EXPECT_TRUE(reads_as_missing_value(u"<PQL"));
    EXPECT_TRUE(reads_as_missing_value(u"UNK"));
    EXPECT_FALSE(reads_as_missing_value(u"RL"));
}

TEST(LaboratoryCodes, EveryRoadReadsThemAndTellsEachColumnOnce)
{
    QTemporaryDir dir;
    // A brine extract's columns: codes beside real figures and a real limit.
    const Files files = write_table(dir, QStringLiteral("brine_codes"),
                                    {{"Sample", "Ca", "Cl", "SO4", "Mg"},
                                     {"W1", "3350", "67700", "<MDL", "551"},
                                     {"W2", "UNK", "70600", "<PQL", "364"},
                                     {"W3", "45.2 J", "*0.76", "< 0.5", "NSS"},
                                     {"W4", "2220", ">1000", "0.5 U", "---"},
                                     {"W5", "1800", "65000", "<MDL", "410"}});
    for (const Road& road : every_road(files)) {
        SCOPED_TRACE(road.name);
        const Dataset& data = road.dataset;
        ASSERT_EQ(data.samples.size(), 5u) << all_warnings(data).toStdString();
        const QString said = all_warnings(data);
        EXPECT_FALSE(said.contains(QStringLiteral("invalid"))) << said.toStdString();
        // An estimated and a marked figure are their figures.
        EXPECT_EQ(stored(*sample_named(data, QStringLiteral("W3")), QStringLiteral("Ca")), 45.2);
        EXPECT_EQ(stored(*sample_named(data, QStringLiteral("W3")), QStringLiteral("Cl")), 0.76);
        // Codes without a figure, and a figure over the range, are no value.
        EXPECT_FALSE(stored(*sample_named(data, QStringLiteral("W2")), QStringLiteral("Ca")));
        EXPECT_FALSE(stored(*sample_named(data, QStringLiteral("W1")), QStringLiteral("SO4")));
        EXPECT_FALSE(stored(*sample_named(data, QStringLiteral("W4")), QStringLiteral("Cl")));
        EXPECT_FALSE(stored(*sample_named(data, QStringLiteral("W4")), QStringLiteral("Mg")));
        // A real limit and one a flag gives are below-detection values, at half the limit.
        EXPECT_EQ(stored(*sample_named(data, QStringLiteral("W3")), QStringLiteral("SO4")), 0.25);
        EXPECT_EQ(stored(*sample_named(data, QStringLiteral("W4")), QStringLiteral("SO4")), 0.25);
        EXPECT_EQ(stored(*sample_named(data, QStringLiteral("W5")), QStringLiteral("Mg")), 410.0);
        EXPECT_TRUE(mentions(road, QStringLiteral("Column 'SO4': 3 cell(s) written '<MDL', '<PQL' say the value lies "
                                              "below a limit the laboratory names without its figure")))
            << said.toStdString();
        EXPECT_TRUE(mentions(road, QStringLiteral("Column 'Ca': 1 cell(s) written 'UNK' say the value was not measured")));
        EXPECT_TRUE(mentions(road, QStringLiteral("Column 'Mg': 2 cell(s) written 'NSS', '---' say no sample was taken")));
        EXPECT_TRUE(mentions(road, QStringLiteral("Column 'Cl': 1 cell(s) written '>' say the value lies over the range")));
        EXPECT_TRUE(mentions(road, QStringLiteral("Column 'Ca': 1 cell(s) written 'J' give a figure the laboratory flags as estimated")));
        EXPECT_TRUE(mentions(road, QStringLiteral("Column 'Cl': 1 cell(s) written '*' give a figure with a mark")));
        EXPECT_TRUE(mentions(road, QStringLiteral("SO4: 2 of 5 populated value(s)"))) << said.toStdString();
    }
}

TEST(LaboratoryCodes, ATextNoLaboratoryWritesIsStillNamed)
{
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("typo"),
                                    {{"Sample", "SiO2", "Na2O"}, {"R1", "50.1", "3.2"}, {"R2", "5O.3", "3.1"}});
    for (const Road& road : every_road(files)) {
        SCOPED_TRACE(road.name);
        EXPECT_TRUE(mentions(road, QStringLiteral("invalid SiO2 value '5O.3'"))) << all_warnings(road.dataset).toStdString();
    }
}

// The threads that read a long table take its blocks of rows in whatever order they come
// free: the codes a column's words name are the first the table writes, in the order it
// writes them, on every import. Each code is written first in a later block than the one
// before it, then again in every block after in the reverse order, and a fourth is first
// written after them all: a list made in the order the threads met the codes, or of the
// first three one thread met, names another.
TEST(LaboratoryCodes, TheCodesAreToldInTheOrderTheTableFirstWritesThem)
{
    QTemporaryDir dir;
    const std::vector<std::string> codes{"n.d.", "b.d.", "nd", "bdl"};
    constexpr std::size_t kRows = 4000;
    Rows rows{{"Sample", "SiO2", "P2O5", "S"}};
    for (std::size_t row = 0; row < kRows; ++row) {
        // Code c is first written about row 700 c, and from then on every 50 rows, the
        // later codes first within each 50.
        std::string cell = "0.12";
        for (std::size_t c = 0; c < codes.size(); ++c)
            if (row >= 700 * c && row % 50 == 10 + codes.size() - c) cell = codes[c];
        rows.push_back({"R" + std::to_string(row), "50.1", cell, row % 7 == 3 ? codes[row / 700 % 3] : "0.05"});
    }
    for (int run = 0; run < 4; ++run)
        on_every_road(dir, "codes_order_" + std::to_string(run), rows, [&](const FileRoad& road) {
            EXPECT_TRUE(says(road, QStringLiteral("cell(s) written 'n.d.', 'b.d.', 'nd' say the value lies below a limit")))
                << traced(road);
            EXPECT_FALSE(says(road, QStringLiteral("'bdl'"))) << traced(road);
        });
}

}  // namespace
