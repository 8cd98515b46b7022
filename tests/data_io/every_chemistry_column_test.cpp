// Every column whose header names an element, an oxide or an ion is read as its
// variable in its unit, or kept apart and named in the report: none is left behind in
// silence. The header forms laboratories and exports write, each with the key and the
// value it must give on every road, beside headers that must not be read as the element
// their letters spell (a month "SM", a pressure "P").

#include "core/interface_text.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

// One column of a table: its header, its figure, and the key and value it must give
// (none: kept under its own header, and named).
struct Column {
    const char* header;
    const char* figure;
    const char* key = nullptr;
    double value = 0.0;
};

struct Table {
    const char* name;
    std::vector<Column> columns;
};

const Table kTables[] = {
    {"a national whole-rock compilation, a survey's QA/QC export and a laser's masses",
     {{"sample_name", "R-1"},
      {"sio2", "50.1", "SiO2", 50.1},
      {"al2o3", "15.2", "Al2O3", 15.2},
      {"na2o", "3.1", "Na2O", 3.1},
      {"k2o", "1.2", "K2O", 1.2},
      {"loi", "1.2", "LOI", 1.2},
      {"nio", "0.02", "NiO", 0.02},
      {"cr2o3", "0.05", "Cr2O3", 0.05},
      {"ni_ppm", "120", "Ni", 120.0},
      {"zn_ppm", "80", "Zn", 80.0},
      {"rb_ppm", "30", "Rb", 30.0},
      {"As (ppm)", "5", "As", 5.0},
      {"Ba (ppm)", "400", "Ba", 400.0},
      {"Au_ppb_FA", "5", "Au", 0.005},
      {"Ca_pct_ICP60", "7.1", "Ca", 71000.0},
      {"La_ppm_ICP60", "12", "La", 12.0},
      {"La_ppm_ICPREE", "12.5"},
      {"Ga_ppm_m69", "18", "Ga", 18.0},
      {"Ga_ppm_m71", "18.5"},
      {"Na_ppm_m23", "25000", "Na", 25000.0},
      {"T.H", "8.5", "Th", 8.5},
      {"U", "2.1", "U", 2.1},
      {"La [CN]", "50.6"},
      {"Cu (\u00b5g/L)", "3"}}},
    {"a microprobe's export: measured and normalised oxides, a zero for an O",
     {{"Sample", "Ol-1"},
      {"SiO2(Mass%)", "40.6", "SiO2", 40.6},
      {"Al203", "0.03", "Al2O3", 0.03},
      {"FeO(Mass%)", "11.1", "FeO", 11.1},
      {"MgO(Mass%)", "46.9", "MgO", 46.9},
      {"CaO(Mass%)", "0.24", "CaO", 0.24},
      {"Cr2O3(Mass%)", "0.06", "Cr2O3", 0.06},
      {"NiO(Mass%)", "0.26", "NiO", 0.26},
      {"SiO2(Norm%)", "40.9"},
      {"MgO(Norm%)", "47.2"},
      {"Total(K-raw)", "365"}}},
    {"a pore-water and a water laboratory's table",
     {{"Sample", "W-1"},
      {"Calcium(Ca) (mM)", "1", "Ca", 40.078},
      {"Mg", "12", "Mg", 12.0},
      {"Na", "20", "Na", 20.0},
      {"K", "3", "K", 3.0},
      {"Chlorinity(Cl) (mM)", "1", "Cl", 35.45},
      {"SO4", "48", "SO4", 48.0},
      {"MALK", "100", "HCO3", 121.9276449},
      {"N-NO3", "2", "NO3", 8.8532876},
      {"N-NH4", "0.5", "NH4", 0.64392804},
      {"P-PO4", "0.1", "PO4", 0.30661358},
      {"NO2-N", "0.05", "NO2", 0.16422146},
      {"Fe (mg/L)", "0.3", "Fe", 0.3},
      {"Mn (\u00b5g/L)", "12", "Mn", 0.012},
      {"Sr", "0.5", "Sr", 0.5},
      {"Ba (ppb)", "50", "Ba", 0.05},
      {"Zn (mcg/L)", "20", "Zn", 0.02},
      {"Li (mg per L)", "0.02", "Li", 0.02},
      {"F", "0.3", "F-", 0.3},
      {"TH", "150", "TH (hardness)", 150.0},
      {"SM", "3"},
      {"TDS", "400", "TDS", 400.0}}},
    {"units a soil, sediment or US laboratory writes",
     {{"Sample", "S-1"},
      {"SiO2", "50", "SiO2", 50.0},
      {"Al2O3", "15", "Al2O3", 15.0},
      {"As (mg/kg dry weight)", "5", "As", 5.0},
      {"Pb (mg/kg DW)", "20", "Pb", 20.0},
      {"Cu (\u00b5g/g dw)", "30", "Cu", 30.0},
      {"La [PM]", "17.4"}}},
    {"units of a water laboratory",
     {{"Sample", "W-2"},
      {"Ca (mequiv/L)", "2", "Ca", 40.078},
      {"Mg (mmol/dm3)", "0.5", "Mg", 12.1525},
      {"Na (mg per L)", "20", "Na", 20.0},
      {"Cl", "35", "Cl", 35.0},
      {"SO4", "48", "SO4", 48.0},
      {"Fe (\u00b5mol/L)", "1", "Fe", 0.055845},
      {"Nitrite as N", "0.05", "NO2", 0.16422146},
      {"Ammonia as N", "0.5", "NH4", 0.64392804},
      {"Alkalinity (mg/l CaCO3)", "100", "HCO3", 121.9276449}}},
    {"a probe's element mode: element wt.% with the oxygen measured",
     {{"Sample", "Pl-1"},
      {"Na", "3.2577", "Na", 32577.0},
      {"Mg", "0.0643", "Mg", 643.0},
      {"Si", "24.8403", "Si", 248403.0},
      {"Al", "15.4011", "Al", 154011.0},
      {"P", "0.0107", "P", 107.0},
      {"Ca", "8.6246", "Ca", 86246.0},
      {"Fe", "0.2809", "Fe", 2809.0},
      {"O", "46.7945", "O", 467945.0}}},
    {"an energy-dispersive spectrometer's oxide mode: oxides headed with their elements' symbols",
     {{"Sample", "Ol-1"},
      {"Na", "0.02", "Na2O", 0.02},
      {"Mg", "50.01", "MgO", 50.01},
      {"Al", "0.05", "Al2O3", 0.05},
      {"Si", "40.36", "SiO2", 40.36},
      {"Ca", "0.1", "CaO", 0.1},
      {"Cr", "0.03", "Cr2O3", 0.03},
      {"Mn", "0.12", "MnO", 0.12},
      {"Fe", "8.91", "FeO", 8.91},
      {"Ni", "0.43", "NiO", 0.43},
      {"Total", "99.98"}}},
    {"an experiment's table: a pressure beside a temperature",
     {{"Sample", "Run-1"},
      {"SiO2", "50.1", "SiO2", 50.1},
      {"Al2O3", "15.2", "Al2O3", 15.2},
      {"Na2O", "3.1", "Na2O", 3.1},
      {"K2O", "1.2", "K2O", 1.2},
      {"T", "1020"},
      {"P", "200"}}},
};

