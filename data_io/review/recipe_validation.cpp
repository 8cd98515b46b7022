#include "data_io/review/recipe_validation.h"

#include "data_io/layout/long_table_layout.h"

#include "data_io/builder/long_table.h"
#include "data_io/layout/table_layout_rules.h"

#include "core/text_utils.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace varonite {

bool _is_identifier_field(const FieldImportRecipe& field)
{
    return field.role == u"sample_identifier" || field.target_name == u"Sample";
}

namespace {

// Where a header stands among the aliases of its chemistry variable, and the header
// part that is recognised as it.
std::pair<qsizetype, QString> alias_rank(const NormalizedField& field, const QString& canonical)
{
    for (const auto& [name, aliases] : CHEMISTRY_ALIASES) {
        if (name != canonical) continue;
        const QStringList keys = _normalized_alias_names(aliases);
        for (qsizetype i = field.header_parts.size() - 1; i >= 0; --i) {
            const QString part = trim_text(field.header_parts[i]);
            qsizetype rank = keys.indexOf(recognition_key(part));
            // A reader's numbered copy of a repeated header ("Ca (2)") comes after every
            // column written as the variable is.
            if (rank >= 0 && detail::is_numbered_copy(part)) rank += keys.size();
            if (rank >= 0) return {rank, part};
        }
    }
    return {std::numeric_limits<qsizetype>::max(), field.display_name};
}

// Fields that give one chemistry variable through different headers ("feo" and
// "feot"): the one whose header comes first among the variable's aliases is imported
// under the variable's name, the others under their own header, by which the import
// knows them as further columns of the variable and fills each sample from the first
// that holds a value.
void name_alternative_chemistry_fields(const NormalizedSheetSchema& schema, ImportRecipe& recipe)
{
    std::map<QString, std::vector<std::size_t>> by_variable;
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        const NormalizedField& field = schema.fields[i];
        if (field.role == u"chemistry" && field.canonical_name) by_variable[*field.canonical_name].push_back(i);
    }
    for (const auto& [canonical, all] : by_variable) {
        // Of fields written alike ("SiO2" and "sio2") one stands for the spelling, as the
        // quick roads keep one: the one written as the variable is named, else the first.
        // The others keep the variable's name here and are numbered below.
        std::vector<std::size_t> indices;
        QHash<QString, std::size_t> by_spelling;
        std::vector<std::pair<std::size_t, QString>> written_again;  // field, its spelling
        for (std::size_t i : all) {
            const QString header = trim_text(schema.fields[i].display_name);
            const QString key = detail::spelling_key(header);
            auto known = by_spelling.find(key);
            if (known == by_spelling.end()) {
                by_spelling.insert(key, indices.size());
                indices.push_back(i);
            } else if (header == canonical && trim_text(schema.fields[indices[*known]].display_name) != canonical) {
                written_again.emplace_back(indices[*known], key);
                indices[*known] = i;
            } else {
                written_again.emplace_back(i, key);
            }
        }
        if (indices.size() < 2) continue;
        std::vector<const NormalizedField*> fields;
        for (std::size_t i : indices) fields.push_back(&schema.fields[i]);
        if (!_alternative_chemistry_fields(fields)) continue;
        std::vector<std::pair<qsizetype, QString>> ranks;
        for (const NormalizedField* field : fields) ranks.push_back(alias_rank(*field, canonical));
        // Of headers that stand alike among the aliases ("Ca_IC", its method after it, and
        // "Ca"), the one written as the variable is named gives it: the other keeps its
        // own header, which names it apart.
        std::size_t first = 0;
        for (std::size_t k = 1; k < ranks.size(); ++k)
            if (ranks[k].first < ranks[first].first
                || (ranks[k].first == ranks[first].first && ranks[k].second == canonical
                    && ranks[first].second != canonical))
                first = k;
        for (std::size_t k = 0; k < indices.size(); ++k)
            if (k != first) recipe.fields[indices[k]].target_name = ranks[k].second;
        // A field written again goes with the one written alike, to be numbered apart.
        for (const auto& [i, key] : written_again)
            recipe.fields[i].target_name = recipe.fields[indices[by_spelling.value(key)]].target_name;
    }
}

