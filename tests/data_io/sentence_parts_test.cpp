// The parts the import puts together inside its sentences (a unit with the species it
// is given as, a list of alternatives, the names it makes for columns it keeps apart)
// read in the window's language, and back, whichever language the sentence is read in.

#include "core/interface_text.h"
#include "data_io/builder/row_warnings.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/recognition/column_units.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace varonite;

namespace {

std::vector<Dataset> import_csv(const QTemporaryDir& dir, const char* text)
{
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    return import_geochem_datasets(path);
}

QString warning_starting(const std::vector<Dataset>& datasets, const char* start)
{
    if (datasets.empty()) return {};
    for (const QString& warning : datasets.front().warnings)
        if (warning.startsWith(QString::fromUtf8(start))) return warning;
    return {};
}

void expect_both_ways(const QString& english, const char* spanish)
{
    EXPECT_EQ(translate_text(english, u"es"), QString::fromUtf8(spanish));
    EXPECT_EQ(translate_text(QString::fromUtf8(spanish), u"en"), english);
    EXPECT_EQ(translate_text(english, u"en"), english);
}

}  // namespace

// A unit with its basis, one basis a case, as the report writes the conversion.
TEST(SentenceParts, EachBasisIsNamedInTheLanguage)
{
    struct Case {
        const char* header;
        const char* variable;
        const char* unit;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {"Alk (mg/L as CaCO3)", "HCO3", "mg/L as CaCO3",
         "Column 'Alk (mg/L as CaCO3)' gives HCO3 in mg/L as CaCO3: its values were converted to mg/L (\u00d7 1.2193) "
         "and read as HCO3.",
         "La columna 'Alk (mg/L as CaCO3)' da HCO3 en mg/L como CaCO3: sus valores se convirtieron a mg/L "
         "(\u00d7 1,2193) y se leyeron como HCO3."},
        {"NO3-N", "NO3", "mg/L as N",
         "Column 'NO3-N' gives NO3 in mg/L as N: its values were converted to mg/L (\u00d7 4.4266) and read as NO3.",
         "La columna 'NO3-N' da NO3 en mg/L como N: sus valores se convirtieron a mg/L (\u00d7 4,4266) y se leyeron "
         "como NO3."},
        {"SO4-S", "SO4", "mg/L as S",
         "Column 'SO4-S' gives SO4 in mg/L as S: its values were converted to mg/L (\u00d7 2.9963) and read as SO4.",
         "La columna 'SO4-S' da SO4 en mg/L como S: sus valores se convirtieron a mg/L (\u00d7 2,9963) y se leyeron "
         "como SO4."},
        {"PO4-P", "PO4", "mg/L as P",
         "Column 'PO4-P' gives PO4 in mg/L as P: its values were converted to mg/L (\u00d7 3.0661) and read as PO4.",
         "La columna 'PO4-P' da PO4 en mg/L como P: sus valores se convirtieron a mg/L (\u00d7 3,0661) y se leyeron "
         "como PO4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const QString variable = QString::fromUtf8(c.variable);
        const QString english = converted_column_warning(QString::fromUtf8(c.header), variable,
                                                         column_unit(variable, QString::fromUtf8(c.unit), true));
        EXPECT_EQ(english, QString::fromUtf8(c.english));
        expect_both_ways(english, c.spanish);
    }
    // The header quoted from the file keeps its own "as": only the import's words change.
    EXPECT_TRUE(translate_text(QString::fromUtf8(cases[0].english), u"es").contains(u"'Alk (mg/L as CaCO3)'"));
}

// The iron columns the total is taken from, one, two and three alternatives to a source,
// joined as a list is in the language.
TEST(SentenceParts, AlternativesAreJoinedInTheLanguage)
{
    struct Case {
        const char* csv;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {"Sample,SiO2,FeOT,FeO,MgO\nS1,50,9,6,7\n",
         "Total iron as FeO is taken, sample by sample, from the first of these that holds a value: 'FeOT' (FeOT); "
         "'FeO' (FeO).",
         "El hierro total como FeO se toma, muestra a muestra, de la primera de estas fuentes que tiene un valor: "
         "'FeOT' (FeOT); 'FeO' (FeO)."},
        {"Sample,SiO2,FeOT,FeO*,MgO\nS1,50,9,,7\n",
         "Total iron as FeO is taken, sample by sample, from the first of these that holds a value: ('FeOT' or "
         "'FeO*') (FeO).",
         "El hierro total como FeO se toma, muestra a muestra, de la primera de estas fuentes que tiene un valor: "
         "('FeOT' o 'FeO*') (FeO)."},
        {"Sample,SiO2,FeOT,FeO*,FeOtot,MgO,FeO,Fe2O3\nS1,50,9,,,7,6,1\n",
         "Total iron as FeO is taken, sample by sample, from the first of these that holds a value: ('FeOT', 'FeO*' "
         "or 'FeOtot') (FeOT); 'FeO' (FeO) + 0.8998 \u00d7 'Fe2O3' (Fe2O3).",
         "El hierro total como FeO se toma, muestra a muestra, de la primera de estas fuentes que tiene un valor: "
         "('FeOT', 'FeO*' o 'FeOtot') (FeOT); 'FeO' (FeO) + 0,8998 \u00d7 'Fe2O3' (Fe2O3)."},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        const QString english = warning_starting(import_csv(dir, c.csv), "Total iron as FeO");
        EXPECT_EQ(english, QString::fromUtf8(c.english));
        expect_both_ways(english, c.spanish);
    }
    // A coefficient beside quoted data: the data's own marks stay as written.
    expect_both_ways(QStringLiteral("Total iron as FeO is taken, sample by sample, from the first of these that holds a "
                                    "value: 'FeO 1.5' (FeO) + 0.8998 \u00d7 'Fe2O3 2.5' (Fe2O3)."),
                     "El hierro total como FeO se toma, muestra a muestra, de la primera de estas fuentes que tiene "
                     "un valor: 'FeO 1.5' (FeO) + 0,8998 \u00d7 'Fe2O3 2.5' (Fe2O3).");
    // A header's own "or", or a mark like the import's, is data, left as it is.
    expect_both_ways(QStringLiteral("Total iron as FeO is taken, sample by sample, from the first of these that holds a "
                                    "value: ('FeOT (fraction)' or 'FeO*') (FeO)."),
                     "El hierro total como FeO se toma, muestra a muestra, de la primera de estas fuentes que tiene "
                     "un valor: ('FeOT (fraction)' o 'FeO*') (FeO).");
    expect_both_ways(QStringLiteral("Total iron as FeO is taken, sample by sample, from the first of these that holds a "
                                    "value: ('FeOT' or 'FeO* or FeOT') (FeO)."),
                     "El hierro total como FeO se toma, muestra a muestra, de la primera de estas fuentes que tiene "
                     "un valor: ('FeOT' o 'FeO* or FeOT') (FeO).");
}

// The names the import gives the columns it keeps apart carry its mark in the language;
// the stored name keeps the English one, and a user's header around them stays as written.
TEST(SentenceParts, TheNamesTheImportMakesAreShownInTheLanguage)
{
    QTemporaryDir dir;
    const std::vector<Dataset> fractions = import_csv(dir,
                                                      "Sample,SiO2,TiO2,Al2O3,FeOt,MgO,CaO,Na2O,K2O\n"
                                                      "A,0.50,0.01,0.15,0.10,0.08,0.10,0.03,0.02\n"
                                                      "B,0.52,0.01,0.15,0.09,0.07,0.10,0.03,0.02\n"
                                                      "C,0.48,0.02,0.16,0.11,0.08,0.09,0.03,0.02\n");
    ASSERT_EQ(fractions.size(), 1u);
    EXPECT_TRUE(fractions.front().samples.front()->value(QStringLiteral("SiO2 (fraction)")).has_value());
    const QString english = warning_starting(fractions, "The major oxides");
    EXPECT_EQ(english, QStringLiteral("The major oxides 'SiO2', 'TiO2', 'Al2O3', 'FeOt', 'MgO', 'CaO', 'Na2O', 'K2O' add "
                                      "up to about 1 in each row: they are fractions, not wt.%, and are kept under "
                                      "their own headers as 'SiO2 (fraction)', 'TiO2 (fraction)', 'Al2O3 (fraction)', "
                                      "'FeOt (fraction)', 'MgO (fraction)', 'CaO (fraction)', 'Na2O (fraction)', "
                                      "'K2O (fraction)' instead of being read as the variables."));
    expect_both_ways(english,
                     "Los óxidos mayores 'SiO2', 'TiO2', 'Al2O3', 'FeOt', 'MgO', 'CaO', 'Na2O', 'K2O' suman cerca de 1 "
                     "en cada fila: son fracciones, no wt.%, y se guardan con sus propios encabezados como "
                     "'SiO2 (fracción)', 'TiO2 (fracción)', 'Al2O3 (fracción)', 'FeOt (fracción)', 'MgO (fracción)', "
                     "'CaO (fracción)', 'Na2O (fracción)', 'K2O (fracción)' en lugar de leerse como las variables.");

    struct Name {
        const char* stored;
        const char* spanish;
    };
    for (const Name& n : {Name{"SiO2 (fraction)", "SiO2 (fracción)"},
                          Name{"HCO3 (mg/L as CaCO3)", "HCO3 (mg/L como CaCO3)"},
                          Name{"NO3 (as N)", "NO3 (como N)"},
                          Name{"TH (hardness)", "TH (dureza)"}, Name{"Zr (counts)", "Zr (cuentas)"},
                          // Marks of no language, and names the import did not make, stay.
                          Name{"SiO2 (2)", "SiO2 (2)"}, Name{"Ca (mg/kg)", "Ca (mg/kg)"},
                          Name{"fraction", "fraction"}, Name{"Sample as taken", "Sample as taken"},
                          Name{"Pozo (as found)", "Pozo (as found)"}}) {
        SCOPED_TRACE(n.stored);
        const QString stored = QString::fromUtf8(n.stored);
        EXPECT_EQ(column_name_in_language(stored, u"es"), QString::fromUtf8(n.spanish));
        EXPECT_EQ(column_name_in_language(QString::fromUtf8(n.spanish), u"en"), stored);
        EXPECT_EQ(column_name_in_language(stored, u"en"), stored);
    }
}