// Whether a header names an element, an oxide or an ion, as a reader of the table would
// judge it (not as the import does): its first word is an element's symbol (in any
// case before its unit), an oxide's formula (a zero typed for its O), an ion's; or it
// names an element with its symbol in brackets, or a basis ("N-NO3", "as N").
bool looks_like_chemistry(const QString& header)
{
    static const QSet<QString> elements = [] {
        QSet<QString> out;
        for (const char* symbol :
             {"H",  "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "K",  "Ca", "Sc",
              "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Rb", "Sr", "Y",  "Zr",
              "Nb", "Mo", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd",
              "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb",
              "Bi", "Th", "U"})
            out.insert(QString::fromLatin1(symbol));
        return out;
    }();
    static const QRegularExpression first_word(QStringLiteral("^([A-Za-z0-9]+)"));
    const QString word = first_word.match(header).captured(1);
    if (word.isEmpty()) return false;
    // A symbol or a formula: capitals begin the elements; a zero after a letter is an O.
    static const QRegularExpression formula(QStringLiteral("^(?:[A-Z][a-z]?[0-9]*)+$"));
    const QString written = QString(word).replace(QRegularExpression(QStringLiteral("(?<=[A-Za-z2-9])0")), QStringLiteral("O"));
    const auto all_elements = [&](const QString& text) {
        if (!formula.match(text).hasMatch()) return false;
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("[A-Z][a-z]?")).globalMatch(text);
        while (it.hasNext())
            if (!elements.contains(it.next().captured(0))) return false;
        return true;
    };
    if (all_elements(written) && (elements.contains(written) || written.contains(u'O') || written.contains(QRegularExpression(QStringLiteral("[0-9]")))))
        return true;
    // Lower case before a unit ("ni_ppm"), or a whole formula in lower case ("cr2o3").
    const QString capital = written.left(1).toUpper() + written.mid(1);
    if (header.size() > word.size() && elements.contains(capital) && word == word.toLower()) return true;
    if (word == word.toLower() && word.contains(QRegularExpression(QStringLiteral("o[0-9]*$")))) return true;
    if (word.compare(QLatin1String("loi"), Qt::CaseInsensitive) == 0) return true;
    // An element named with its symbol, or an ion given as an element.
    static const QRegularExpression symbol_in_brackets(QStringLiteral("\\(([A-Z][a-z]?)\\)"));
    if (const auto m = symbol_in_brackets.match(header); m.hasMatch() && elements.contains(m.captured(1))) return true;
    return header.contains(QRegularExpression(QStringLiteral("^[NPS]-|\\bas [NPS]\\b|CaCO3")));
}

