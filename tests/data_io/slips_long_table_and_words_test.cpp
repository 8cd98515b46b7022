// A table of one result per line that gives a result twice keeps the first, as its
// words say; and the Spanish of what the import says keeps each figure and name in its
// place: which column is the FeO, how many fields a cut line holds of how many.

#include "core/interface_text.h"
#include "csv_roads.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;
using varonite::testing::write_csv;

TEST(SlipsLongTable, AResultGivenTwiceKeepsTheFirstOnEveryRoad)
{
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("results"),
                                    {{"Analyte", "Result", "Units", "Sample"},
                                     {"Ca", "40", "mg/L", "W1"},
                                     {"Na", "25", "mg/L", "W1"},
                                     {"Mg", "12", "mg/L", "W1"},
                                     {"Ca", "44", "mg/L", "W1"},
                                     {"Ca", "30", "mg/L", "W2"},
                                     {"Na", "18", "mg/L", "W2"},
                                     {"Na", "19", "mg/L", "W2"}});
    for (const Road& road : every_road(files)) {
        SCOPED_TRACE(road.name + "\n" + all_warnings(road.dataset).toStdString());
        const Sample* first = sample_named(road.dataset, QStringLiteral("W1"));
        const Sample* second = sample_named(road.dataset, QStringLiteral("W2"));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(stored(*first, QStringLiteral("Ca")), 40.0);
        EXPECT_EQ(stored(*second, QStringLiteral("Na")), 18.0);
        EXPECT_TRUE(says(road, QStringLiteral("2 row(s) give a result their sample already had for that parameter, the "
                                              "first row 5: the first result was kept.")));
    }
}

TEST(SlipsWords, TheSpanishKeepsEachNameAndFigureInItsPlace)
{
    struct Case {
        const char* name;
        QByteArray text;
        QStringList spanish;
    };
    const std::vector<Case> cases{
        // Iron recomputed in every row (FeO = 0.8998 × Fe2O3), and a last line cut after
        // two of the header's six fields.
        {"iron given twice, a line cut short",
         "Sample,SiO2,Al2O3,FeO,Fe2O3,MgO\nS1,50,15,8.998,10,7\nS2,51,15,7.198,8,7\nS3,49,15,9.898,11,7\nS4,50",
         {QStringLiteral("Las columnas 'FeO' y 'Fe2O3' dan dos veces un mismo total de hierro"),
          QStringLiteral("tiene 2 de los 6 campos del encabezado")}},
        {"a line cut inside its quoted field",
         "Sample,SiO2,Al2O3,MgO,Note\nS1,50,15,7,a\nS2,51,15,7,b\nS3,49,\"cut",
         {QStringLiteral("(línea 4) termina dentro de un campo entre comillas que nunca se cierra y tiene 3 de los 5 "
                         "campos del encabezado")}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const QString path = write_csv(dir, QStringLiteral("words_%1.csv").arg(++n), c.text.toStdString());
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(std::string(c.name) + ", " + traced(road));
            QStringList translated;
            for (const QString& line : lines_said(road)) translated.append(translate_text(line, u"es"));
            const QString all = translated.join(u'\n');
            for (const QString& words : c.spanish)
                EXPECT_TRUE(all.contains(words)) << words.toStdString() << "\n" << all.toStdString();
        }
    }
}
