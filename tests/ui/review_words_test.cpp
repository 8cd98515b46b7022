// The Excel review in either language: a workbook of a units row that gives a basis, a
// column without a header and a sheet without a header row shows its fields' targets
// and units in the window's language, says why a sheet blocks in it, and decides the
// same sheets and imports the same samples whichever language the window speaks.

#include "core/interface_text.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/recipe_import.h"
#include "ui/dialogs/workbook_import_dialog.h"
#include "ui/dialogs/workbook_import_fields.h"
#include "ui/dialogs/workbook_import_page.h"
#include "data_io/package_builder.h"

#include <QCheckBox>
#include <QLabel>
#include <QStringListModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace varonite;

namespace {

std::string cell_xml(const std::string& ref, const std::string& value)
{
    if (value.empty()) return {};
    const bool number = value.find_first_not_of("0123456789.") == std::string::npos;
    if (number) return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + varonite::testing::xml_escaped(value) + "</t></is></c>";
}

std::string sheet_xml(const std::vector<std::vector<std::string>>& rows)
{
    std::string data;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string n = std::to_string(r + 1);
        data += "<row r=\"" + n + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            data += cell_xml(std::string(1, static_cast<char>('A' + c)) + n, rows[r][c]);
        data += "</row>";
    }
    return varonite::testing::worksheet_xml(data);
}

// A water sheet whose units row gives sulfate as S and nitrate as N, with a column
// without a header; a sheet without a header row; a sheet of rocks.
QString review_workbook(const QTemporaryDir& dir)
{
    std::vector<std::vector<std::string>> waters{{"Sample", "Ca", "SO4", "NO3", "", "pH"},
                                                 {"", "mg/L", "mg/L SO4-S", "mg/L NO3-N", "", ""}};
    for (int i = 1; i <= 5; ++i)
        waters.push_back({"P-" + std::to_string(i), std::to_string(20 + i), std::to_string(5 + i), "1." + std::to_string(i),
                          std::to_string(100 + i), "7.1"});
    std::vector<std::vector<std::string>> headerless;
    for (int i = 1; i <= 5; ++i)
        headerless.push_back({"R-" + std::to_string(i), std::to_string(48 + i), "1.2", "15." + std::to_string(i), "9"});
    std::vector<std::vector<std::string>> rocks{{"Sample", "SiO2", "Al2O3", "MgO"}};
    for (int i = 1; i <= 4; ++i) rocks.push_back({"B-" + std::to_string(i), "4" + std::to_string(8 + i) + ".5", "15.1", "8"});
    return varonite::testing::write_any_reader_workbook(
        dir, QStringLiteral("revision.xlsx"),
        {{"Aguas", sheet_xml(waters)}, {"SinEncabezado", sheet_xml(headerless)}, {"Rocas", sheet_xml(rocks)}});
}

QString shown(const SheetRecipePage& page, int row, int column)
{
    return page.field_model()->index(row, column).data(Qt::DisplayRole).toString();
}

// What the review decided and what it imports, to compare between languages.
struct Decided {
    std::vector<bool> included;
    std::vector<qsizetype> blocking;
    QStringList recipes;  // each sheet's fields, targets and units as stored
    QStringList samples;  // name and values of each sample imported
};

}  // namespace