// Two fields of different headers that each name the samples (a well and its
// laboratory number, "Sample" and "Sample Name"): the one the column detector takes, as
// the CSV and quick roads take it, names the samples, and each other is proposed as a
// text field under its own header, so the proposal does not refuse itself. The
// dataset's warnings name the column kept apart. Headers written alike are numbered
// below instead.
void keep_one_identifier_field(const NormalizedSheetSchema& schema, ImportRecipe& recipe)
{
    std::vector<std::size_t> indices;
    QStringList headers;
    for (std::size_t i = 0; i < recipe.fields.size(); ++i) {
        if (recipe.fields[i].ignored || recipe.fields[i].role != u"sample_identifier") continue;
        const NormalizedField& field = schema.fields[i];
        const QString header = trim_text(field.header_parts.isEmpty() ? field.display_name : field.header_parts.back());
        if (headers.contains(header)) continue;
        indices.push_back(i);
        headers.append(header);
    }
    if (indices.size() < 2) return;
    const std::optional<QString> chosen = detect_columns(headers).sample;
    qsizetype kept = chosen ? headers.indexOf(*chosen) : 0;
    if (kept < 0) kept = 0;
    for (qsizetype k = 0; k < headers.size(); ++k) {
        if (k == kept) continue;
        FieldImportRecipe& field = recipe.fields[indices[static_cast<std::size_t>(k)]];
        field.role = QStringLiteral("auxiliary");
        field.target_name = schema.fields[indices[static_cast<std::size_t>(k)]].display_name;
        // A column headed "Sample" beside the one that names the samples ("Sample" beside
        // "Muestra") cannot keep that target, the identifier's own: it is numbered, as a
        // header given twice is.
        if (casefold_equal(trim_text(field.target_name), QStringLiteral("Sample")))
            field.target_name = trim_text(field.target_name) + QStringLiteral(" (2)");
        field.uncached_formula_handling = QStringLiteral("missing");
    }
}

// A sheet of samples in columns may name its samples and their splits on lines with no
// label of their own ("| 14168 | 15382 | A15" over "| ,38 | ,9 | Avg"). Those lines above
// its first variable are kept as the samples' labels rather than left out, so that a
// record marked there as a statistic ("Avg") is told as one, and the labels are kept.
void keep_unnamed_label_fields(const NormalizedSheetSchema& schema, ImportRecipe& recipe)
{
    if (recipe.orientation != u"samples_by_columns") return;
    for (std::size_t i = 0; i < schema.fields.size() && i < recipe.fields.size(); ++i) {
        const NormalizedField& field = schema.fields[i];
        if (field.role == u"chemistry") break;
        if (!field.display_name.isEmpty() || field.populated_value_count == 0) continue;
        FieldImportRecipe& label = recipe.fields[i];
        if (label.role == u"sample_identifier") continue;
        label.ignored = false;
        label.target_name = QStringLiteral("Label");
        label.role = QStringLiteral("auxiliary");
    }
}

// Whether the proposal names `field` by its own header text: no identifier, no variable.
bool named_by_header(const NormalizedField& field)
{
    return field.role != u"sample_identifier" && !(field.canonical_name && !field.canonical_name->isEmpty());
}

