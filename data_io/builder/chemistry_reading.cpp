// What one row's cells give its sample: the chemistry under each column's decimal mark
// and unit, the text fields and coordinates, the other columns, and the warnings of
// the cells that gave no value.

#include "data_io/builder/dataset_builder_detail.h"
#include "data_io/readers/workbook_rules.h"

#include <algorithm>

namespace varonite {

namespace detail {

namespace {

// A value, and a below-detection record's limit and value, in the variable's unit.
double in_variable_unit(const std::optional<ColumnUnit>& unit, double value)
{
    return unit && !std::isnan(value) ? unit->apply(value) : value;
}
void convert_record(const std::optional<ColumnUnit>& unit, std::optional<ParsedCensoredValue>& record)
{
    if (!unit || !record) return;
    record->limit = unit->apply(record->limit);
    if (record->effective_value) record->effective_value = unit->apply(*record->effective_value);
}

}  // namespace

ColumnNet column_net(const QString& variable, const std::optional<ColumnUnit>& unit, bool water_table)
{
    ColumnNet net{value_bounds_in(judged_unit_of(variable, column_unit(variable, QString()).variable_unit, water_table)), {}};
    if (unit && unit->converts()) net.conversion = {*unit->multiply, *unit->divide};
    return net;
}

void DatasetBuilder::settle_marks()
{
    _marks_settled = true;
    const auto width = static_cast<std::size_t>(_table.keys().size());
    _marks.assign(width, DecimalMark::unknown);
    std::vector<DecimalMarkEvidence> shown;
    if (const std::vector<DecimalMarkEvidence>* gathered = _table.gathered_marks()) {
        shown = *gathered;
    } else {
        // Read row after row, as the cells lie; a number cell shows nothing.
        shown.assign(width, DecimalMarkEvidence{});
        const QStringList& keys = _table.keys();
        for (std::size_t r = 0; r < _table.size(); ++r)
            for (std::size_t k = 0; k < width; ++k) {
                const int column = static_cast<int>(k);
                if (_table.number_cell(r, column)) continue;
                if (const std::optional<std::string_view> bytes = _table.raw_bytes(r, column))
                    show_decimal_mark(shown[k], *bytes);
                else
                    show_decimal_mark(shown[k], _table.cell(r, column, keys[column]));
            }
    }
    // A column of a variable whose values cannot be thousands ("1.037" of an oxide read
    // as 1037 wt.%) shows by its open texts which mark is its decimal one, and the file
    // then shows that mark too.
    std::vector<DecimalMarkEvidence> judged = shown;
    const auto judge = [&](const QString& variable, const QString& header) {
        const int column = _table.column(header);
        if (column < 0) return;
        const auto unit = _column_map.units.find(header);
        const ColumnNet net =
            column_net(variable, unit == _column_map.units.end() ? std::nullopt : std::optional<ColumnUnit>(unit->second),
                       _water_table);
        if (!net.bounds.concentration || net.bounds.possible(net.conversion.apply(1000.0))) return;
        DecimalMarkEvidence& evidence = judged[static_cast<std::size_t>(column)];
        if (evidence.open_point) evidence.point = true;
        if (evidence.open_comma) evidence.comma = true;
    };
    for (const auto& [canonical, header] : _column_map.chemistry) judge(canonical, header);
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives)
        for (const QString& header : headers) judge(canonical, header);
    DecimalMarkEvidence file;
    for (const DecimalMarkEvidence& evidence : judged) file |= evidence;
    // A worksheet's text "1,037" reads as the same table's text in a CSV file does: a
    // number cell that holds a fraction writes its decimal point as the CSV file of the
    // sheet would ("12.5"), and where none does and no text shows a mark, the comma
    // could mark either and the cell is named (a number cell is its number whatever).
    if (!file.comma && !file.point && file.open_comma && number_cell_shows_a_point()) file.point = true;
    for (std::size_t k = 0; k < width; ++k) _marks[k] = column_decimal_mark(shown[k], file);
}

bool DatasetBuilder::number_cell_shows_a_point() const
{
    if (!_table.may_hold_number_cells()) return false;
    const auto width = static_cast<int>(_table.keys().size());
    // The first rows show it as well as all of them.
    constexpr std::size_t kRowsLooked = 10000;
    const QStringList& keys = _table.keys();
    for (std::size_t r = 0; r < _table.size() && r < kRowsLooked; ++r)
        for (int column = 0; column < width; ++column) {
            if (!_table.number_cell(r, column)) continue;
            if (const std::optional<std::string_view> bytes = _table.raw_bytes(r, column)) {
                if (bytes->find('.') != std::string_view::npos) return true;
            } else if (_table.cell(r, column, keys[column]).contains(u'.')) {
                return true;
            }
        }
    return false;
}

double DatasetBuilder::plain_number(std::size_t row, int column)
{
    char separator = 0;
    const double number = _table.plain_figure(row, column, &separator);
    if (!std::isnan(number) && (separator == 0 || reads_as_decimal(column, separator))) return number;
    return std::numeric_limits<double>::quiet_NaN();
}

ColumnNumberReading DatasetBuilder::read_number(const QString& raw, int column)
{
    const DecimalMark mark =
        column >= 0 && reading_depends_on_decimal_mark(raw) ? decimal_mark(column) : DecimalMark::unknown;
    return read_column_number(raw, _censoring, mark);
}

SettledReading DatasetBuilder::read_value(std::size_t row, const QString& raw, int column, const ColumnNet& net)
{
    // A worksheet's number cell is the number it holds: no reading of texts reads it,
    // and only its conversion is judged.
    if (column >= 0 && _table.number_cell(row, column)) {
        const double number = parse_plain_number(raw);
        if (std::isnan(number) || !net.conversion.converts() || net.bounds.possible(net.conversion.apply(number)))
            return {{number, std::nullopt, std::nullopt}};
        return {{std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt}, true,
                net.conversion.apply(number)};
    }
    // A plain decimal (most cells of a table read as texts) needs no reading of forms.
    char open = 0;
    if (const std::optional<double> number = short_decimal(raw, &open);
        number && (open == 0 || (column >= 0 && reads_as_decimal(column, open)))) {
        const double value = net.conversion.apply(*number);
        if (!(open != 0 || net.conversion.converts()) || net.bounds.possible(value))
            return {{*number, std::nullopt, std::nullopt, open != 0}};
    }
    const DecimalMark mark =
        column >= 0 && reading_depends_on_decimal_mark(raw) ? decimal_mark(column) : DecimalMark::unknown;
    SettledReading settled =
        settle_reading(raw, read_column_number(raw, _censoring, mark), mark, _censoring, net.bounds, net.conversion);
    if (std::isnan(settled.reading.number) && !settled.reading.record && !settled.refused)
        if (const std::optional<QString> figure = figure_in_its_columns_unit(raw, column))
            return read_value(row, *figure, column, net);
    return settled;
}

void RowWork::LaboratoryCodes::count(std::size_t meaning, std::size_t row, const QString& code)
{
    ++cells[meaning];
    first_row[meaning] = std::min(first_row[meaning], row);
    last_row[meaning] = std::max(last_row[meaning], row);
    // The codes first seen earliest in the rows this thread read: whatever order its
    // blocks came in, the few first seen earliest in the whole table are among them.
    std::vector<FirstSeenCode>& seen = codes[meaning];
    for (FirstSeenCode& known : seen)
        if (known.code == code) {
            known.row = std::min(known.row, row);
            return;
        }
    if (seen.size() < kCodesTold) {
        seen.push_back({row, code});
        return;
    }
    const auto latest = std::max_element(seen.begin(), seen.end(),
                                         [](const FirstSeenCode& a, const FirstSeenCode& b) { return a.row < b.row; });
    if (row < latest->row) *latest = {row, code};
}

bool DatasetBuilder::read_laboratory_code_cell(RowWork& work, std::size_t row, const QString& raw, int column,
                                               const ColumnNet& net, SettledReading& settled)
{
    const std::optional<LaboratoryCodeReading> code = read_laboratory_code(raw);
    if (!code) return false;
    if (!code->figure.isEmpty()) {
        if (code->meaning == LaboratoryCodeMeaning::below_limit) {
            // Not detected at the figure given: the figure is the limit, and the cell a
            // below-detection value, told as those are.
            SettledReading limit = read_value(row, QStringLiteral("<") + code->figure, column, net);
            if (!limit.reading.record) return false;
            limit.reading.record->raw_text = trimmed(raw);
            settled = std::move(limit);
            return true;
        }
        if (code->meaning != LaboratoryCodeMeaning::over_range) {
            SettledReading figure = read_value(row, code->figure, column, net);
            if (std::isnan(figure.reading.number) || figure.reading.record) return false;
            settled = std::move(figure);
        }
    }
    work.laboratory_codes[column].count(static_cast<std::size_t>(code->meaning), row, code->code);
    return true;
}

bool DatasetBuilder::coordinate_gives_no_value(RowWork& work, std::size_t row, const QString& raw, int column)
{
    const std::optional<LaboratoryCodeReading> code = read_laboratory_code(raw);
    if (!code || !code->figure.isEmpty()) return false;
    if (code->meaning != LaboratoryCodeMeaning::not_measured && code->meaning != LaboratoryCodeMeaning::not_sampled)
        return false;
    work.laboratory_codes[column].count(static_cast<std::size_t>(code->meaning), row, code->code);
    return true;
}

std::optional<QString> DatasetBuilder::figure_in_its_columns_unit(const QString& raw, int column, bool* other_unit) const
{
    if (column < 0 || _header_unit_at.isEmpty()) return std::nullopt;
    const auto header_unit = _header_unit_at.constFind(column);
    if (header_unit == _header_unit_at.constEnd()) return std::nullopt;
    // The figure first, then the unit: digits, a sign, a decimal mark or a limit's sign;
    // a space between them or none ("45.5wt%").
    const QString text = trim_text(raw);
    qsizetype end = 0;
    while (end < text.size()
           && (text[end].isDigit() || text[end] == u'.' || text[end] == u',' || text[end] == u'-' || text[end] == u'+'
               || text[end] == u'<' || text[end] == u'>'))
        ++end;
    if (end == 0 || end == text.size() || !std::any_of(text.begin(), text.begin() + end, [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    const QString unit = trim_text(text.mid(end));
    if (unit.isEmpty() || !is_unit_text(unit)) return std::nullopt;
    if (canonical_unit(unit) != *header_unit) {
        if (other_unit) *other_unit = true;
        return std::nullopt;
    }
    return trim_text(text.left(end));
}

bool is_spreadsheet_error(const QString& text)
{
    static const QSet<QString> errors{QStringLiteral("#NUM!"),  QStringLiteral("#DIV/0!"), QStringLiteral("#VALUE!"),
                                      QStringLiteral("#N/A"),   QStringLiteral("#REF!"),   QStringLiteral("#NAME?"),
                                      QStringLiteral("#NULL!"), QStringLiteral("#SPILL!"), QStringLiteral("#CALC!")};
    return text.startsWith(u'#') && errors.contains(text.trimmed().toUpper());
}

namespace {

// A cell that gives no number: an error value is named as the failed formula it is.
QString invalid_value_warning(const QString& row, const QString& variable, const QString& raw, const QString& sample)
{
    if (is_spreadsheet_error(raw))
        return QStringLiteral("Row %1: the %2 cell holds the error value %3 of a failed formula, which is no number, "
                              "for sample %4.")
            .arg(row, variable, quoted_text(raw), sample);
    return QStringLiteral("Row ") + row + QStringLiteral(": invalid ") + variable + QStringLiteral(" value ")
           + quoted_text(raw) + QStringLiteral(" for sample ") + sample + u'.';
}

// The text of a cell that gives no number and is told as such (not a value no variable
// can have, nor a number whose mark is in doubt, nor a failed formula): the report names
// the cells of one text together.
const QString* unread_text(const QString& raw, const SettledReading& settled)
{
    if (settled.refused || settled.reading.ambiguous || is_spreadsheet_error(raw)) return nullptr;
    return &raw;
}

}  // namespace

ImportFinding DatasetBuilder::unread_value_warning(std::int64_t data_index, const QString& canonical,
                                                   const QString& raw, const Sample& sample,
                                                   const ColumnNumberReading& reading) const
{
    if (reading.ambiguous) {
        const QChar separator = raw.contains(u',') ? u',' : u'.';
        // The decimal reading without the zeros that end it ("1.100" is 1.1), so that no
        // reader takes its point for a thousands mark, and each reading named for what it is.
        QString decimal = reading.ambiguous->first;
        if (decimal.contains(u'.'))
            while (decimal.endsWith(u'0') && !decimal.endsWith(QStringLiteral(".0"))) decimal.chop(1);
        return row_sentence(QStringLiteral("Row %1: %2 value %3 for sample %4 reads as the decimal %5 or as the whole "
                                           "number %6, and no other number of its column or the file shows whether "
                                           "%7 marks decimals or thousands; it is left missing.")
                                .arg(row_number(data_index), canonical, quoted_text(raw), sample.name, decimal,
                                     reading.ambiguous->second, quoted_text(QString(separator))));
    }
    if (is_spreadsheet_error(raw)) return row_sentence(invalid_value_warning(row_number(data_index), canonical, raw, sample.name));
    return invalid_value_finding(data_index, canonical, raw, sample.name);
}

ImportFinding DatasetBuilder::invalid_value_finding(std::int64_t data_index, const QString& variable,
                                                    const QString& raw, const QString& sample, bool coordinate) const
{
    ImportFinding finding;
    finding.code = FindingCode::InvalidValue;
    // A coordinate field is named by a word, shown in the language.
    finding.frame = coordinate ? QStringLiteral("Row %1: invalid %~2 value %3 for sample %4.")
                               : QStringLiteral("Row %1: invalid %2 value %3 for sample %4.");
    const QString row = row_number(data_index);
    finding.values = {row, variable, quoted_text(raw), sample};
    finding.column = variable;
    finding.text = raw;
    finding.row = row_number_of(data_index);
    finding.last_row = finding.row;
    return table_finding(std::move(finding));
}

ImportFinding DatasetBuilder::table_finding(ImportFinding finding) const
{
    finding.sheet = _sheet_name;
    finding.said = finding.english();
    return finding;
}

void DatasetBuilder::warn(const QString& message) { _dataset.warnings.append(warning_text(message)); }

void DatasetBuilder::warn(ImportFinding finding)
{
    finding.sheet = _sheet_name;
    add_finding(_dataset, std::move(finding));
}

void DatasetBuilder::warn_column(FindingCode code, const QString& frame, QStringList values, const QString& sentence,
                                 const QString& column, const QString& group, const QString& entry)
{
    ImportFinding finding;
    finding.code = code;
    finding.frame = frame;
    finding.values = std::move(values);
    finding.column = column;
    finding.unit = group;
    finding.text = entry;
    finding.sheet = _sheet_name;
    finding.said = warning_text(sentence);
    add_finding(_dataset, std::move(finding));
}

void DatasetBuilder::warn_converted_column(const QString& header, const QString& variable, const ColumnUnit& unit)
{
    const QString factor = converted_column_factor(unit);
    const QString quoted = quoted_text(header);
    warn_column(FindingCode::ConvertedColumn,
                QStringLiteral("Column %1 gives %2 in %^3: its values were converted to %^4 (%5) and read as %2."),
                {quoted, variable, unit.unit, unit.variable_unit, factor},
                converted_column_warning(header, variable, unit), variable,
                unit.unit + u'\n' + unit.variable_unit + u'\n' + factor, quoted + QStringLiteral(" (") + variable + u')');
}

void DatasetBuilder::warn_kept_apart(const ColumnKeptApart& column)
{
    // Only a variable given in two units, its column in the other unit kept, is one of many.
    if (column.another_mass || column.variable_header.isEmpty()) {
        warn(kept_apart_warning(column));
        return;
    }
    const QString read = quoted_text(column.variable_header);
    warn_column(FindingCode::OtherUnitKept,
                QStringLiteral("%1 is given in two units: column %2 in %^3 is read as %1; column %4 in %^5 was kept "
                               "under its own name."),
                {column.variable, read, column.variable_header_unit, quoted_text(column.header), column.unit.unit},
                kept_apart_warning(column), column.variable, QString(), column.variable + QStringLiteral(" = ") + read);
}

void DatasetBuilder::add_row_warning(ImportFinding finding)
{
    _dataset.warnings.append(finding.said);
    if (finding.code != FindingCode::Sentence) _dataset.findings.push_back(std::move(finding));
}

QString DatasetBuilder::warning_text(const QString& message) const
{
    // Built to its exact size: a table of a million doubtful rows keeps a warning or two
    // per row, and the slack that growing by appends leaves would double their cost.
    QString text;
    text.reserve(_sheet_name.isEmpty() ? message.size() : _sheet_name.size() + 3 + message.size());
    if (!_sheet_name.isEmpty()) {
        text += u'[';
        text += _sheet_name;
        text += QLatin1StringView("] ");
    }
    text += message;
    return text;
}

bool DatasetBuilder::writes_warning(RowWork& work, std::size_t kind, std::size_t row, const QString* unread_text,
                                    FindingCode sort)
{
    if (work.budget->writes(work.block, kind)) return true;
    work.unwritten.count(kind, row, unread_text, sort);
    return false;
}

bool DatasetBuilder::holds_only_failed_formulas(const RowWork& work, std::size_t row) const
{
    // A measured 0 stays a 0: only a row whose chemistry gives no number other than 0,
    // and which holds an error value of a failed formula, is read as formulas without
    // input. Nearly every row gives a number other than 0, which settles it at once.
    bool any_zero = false;
    for (std::size_t c = 0; c < _chemistry_columns.size(); ++c) {
        const double value = work.step_values[c];
        if (std::isnan(value)) continue;
        if (value != 0.0) return false;
        any_zero = true;
    }
    bool error_in_chemistry = false;
    for (const ChemistryColumn& chemistry : _chemistry_columns)
        if (is_spreadsheet_error(_table.cell(row, chemistry.index, chemistry.column))) {
            error_in_chemistry = true;
            break;
        }
    // No chemistry value left: every chemistry cell empty or an error, one at least.
    if (!any_zero || error_in_chemistry) return error_in_chemistry;
    for (const int position : _imported_positions)
        if (!cell_is_empty(row, position) && is_spreadsheet_error(_table.cell(row, position, _table.keys()[position])))
            return true;
    return false;
}

SamplePtr DatasetBuilder::build_sample(RowWork& work, std::size_t row, std::int64_t data_index, QString&& name,
                                       const QString& identifier_text)
{
    // Default-initialised: every member of a sample has its own initialiser, and the
    // zeroing that value-initialisation adds first is a second write of each new sample.
    auto sample = std::allocate_shared_for_overwrite<Sample>(detail::PoolAllocator<Sample>(*work.pool));
    sample->name = std::move(name);
    // Copy-constructed: assigning into the empty map would grow it one entry at a time.
    if (!_extra_template.empty()) {
        // A large map's copy counts its names one after another anyway, and a spare of it
        // left at the end would be a whole copy for nothing (a table of one row and a
        // million columns): only a few names are copied in bursts.
        constexpr std::size_t kNamesCopiedInBursts = 64;
        const std::uint32_t largest = _extra_template.size() <= kNamesCopiedInBursts ? 64 : 1;
        sample->extra_values = work.extra_copies.take(
            largest, [&] { return SmallOrderedMap<QString, QString>(_extra_template, &*work.pool); });
    }
    read_chemistry(work, row, data_index, *sample);
    if (holds_only_failed_formulas(work, row)) {
        work.formula_rows.push_back(row);
        return nullptr;
    }
    if (_identifier_number_stored) {
        // Identifiers are mostly names: a text that starts with a letter is no finite
        // number ("nan" and "inf" read as unusable too), so it skips the general road.
        // Stored identifiers come from a column, never generated: row_name read it.
        const double number = identifier_text.isEmpty() || identifier_text.front().isLetter()
                                  ? std::numeric_limits<double>::quiet_NaN()
                                  : parse_number(identifier_text);
        work.step_values[_identifier_step] = number;
        work.step_present[_identifier_step] = !std::isnan(number);
    }
    read_fields(work, row, data_index, *sample);
    read_other_columns(work, row, data_index, *sample);
    store_chemistry(work, *sample);
    sample->dataset_id = work.dataset_id.take();
    sample->source_sheet_name = work.sheet_name.take();
    sample->source_file_path = work.path_text.take();
    sample->source_file_name = work.file_name.take();
    sample->coordinate_source = _column_map.coordinates.empty() ? QString() : QStringLiteral("imported");
    return sample;
}

void DatasetBuilder::count_censored(RowWork& work, Sample& sample, const QString& key,
                                    const ParsedCensoredValue& record, const QString& column)
{
    ++work.censored_counts[key];
    sample.censored_values.insert_or_assign(
        key, CensoredMeasurement{record.raw_text, record.qualifier, record.limit, record.handling,
                                 record.effective_value, column});
}

void DatasetBuilder::plan_plain_chemistry()
{
    _plain_chemistry.clear();
    // The road reads a cell of the row for every column; a table without columns has
    // none to read.
    if (_table.keys().isEmpty()) return;
    _plain_chemistry.assign(_chemistry_columns.size() + 1, {});
    for (std::size_t c = 0; c < _chemistry_columns.size(); ++c) {
        const ChemistryColumn& chemistry = _chemistry_columns[c];
        PlainChemistryColumn& plain = _plain_chemistry[c];
        plain.major = chemistry.major;
        // A unit that is the variable's own converts nothing.
        if (chemistry.index < 0 || !chemistry.alternatives.empty() || chemistry.extra_slot >= 0
            || (chemistry.unit && !chemistry.unit->same_as_variable()) || chemistry.net.conversion.converts())
            continue;
        const bool point = reads_as_decimal(chemistry.index, '.');
        if (!point && !reads_as_decimal(chemistry.index, ',')) continue;
        plain.index = chemistry.index;
        plain.decimal = point ? '.' : ',';
        plain.most = chemistry.net.bounds.concentration ? chemistry.net.bounds.most : std::numeric_limits<double>::infinity();
    }
}

DatasetBuilder::PlainChemistryReading DatasetBuilder::read_plain_chemistry(const CellTable::BytesRow& row, double* values,
                                                                           std::size_t from, double major_upper) const
{
    // A copy: the bytes written below could otherwise be its fields, read again after each.
    const CellTable::BytesRow cells = row;
    const PlainChemistryColumn* const plain = _plain_chemistry.data();
    std::size_t c = from;
    for (;; ++c) {
        const PlainChemistryColumn& column = plain[c];
        double value;
        // A column that allows no value (NaN) sends its cell on, and the last one ends.
        if (!CellTable::figure_in_row(cells, column.index, column.decimal, value) || !(value <= column.most)) break;
        values[c] = value;
        if (column.major != 0) major_upper += value;
    }
    return {c, major_upper};
}

void DatasetBuilder::read_chemistry(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample)
{
    work.major_converted = false;
    work.major_upper = 0.0;
    const std::size_t columns = _chemistry_columns.size();
    const CellTable::BytesRow cells = _table.bytes_row(row);
    if (cells.cells == nullptr || reads_codes() || _plain_chemistry.size() != columns + 1) {
        for (std::size_t c = 0; c < columns; ++c) read_chemistry_cell(work, row, data_index, sample, c);
    } else {
        // A short plain decimal of a plain column, within its variable's bounds, is its
        // value as written: counted, stored and summed as the whole road would, which
        // reads every other cell in its turn. Every chemistry step is present, a value
        // or none, and the road's values convert nothing (the whole road sets the flag
        // of each cell it reads).
        std::fill_n(work.step_present.begin(), columns, char(1));
        std::fill_n(work.chemistry_converted.begin(), columns, char(0));
        for (std::size_t from = 0;;) {
            const PlainChemistryReading read =
                read_plain_chemistry(cells, work.step_values.data(), from, work.major_upper);
            ++work.plain_runs[from];
            --work.plain_runs[read.column];
            work.major_upper = read.major_upper;
            if (read.column >= columns) break;
            read_chemistry_cell(work, row, data_index, sample, read.column);
            from = read.column + 1;
        }
    }
    // Most rows add up to far less even counting iron twice: only the others are summed.
    if (work.major_upper > MAJOR_OXIDES_MOST) judge_major_oxides(work, row, data_index, sample);
}

void DatasetBuilder::read_chemistry_cell(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample,
                                         std::size_t c)
{
    const ChemistryColumn& chemistry = _chemistry_columns[c];
    if (!chemistry.alternatives.empty()) {
        read_chemistry_of_columns(work, row, data_index, sample, c);
        return;
    }
    // A plain number is read in place; only a column whose header is not the
    // variable's name keeps its text too. One whose reading the column's mark decides
    // is read so only as a decimal.
    char separator = 0;
    double number = _table.plain_figure(row, chemistry.index, &separator);
    // A worksheet's figure that a time-of-day format was laid on by a slip is read as that
    // time ("08:40:00"), which the column's value is the fraction of a day of, as the
    // review reads a variable's field: to the microsecond the time keeps. The text read
    // for it is the one the reading below takes.
    std::optional<QString> text;
    if (std::isnan(number) && _table.may_hold_number_cells()) {
        text = _table.cell(row, chemistry.index, chemistry.column);
        number = fraction_of_day(*text).value_or(number);
    }
    if (!std::isnan(number) && (separator == 0 || reads_as_decimal(chemistry.index, separator))) {
        // The table's code for no value is none.
        if (reads_codes() && separator == 0 && is_missing_code_at(number, chemistry.index, row)) {
            ++work.missing_codes[c];
            work.step_values[c] = std::numeric_limits<double>::quiet_NaN();
            work.step_present[c] = 1;
            if (chemistry.major != 0) work.chemistry_converted[c] = 0;
            if (chemistry.extra_slot >= 0)
                extra_at(sample, chemistry.extra_slot) = _table.cell(row, chemistry.index, chemistry.column);
            return;
        }
        const bool formed = separator != 0;
        const double value = chemistry.unit ? chemistry.unit->apply(number) : number;
        if (!(formed || chemistry.net.conversion.converts()) || chemistry.net.bounds.possible(value)) {
            ++work.chemistry_populated[c];
            work.step_values[c] = value;
            work.step_present[c] = 1;
            if (chemistry.major != 0) {
                const bool converted = chemistry.net.conversion.converts();
                work.chemistry_converted[c] = converted;
                work.major_upper += value;
                work.major_converted = work.major_converted || converted;
            }
            if (chemistry.extra_slot >= 0)
                extra_at(sample, chemistry.extra_slot) = _table.cell(row, chemistry.index, chemistry.column);
            // Written so, a value no analysis holds is kept (a laboratory may mean it)
            // and named.
            if (!chemistry.net.bounds.possible(value))
                warn_kept_impossible(work, row, data_index, sample, c, _table.cell(row, chemistry.index, chemistry.column),
                                     value);
            return;
        }
    }
    const QString raw = text ? std::move(*text) : _table.cell(row, chemistry.index, chemistry.column);
    if (!raw.isEmpty()) ++work.chemistry_populated[c];
    SettledReading settled = read_value(row, raw, chemistry.index, chemistry.net);
    ColumnNumberReading& reading = settled.reading;
    if (reads_codes() && !reading.record && is_missing_code_at(reading.number, chemistry.index, row)) {
        ++work.missing_codes[c];
        reading.number = std::numeric_limits<double>::quiet_NaN();
        work.step_values[c] = reading.number;
        work.step_present[c] = 1;
        if (chemistry.major != 0) work.chemistry_converted[c] = 0;
        if (chemistry.extra_slot >= 0) extra_at(sample, chemistry.extra_slot) = raw;
        return;
    }
    const bool coded = !raw.isEmpty() && std::isnan(reading.number) && !reading.record && !settled.refused
                       && !reading.ambiguous
                       && read_laboratory_code_cell(work, row, raw, chemistry.index, chemistry.net, settled);
    convert_record(chemistry.unit, reading.record);
    const double value = in_variable_unit(chemistry.unit, reading.number);
    work.step_values[c] = value;
    work.step_present[c] = 1;
    if (!settled.refused && !reading.record && !std::isnan(value) && !chemistry.net.bounds.possible(value))
        warn_kept_impossible(work, row, data_index, sample, c, raw, value);
    // A below-detection value is the rule's substitute, not a measure: the sum leaves it.
    if (chemistry.major != 0 && !reading.record && !std::isnan(value)) {
        const bool converted = chemistry.net.conversion.converts();
        work.chemistry_converted[c] = converted;
        work.major_upper += value;
        work.major_converted = work.major_converted || converted;
    } else if (chemistry.major != 0) {
        work.chemistry_converted[c] = 0;
    }
    if (chemistry.extra_slot >= 0) extra_at(sample, chemistry.extra_slot) = raw;
    if (reading.record) {
        count_censored(work, sample, chemistry.canonical, *reading.record, chemistry.column);
    } else if (!raw.isEmpty() && std::isnan(value) && !coded
               && writes_warning(work, chemistry_warning(c), row, unread_text(raw, settled),
                                 settled.refused ? FindingCode::ImpossibleRefused : FindingCode::InvalidValue)) {
        work.warnings->push_back(
            {row, chemistry_warning(c),
             settled.refused ? impossible_value_finding(false, data_index, chemistry.canonical, raw, sample.name,
                                                        settled.refused_value, chemistry.net.bounds)
                             : unread_value_warning(data_index, chemistry.canonical, raw, sample, reading)});
    }
}

ImportFinding DatasetBuilder::impossible_value_finding(bool kept, std::int64_t data_index, const QString& variable,
                                                      const QString& raw, const QString& sample, double value,
                                                      const ValueBounds& bounds) const
{
    const QString row = row_number(data_index);
    ImportFinding finding = row_finding(
        kept ? FindingCode::ImpossibleKept : FindingCode::ImpossibleRefused,
        kept ? QStringLiteral("Row %1: %2 value %3 for sample %4 is %5 %6, which no %2 value can be (more than %7 %8); "
                              "it was kept as written.")
             : QStringLiteral("Row %1: %2 value %3 for sample %4 reads as %5 %6, which no %2 value can be (more than "
                              "%7 %8); it is left missing."),
        {row, variable, quoted_text(raw), sample, format_general(value, 12), bounds.unit,
         format_general(bounds.most, 12), bounds.unit},
        data_index);
    finding.column = variable;
    // The sentence as the dataset's warnings have always said it.
    finding.said = warning_text(kept ? kept_impossible_warning(row, variable, raw, sample, value, bounds)
                                     : refused_value_warning(row, variable, raw, sample, value, bounds));
    return finding;
}

void DatasetBuilder::warn_kept_impossible(RowWork& work, std::size_t row, std::int64_t data_index, const Sample& sample,
                                          std::size_t column, const QString& raw, double value)
{
    const ChemistryColumn& chemistry = _chemistry_columns[column];
    if (!writes_warning(work, chemistry_warning(column), row, nullptr, FindingCode::ImpossibleKept)) return;
    work.warnings->push_back({row, chemistry_warning(column),
                              impossible_value_finding(true, data_index, chemistry.canonical, raw, sample.name, value,
                                                       chemistry.net.bounds)});
}

void DatasetBuilder::judge_major_oxides(RowWork& work, std::size_t row, std::int64_t data_index, const Sample& sample)
{
    // Iron once: FeO and Fe2O3 where the row gives either, else its total.
    double sum = 0.0;
    double iron_parts = 0.0;
    bool parts = false;
    std::optional<double> total;
    for (const std::size_t c : _major_oxide_columns) {
        const std::uint8_t major = _chemistry_columns[c].major;
        const double value = work.step_values[c];
        if (std::isnan(value)) continue;
        if (major == 1) sum += value;
        else if (major == 2) {
            iron_parts += value;
            parts = true;
        } else if (!total) {
            total = value;
        }
    }
    sum += parts ? iron_parts : total.value_or(0.0);
    if (!(sum > MAJOR_OXIDES_MOST)) return;
    // Figures written so (none converted) are kept as the laboratory wrote them, and the
    // row is named.
    if (!work.major_converted) {
        if (writes_warning(work, kRowSumWarning, row)) {
            ImportFinding kept = kept_row_sum_finding(row_number(data_index), sample.name, sum);
            kept.row = row_number_of(data_index);
            kept.last_row = kept.row;
            work.warnings->push_back({row, kRowSumWarning, table_finding(std::move(kept))});
        }
        return;
    }
    for (const std::size_t c : _major_oxide_columns) {
        const ChemistryColumn& chemistry = _chemistry_columns[c];
        if (!work.chemistry_converted[c] || std::isnan(work.step_values[c])) continue;
        work.step_values[c] = std::numeric_limits<double>::quiet_NaN();
        work.chemistry_converted[c] = 0;
        if (!writes_warning(work, chemistry_warning(c), row, nullptr, FindingCode::RowSumRefused)) continue;
        const std::size_t source = work.chemistry_source[c];
        const QString raw = source == 0 ? _table.cell(row, chemistry.index, chemistry.column)
                                        : _table.cell(row, chemistry.alternatives[source - 1].index,
                                                      chemistry.alternatives[source - 1].column);
        work.warnings->push_back({row, chemistry_warning(c),
                                  row_sentence(refused_row_sum_warning(row_number(data_index), chemistry.canonical,
                                                                       raw, sample.name, sum)),
                                  FindingCode::RowSumRefused});
    }
}

void DatasetBuilder::read_chemistry_of_columns(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample,
                                               std::size_t c)
{
    // The first column, in the order of the aliases, that holds a measured number
    // supplies the sample's value; failing that, the first that holds a below-detection
    // value (a limit says less than a measurement of another column); failing that, the
    // first that holds any text, which is then warned about as invalid.
    const ChemistryColumn& chemistry = _chemistry_columns[c];
    const std::size_t sources = 1 + chemistry.alternatives.size();
    std::optional<std::size_t> chosen;
    std::optional<std::size_t> first_text;
    std::optional<std::size_t> first_limit;
    QString chosen_raw;
    QString first_raw;
    QString limit_raw;
    double value = std::numeric_limits<double>::quiet_NaN();
    double limit_value = value;
    std::optional<ParsedCensoredValue> record;
    std::optional<ParsedCensoredValue> limit_record;
    SettledReading first_reading;
    bool first_coded = false;  // the first text is a laboratory's code, told by its column
    bool converted_value = false;  // converted from another unit, and no below-detection substitute
    for (std::size_t s = 0; s < sources; ++s) {
        const QString& column = s == 0 ? chemistry.column : chemistry.alternatives[s - 1].column;
        const int index = s == 0 ? chemistry.index : chemistry.alternatives[s - 1].index;
        const int slot = s == 0 ? chemistry.extra_slot : chemistry.alternatives[s - 1].extra_slot;
        const ColumnNet& net = s == 0 ? chemistry.net : chemistry.alternatives[s - 1].net;
        const std::optional<ColumnUnit>& unit = s == 0 ? chemistry.unit : chemistry.alternatives[s - 1].unit;
        if (slot < 0) {
            // Nothing to keep of this column's text: a plain number is read in place.
            if (chosen) continue;
            char separator = 0;
            if (const double number = _table.plain_figure(row, index, &separator);
                !std::isnan(number) && (separator == 0 || reads_as_decimal(index, separator))) {
                if (reads_codes() && separator == 0 && is_missing_code_at(number, index, row)) {
                    ++work.missing_codes[c];
                    continue;
                }
                const double converted = unit ? unit->apply(number) : number;
                if (!(separator != 0 || net.conversion.converts()) || net.bounds.possible(converted)) {
                    chosen = s;
                    value = converted;
                    converted_value = net.conversion.converts();
                    continue;
                }
            }
        }
        QString raw = _table.cell(row, index, column);
        if (slot >= 0) extra_at(sample, slot) = raw;
        if (raw.isEmpty() || chosen) continue;
        SettledReading reading = read_value(row, raw, index, net);
        if (reads_codes() && !reading.reading.record && is_missing_code_at(reading.reading.number, index, row)) {
            ++work.missing_codes[c];
            continue;
        }
        const bool coded = std::isnan(reading.reading.number) && !reading.reading.record && !reading.refused
                           && !reading.reading.ambiguous && read_laboratory_code_cell(work, row, raw, index, net, reading);
        if (reading.reading.record) {
            if (first_limit) continue;
            first_limit = s;
            limit_value = in_variable_unit(unit, reading.reading.number);
            convert_record(unit, reading.reading.record);
            limit_record = std::move(reading.reading.record);
            limit_raw = std::move(raw);
        } else if (!std::isnan(reading.reading.number)) {
            chosen = s;
            value = in_variable_unit(unit, reading.reading.number);
            converted_value = net.conversion.converts();
            chosen_raw = std::move(raw);
        } else if (!first_text) {
            first_text = s;
            first_coded = coded;
            first_raw = std::move(raw);
            first_reading = std::move(reading);
        }
    }
    if (!chosen && first_limit) {
        chosen = first_limit;
        value = limit_value;
        record = std::move(limit_record);
        chosen_raw = std::move(limit_raw);
    }
    if (!chosen && first_text) {
        chosen = first_text;
        chosen_raw = std::move(first_raw);
    }
    work.step_values[c] = value;
    work.step_present[c] = 1;
    work.chemistry_converted[c] = converted_value;
    if (!chosen) return;
    work.chemistry_source[c] = static_cast<std::uint8_t>(std::min<std::size_t>(*chosen, 255));
    if (chemistry.major != 0 && !std::isnan(value)) {
        work.major_upper += value;
        work.major_converted = work.major_converted || converted_value;
    }
    ++work.chemistry_populated[c];
    ++work.supplied[chemistry.supplied_slot + *chosen];
    const QString& column = *chosen == 0 ? chemistry.column : chemistry.alternatives[*chosen - 1].column;
    if (record) {
        count_censored(work, sample, chemistry.canonical, *record, column);
    } else if (std::isnan(value) && !(first_coded && *chosen == *first_text)
               && writes_warning(work, chemistry_warning(c), row, unread_text(chosen_raw, first_reading),
                                 first_reading.refused ? FindingCode::ImpossibleRefused : FindingCode::InvalidValue)) {
        const ColumnNet& net = *chosen == 0 ? chemistry.net : chemistry.alternatives[*chosen - 1].net;
        work.warnings->push_back(
            {row, chemistry_warning(c),
             first_reading.refused
                 ? impossible_value_finding(false, data_index, chemistry.canonical, chosen_raw, sample.name,
                                            first_reading.refused_value, net.bounds)
                 : unread_value_warning(data_index, chemistry.canonical, chosen_raw, sample, first_reading.reading)});
    }
}

void DatasetBuilder::read_fields(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample)
{
    for (std::size_t f = 0; f < _text_fields.size(); ++f) {
        const FieldColumn& text = _text_fields[f];
        QString value = _table.cell_shared(row, text.index, text.header, work.text_caches[f], *_shared_texts[f]);
        if (text.text) sample.*text.text = std::move(value);
    }
    for (std::size_t f = 0; f < _coordinate_fields.size(); ++f) {
        const FieldColumn& coordinate_column = _coordinate_fields[f];
        const QString& field = coordinate_column.field;
        const QString raw = _table.cell(row, coordinate_column.index, coordinate_column.header);
        // Coordinates are plain numbers: a below-detection text is no position.
        const double number = parse_plain_number(raw);
        const std::optional<double> coordinate = std::isnan(number) ? std::nullopt : std::optional<double>(number);
        // A file's mark of no value ("NA", a pair of quotes) is no position, told once with
        // the column's other marks, never as a value that could not be read.
        if (!raw.isEmpty() && std::isnan(number) && coordinate_gives_no_value(work, row, raw, coordinate_column.index)) {
            if (coordinate_column.coordinate) sample.*coordinate_column.coordinate = std::nullopt;
            continue;
        }
        if (!raw.isEmpty() && std::isnan(number) && writes_warning(work, coordinate_warning(f), row, &raw))
            work.warnings->push_back(
                {row, coordinate_warning(f), invalid_value_finding(data_index, field, raw, sample.name, true)});
        if (coordinate_column.coordinate) sample.*coordinate_column.coordinate = coordinate;
    }
}

bool DatasetBuilder::read_family_cell(RowWork& work, std::size_t row, std::size_t k, const QString& raw,
                                      double& value, Sample& sample)
{
    const auto [limit_at, uncertainty_at] = _other_family[k];
    static const ColumnNet unjudged;
    const auto figure_at = [&](int at) {
        if (at < 0 || cell_is_empty(row, at)) return std::numeric_limits<double>::quiet_NaN();
        const double plain = plain_number(row, at);
        if (!std::isnan(plain)) return plain;
        return read_value(row, trimmed(_table.cell(row, at, _table.keys()[at])), at, unjudged).reading.number;
    };
    // A 0 beside an uncertainty of its own is the instrument's word for an element it did
    // not detect (the uncertainty the size of its limit), not a measured 0.
    // A road that hands its cells on as texts reads the 0 from its text.
    const QString text = trimmed(raw);
    double number = value;
    if (std::isnan(number) && !text.isEmpty() && !text.startsWith(u'<'))
        number = read_value(row, text, _other_columns[k].second, unjudged).reading.number;
    if (number == 0.0 && uncertainty_at >= 0) {
        if (const double beside = figure_at(uncertainty_at); std::isfinite(beside) && beside > 0.0) {
            value = std::numeric_limits<double>::quiet_NaN();
            ++work.family_zeros[k];
            return true;
        }
        return false;
    }
    if (!std::isnan(value) || raw.isEmpty()) return false;
    // "<LOD" where the limit stands beside it (its limit's column, else its uncertainty's,
    // which an instrument fills with the limit where it detects nothing): below detection
    // at that limit.
    if (!text.startsWith(u'<') || std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) return false;
    double limit = figure_at(limit_at);
    if (!(std::isfinite(limit) && limit > 0.0)) limit = figure_at(uncertainty_at);
    if (!(std::isfinite(limit) && limit > 0.0)) return false;
    SettledReading reading = read_value(row, QStringLiteral("<") + QString::number(limit, 'g', 17), -1, unjudged);
    if (!reading.reading.record) return false;
    reading.reading.record->raw_text = text;
    const std::optional<ColumnUnit>& unit = other_unit(k);
    convert_record(unit, reading.reading.record);
    value = in_variable_unit(unit, reading.reading.number);
    count_censored(work, sample, _other_names[k], *reading.reading.record, _other_names[k]);
    ++work.family_limits[k];
    return true;
}

void DatasetBuilder::read_other_columns(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample)
{
    for (std::size_t k = 0; k < _other_columns.size(); ++k) {
        const QString& column = _other_names[k];
        // The last reading of this cell: it moves on into the sample's extra values.
        QString raw = _other_takes[k] ? _table.take(row, _other_columns[k].second, _other_columns[k].first)
                                      : _table.cell(row, _other_columns[k].second, _other_columns[k].first);
        if (!raw.isEmpty()) ++work.other_populated[k];
        // A plain number read in place is what the text reads as, and no below-detection
        // record.
        const std::optional<ColumnUnit>& unit = other_unit(k);
        double value = in_variable_unit(unit, plain_number(row, _other_columns[k].second));
        bool read = false;
        if (!_other_family.empty() && (_other_family[k].first >= 0 || _other_family[k].second >= 0))
            read = read_family_cell(work, row, k, raw, value, sample);
        // An element's column, or a variable's kept apart, reads the table's code for no
        // value as none, as the variables' columns do.
        if (!_other_reads_codes.empty() && _other_reads_codes[k] && !raw.isEmpty()
            && is_missing_code_at(parse_number(trim_text(raw)), _other_columns[k].second, row)) {
            ++work.other_missing_codes[k];
            work.step_values[_other_step + k] = std::numeric_limits<double>::quiet_NaN();
            work.step_present[_other_step + k] = 0;
            extra_at(sample, _other_extra_slots[k]) = std::move(raw);
            continue;
        }
        if (std::isnan(value) && !read) {
            static const ColumnNet unjudged;
            SettledReading reading = read_value(row, raw, _other_columns[k].second, unjudged);
            // Only a column of chemistry holds a laboratory's codes: a well named "#12"
            // is a name.
            if (!raw.isEmpty() && std::isnan(reading.reading.number) && !reading.reading.record && !reading.refused
                && !reading.reading.ambiguous
                && std::binary_search(_chemistry_positions.begin(), _chemistry_positions.end(),
                                      _other_columns[k].second))
                read_laboratory_code_cell(work, row, raw, _other_columns[k].second, unjudged, reading);
            convert_record(unit, reading.reading.record);
            value = in_variable_unit(unit, reading.reading.number);
            // A figure written with another unit than its header's is not read: said as
            // a value a variable's column does not read is.
            bool other_unit = false;
            if (std::isnan(value) && !reading.reading.record
                && !figure_in_its_columns_unit(raw, _other_columns[k].second, &other_unit) && other_unit
                && writes_warning(work, other_warning(k), row, &raw))
                work.warnings->push_back(
                    {row, other_warning(k), invalid_value_finding(data_index, _other_names[k], raw, sample.name)});
            if (reading.reading.record) count_censored(work, sample, column, *reading.reading.record, column);
        }
        work.step_values[_other_step + k] = value;
        work.step_present[_other_step + k] = !raw.isEmpty() && !std::isnan(value) && !_other_distance[k];
        if (!raw.isEmpty() && raw.size() <= 32 && raw == work.last_other_text) raw = work.last_other_text;
        else if (!raw.isEmpty() && raw.size() <= 32) work.last_other_text = raw;
        extra_at(sample, _other_extra_slots[k]) = std::move(raw);
    }
}

PresencePattern& DatasetBuilder::presence_pattern(RowWork& work)
{
    std::vector<PresencePattern>& patterns = work.patterns;
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        if (patterns[p].present != work.step_present) continue;
        if (p != 0) std::rotate(patterns.begin(), patterns.begin() + static_cast<std::ptrdiff_t>(p),
                                patterns.begin() + static_cast<std::ptrdiff_t>(p) + 1);
        return patterns.front();
    }
    // The stores of the present steps replayed once: an assigning step replaces the
    // value, any other keeps an earlier one (a recognised canonical name is never
    // overwritten), so each key's value comes from its last assigning step, or else
    // from its first.
    PresencePattern pattern;
    pattern.present = work.step_present;
    std::vector<int> slots(_steps.size(), -1);
    SmallOrderedMap<QString, double> map;
    map.reserve(static_cast<std::size_t>(std::count(work.step_present.begin(), work.step_present.end(), char(1))));
    std::vector<std::size_t> deciding_step;
    for (std::size_t s = 0; s < _steps.size(); ++s) {
        if (!work.step_present[s]) continue;
        if (work.step_keys[s].is_null()) work.step_keys[s] = SharedKey(_steps[s].key);
        const auto [it, inserted] = map.try_emplace(work.step_keys[s], 0.0);
        const auto position = static_cast<std::size_t>(it - map.begin());
        if (inserted) deciding_step.push_back(s);
        else if (_steps[s].assign) deciding_step[position] = s;
    }
    for (std::size_t position = 0; position < deciding_step.size(); ++position)
        slots[deciding_step[position]] = static_cast<int>(position);
    for (std::size_t s = 0; s < _steps.size(); ++s) {
        if (slots[s] < 0) continue;
        const auto slot = static_cast<std::size_t>(slots[s]);
        if (!pattern.runs.empty() && pattern.runs.back().step + pattern.runs.back().count == s
            && pattern.runs.back().slot + pattern.runs.back().count == slot)
            ++pattern.runs.back().count;
        else
            pattern.runs.push_back({s, slot, 1});
    }
    // Every sample of the pattern copies this map: its numbers, a reference to its one
    // list of names, and its stamp, which tells that they hold the same names.
    pattern.copies.adopt(std::move(map));
    // A few patterns are kept: files mostly repeat one or two.
    constexpr std::size_t kKeptPatterns = 8;
    if (patterns.size() == kKeptPatterns) patterns.pop_back();
    patterns.insert(patterns.begin(), std::move(pattern));
    return patterns.front();
}

void DatasetBuilder::store_chemistry(RowWork& work, Sample& sample)
{
    PresencePattern& pattern = presence_pattern(work);
    sample.chemistry = pattern.copies.copy(&*work.pool);
    if (sample.chemistry.empty()) return;
    double* const values = sample.chemistry.begin().value_address();
    for (const PresencePattern::Run& run : pattern.runs)
        std::copy_n(work.step_values.data() + run.step, run.count, values + run.slot);
}

}  // namespace detail

}  // namespace varonite
