#include "data_io/review/excel_preflight.h"

#include "core/text_utils.h"
#include "data_io/recognition/field_normalization.h"

#include <QHash>
#include <QSet>

namespace varonite {

bool SimpleWorkbookPreflight::simple() const
{
    if (sheets.empty()) return false;
    for (const SimpleSheetPreflight& sheet : sheets)
        if (!sheet.simple) return false;
    return true;
}

std::int64_t SimpleWorkbookPreflight::total_rows() const
{
    std::int64_t total = 0;
    for (const SimpleSheetPreflight& sheet : sheets) total += sheet.row_count;
    return total;
}

QStringList SimpleWorkbookPreflight::warnings() const
{
    QStringList out;
    for (const SimpleSheetPreflight& sheet : sheets)
        for (const auto& [field, count] : sheet.uncached_formula_counts)
            out.append(u'[' + sheet.name + QStringLiteral("] ") + QString::number(count)
                       + QStringLiteral(" formula(s) in field ") + quoted_text(field)
                       + QStringLiteral(" have no stored Excel result and will be imported as missing values."));
    return out;
}

FieldImportRecipe _automatic_field_recipe(std::int64_t position, const QString& header)
{
    const ColumnMap map = detect_columns(QStringList{header});
    FieldImportRecipe field;
    field.source_position = position;
    field.source_header = header;
    if (map.sample) {
        field.target_name = QStringLiteral("Sample");
        field.role = QStringLiteral("sample_identifier");
    } else if (!map.chemistry.empty()) {
        field.target_name = map.chemistry.begin()->first;
        field.role = QStringLiteral("chemistry");
    } else if (!map.text.empty()) {
        field.target_name = map.text.begin()->first;
        field.role = QStringLiteral("text");
    } else if (!map.coordinates.empty()) {
        field.target_name = map.coordinates.begin()->first;
        field.role = QStringLiteral("coordinate");
    } else {
        field.target_name = header;
        field.role = QStringLiteral("auxiliary");
    }
    field.unit = detect_unit(QStringList{header}).first;
    return field;
}

namespace {

QString sheet_reason(const ExcelSheetSummary& summary, const QStringList& columns, const ColumnMap& map,
                     std::int64_t recognized)
{
    if (summary.row_count < 1) return QStringLiteral("The worksheet contains no data rows.");
    if (columns.size() < 2) return QStringLiteral("The worksheet does not contain at least two fields.");
    for (const QString& c : columns)
        if (c.isEmpty()) return QStringLiteral("The header contains an empty field.");
    QSet<QString> normalized;
    for (const QString& c : columns) normalized.insert(normalize_column(c));
    if (normalized.size() < columns.size()) return QStringLiteral("The header contains duplicate field names.");
    if (!map.sample) return QStringLiteral("No conventional sample identifier was recognized.");
    if (recognized == 0)
        return QStringLiteral(
            "No scientific or metadata field was recognized; the table may be transposed or use a custom header.");
    const QString sample_key = normalize_column(*map.sample);
    for (const auto& [field, count] : summary.uncached_formula_counts)
        if (normalize_column(field) == sample_key)
            return QStringLiteral("The sample identifier contains formulas without stored Excel results.");
    // Headers are classified one by one for the automatic recipe; two of them naming
    // the same target (Sample and Name, Sr and Strontium) would give a recipe that its
    // own validation refuses, so such a sheet goes to review instead.
    QSet<QString> targets;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString target = casefold(_automatic_field_recipe(i + 1, columns[i]).target_name);
        if (targets.contains(target))
            return QStringLiteral("Two header fields would be imported under the same target name.");
        targets.insert(target);
    }
    return {};
}

}  // namespace