// A plain header written twice ("Expt" over a table and again over a side table beside
// it) would make the proposal refuse itself: the later field is proposed as "Expt (2)",
// as the text readers name a repeated column. So is a variable's or the identifier's
// header written twice alike ("SiO2" and "SiO2"): the first gives the variable, the
// later is kept under its numbered header, as on every other road; of headers that
// differ only in letter case or the mark of a total ("SIO2", "FeO*" beside "FeOT") the
// one spelled as the variable, else the first, gives it, and the other is kept under
// the variable's numbered name ("FeOT (2)"). Two different headers of one
// element ("SiO2" and "SiO2 wt%") stay for the user to settle.
void number_repeated_header_targets(const NormalizedSheetSchema& schema, ImportRecipe& recipe)
{
    QSet<QString> taken;
    for (const FieldImportRecipe& field : recipe.fields)
        if (!field.ignored && !field.target_name.isEmpty()) taken.insert(casefold(field.target_name));
    if (taken.size() == std::count_if(recipe.fields.begin(), recipe.fields.end(), [](const FieldImportRecipe& f) {
            return !f.ignored && !f.target_name.isEmpty();
        }))
        return;
    // The field that keeps each target: the first, or the one whose header is written
    // exactly as the variable is named ("Ta" beside "TA"), as the quick roads choose.
    QHash<QString, std::size_t> holder;
    for (std::size_t i = 0; i < recipe.fields.size(); ++i) {
        const FieldImportRecipe& field = recipe.fields[i];
        if (field.ignored || field.target_name.isEmpty()) continue;
        const QString folded = casefold(field.target_name);
        auto it = holder.find(folded);
        if (it == holder.end()) {
            holder.insert(folded, i);
            continue;
        }
        const QString header = trim_text(schema.fields[i].display_name);
        const QString held = trim_text(schema.fields[*it].display_name);
        if (!named_by_header(schema.fields[i]) && header == field.target_name && held != field.target_name
            && detail::spelling_key(held) == detail::spelling_key(header))
            *it = i;
    }
    QSet<QString> seen;
    QHash<QString, qsizetype> next_number;
    QHash<QString, QString> first_header;  // of the field that keeps each target
    for (auto it = holder.cbegin(); it != holder.cend(); ++it) {
        seen.insert(it.key());
        first_header.insert(it.key(), trim_text(schema.fields[it.value()].display_name));
    }
    for (std::size_t i = 0; i < recipe.fields.size(); ++i) {
        FieldImportRecipe& field = recipe.fields[i];
        if (field.ignored || field.target_name.isEmpty()) continue;
        const QString folded = casefold(field.target_name);
        const QString header = trim_text(schema.fields[i].display_name);
        if (holder.value(folded) == i) continue;
        const bool by_header = named_by_header(schema.fields[i]);
        // A header that reads as the first one once case and marks are set aside
        // ("sio2" after "SiO2", "FeO*" after "FeOT") is the same header written again:
        // it is kept under the variable's numbered name, as the quick roads keep it.
        const QString first = first_header.value(folded);
        const bool same_header = !header.isEmpty() && first == header;
        const bool same_key =
            !header.isEmpty() && !same_header && detail::spelling_key(first) == detail::spelling_key(header);
        if (!by_header && !same_header && !same_key) continue;
        // A second spelling of a total of iron ("FeO*" beside "FeOT") fills the first,
        // sample by sample, as on the quick roads: it is imported under its own header,
        // which the import reads as the same total.
        if (same_key && !by_header && schema.fields[i].canonical_name
            && (*schema.fields[i].canonical_name == u"FeOT" || *schema.fields[i].canonical_name == u"Fe2O3T")
            && !taken.contains(casefold(header))) {
            field.target_name = header;
            taken.insert(casefold(header));
            continue;
        }
        // Written again, a variable's header is numbered under the variable's name, as
        // the quick roads number it.
        const QString base = by_header ? field.target_name
                             : same_key && schema.fields[i].canonical_name ? *schema.fields[i].canonical_name
                             : same_key ? field.target_name
                                        : header;
        if (!by_header) field.role = QStringLiteral("auxiliary");
        // The search for a free number goes on where it stopped for this name.
        qsizetype& next = next_number[base];
        if (next < 2) next = 2;
        for (qsizetype& n = next;; ++n) {
            const QString renamed = base + QStringLiteral(" (") + QString::number(n) + u')';
            const QString renamed_folded = casefold(renamed);
            if (taken.contains(renamed_folded)) continue;
            field.target_name = renamed;
            taken.insert(renamed_folded);
            seen.insert(renamed_folded);
            break;
        }
    }
}

}  // namespace

