#include "data_io/review/recipe_import.h"

#include "core/background_disposal.h"
#include "core/errors.h"
#include "core/text_utils.h"
#include "data_io/builder/identifier_proposal.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/readers/workbook_object_model.h"
#include "data_io/readers/workbook_rules.h"
#include "data_io/rows/unheaded_columns.h"
#include "data_io/review/workbook_layout.h"
#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "data_io/layout/sideways_phases.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <functional>
#include <iterator>
#include <vector>

namespace varonite {

namespace {

// Fewer records than this a stretch: threads would not pay for themselves.
constexpr std::size_t kRecordsPerStretch = 4096;

// The worksheet rows a recipe reads, from its first header line to its last record.
struct RowSpan {
    bool by_rows = false;
    std::int64_t first = 0;
    std::int64_t last = 0;
    // In columns: the rows of its fields besides the one naming the samples, which the
    // phases of a sideways sheet share.
    std::set<std::int64_t> field_rows;
};

RowSpan row_span_of(const ImportRecipe& recipe)
{
    RowSpan span{recipe.orientation == u"samples_by_rows", recipe.header_start, recipe.header_start, {}};
    for (std::int64_t record : recipe.record_positions) span.last = std::max(span.last, record);
    if (!span.by_rows) {
        for (const FieldImportRecipe& field : recipe.fields)
            if (!field.ignored && field.role != u"sample_identifier") span.field_rows.insert(field.source_position);
        if (!span.field_rows.empty()) {
            span.first = *span.field_rows.begin();
            span.last = *span.field_rows.rbegin();
        }
    }
    return span;
}

// Whether two recipes of one sheet read the same cells: tables in rows where their rows
// meet, a sideways sheet's phases where their fields' rows do, any other two always.
bool spans_meet(const RowSpan& a, const RowSpan& b)
{
    if (a.by_rows && b.by_rows) return a.first <= b.last && b.first <= a.last;
    if (a.by_rows || b.by_rows) return true;
    return std::any_of(a.field_rows.begin(), a.field_rows.end(), [&](std::int64_t row) { return b.field_rows.count(row) > 0; });
}

// Each dataset of a sheet that gave more than one says which rows it took.
void tell_stacked_tables(const std::vector<ImportRecipe>& recipes,
                         const QHash<QString, std::vector<RowSpan>>& spans_by_sheet, std::vector<Dataset>& datasets)
{
    for (std::size_t i = 0; i < recipes.size() && i < datasets.size(); ++i) {
        const std::vector<RowSpan>& spans = spans_by_sheet.value(recipes[i].sheet_name);
        if (spans.size() < 2) continue;
        const RowSpan span = row_span_of(recipes[i]);
        if (!span.by_rows) {
            datasets[i].warnings.append(u'[' + recipes[i].sheet_name + QStringLiteral("] ")
                                        + QStringLiteral("The sheet holds %1 tables in its columns of samples; this one "
                                                         "took rows %2 to %3.")
                                              .arg(spans.size())
                                              .arg(span.first)
                                              .arg(span.last));
            continue;
        }
        datasets[i].warnings.append(u'[' + recipes[i].sheet_name + QStringLiteral("] ")
                                    + QStringLiteral("The sheet holds %1 tables; this one took rows %2 to %3, under "
                                                     "the header of row %4.")
                                          .arg(spans.size())
                                          .arg(span.first + recipes[i].header_depth)
                                          .arg(span.last)
                                          .arg(span.first));
    }
}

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
    if (std::holds_alternative<WorkbookDateTime>(value)) return imported_date_text(value);
    return scalar_text(value);
}

namespace {

// A header row given again under the first is read as a header of two rows, and a
// header written twice gives its later field a numbered name: both are said, in the
// words of the text readers, which leave the repeated row out and number the column.
// The name of a field without a header on a sheet of samples in rows: its column's
// number, as the text readers name such a column ("Column 1" for column A).
// A field of samples in rows is the column of its place; the unheaded line that names
// samples in columns is the first column of the table turned, as the quick roads turn it.
std::int64_t unheaded_column_place(const FieldImportRecipe& field, const ImportRecipe& recipe)
{
    return recipe.orientation == u"samples_by_rows" ? field.source_position : 1;
}

QString unheaded_column_name(const FieldImportRecipe& field, const ImportRecipe& recipe)
{
    return QStringLiteral("Column %1").arg(unheaded_column_place(field, recipe));
}

QStringList header_warnings(const SheetGrid& sheet, const ImportRecipe& recipe,
                            const std::vector<const FieldImportRecipe*>& active)
{
    QStringList warnings;
    // The header rows and the few rows above them (a repeated row may be proposed as a
    // title above the header): each that repeats the header's first row is named, but
    // for the first of them, which stands as the header.
    const auto text_at = [&](const FieldImportRecipe* field, std::int64_t line) {
        return trim_text(
            _string_value(_cell_value(_oriented_cell(sheet, recipe.orientation, field->source_position, line), true)));
    };
    const auto repeats_header = [&](std::int64_t line) {
        int repeated = 0;
        for (const FieldImportRecipe* field : active) {
            const QString first = text_at(field, recipe.header_start);
            const QString again = text_at(field, line);
            if (first.isEmpty() && again.isEmpty()) continue;
            if (!casefold_equal(first, again)) return false;
            ++repeated;
        }
        return repeated >= 2;
    };
    // A field of values without a header is imported under the name of its place, as
    // the quick roads name such a column.
    for (const FieldImportRecipe* field : active)
        if (field->source_header.isEmpty() && (recipe.orientation == u"samples_by_rows" || _is_identifier_field(*field))) {
            const QString name = unheaded_column_name(*field, recipe);
            warnings.append(detail::unheaded_column_warning(unheaded_column_place(*field, recipe), name));
            if (_is_identifier_field(*field)) warnings.append(detail::unheaded_names_warning(name));
        }
    bool header_seen = false;
    for (std::int64_t line = std::max<std::int64_t>(1, recipe.header_start - 3);
         line < recipe.header_start + recipe.header_depth; ++line) {
        if (line != recipe.header_start && !repeats_header(line)) continue;
        if (header_seen)
            warnings.append(repeated_header_row_warning(QString::number(line)));
        header_seen = true;
    }
    // Columns set aside beside a variable's are named up to this many, as the quick
    // roads name them; one line counts the rest.
    constexpr qsizetype kSetAsideColumnsNamed = 20;
    qsizetype set_aside = 0;
    QHash<QString, const FieldImportRecipe*> by_target;
    for (const FieldImportRecipe* field : active)
        if (!by_target.contains(field->target_name)) by_target.insert(field->target_name, field);
    for (const FieldImportRecipe* field : active) {
        const QString& renamed = field->target_name;
        const QString& header = field->source_header;
        // A header that reads as an earlier variable's ("sio2" after "SiO2") was given
        // that variable's numbered name.
        // Only a number in the brackets: "Sr (uM)" is a header kept under its own name.
        const auto numbered = [&](qsizetype open) {
            const QStringView number = QStringView(renamed).mid(open + 2, renamed.size() - open - 3);
            return !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
        };
        if (const qsizetype open = renamed.lastIndexOf(QStringLiteral(" (")); open > 0 && renamed.endsWith(u')')
            && !header.isEmpty() && numbered(open)) {
            const QString variable = renamed.left(open);
            const FieldImportRecipe* first = by_target.value(variable, nullptr);
            const QString spelling = detail::spelling_key(header);
            // Written alike to a further column of the variable ("SIO2 WT%" beside
            // "SiO2 wt%"), it names that column's header.
            if (first != nullptr && first->source_header != header && detail::spelling_key(first->source_header) != spelling)
                for (const FieldImportRecipe* other : active)
                    if (other != field && other->source_header != header && by_target.value(other->target_name) == other
                        && !other->target_name.endsWith(u')') && detail::spelling_key(other->source_header) == spelling) {
                        first = other;
                        break;
                    }
            if (first != nullptr && first != field && first->source_header != header
                && detail::spelling_key(first->source_header) == spelling) {
                if (++set_aside <= kSetAsideColumnsNamed)
                    warnings.append(QStringLiteral("Column %1 names the same variable as %2 (%3); it was imported as "
                                                   "%4.")
                                        .arg(quoted_text(header), quoted_text(first->source_header), variable,
                                             quoted_text(renamed)));
                continue;
            }
        }
        if (header.isEmpty() || renamed.size() < header.size() + 4 || !renamed.startsWith(header)
            || !renamed.endsWith(u')'))
            continue;
        const QStringView number = QStringView(renamed).mid(header.size() + 2, renamed.size() - header.size() - 3);
        if (!renamed.mid(header.size()).startsWith(QStringLiteral(" (")) || number.isEmpty()
            || !std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        warnings.append(repeated_column_warning(header, renamed));
    }
    if (set_aside > kSetAsideColumnsNamed)
        warnings.append(QStringLiteral("… and %1 more columns that name a variable another column gives, each imported "
                                       "under the variable's numbered name.")
                            .arg(grouped_digits(set_aside - kSetAsideColumnsNamed)));
    return warnings;
}

// A text that a reader shares among many cells (a mark such as "n.d." read once for a
// whole column) is copied afresh for each run of records: the threads that build the
// samples side by side, a run of rows each, would otherwise all count their
// references on one text and wait on each other for it.
constexpr std::size_t kRecordsPerTextCopy = 512;

// A field's last text and, once that text came again, its copy for the run. The table
// keeps every text it was given alive while it is filled, so a text met again at the
// same place is the same text.
struct RepeatedText {
    const QChar* source = nullptr;
    qsizetype size = 0;
    QString copy;

    QString text_for(QString text)
    {
        if (text.isEmpty()) return text;
        if (text.constData() != source || text.size() != size) {
            source = text.constData();
            size = text.size();
            copy = QString();
            return text;
        }
        if (copy.isNull()) copy = QString(text.constData(), text.size());
        return copy;
    }
};

// The last hold on a grid; dropping it frees the cells and gives their memory back.
struct CellsRelease {
    std::shared_ptr<const WorkbookGrid> grid;
    CellsRelease() = default;
    CellsRelease(const CellsRelease&) = delete;
    CellsRelease& operator=(const CellsRelease&) = delete;
    ~CellsRelease()
    {
        grid.reset();
        release_free_memory();
    }
};

void name_records_by_group_and_spot(const SheetGrid& sheet, const ImportRecipe& recipe,
                                    const std::vector<const FieldImportRecipe*>& active,
                                    const std::vector<std::size_t>& column_of, std::size_t width,
                                    std::vector<char>& populated, TextTable& table)
{
    std::size_t f = 0;
    while (f < active.size() && !_is_identifier_field(*active[f])) ++f;
    if (f == active.size()) return;
    const std::size_t column = column_of[f];
    const std::int64_t spot_row = active[f]->source_position + 1;
    const std::size_t records = recipe.record_positions.size();
    std::vector<QString> groups(records);
    std::vector<QString> spots(records);
    std::vector<char> figures(records, 0);
    for (std::size_t r = 0; r < records; ++r) {
        groups[r] = table.cells[r * width + column];
        spots[r] = _string_value(_cell_value(_oriented_cell(sheet, recipe.orientation, spot_row, recipe.record_positions[r])));
        if (!populated[r]) continue;
        for (std::size_t c = 0; c < width && !figures[r]; ++c)
            figures[r] = c != column && table.number_cells[r * width + c] ? 1 : 0;
    }
    const std::optional<std::vector<QString>> names = detail::names_by_group_and_spot(groups, spots, figures);
    if (!names) return;
    for (std::size_t r = 0; r < records; ++r) {
        if (!(*names)[r].isEmpty()) table.cells[r * width + column] = (*names)[r];
        // A sample's name over a column of nothing else (no spot of this block under it) is
        // no record: the quick roads give it none.
        bool other = false;
        for (std::size_t c = 0; c < width && !other; ++c) other = c != column && !table.cells[r * width + c].isEmpty();
        if (!other && trim_text(spots[r]).isEmpty()) populated[r] = 0;
    }
}

// The time of a date of the date system's first day, the day a fraction of a day reads
// as, in microseconds; none for another value.
std::optional<std::int64_t> time_on_day_zero(const WorkbookScalar& value, bool date_1904)
{
    const QDate day_zero = date_1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    if (const WorkbookDateTime* at = std::get_if<WorkbookDateTime>(&value))
        if (!at->utc_offset_seconds && at->date == day_zero) return at->microsecond_of_day;
    if (const QDate* day = std::get_if<QDate>(&value); day && *day == day_zero) return 0;
    return std::nullopt;
}

// The number each kept record's generated name carries, as the quick roads number a
// sheet's rows under its header: every row that holds a cell counts, a row of empty
// cells kept for their formatting too, which the review reads as no record (a row the
// worksheet does not store counts for none). `records` are the sheet's lines of content
// from `first_row` on, `kept` those kept as records: only the rows between them are
// looked for cells.
std::vector<std::int64_t> generated_name_indices(const SheetGrid& sheet, std::int64_t first_row,
                                                 const std::vector<std::int64_t>& records,
                                                 const std::vector<std::int64_t>& kept)
{
    std::vector<std::int64_t> indices;
    indices.reserve(kept.size());
    std::int64_t count = 0;     // rows with cells up to `line`
    std::int64_t line = first_row - 1;
    std::size_t k = 0;
    for (const std::int64_t record : records) {
        if (k == kept.size()) break;
        for (std::int64_t row = line + 1; row < record; ++row)
            if (sheet.holds_cells_in_row(row)) ++count;
        ++count;
        line = record;
        if (kept[k] == record) {
            indices.push_back(count);
            ++k;
        }
    }
    return indices;
}

// The dataset of a recipe; `cells_read`, when given, is called once nothing more is
// read from `sheet` (or its workbook), before the samples are built.
Dataset dataset_from_recipe(const QString& path, const SheetGrid& sheet, const ImportRecipe& recipe, bool date_1904,
                            const QString& generated_names_base, const std::function<void()>& cells_read)
{
    std::vector<const FieldImportRecipe*> active;
    for (const FieldImportRecipe& field : recipe.fields)
        if (!field.ignored) active.push_back(&field);

    // The table's columns are the target names in the order the fields first give them;
    // a later field of a name already given fills that name's column.
    // A variable's field in a unit that does not convert to the variable's is kept
    // apart, under its target with that unit beside it: under the target alone it
    // would be the variable.
    const auto column_name = [](const FieldImportRecipe& field) {
        if (field.role != u"chemistry" || !field.unit || field.unit->isEmpty()) return field.target_name;
        // One that converts in a water's table, or an ion that is a rock's or a soil's
        // element too in a solid's (its sodium in per cent), is settled by the import,
        // which knows the table's kind.
        const bool element_of_a_solid =
            std::any_of(std::begin(IONS_THAT_ARE_ELEMENTS), std::end(IONS_THAT_ARE_ELEMENTS),
                        [&](const char* symbol) { return field.target_name == QLatin1String(symbol); })
            && column_unit(field.target_name, *field.unit, false, true).converts();
        if (column_unit(field.target_name, *field.unit).converts()
            || column_unit(field.target_name, *field.unit, true).converts() || element_of_a_solid)
            return field.target_name;
        return field.target_name + QStringLiteral(" (") + *field.unit + u')';
    };
    TextTable table;
    std::vector<std::size_t> column_of;
    column_of.reserve(active.size());
    {
        QHash<QString, std::size_t> position;
        for (const FieldImportRecipe* field : active) {
            const QString name = column_name(*field);
            auto it = position.constFind(name);
            if (it == position.cend()) {
                it = position.insert(name, static_cast<std::size_t>(table.columns.size()));
                table.columns.append(name);
            }
            column_of.push_back(*it);
        }
    }
    const std::size_t width = static_cast<std::size_t>(table.columns.size());

    // Each record's cells are read on their own into its place of one block, in
    // stretches side by side; the records that hold nothing are then closed up, and the
    // stretches' counts joined in order. A failure is the first record's in order that
    // fails, as one pass gives it.
    const std::size_t record_count = recipe.record_positions.size();
    const std::size_t stretch_count = stretches_for(record_count, kRecordsPerStretch);
    std::vector<OrderedMap<QString, std::int64_t>> stretch_uncached_counts(stretch_count);
    std::vector<std::vector<std::int64_t>> stretch_percentage_counts(stretch_count,
                                                                     std::vector<std::int64_t>(active.size(), 0));
    std::vector<std::int64_t> stretch_over_whole(stretch_count, 0);
    table.cells.resize(record_count * width);
    table.number_cells.assign(record_count * width, 0);
    std::vector<char> populated(record_count, 0);  // one byte a record: stretches write side by side
    // What the text cells of each column show of the decimal mark, per stretch.
    std::vector<std::vector<DecimalMarkEvidence>> stretch_marks(stretch_count, std::vector<DecimalMarkEvidence>(width));
    run_in_stretches(record_count, stretch_count, [&](std::size_t k, std::size_t begin, std::size_t end) {
        OrderedMap<QString, std::int64_t>& own_uncached_counts = stretch_uncached_counts[k];
        std::vector<DecimalMarkEvidence>& own_marks = stretch_marks[k];
        std::vector<std::int64_t>& own_percentage_counts = stretch_percentage_counts[k];
        std::vector<RepeatedText> repeated(active.size());
        for (std::size_t r = begin; r < end; ++r) {
            if ((r - begin) % kRecordsPerTextCopy == 0) std::fill(repeated.begin(), repeated.end(), RepeatedText{});
            const std::int64_t record = recipe.record_positions[r];
            QString* cells = table.cells.data() + r * width;
            bool any = false;
            for (std::size_t f = 0; f < active.size(); ++f) {
                const FieldImportRecipe* field = active[f];
                const WorkbookCell* cell = _oriented_cell(sheet, recipe.orientation, field->source_position, record);
                const bool allow_uncached = !_is_identifier_field(*field) && field->uncached_formula_handling == u"missing";
                if (cell && cell->formula() && !cell->has_cached_formula_result() && allow_uncached) {
                    auto it = own_uncached_counts.find(field->source_header);
                    if (it == own_uncached_counts.end())
                        own_uncached_counts.insert({field->source_header, 1});
                    else
                        it.value() += 1;
                }
                WorkbookScalar value = _cell_value(cell, allow_uncached);
                // A time of day alone outside an analysis's field is that time, not a time
                // on the first day of the date system; any other number shown with a date
                // format before 1901 was given the format by a slip, and is its number: as
                // the quick roads read both.
                if (const std::optional<std::int64_t> time = time_on_day_zero(value, date_1904);
                    time && field->role != u"chemistry" && cell && number_format_is_time_of_day(cell->number_format()))
                    value = scalar_text(WorkbookScalar(WorkbookTime{*time}));
                else if (const std::optional<double> serial = early_date_serial(value, date_1904))
                    value = *serial;
                const QString* text = std::get_if<QString>(&value);
                if (!is_none(value) && !(text && text->isEmpty())) any = true;
                // A cell shown as a percentage is the number it shows, its digits unchanged.
                // More than 100 % is no part of an analysis: such a cell is its stored number.
                if (field->scale_factor() != 1.0 && cell && cell->uses_percentage_number_format()
                    && (std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value))) {
                    const std::string stored = _string_value(value).toStdString();
                    if (shows_more_than_whole(stored)) {
                        ++stretch_over_whole[k];
                    } else if (std::optional<QString> shown = shown_percentage(stored)) {
                        // Still a number cell: the number it shows is written as a number's
                        // bytes are, whatever the sheet's texts write.
                        cells[column_of[f]] = *shown;
                        table.number_cells[r * width + column_of[f]] = 1;
                        ++own_percentage_counts[f];
                        continue;
                    }
                }
                cells[column_of[f]] = repeated[f].text_for(_string_value(value));
                // A number cell is its number: no reading of texts reads it again, and it
                // shows nothing of how the sheet's texts write numbers.
                const bool number = std::holds_alternative<double>(value) || std::holds_alternative<std::int64_t>(value);
                table.number_cells[r * width + column_of[f]] = number ? 1 : 0;
                if (text && !text->isEmpty()) show_decimal_mark(own_marks[column_of[f]], *text);
            }
            populated[r] = any ? 1 : 0;
        }
    });
    // Records are named by their worksheet row, as the user sees them in the workbook;
    // on a sheet of samples in columns, by the number of their column.
    const bool by_rows = recipe.orientation == u"samples_by_rows";
    // On a sheet of samples in columns, a names row that names each sample over the first
    // of its columns, over a row naming every column ("Opx1-1"), names each analysis by
    // both, as the quick roads do.
    if (!by_rows) name_records_by_group_and_spot(sheet, recipe, active, column_of, width, populated, table);
    std::vector<std::int64_t> row_numbers;
    for (std::size_t r = 0; r < record_count; ++r) {
        if (!populated[r]) continue;
        row_numbers.push_back(recipe.record_positions[r]);
        if (table.rows != r) {
            std::move(table.cells.begin() + static_cast<std::ptrdiff_t>(r * width),
                      table.cells.begin() + static_cast<std::ptrdiff_t>((r + 1) * width),
                      table.cells.begin() + static_cast<std::ptrdiff_t>(table.rows * width));
            std::copy(table.number_cells.begin() + static_cast<std::ptrdiff_t>(r * width),
                      table.number_cells.begin() + static_cast<std::ptrdiff_t>((r + 1) * width),
                      table.number_cells.begin() + static_cast<std::ptrdiff_t>(table.rows * width));
        }
        ++table.rows;
    }
    table.cells.resize(table.rows * width);
    table.number_cells.resize(table.rows * width);
    std::vector<std::int64_t> name_indices;
    if (by_rows)
        name_indices =
            generated_name_indices(sheet, recipe.header_start + recipe.header_depth, recipe.record_positions, row_numbers);
    table.marks.assign(width, DecimalMarkEvidence{});
    for (const std::vector<DecimalMarkEvidence>& marks : stretch_marks)
        for (std::size_t c = 0; c < width; ++c) table.marks[c] |= marks[c];
    std::vector<char>().swap(populated);
    OrderedMap<QString, std::int64_t> uncached_counts;
    for (const OrderedMap<QString, std::int64_t>& counts : stretch_uncached_counts)
        for (const auto& [header, count] : counts) {
            auto it = uncached_counts.find(header);
            if (it == uncached_counts.end())
                uncached_counts.insert({header, count});
            else
                it.value() += count;
        }

    ImportOptions options;
    // The builder generates names only when it finds no identifier column among the
    // row keys: a field that still maps to the identifier keeps naming the samples.
    if (recipe.generate_sample_identifiers) options.generate_automatic_names_by_sheet.insert(recipe.sheet_name);
    options.censored_value_handling_by_sheet.insert({recipe.sheet_name, recipe.censored_value_handling});
    options.censored_custom_fraction_by_sheet.insert({recipe.sheet_name, recipe.censored_custom_fraction});

    // The doubtful cells the reader met come first, as on the quick import's road; then
    // what the header's reading left out or renamed, as the text readers say it.
    QStringList read_warnings;
    for (const QString& warning : sheet.warnings()) read_warnings.append(u'[' + recipe.sheet_name + QStringLiteral("] ") + warning);
    for (const QString& warning : header_warnings(sheet, recipe, active))
        read_warnings.append(u'[' + recipe.sheet_name + QStringLiteral("] ") + warning);
    for (std::size_t f = 0; f < active.size(); ++f) {
        std::int64_t shown = 0;
        for (const std::vector<std::int64_t>& counts : stretch_percentage_counts) shown += counts[f];
        if (shown > 0)
            read_warnings.append(u'[' + recipe.sheet_name + QStringLiteral("] Column ")
                                 + quoted_text(active[f]->source_header) + QStringLiteral(": ")
                                 + percentage_cells_words(shown));
    }
    if (const std::int64_t over = std::accumulate(stretch_over_whole.begin(), stretch_over_whole.end(), std::int64_t{0}))
        read_warnings.append(u'[' + recipe.sheet_name + QStringLiteral("] ") + percentage_over_whole_words(over));
    // What the review showed is what is read: a field it lists as auxiliary is no
    // variable's column, and a variable's values are in the unit its field gives.
    QSet<QString> kept_apart;
    OrderedMap<QString, QString> units;
    OrderedMap<QString, QString> sources;
    for (const FieldImportRecipe* field : active) {
        const QString name = column_name(*field);
        if (sources.find(name) == sources.end())
            sources.insert_or_assign(name, field->source_header.isEmpty() && (by_rows || _is_identifier_field(*field))
                                               ? unheaded_column_name(*field, recipe)
                                               : field->source_header);
        if (field->role == u"auxiliary") kept_apart.insert(name);
        if ((field->role == u"chemistry" || field->role == u"auxiliary") && field->unit && !field->unit->isEmpty())
            units.insert_or_assign(name, *field->unit);
    }
    if (cells_read) cells_read();
    Dataset dataset = dataset_from_text_table(table, {.path = path,
                                                     .dataset_name = recipe.sheet_name,
                                                     .sheet_name = recipe.sheet_name,
                                                     .options = options,
                                                     .leading_warnings = std::move(read_warnings),
                                                     .row_numbers = std::move(row_numbers),
                                                     .name_indices = std::move(name_indices),
                                                     .columns_kept_apart = std::move(kept_apart),
                                                     .column_units = std::move(units),
                                                     .column_sources = std::move(sources),
                                                     .generated_names_base = generated_names_base,
                                                     .read_file_name_units = false,
                                                     .reads_correlation_matrices = true,
                                                     .keeps_its_identifier = recipe.identifier_chosen_by_hand});
    // A record the review proposed that gave no sample is told: the builder's words
    // name it by a row, which on a sheet of samples in columns is its column's number.
    const std::size_t records_read = table.rows;
    if (!by_rows && dataset.samples.size() < records_read)
        dataset.warnings.append(u'[' + recipe.sheet_name + QStringLiteral("] ")
                                + QStringLiteral("%1 of the %2 records proposed on this sheet of samples in columns were "
                                                 "not read as samples; the warnings above name each by the number of "
                                                 "its column (column B is 2).")
                                      .arg(grouped_digits(static_cast<std::int64_t>(records_read - dataset.samples.size())),
                                           grouped_digits(static_cast<std::int64_t>(records_read))));
    dataset.import_recipe = recipe.to_dict();
    for (const auto& [header, count] : uncached_counts)
        dataset.warnings.append(u'[' + recipe.sheet_name + QStringLiteral("] ") + QString::number(count)
                                + QStringLiteral(" formula(s) in field ") + quoted_text(header)
                                + QStringLiteral(" had no stored Excel result and were imported as missing values."));
    return dataset;
}

}  // namespace

Dataset _dataset_from_recipe(const QString& path, const SheetGrid& sheet, const ImportRecipe& recipe, bool date_1904,
                             const QString& generated_names_base)
{
    return dataset_from_recipe(path, sheet, recipe, date_1904, generated_names_base, {});
}

std::vector<Dataset> import_excel_with_recipes(const QString& path, const std::vector<ImportRecipe>& recipes,
                                               ImportExcelWithRecipesOptions options)
{
    // A grid read here, or handed over, is this call's to let go of once the last
    // recipe's records are read; a grid only lent lives on with its owner.
    std::shared_ptr<const WorkbookGrid> owned;
    if (!options.workbook)
        owned = options.handed_over_workbook ? std::move(options.handed_over_workbook)
                                             : std::make_shared<const WorkbookGrid>(read_workbook_grid(path));
    const WorkbookGrid& workbook = options.workbook ? *options.workbook : *owned;
    const QStringList workbook_warnings = workbook.warnings;
    const bool date_1904 = workbook.date_epoch.startsWith(u"1904");
    const auto release_cells = [&owned] {
        if (!owned) return;
        if (owned.use_count() > 1) {
            owned.reset();
            return;
        }
        // Held by nobody else: the cells, millions of small blocks, are freed beside the
        // samples' build, and the memory they took goes back to the system rather than
        // staying resident next to the samples.
        auto release = std::make_shared<CellsRelease>();
        release->grid = std::move(owned);
        dispose_in_background(std::move(release));
    };

    // Built apart and handed over only when every recipe succeeded.
    std::vector<Dataset> datasets;
    // Tables stacked on one sheet each have a recipe of their own: recipes of one sheet
    // are taken while the rows they read (header to last record) do not meet.
    QHash<QString, std::vector<RowSpan>> spans_by_sheet;
    for (const ImportRecipe& recipe : recipes) {
        std::vector<RowSpan>& spans = spans_by_sheet[recipe.sheet_name];
        const RowSpan span = row_span_of(recipe);
        const bool meets =
            std::any_of(spans.begin(), spans.end(), [&](const RowSpan& other) { return spans_meet(span, other); });
        if (meets)
            throw ImportRecipeError(QStringLiteral("More than one recipe targets sheet ") + quoted_text(recipe.sheet_name)
                                    + u'.');
        spans.push_back(span);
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
        // A later table of the sheet names its records after its own dataset.
        const QString base = spans.size() > 1 ? recipe.sheet_name + QStringLiteral(" (") + QString::number(spans.size()) + u')'
                                              : QString();
        const bool last_recipe = &recipe == &recipes.back();
        datasets.push_back(dataset_from_recipe(path, *sheet, recipe, date_1904, base,
                                               last_recipe ? std::function<void()>(release_cells) : nullptr));
        if (spans.size() > 1) {
            // A later table of the sheet is a dataset of its own name.
            Dataset& dataset = datasets.back();
            const bool id_is_name = dataset.id == dataset.name;
            dataset.name += QStringLiteral(" (") + QString::number(spans.size()) + u')';
            if (id_is_name) dataset.id = dataset.name;
        }
    }
    tell_stacked_tables(recipes, spans_by_sheet, datasets);
    // The sheets the reader left out are told with the first dataset, as on the quick
    // import's road.
    if (!datasets.empty() && !workbook_warnings.isEmpty()) {
        QStringList told;
        for (const QString& warning : workbook_warnings)
            told.append(u'[' + recipes.front().sheet_name + QStringLiteral("] ") + warning);
        datasets.front().warnings = told + datasets.front().warnings;
    }
    return datasets;
}

}  // namespace varonite