// Whether a header is a symbol or a formula as chemists write it ("Mg", "SO4", "U").
bool written_as_chemists_write(const QString& header)
{
    static const QRegularExpression formula(QStringLiteral("^(?:[A-Z][a-z]?(?:[1-9]|1[0-9])?)+$"));
    return formula.match(header).hasMatch();
}

std::string traced_warnings(const Road& road) { return road.name + "\n" + all_warnings(road.dataset).toStdString(); }

}  // namespace

TEST(EveryChemistryColumn, EachHeaderFormGivesItsVariableInItsUnitOnEveryRoad)
{
    int n = 0;
    for (const Table& table : kTables) {
        SCOPED_TRACE(table.name);
        Rows rows(2);
        for (const Column& column : table.columns) {
            rows[0].push_back(column.header);
            rows[1].push_back(column.figure);
        }
        QTemporaryDir dir;
        const Files files = write_table(dir, QStringLiteral("forms%1").arg(++n), rows);
        for (const Road& road : every_road(files)) {
            ASSERT_EQ(road.dataset.samples.size(), 1u) << traced_warnings(road);
            const Sample& sample = *road.dataset.samples.front();
            for (const Column& column : table.columns) {
                if (column.key == nullptr) continue;
                const std::optional<double> value = stored(sample, QString::fromUtf8(column.key));
                ASSERT_TRUE(value.has_value()) << column.header << " " << traced_warnings(road);
                EXPECT_NEAR(*value, column.value, 1e-6 * std::max(1.0, std::abs(column.value)))
                    << column.header << " " << traced_warnings(road);
            }
            // What must not be read as the element its letters spell.
            EXPECT_FALSE(stored(sample, QStringLiteral("Sm"))) << traced_warnings(road);
            if (QString::fromUtf8(table.name).contains(QStringLiteral("pressure"))) {
                EXPECT_FALSE(stored(sample, QStringLiteral("P"))) << traced_warnings(road);
            }
            EXPECT_FALSE(stored(sample, QStringLiteral("HCO3")) && table.columns.size() == 11) << traced_warnings(road);
        }
    }
}