ImportRecipe import_recipe_from_schema(const NormalizedSheetSchema& schema,
                                       std::optional<bool> generate_sample_identifiers)
{
    ImportRecipe recipe;
    recipe.sheet_name = schema.sheet_name;
    recipe.orientation = schema.layout.orientation;
    recipe.header_start = schema.layout.header_start;
    recipe.header_depth = schema.layout.header_depth;
    recipe.data_start = schema.layout.data_start;
    recipe.record_positions = schema.layout.record_positions.to_vector();
    recipe.fields.reserve(schema.fields.size());
    for (const NormalizedField& field : schema.fields) {
        FieldImportRecipe out;
        out.source_position = field.field_position;
        out.source_header = field.display_name;
        // A field of names the schema proposes where no header names the samples
        // names them unless the caller asks for generated names.
        const bool identifier = field.role == u"sample_identifier"
                                || (!generate_sample_identifiers.value_or(false)
                                    && schema.proposed_identifier_position == field.field_position);
        if (identifier)
            out.target_name = QStringLiteral("Sample");
        else if (field.canonical_name && !field.canonical_name->isEmpty())
            out.target_name = *field.canonical_name;
        else if (!field.kept_name.isEmpty())
            out.target_name = field.kept_name;
        else
            out.target_name = field.display_name;
        out.role = identifier ? QStringLiteral("sample_identifier") : field.role;
        out.unit = field.unit;
        // A field without a header is left out unless it holds values, which are kept
        // under the name of its place.
        out.ignored = !identifier && field.display_name.isEmpty() && field.kept_name.isEmpty();
        // Cells shown as percentages are read as the numbers they show, as on every road.
        out.percentage_handling =
            field.percentage_formatted_count > 0 ? QStringLiteral("displayed_percent") : QStringLiteral("stored");
        out.uncached_formula_handling = identifier ? QStringLiteral("block") : QStringLiteral("missing");
        recipe.fields.push_back(std::move(out));
    }
    name_alternative_chemistry_fields(schema, recipe);
    keep_one_identifier_field(schema, recipe);
    keep_unnamed_label_fields(schema, recipe);
    number_repeated_header_targets(schema, recipe);
    recipe.generate_sample_identifiers = generate_sample_identifiers.value_or(
        schema.sample_identifier_field() == nullptr && !schema.proposed_identifier_position);
    recipe.censored_value_handling = DEFAULT_CENSORED_VALUE_HANDLING;
    recipe.censored_custom_fraction = DEFAULT_CENSORED_CUSTOM_FRACTION;
    recipe.source_confidence = schema.confidence;
    return recipe;
}

namespace {

// Whether the records of a reading are a matrix of correlations between its fields,
// every field's cells read as the review shows them.
bool reads_a_correlation_matrix(const ImportRecipe& recipe, const SheetGrid& sheet)
{
    if (recipe.record_positions.size() < 3 || recipe.record_positions.size() > detail::CORRELATION_MATRIX_MOST
        || recipe.fields.size() > detail::CORRELATION_MATRIX_MOST + 1)
        return false;
    std::vector<QStringList> records;
    records.reserve(recipe.record_positions.size());
    for (const std::int64_t record : recipe.record_positions) {
        QStringList cells;
        bool any = false;
        for (const FieldImportRecipe& field : recipe.fields) {
            const WorkbookCell* cell = _oriented_cell(sheet, recipe.orientation, field.source_position, record);
            // A formula without a stored result holds no value, only its formula's text.
            cells.append(cell && cell->formula() && !cell->has_cached_formula_result()
                             ? QString()
                             : _header_text(_observable_value(cell)));
            any = any || !cells.back().isEmpty();
        }
        if (any) records.push_back(std::move(cells));
    }
    return detail::reads_as_correlation_matrix(records);
}

// A field's figures in its first records, at most `limit` of them, a record without one
// NaN: numbers as stored, texts read as numbers.
std::vector<double> record_figures(const ImportRecipe& recipe, const SheetGrid& sheet, std::int64_t position,
                                   std::size_t limit)
{
    std::vector<double> figures;
    for (const std::int64_t record : recipe.record_positions) {
        if (figures.size() >= limit) break;
        const WorkbookScalar value = _observable_value(_oriented_cell(sheet, recipe.orientation, position, record));
        double figure = std::numeric_limits<double>::quiet_NaN();
        if (const double* number = std::get_if<double>(&value)) figure = *number;
        else if (const std::int64_t* integer = std::get_if<std::int64_t>(&value)) figure = static_cast<double>(*integer);
        else if (const QString* text = std::get_if<QString>(&value); text && !text->isEmpty())
            figure = parse_number(*text);
        figures.push_back(figure);
    }
    return figures;
}

}  // namespace

