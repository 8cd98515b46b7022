// A wide table's column that gives each row's unit, read as the unit of the row's
// figures (builder/row_units_column): which columns it is the unit of, and what the
// report says of it.

#include "data_io/builder/dataset_builder_detail.h"
#include "data_io/builder/row_units_column.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/recognition/column_units.h"

namespace varonite {

namespace detail {

namespace {

QString listed_columns(const QStringList& columns)
{
    constexpr qsizetype kNamed = 6;
    return quoted_first(columns, kNamed);
}

QString listed_rows(const std::vector<std::int64_t>& rows)
{
    constexpr std::size_t kNamed = 5;
    QStringList named;
    for (std::size_t i = 0; i < rows.size() && i < kNamed; ++i) named.append(QString::number(rows[i]));
    return named.join(QStringLiteral(", ")) + (rows.size() > kNamed ? QStringLiteral(", \u2026") : QString());
}

}  // namespace

bool DatasetBuilder::read_row_units_column()
{
    if (_arguments.rows_in_one_unit) {
        take_row_units(*_arguments.rows_in_one_unit);
        return false;
    }
    // An instrument's export reads its units column with its families.
    if (!_families.empty()) return false;
    const QStringList& keys = _table.keys();
    int position = -1;
    for (qsizetype k = 0; k < keys.size() && position < 0; ++k)
        if (heads_row_units(shown_header(trimmed(keys[k])))) position = static_cast<int>(k);
    if (position < 0) return false;
    // The figures a row's unit is the unit of: every variable's and element's column
    // whose header, units row or recipe gives no unit of its own, of a variable read in
    // an amount (no pH, no ratio).
    std::vector<int> figures;
    std::vector<int> oxides;
    const auto stated = [&](const QString& header) {
        if (_column_map.units.find(header) != _column_map.units.end() || _row_units.find(header) != _row_units.end()
            || _element_row_units.find(header) != _element_row_units.end() || unit_of_unit_form(shown_header(header)))
            return true;
        const auto given = _arguments.column_units.find(header);
        return given != _arguments.column_units.end() && !trimmed(given->second).isEmpty();
    };
    // A water's sulfate and silica are its amounts, as its other ions are.
    const bool water = is_water_table(_column_map);
    bool rock_oxides = false;
    const auto add_variable = [&](const QString& canonical, const QString& header) {
        const bool oxide = detail::is_oxide(canonical) && !water && !water_species(canonical);
        rock_oxides = rock_oxides || oxide;
        const int at = _table.column(header);
        if (at < 0 || at == position || stated(header)) return;
        if (const QString read_in = column_unit(canonical, kPpm).variable_unit;
            read_in != kPpm && read_in != kMgPerLitre && read_in != kWtPercent)
            return;
        (oxide ? oxides : figures).push_back(at);
    };
    for (const auto& [canonical, header] : _column_map.chemistry) add_variable(canonical, header);
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives)
        for (const QString& header : headers) add_variable(canonical, header);
    for (auto element = _element_headers.constBegin(); element != _element_headers.constEnd(); ++element) {
        if (element->unit || element->bare_capitals || stated(element.key())) continue;
        const int at = _table.column(element.key());
        if (at < 0 || at == position) continue;
        (element->oxide && !water ? oxides : figures).push_back(at);
    }
    std::vector<int> all = figures;
    all.insert(all.end(), oxides.begin(), oxides.end());
    std::sort(all.begin(), all.end());
    const auto row_number = [&](std::size_t row) { return row_number_of(static_cast<std::int64_t>(row) + 1); };
    std::optional<RowUnitsPlan> plan = plan_row_units(_table, position, all, 0, water, row_number);
    // A table whose rows most give an amount per litre is a water's (no rock is weighed by
    // the litre), anions or none: its ppm and mg/kg rows are its mg/L and µg/L ones, by a
    // density of 1 kg/L, as its columns would be read.
    if (plan && !water && !rock_oxides && !plan->one_unit && chemistry_given_per_litre({plan->reading.unit}))
        plan = plan_row_units(_table, position, all, 0, true, row_number);
    // Beside a rock's oxides (their unit stated or not), a per cent is theirs and a
    // smaller unit the trace elements'.
    if (plan && rock_oxides) {
        const QString main = canonical_unit(plan->reading.unit);
        const std::vector<int>& taken = main == u"%" || main == kWtPercent ? oxides : figures;
        if (taken.size() != all.size()) {
            all = taken;
            std::sort(all.begin(), all.end());
            plan = plan_row_units(_table, position, all, 0, water, row_number);
        }
    }
    if (!plan) return false;
    // Rows whose figures stand as they are (one unit, or a water's ppm beside its mg/L)
    // need no second reading.
    if (plan->one_unit || std::all_of(plan->factors.begin(), plan->factors.end(),
                                      [](const std::optional<double>& factor) { return factor == 1.0; })) {
        take_row_units(plan->reading);
        return false;
    }
    // Rows in several units: the table is read again, each row's figures in one unit.
    TextTable table = table_in_one_unit(_table, all, *plan);
    _table_in_one_unit.emplace(std::move(table), std::move(plan->reading));
    return true;
}

void DatasetBuilder::take_row_units(const RowUnitsReading& reading)
{
    // The figures of rows of no known unit are no variable's, whatever their headers read as.
    for (const auto& [key, of] : reading.apart) {
        for (auto variable = _column_map.chemistry.begin(); variable != _column_map.chemistry.end();) {
            if (variable->second == key) variable = _column_map.chemistry.erase(variable);
            else ++variable;
        }
        for (auto variable = _column_map.chemistry_alternatives.begin();
             variable != _column_map.chemistry_alternatives.end(); ++variable)
            if (variable->second.contains(key)) {
                QStringList headers = variable->second;
                headers.removeAll(key);
                variable.value() = std::move(headers);
            }
        _column_map.units.erase(key);
        _element_headers.remove(key);
    }
    QStringList read;
    for (const QString& column : reading.columns) {
        const QString header = trimmed(column);
        if (_element_headers.contains(header)) _element_row_units.insert_or_assign(header, reading.unit);
        else _row_units.insert_or_assign(header, reading.unit);
        read.append(shown_header(header));
    }
    const QString units_column = quoted_text(shown_header(trimmed(reading.column)));
    if (reading.rows_by_unit.empty()) {
        warn(QStringLiteral("Units taken from column %1, which gives the unit of every row (%2): the figures of columns "
                            "%3 were read in it.")
                 .arg(units_column, reading.unit, listed_columns(read)));
    } else {
        QStringList units;
        for (const auto& [unit, rows] : reading.rows_by_unit) units.append(unit);
        warn(QStringLiteral("Units taken from column %1, which gives each row's unit (%2): the figures of columns %3 "
                            "were read in %4, those of %5 row(s) given in another unit converted to it.")
                 .arg(units_column, units.join(QStringLiteral(", ")), listed_columns(read), reading.unit,
                      grouped_digits(reading.converted_rows)));
    }
    if (reading.rows_by_density > 0)
        warn(QStringLiteral("Units taken from column %1: %2 row(s) give a water's amount per mass where most give one "
                            "per litre, or the other way: they were read alike, taking its density as 1 kg/L.")
                 .arg(units_column, grouped_digits(reading.rows_by_density)));
    if (!reading.unknown_rows.empty()) {
        QStringList apart;
        for (const auto& [key, of] : reading.apart) apart.append(shown_header(trimmed(of)));
        warn(QStringLiteral("Units taken from column %1: %2 row(s) give there no unit their figures convert from to %3 "
                            "(rows %4), and their figures of columns %5 were kept under their own headers with "
                            "\"(unit not given)\", never read in a unit the row does not give.")
                 .arg(units_column, grouped_digits(static_cast<std::int64_t>(reading.unknown_rows.size())), reading.unit,
                      listed_rows(reading.unknown_rows), listed_columns(apart)));
    }
}

}  // namespace detail

}  // namespace varonite