SimpleWorkbookPreflight simple_preflight_from_summaries(const std::vector<ExcelSheetSummary>& summaries)
{
    SimpleWorkbookPreflight preflight;
    for (const ExcelSheetSummary& summary : summaries) {
        QStringList columns;
        for (const QString& c : summary.columns) columns.append(trim_text(c));
        const ColumnMap map = detect_columns(columns);
        const std::int64_t recognized = static_cast<std::int64_t>(map.chemistry.size() + map.text.size()
                                                                  + map.coordinates.size());
        SimpleSheetPreflight sheet;
        sheet.name = summary.name;
        sheet.row_count = summary.row_count;
        sheet.columns = columns;
        sheet.sample_column = map.sample;
        sheet.recognized_field_count = recognized;
        sheet.reason = sheet_reason(summary, columns, map, recognized);
        sheet.simple = sheet.reason.isEmpty();
        sheet.uncached_formula_counts = summary.uncached_formula_counts;
        sheet.row_numbers = summary.row_numbers;
        preflight.sheets.push_back(std::move(sheet));
    }
    return preflight;
}

SimpleWorkbookPreflight inspect_simple_workbook(const QString& path)
{
    return simple_preflight_from_summaries(inspect_excel_workbook(path));
}

void attach_automatic_import_recipes(std::vector<Dataset>& datasets, const SimpleWorkbookPreflight& preflight)
{
    QHash<QString, const SimpleSheetPreflight*> by_name;
    for (const SimpleSheetPreflight& sheet : preflight.sheets) by_name.insert(sheet.name, &sheet);
    for (Dataset& dataset : datasets) {
        const QString key = dataset.source_sheet_name.isEmpty() ? dataset.name : dataset.source_sheet_name;
        const SimpleSheetPreflight* sheet = by_name.value(key, nullptr);
        if (sheet == nullptr || !sheet->simple) continue;
        ImportRecipe recipe;
        recipe.sheet_name = sheet->name;
        recipe.orientation = QStringLiteral("samples_by_rows");
        recipe.header_depth = 1;
        // Records are the worksheet rows the quick import read; counting them 2, 3, ...
        // would point a recipe at the wrong rows when the header is lower down or blank
        // rows stand between records.
        const auto& rows = sheet->row_numbers;
        if (static_cast<std::int64_t>(rows.size()) == sheet->row_count + 1) {
            recipe.header_start = rows.front();
            recipe.data_start = rows.front() + 1;
            recipe.record_positions.assign(rows.begin() + 1, rows.end());
        } else {
            recipe.header_start = 1;
            recipe.data_start = 2;
            for (std::int64_t r = 2; r <= sheet->row_count + 1; ++r) recipe.record_positions.push_back(r);
        }
        // A unit the file's name gives is the unit the quick import read the fields of
        // variables in whose headers give none; the recipe records it.
        const NameUnits file_units = units_of_file_name_units(dataset.source_path, [&] { return sheet->columns; });
        const NameUnits sheet_units = units_of_name(sheet->name, [&] { return sheet->columns; });
        for (qsizetype i = 0; i < sheet->columns.size(); ++i) {
            FieldImportRecipe field = _automatic_field_recipe(i + 1, sheet->columns[i]);
            if (field.role == u"chemistry" && !field.unit && !unit_of_unit_form(field.source_header)) {
                field.unit = name_unit_for(field.target_name, sheet_units);
                if (!field.unit) field.unit = name_unit_for(field.target_name, file_units);
            }
            recipe.fields.push_back(std::move(field));
        }
        recipe.source_confidence = 1.0;
        dataset.import_recipe = recipe.to_dict();
        // The quick import says so already; a dataset is told once.
        for (const auto& [field, count] : sheet->uncached_formula_counts) {
            const QString line = u'[' + sheet->name + QStringLiteral("] ") + QString::number(count)
                                 + QStringLiteral(" formula(s) in field ") + quoted_text(field)
                                 + QStringLiteral(" had no stored Excel result and were imported as missing values.");
            if (!dataset.warnings.contains(line)) dataset.warnings.append(line);
        }
    }
}

}  // namespace varonite