std::optional<QString> reading_without_analyses(const ImportRecipe& recipe, const SheetGrid& sheet)
{
    if (reads_a_correlation_matrix(recipe, sheet))
        return QStringLiteral("The sheet holds a matrix of the correlations between its variables (its rows name the "
                              "variables its columns name, its values lie between -1 and 1, with ones on the "
                              "diagonal), not samples.");
    // A model's coefficients (a regression's terms down the sheet's first column, their
    // estimate, error, t and p values across its first row that fills two cells or more,
    // under the rows of a title), whichever way the reading lies.
    {
        constexpr std::int64_t kTitleRowsLooked = 8;
        QStringList first_row;
        for (std::int64_t row = 1; row <= sheet.max_row() && row <= kTitleRowsLooked && first_row.size() < 2; ++row) {
            first_row.clear();
            for (std::int64_t column = 1; column <= sheet.max_column() && column <= 64; ++column) {
                const QString text = trim_text(_header_text(_observable_value(sheet.cell(row, column))));
                if (!text.isEmpty() || !first_row.isEmpty()) first_row.append(text);
            }
            while (!first_row.isEmpty() && first_row.back().isEmpty()) first_row.removeLast();
        }
        if (detail::reads_as_model_coefficients(first_row))
            return QStringLiteral("The sheet holds a model's coefficients (its columns name each term's estimate, its "
                                  "standard error and its t or p value), not samples.");
    }
    // A table of one result per line holds its analyses in its lines' parameters: the
    // import reads it as one analysis per sample where a parameter reads as a chemistry
    // variable (builder/long_table), as every road does.
    {
        QStringList headers;
        for (const FieldImportRecipe& field : recipe.fields) headers.append(field.source_header);
        std::vector<std::int64_t> positions;
        for (const FieldImportRecipe& field : recipe.fields) positions.push_back(field.source_position);
        LongTableRecords records;
        records.rows = recipe.record_positions.size();
        records.text = [&](std::size_t row, qsizetype column) {
            return _header_text(_observable_value(_oriented_cell(sheet, recipe.orientation,
                                                                 positions[static_cast<std::size_t>(column)],
                                                                 recipe.record_positions[row])));
        };
        if (const std::optional<LongTableColumns> long_table = long_table_layout(headers, records)) {
            const auto position_of = [&](const QString& header) -> std::optional<std::int64_t> {
                for (const FieldImportRecipe& field : recipe.fields)
                    if (field.source_header == header) return field.source_position;
                return std::nullopt;
            };
            const std::optional<std::int64_t> analyte = position_of(long_table->analyte);
            const std::optional<std::int64_t> unit = long_table->unit ? position_of(*long_table->unit) : std::nullopt;
            QStringList parameters;
            QSet<QString> seen;
            constexpr qsizetype kParametersRead = 4096;
            if (analyte)
                for (const std::int64_t record : recipe.record_positions) {
                    const QString parameter =
                        _header_text(_observable_value(_oriented_cell(sheet, recipe.orientation, *analyte, record)));
                    const QString unit_text =
                        unit ? _header_text(_observable_value(_oriented_cell(sheet, recipe.orientation, *unit, record)))
                             : QString();
                    const std::optional<QString> header = detail::long_table_header(parameter, unit_text);
                    if (!header || seen.contains(*header)) continue;
                    seen.insert(*header);
                    parameters.append(*header);
                    if (parameters.size() >= kParametersRead) break;
                }
            if (!detail::long_table_chemistry(parameters).isEmpty()) return std::nullopt;
            return QStringLiteral("The sheet holds one result per row, and none of its parameters names a chemistry "
                                  "variable as a header would: it holds no analyses the import reads.");
        }
    }
    // The fields that name the sheet's chemistry, by the rule every road judges a
    // sheet by.
    std::vector<std::int64_t> chemistry;
    {
        std::vector<detail::FieldNaming> naming;
        std::vector<std::int64_t> positions;
        for (const FieldImportRecipe& field : recipe.fields) {
            if (field.ignored) continue;
            naming.push_back({.header = field.source_header,
                              .unit = field.unit,
                              .variable = field.role == u"chemistry",
                              .names_samples = field.role == u"sample_identifier"});
            positions.push_back(field.source_position);
        }
        for (const std::size_t i : detail::chemistry_fields(naming)) chemistry.push_back(positions[i]);
    }
    if (chemistry.empty())
        return QStringLiteral("No field of this worksheet names a chemistry variable (an element, an oxide, an ion).");
    // A model's output rather than analyses (a crystallisation path, a viscosity model
    // along an ascent), judged as every road judges it, its bare element symbols among
    // its chemistry ("B", "C" of the model's parameters).
    {
        constexpr std::size_t kRecordsLooked = 2048;
        std::vector<std::int64_t> model_chemistry = chemistry;
        for (const FieldImportRecipe& field : recipe.fields)
            if (!field.ignored && field.role != u"sample_identifier")
                if (const std::optional<ElementHeader> element = element_header(field.source_header);
                    element && element->symbol == field.source_header
                    && std::find(model_chemistry.begin(), model_chemistry.end(), field.source_position)
                           == model_chemistry.end())
                    model_chemistry.push_back(field.source_position);
        const auto figures_of = [&](std::int64_t position) {
            return record_figures(recipe, sheet, position, kRecordsLooked);
        };
        std::vector<std::vector<double>> chemistry_figures;
        for (const std::int64_t position : model_chemistry) chemistry_figures.push_back(figures_of(position));
        std::vector<std::vector<double>> others;
        for (const FieldImportRecipe& field : recipe.fields)
            if (!field.ignored && field.role != u"sample_identifier"
                && std::find(model_chemistry.begin(), model_chemistry.end(), field.source_position) == model_chemistry.end())
                others.push_back(figures_of(field.source_position));
        if (model_chemistry.size() >= 3 && detail::reads_as_model_path(chemistry_figures, others))
            return QStringLiteral("The sheet holds a model's output rather than analyses: its chemistry moves one way "
                                  "from record to record, without the scatter of measured figures, while a column "
                                  "beside it steps by one amount, or moves with it as a quantity the model computes "
                                  "beside a parameter it holds on every record (a temperature, a pressure, a viscosity "
                                  "or the model's step).");
    }
    // A viscosity model's figures (its parameters A, B and C beside a temperature and the
    // viscosity they give), judged as every road judges them.
    {
        constexpr std::size_t kRecordsLooked = 64;
        QStringList headers;
        std::vector<std::int64_t> positions;
        for (const FieldImportRecipe& field : recipe.fields)
            if (!field.ignored) {
                headers.append(field.source_header);
                positions.push_back(field.source_position);
            }
        if (detail::heads_viscosity_parameters(headers)) {
            std::vector<std::vector<double>> columns;
            for (const std::int64_t position : positions)
                columns.push_back(record_figures(recipe, sheet, position, kRecordsLooked));
            if (detail::reads_as_viscosity_model(headers, columns))
                return QStringLiteral("The sheet holds a viscosity model's figures rather than analyses: its columns A, "
                                      "B and C are the model's parameters, and a column beside them is the viscosity "
                                      "they give at the temperature beside it.");
        }
    }
    const auto holds_number = [](const WorkbookScalar& value) {
        if (std::holds_alternative<double>(value) || std::holds_alternative<std::int64_t>(value)) return true;
        const QString* text = std::get_if<QString>(&value);
        return text && !text->isEmpty() && std::isfinite(parse_number(*text));
    };
    // A formula without a stored result may hold a number once the workbook is
    // recalculated: such a sheet is not judged here (its formulas are reported).
    bool uncached = false;
    for (const std::int64_t record : recipe.record_positions)
        for (const std::int64_t field : chemistry) {
            const WorkbookCell* cell = _oriented_cell(sheet, recipe.orientation, field, record);
            if (cell && cell->formula() && !cell->has_cached_formula_result()) uncached = true;
            else if (holds_number(_observable_value(cell))) return std::nullopt;
        }
    if (uncached) return std::nullopt;
    return QStringLiteral("No record of this worksheet holds a number in its chemistry fields.");
}