TEST(EveryChemistryColumn, IsReadOrNamedOnEveryRoad)
{
    int n = 0;
    for (const Table& table : kTables) {
        SCOPED_TRACE(table.name);
        Rows rows(2);
        for (const Column& column : table.columns) {
            rows[0].push_back(column.header);
            rows[1].push_back(column.figure);
        }
        QTemporaryDir dir;
        const Files files = write_table(dir, QStringLiteral("walk%1").arg(++n), rows);
        for (const Road& road : every_road(files)) {
            ASSERT_EQ(road.dataset.samples.size(), 1u) << traced_warnings(road);
            const Sample& sample = *road.dataset.samples.front();
            const QString said = all_warnings(road.dataset);
            for (const Column& column : table.columns) {
                const QString header = QString::fromUtf8(column.header);
                if (!looks_like_chemistry(header)) continue;
                // Named: the report quotes it, or the phase its columns are kept for
                // ("the columns of 'Norm%'"). Read: a header written as chemists write
                // the variable holds its figure under that name; any other went under
                // another name, and no figure of it stays among the chemistry under its
                // own header.
                static const QRegularExpression tail(QStringLiteral("^[A-Za-z0-9]+[\\s_(\\[]+([^)\\]]+)[)\\]]?$"));
                const QString phase = tail.match(header).captured(1);
                const bool named = said.contains(u'\'' + header + u'\'')
                                   || (phase.size() >= 2 && said.contains(u'\'' + phase + u'\''));
                // A water's fluoride is the ion "F-".
                const bool read = written_as_chemists_write(header)
                                      ? sample.chemistry.contains(header) || sample.chemistry.contains(header + u'-')
                                      : !sample.chemistry.contains(header);
                EXPECT_TRUE(named || read) << "column " << column.header << " is neither read nor named\n"
                                           << traced_warnings(road);
            }
        }
    }
}

TEST(EveryChemistryColumn, TheWalkFindsAColumnLeftInSilence)
{
    // The detector of the walk is the table's reader's, not the import's: an element in
    // a unit no rule reads, kept under its header, is chemistry all the same.
    EXPECT_TRUE(looks_like_chemistry(QStringLiteral("Zn (ppmv)")));
    EXPECT_TRUE(looks_like_chemistry(QStringLiteral("cr2o3")));
    EXPECT_TRUE(looks_like_chemistry(QStringLiteral("Al203")));
    EXPECT_TRUE(looks_like_chemistry(QStringLiteral("Chlorinity(Cl) (mM)")));
    EXPECT_TRUE(looks_like_chemistry(QStringLiteral("N-NO3")));
    EXPECT_FALSE(looks_like_chemistry(QStringLiteral("Sample")));
    EXPECT_FALSE(looks_like_chemistry(QStringLiteral("Total(K-raw)")));
    EXPECT_FALSE(looks_like_chemistry(QStringLiteral("TDS")));
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("silent"), {{"Sample", "SiO2", "Zn (ppmv)"}, {"R-1", "50", "7"}});
    for (const Road& road : every_road(files)) {
        ASSERT_EQ(road.dataset.samples.size(), 1u) << traced_warnings(road);
        // A unit the import does not know keeps the column apart, and the report says so.
        EXPECT_TRUE(all_warnings(road.dataset).contains(QStringLiteral("'Zn (ppmv)'"))) << traced_warnings(road);
    }
}

TEST(EveryChemistryColumn, WhatTheReportSaysOfThemReadsInSpanish)
{
    QStringList messages;
    int n = 0;
    for (const Table& table : kTables) {
        Rows rows(2);
        for (const Column& column : table.columns) {
            rows[0].push_back(column.header);
            rows[1].push_back(column.figure);
        }
        QTemporaryDir dir;
        for (const Road& road : every_road(write_table(dir, QStringLiteral("words%1").arg(++n), rows)))
            for (const QString& warning : road.dataset.warnings)
                if (!messages.contains(warning)) messages.append(warning);
    }
    ASSERT_FALSE(messages.isEmpty());
    for (const QString& message : messages) {
        SCOPED_TRACE(message.toStdString());
        const QString spanish = translate_text(message, u"es");
        EXPECT_NE(spanish, message);
        EXPECT_EQ(translate_text(spanish, u"en"), message);
    }
}
