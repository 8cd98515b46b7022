#include "data_io/recipe_import.h"

#include "core/errors.h"
#include "core/text_utils.h"
#include "data_io/geochem_import.h"
#include "data_io/recipe_validation.h"
#include "data_io/workbook_object_model.h"
#include "data_io/workbook_layout.h"
#include "platform/thread_parts.h"

#include <QFileInfo>
#include <QSet>

#include <iterator>
#include <vector>

namespace varonite {

namespace {

// Fewer records than this a stretch: threads would not pay for themselves.
constexpr std::size_t kRecordsPerStretch = 4096;

}  // namespace

WorkbookScalar _cell_value(const WorkbookCell* cell, bool allow_uncached)
{
    if (!cell) return {};
    if (!cell->formula()) return cell->raw_value();
    if (cell->has_cached_formula_result()) return cell->cached_value();
    if (allow_uncached) return {};
    throw ImportRecipeError(cell->coordinate() + QStringLiteral(" contains a formula without a cached result."));
}

QString _string_value(const WorkbookScalar& value)
{
    if (const bool* b = std::get_if<bool>(&value)) return *b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (std::holds_alternative<WorkbookDateTime>(value)) {
        // The plain form joins date and time with a blank; rows use the ISO "T".
        QString text = scalar_text(value);
        const qsizetype blank = text.indexOf(u' ');
        if (blank >= 0) text[blank] = u'T';
        return text;
    }
    return scalar_text(value);
}

Dataset _dataset_from_recipe(const QString& path, const SheetGrid& sheet, const ImportRecipe& recipe)
{
    std::vector<const FieldImportRecipe*> active;
    for (const FieldImportRecipe& field : recipe.fields)
        if (!field.ignored) active.push_back(&field);

    // Each record's row is read on its own: a sheet of a hundred thousand records is
    // read in stretches side by side, and the stretches' rows and counts are joined in
    // order. A failure is the first record's in order that fails, as one pass gives it.
    struct Stretch {
        HeaderKeyedRows rows;
        std::vector<std::int64_t> records;  // the record position of each row
        OrderedMap<QString, std::int64_t> uncached_counts;
    };
    const std::size_t record_count = recipe.record_positions.size();
    const std::size_t stretch_count = stretches_for(record_count, kRecordsPerStretch);
    std::vector<Stretch> stretches(stretch_count);
    run_in_stretches(record_count, stretch_count, [&](std::size_t k, std::size_t begin, std::size_t end) {
        Stretch& own = stretches[k];
        own.rows.reserve(end - begin);
        for (std::size_t r = begin; r < end; ++r) {
            const std::int64_t record = recipe.record_positions[r];
            HeaderKeyedRow row;
            bool populated = false;
            for (const FieldImportRecipe* field : active) {
                const WorkbookCell* cell = _oriented_cell(sheet, recipe.orientation, field->source_position, record);
                const bool allow_uncached = !_is_identifier_field(*field) && field->uncached_formula_handling == u"missing";
                if (cell && cell->formula() && !cell->has_cached_formula_result() && allow_uncached) {
                    auto it = own.uncached_counts.find(field->source_header);
                    if (it == own.uncached_counts.end())
                        own.uncached_counts.insert({field->source_header, 1});
                    else
                        it.value() += 1;
                }
                WorkbookScalar value = _cell_value(cell, allow_uncached);
                const QString* text = std::get_if<QString>(&value);
                if (!is_none(value) && !(text && text->isEmpty())) populated = true;
                const double scale = field->scale_factor();
                if (scale != 1.0) {
                    if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
                        value = static_cast<double>(*i) * scale;
                    else if (const double* d = std::get_if<double>(&value))
                        value = *d * scale;
                }
                row.insert_or_assign(field->target_name, std::optional<QString>(_string_value(value)));
            }
            if (populated) {
                own.rows.push_back(std::move(row));
                own.records.push_back(record);
            }
        }
    });
    HeaderKeyedRows rows;
    // Rows of a sheet of samples by rows are named by their worksheet row, as the user
    // sees them in the workbook.
    const bool by_rows = recipe.orientation == u"samples_by_rows";
    std::vector<std::int64_t> row_numbers;
    OrderedMap<QString, std::int64_t> uncached_counts;
    std::size_t row_total = 0;
    for (const Stretch& stretch : stretches) row_total += stretch.rows.size();
    rows.reserve(row_total);
    for (Stretch& stretch : stretches) {
        std::move(stretch.rows.begin(), stretch.rows.end(), std::back_inserter(rows));
        HeaderKeyedRows().swap(stretch.rows);
        if (by_rows) row_numbers.insert(row_numbers.end(), stretch.records.begin(), stretch.records.end());
        for (const auto& [header, count] : stretch.uncached_counts) {
            auto it = uncached_counts.find(header);
            if (it == uncached_counts.end())
                uncached_counts.insert({header, count});
            else
                it.value() += count;
        }
    }

    ImportOptions options;
    // The builder generates names only when it finds no identifier column among the
    // row keys: a field that still maps to the identifier keeps naming the samples.
    if (recipe.generate_sample_identifiers) options.generate_automatic_names_by_sheet.insert(recipe.sheet_name);
    options.censored_value_handling_by_sheet.insert({recipe.sheet_name, recipe.censored_value_handling});
    options.censored_custom_fraction_by_sheet.insert({recipe.sheet_name, recipe.censored_custom_fraction});

    // The doubtful cells the reader met come first, as on the quick import's road.
    QStringList read_warnings;
    for (const QString& warning : sheet.warnings()) read_warnings.append(u'[' + recipe.sheet_name + QStringLiteral("] ") + warning);
    Dataset dataset = dataset_from_rows(rows, {.path = path,
                                               .dataset_name = recipe.sheet_name,
                                               .sheet_name = recipe.sheet_name,
                                               .options = options,
                                               .leading_warnings = std::move(read_warnings),
                                               .row_numbers = std::move(row_numbers)});
    dataset.import_recipe = recipe.to_dict();
    for (const auto& [header, count] : uncached_counts)
        dataset.warnings.append(u'[' + recipe.sheet_name + QStringLiteral("] ") + QString::number(count)
                                + QStringLiteral(" formula(s) in field ") + quoted_text(header)
                                + QStringLiteral(" had no stored Excel result and were imported as missing values."));
    return dataset;
}

std::vector<Dataset> import_excel_with_recipes(const QString& path, const std::vector<ImportRecipe>& recipes,
                                               const ImportExcelWithRecipesOptions& options)
{
    std::optional<WorkbookGrid> read;
    if (!options.workbook) read = read_workbook_grid(path);
    const WorkbookGrid& workbook = options.workbook ? *options.workbook : *read;

    // Built apart and handed over only when every recipe succeeded.
    std::vector<Dataset> datasets;
    QSet<QString> seen;
    for (const ImportRecipe& recipe : recipes) {
        if (seen.contains(recipe.sheet_name))
            throw ImportRecipeError(QStringLiteral("More than one recipe targets sheet ") + quoted_text(recipe.sheet_name)
                                    + u'.');
        seen.insert(recipe.sheet_name);
        const SheetGrid* sheet = workbook.sheet(recipe.sheet_name);
        if (!sheet)
            throw ImportRecipeError(QStringLiteral("Workbook does not contain sheet ") + quoted_text(recipe.sheet_name)
                                    + u'.');
        const QStringList faults = validate_import_recipe(recipe, sheet);
        if (!faults.isEmpty()) {
            QString message = QStringLiteral("Recipe for ") + quoted_text(recipe.sheet_name) + QStringLiteral(" is invalid:");
            for (const QString& fault : faults) message += QStringLiteral("\n- ") + fault;
            throw ImportRecipeError(message);
        }
        datasets.push_back(_dataset_from_recipe(path, *sheet, recipe));
    }
    // The sheets the reader left out are told with the first dataset, as on the quick
    // import's road.
    if (!datasets.empty() && !workbook.warnings.isEmpty()) {
        QStringList told;
        for (const QString& warning : workbook.warnings)
            told.append(u'[' + recipes.front().sheet_name + QStringLiteral("] ") + warning);
        datasets.front().warnings = told + datasets.front().warnings;
    }
    return datasets;
}

}  // namespace varonite