WorkbookScalar _header_value(const SheetGrid& sheet, const WorkbookCell* cell)
{
    // The layout's rule, not a second one: a header cell that detection resolved through
    // its merged range must read the same here, or a proposed recipe would fail its own
    // header check.
    return _resolved_header_value(sheet, cell);
}

QString _source_header(const SheetGrid& sheet, const ImportRecipe& recipe, std::int64_t field_position)
{
    QStringList texts;
    for (std::int64_t line = recipe.header_start; line < recipe.header_start + recipe.header_depth; ++line) {
        const QString text =
            _header_text(_header_value(sheet, _oriented_cell(sheet, recipe.orientation, field_position, line)));
        if (!text.isEmpty() && !texts.contains(text)) texts.append(text);
    }
    return texts.join(QStringLiteral(" | "));
}

namespace {

// Target clashes named one by one; past these, one line counts the rest.
constexpr std::size_t kSharedTargetsNamed = 20;

// A field as the user finds it in the field list: its header, or its position when it
// has none.
QString field_label(const FieldImportRecipe& field)
{
    if (!field.source_header.isEmpty()) return quoted_text(field.source_header);
    return QStringLiteral("at position ") + QString::number(field.source_position);
}

}  // namespace

std::vector<ImportFinding> recipe_faults(const ImportRecipe& recipe, const SheetGrid* sheet)
{
    std::vector<ImportFinding> faults;
    QSet<QString> said;
    auto add_fault = [&](ImportFinding fault) {
        fault.said = fault.english();
        if (said.contains(fault.said)) return;
        said.insert(fault.said);
        faults.push_back(std::move(fault));
    };
    auto add = [&](const QString& message) { add_fault(sentence_finding(message)); };
    const auto coded = [](FindingCode code, const QString& frame, const QStringList& values) {
        ImportFinding fault;
        fault.code = code;
        fault.frame = frame;
        fault.values = values;
        return fault;
    };

    if (!_censored_value_handlings().contains(recipe.censored_value_handling))
        add(QStringLiteral("Unknown below-detection value handling."));
    if (!(recipe.censored_custom_fraction > 0.0 && recipe.censored_custom_fraction <= 1.0))
        add(QStringLiteral("Below-detection custom fraction must be within (0, 1]."));
    if (recipe.sheet_name.isEmpty()) add(QStringLiteral("A source sheet is required."));
    if (recipe.header_depth < 1 || recipe.header_depth > 3)
        add(QStringLiteral("Header depth must be between one and three."));
    if (recipe.data_start != recipe.header_start + recipe.header_depth)
        add(QStringLiteral("Data start must immediately follow the header region."));
    if (recipe.record_positions.empty()) add(QStringLiteral("The recipe contains no data records."));
    {
        std::set<std::int64_t> seen(recipe.record_positions.begin(), recipe.record_positions.end());
        if (seen.size() != recipe.record_positions.size()) add(QStringLiteral("Record positions must be unique."));
    }

    std::vector<const FieldImportRecipe*> active;
    for (const FieldImportRecipe& field : recipe.fields)
        if (!field.ignored) active.push_back(&field);
    if (active.empty()) add(QStringLiteral("At least one field must be imported."));
    std::set<std::int64_t> positions;
    // The first field of each target, by its case-folded name.
    QHash<QString, const FieldImportRecipe*> target_holders;
    // Each field that names a target an earlier field names, with that earlier field.
    std::vector<std::pair<const FieldImportRecipe*, const FieldImportRecipe*>> shared_targets;
    std::int64_t more_shared_targets = 0;
    bool duplicate_position = false, empty_target = false;
    std::int64_t identifiers = 0;
    const FieldImportRecipe* previous = nullptr;
    QString previous_folded;
    for (const FieldImportRecipe* field : active) {
        if (!positions.insert(field->source_position).second) duplicate_position = true;
        if (field->target_name.isEmpty()) {
            empty_target = true;
        } else {
            // The field before naming the same target spares the folding, in the sheets of
            // a million fields that repeat one target.
            if (previous == nullptr || previous->target_name != field->target_name)
                previous_folded = casefold(field->target_name);
            const FieldImportRecipe* holder = target_holders.value(previous_folded, nullptr);
            if (holder == nullptr) target_holders.insert(previous_folded, field);
            if (holder != nullptr) {
                if (shared_targets.size() < kSharedTargetsNamed) shared_targets.emplace_back(holder, field);
                else ++more_shared_targets;
            }
            previous = field;
        }
        if (_is_identifier_field(*field)) ++identifiers;
    }
    if (duplicate_position) add(QStringLiteral("Source field positions must be unique."));
    // Each clash names the sheet, both fields and the target, so that the user finds
    // what to rename in the field list.
    for (const auto& [first, later] : shared_targets)
        add_fault(coded(FindingCode::SharedTarget,
                        QStringLiteral("Imported target names must be unique: on sheet %1, the fields %~2 and %~3 are "
                                       "both imported as %4."),
                        {quoted_text(recipe.sheet_name), field_label(*first), field_label(*later),
                         quoted_text(later->target_name)}));
    if (more_shared_targets > 0)
        add_fault(coded(FindingCode::MoreOfTheSame,
                        QStringLiteral("… and %1 more fields whose target another field already has."),
                        {QString::number(more_shared_targets)}));
    if (empty_target) add(QStringLiteral("Every imported field requires a target name."));
    if (identifiers > 1)
        add_fault(coded(FindingCode::TwoIdentifiers, QStringLiteral("Only one sample identifier field may be selected."), {}));
    if (identifiers == 0 && !recipe.generate_sample_identifiers)
        add(QStringLiteral("Select a sample identifier field or enable generated identifiers."));

    if (!sheet) return faults;

    if (sheet->name() != recipe.sheet_name)
        add(QStringLiteral("Recipe targets ") + quoted_text(recipe.sheet_name) + QStringLiteral(", not ")
            + quoted_text(sheet->name()) + u'.');
    const bool by_rows = recipe.orientation == u"samples_by_rows";
    const std::int64_t last_field = by_rows ? sheet->max_column() : sheet->max_row();
    const std::int64_t last_record = by_rows ? sheet->max_row() : sheet->max_column();
    if (std::any_of(active.begin(), active.end(),
                    [&](const FieldImportRecipe* f) { return f->source_position > last_field; }))
        add(QStringLiteral("A source field lies outside the worksheet used range."));
    if (std::any_of(recipe.record_positions.begin(), recipe.record_positions.end(),
                    [&](std::int64_t p) { return p > last_record; }))
        add(QStringLiteral("A record lies outside the worksheet used range."));

    for (const FieldImportRecipe* field : active) {
        const QString current = _source_header(*sheet, recipe, field->source_position);
        if (current != field->source_header)
            add(QStringLiteral("Source header at position ") + QString::number(field->source_position)
                + QStringLiteral(" changed from ") + quoted_text(field->source_header) + QStringLiteral(" to ")
                + quoted_text(current) + u'.');
        if (!_is_identifier_field(*field) && field->uncached_formula_handling != u"block") continue;
        QStringList coordinates;
        for (std::int64_t record : recipe.record_positions) {
            const WorkbookCell* cell = _oriented_cell(*sheet, recipe.orientation, field->source_position, record);
            if (cell && cell->formula() && !cell->has_cached_formula_result()) coordinates.append(cell->coordinate());
        }
        if (coordinates.isEmpty()) continue;
        QString listed = coordinates.mid(0, 4).join(QStringLiteral(", "));
        if (coordinates.size() > 4)
            listed += QStringLiteral(", and ") + QString::number(coordinates.size() - 4) + QStringLiteral(" more");
        add(QStringLiteral("Field ") + quoted_text(field->source_header) + QStringLiteral(" contains ")
            + QString::number(coordinates.size()) + QStringLiteral(" formula(s) without cached results (") + listed
            + QStringLiteral(")."));
    }
    return faults;
}

QStringList validate_import_recipe(const ImportRecipe& recipe, const SheetGrid* sheet)
{
    QStringList messages;
    for (const ImportFinding& fault : recipe_faults(recipe, sheet)) messages.append(fault.said);
    return messages;
}

}  // namespace varonite
