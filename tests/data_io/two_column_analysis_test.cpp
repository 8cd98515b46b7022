// The rule every road asks of a table of two columns: is it one analysis written down
// its lines, and what names its sample.

#include "data_io/layout/two_column_analysis.h"
#include "core/interface_text.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace varonite;

namespace {

// Builds a case's table from plain literals, one pair per line in the order written, name first
// and value second. Reading them as UTF-8 keeps accented cells intact.
std::vector<std::pair<QString, QString>> lines_of(std::initializer_list<std::pair<const char*, const char*>> cells)
{
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [first, second] : cells) out.emplace_back(QString::fromUtf8(first), QString::fromUtf8(second));
    return out;
}

}  // namespace

TEST(TwoColumnAnalysis, TellsOneAnalysisFromOtherTablesOfTwoColumns)
{
    // The defaults let a rejected table stop at `analysis`; the fields after it are compared only
    // when an analysis is found.
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> lines;
        bool analysis;
        bool header_line = false;
        // Null means that no sample name may be reported: a head of "Concentration" still counts
        // as a header line but names nothing, while "CE5-B1" in the same place is the name.
        const char* sample = nullptr;
        // Lines above the header line, which is not counted itself: "Table 3" and "Dyke, north
        // flank" over "Sample | BAS-8" make 2.
        std::size_t title_lines = 0;
    };
    // The cases sit close to the rule's edges. Three variables with figures among nine names pass,
    // yet a table of only La and Ce fails. "n.d." and "<0.5" are accepted beside a real figure,
    // but marks alone are not. Three known variables among six names are too few.
    const Case cases[] = {
        {"under a head of values", lines_of({{"Element", "Concentration"}, {"La", "37.5"}, {"Ce", "105.2"}, {"Nd", "66"}}),
         true, true},
        {"under the sample's name", lines_of({{"Element", "CE5-B1"}, {"La", "37.5"}, {"Ce", "n.d."}, {"Nd", "<0.5"}}),
         true, true, "CE5-B1"},
        {"without a head", lines_of({{"SiO2", "50.1"}, {"TiO2", "1.2"}, {"Al2O3", "15.1"}, {"Na2O", "3.1"}}), true},
        {"a first variable without its value", lines_of({{"La", ""}, {"Ce", "105.2"}, {"Nd", "66"}, {"Sm", "18.2"}}),
         true},
        {"variables not given among them",
         lines_of({{"Element", "Concentration"}, {"La", "37.5"}, {"Pr", ""}, {"Sr", ""}, {"Nd", "66"}, {"Zr", ""},
                   {"Hf", ""}, {"Sm", "18.2"}, {"Y", ""}, {"Ho", ""}}),
         true, true},
        {"words where the values should be",
         lines_of({{"Element", "Note"}, {"La", "high"}, {"Ce", "low"}, {"Nd", "66"}, {"Sm", "high"}}), false},
        {"names with nothing beside them", lines_of({{"Element", ""}, {"La", ""}, {"Ce", ""}, {"Nd", ""}}), false},
        {"marks of values not measured only", lines_of({{"Element", "Value"}, {"La", "n.d."}, {"Ce", "-"}, {"Nd", "NA"}}),
         false},
        {"two variables", lines_of({{"SiO2", "TiO2"}, {"50.1", "1.2"}, {"51.2", "1.3"}, {"49.9", "1.1"}}), false},
        {"results that name a variable twice",
         lines_of({{"Analyte", "Result"}, {"La", "37.5"}, {"Ce", "105"}, {"La", "36.1"}, {"Ce", "101"}}), false},
        {"two variables only", lines_of({{"Element", "Value"}, {"La", "37.5"}, {"Ce", "105"}}), false},
        {"under a title and the sample's name",
         lines_of({{"Table 3", ""}, {"Dyke, north flank", ""}, {"Sample", "BAS-8"}, {"SiO2", "50.1"}, {"TiO2", "1.2"},
                   {"Na2O", "3.1"}}),
         true, true, "BAS-8", 2},
        {"the sample's name under a title of two cells",
         lines_of({{"Survey", "2024"}, {"Sample", "BAS-8"}, {"SiO2", "50.1"}, {"TiO2", "1.2"}, {"Na2O", "3.1"}}),
         false},
        {"mostly names of no variable",
         lines_of({{"Site", "Depth"}, {"W1", "10"}, {"W2", "12"}, {"W3", "15"}, {"La", "3"}, {"Ce", "4"}, {"Nd", "5"}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TwoColumnAnalysis> found = two_column_analysis(c.lines);
        // A mismatch ends the whole test here, so later cases do not run; past this line an empty
        // result is an expected rejection.
        ASSERT_EQ(found.has_value(), c.analysis);
        if (!found) continue;
        EXPECT_EQ(found->header_line, c.header_line);
        EXPECT_EQ(found->title_lines, c.title_lines);
        // An absent name has to be nullopt; an empty string would not compare equal to it.
        EXPECT_EQ(found->sample_name, c.sample ? std::optional<QString>(QString::fromUtf8(c.sample)) : std::nullopt);
    }
}

TEST(TwoColumnAnalysis, AHeadOfValuesIsNoSampleName)
{
    for (const char* head : {"Concentration", "Value (ppm)", "values", "Result [mg/kg]", "ppm", "wt%", "Conc.",
                             "Concentración", "Valor (mg/L)", "Contenido"})
        EXPECT_TRUE(heads_values_not_a_sample(QString::fromUtf8(head))) << head;
    // A bare number such as "15415" can be a sample's name, so digits alone must not make a head
    // one of values.
    for (const char* head : {"CE5-B1", "Sample 12", "Basalt", "", "15415"})
        EXPECT_FALSE(heads_values_not_a_sample(QString::fromUtf8(head))) << head;
}

TEST(TwoColumnAnalysis, TheSheetsWordsReadInSpanish)
{
    const QString english = QStringLiteral(
        "The sheet holds one analysis down two columns (a variable and its value on each row): it was read as one "
        "sample.");
    const QString spanish = QString::fromUtf16(
        u"La hoja contiene un análisis en dos columnas (una variable y su valor en cada fila): se leyó como una sola "
        u"muestra.");
    // Whole sentences are compared in both directions, so a change to either wording has to be
    // made in the translations and here together.
    EXPECT_EQ(translate_text(english, u"es"), spanish);
    EXPECT_EQ(translate_text(spanish, u"en"), english);
}