TEST(ReviewWords, TargetsUnitsAndBlocksReadInTheWindowsLanguageAndDecideAlike)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = review_workbook(dir);
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    struct Case {
        const char* language;
        const char* sample;
        const char* place;
        const char* sulfate;
        const char* nitrate;
        const char* blocked;
    };
    const Case cases[] = {
        {"es", "Muestra", "Columna 5", "mg/L como S", "mg/L como N",
         "La fila 1 no nombra columnas y tiene valores como las filas de debajo"},
        {"en", "Sample", "Column 5", "mg/L as S", "mg/L as N", "Row 1 names no columns and holds values like the rows below it"},
    };
    std::vector<Decided> decided;
    const QString previous = active_ui_language();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        set_active_ui_language(QString::fromLatin1(c.language));
        WorkbookImportPreviewDialog dialog(grid);
        ASSERT_EQ(dialog.pages().size(), 3u);
        SheetRecipePage& waters = *dialog.pages()[0];
        waters.materialize();
        const std::vector<FieldRow>& rows = waters.field_model()->rows();
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(shown(waters, 0, FieldMappingModel::TargetColumn), QString::fromUtf8(c.sample));
        EXPECT_EQ(shown(waters, 4, FieldMappingModel::TargetColumn), QString::fromUtf8(c.place));
        EXPECT_EQ(shown(waters, 2, FieldMappingModel::UnitColumn), QString::fromUtf8(c.sulfate));
        EXPECT_EQ(shown(waters, 3, FieldMappingModel::UnitColumn), QString::fromUtf8(c.nitrate));
        EXPECT_EQ(shown(waters, 1, FieldMappingModel::TargetColumn), QStringLiteral("Ca"));
        // The list of targets an editor offers shows them so too.
        EXPECT_EQ(shared_target_model()->index(0).data().toString(), QString::fromUtf8(c.sample));
        // The rows keep the names the recipe stores, and a shown name typed reads back.
        EXPECT_EQ(rows[0].target, QStringLiteral("Sample"));
        EXPECT_EQ(rows[4].target, QStringLiteral("Column 5"));
        EXPECT_EQ(rows[2].unit, QStringLiteral("mg/L as S"));
        EXPECT_EQ(target_stored(QString::fromUtf8(c.place)), QStringLiteral("Column 5"));
        EXPECT_EQ(target_stored(QString::fromUtf8(c.sample)), QStringLiteral("Sample"));
        // The sheet without a header starts left out; ticked by hand, it blocks and says why.
        SheetRecipePage& headerless = *dialog.pages()[1];
        headerless.materialize();
        EXPECT_FALSE(headerless.is_included());
        Decided out;
        for (SheetRecipePage* page : dialog.pages()) {
            out.included.push_back(page->is_included());
            out.blocking.push_back(page->is_included() ? page->review().errors.size() : 0);
        }
        headerless.include_checkbox()->setChecked(true);
        const QString reason = headerless.diagnostics()->text();
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.blocked))) << reason.toStdString();
        if (QLatin1String(c.language) == QLatin1String("es")) {
            EXPECT_FALSE(reason.contains(QStringLiteral("names no columns"))) << reason.toStdString();
        }
        EXPECT_EQ(headerless.review().errors.size(), 1);
        headerless.include_checkbox()->setChecked(false);
        const std::vector<ImportRecipe> recipes = dialog.recipes();
        for (const ImportRecipe& recipe : recipes) {
            QString text = recipe.sheet_name;
            for (const FieldImportRecipe& field : recipe.fields)
                text += u'|' + field.target_name + u':' + field.unit.value_or(QString()) + (field.ignored ? u'-' : u'+');
            out.recipes.append(text);
        }
        for (const Dataset& dataset : import_excel_with_recipes(path, recipes, {.workbook = &grid}))
            for (const SamplePtr& sample : dataset.samples) {
                QString text = dataset.name + u'/' + sample->name;
                for (const auto& [key, value] : sample->chemistry) text += u' ' + key + u'=' + QString::number(value);
                out.samples.append(text);
            }
        decided.push_back(std::move(out));
    }
    set_active_ui_language(previous);
    ASSERT_EQ(decided.size(), 2u);
    EXPECT_EQ(decided[0].included, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(decided[0].included, decided[1].included);
    EXPECT_EQ(decided[0].blocking, decided[1].blocking);
    EXPECT_EQ(decided[0].recipes, decided[1].recipes);
    EXPECT_EQ(decided[0].samples, decided[1].samples);
    EXPECT_EQ(decided[0].samples.size(), 9);
    // The basis the units row gives is read in either language: SO4 from S.
    EXPECT_TRUE(decided[0].samples.front().contains(QStringLiteral("SO4=17.9"))) << decided[0].samples.front().toStdString();
}
