#include "data_io/builder/row_units_column.h"

#include "core/text_utils.h"
#include "data_io/builder/cell_table.h"
#include "data_io/builder/row_rules.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/recognition/column_units.h"
#include "data_io/vocabulary/instrument_families.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace varonite::detail {

namespace {

// A unit (as canonical_unit names it) as a kind and how many of the kind's reference
// unit one of it is: an amount per volume by mg/L, a mass fraction by ppm. None for a
// unit of no such kind (a molar amount, which converts by each variable's mass; a
// conductivity).
std::optional<std::pair<int, double>> unit_scale(const QString& canonical)
{
    static const QHash<QString, std::pair<int, double>> scales{
        {QStringLiteral("g/L"), {0, 1e3}},       {QStringLiteral("mg/L"), {0, 1.0}},
        {QStringLiteral("\u00b5g/L"), {0, 1e-3}}, {QStringLiteral("ng/L"), {0, 1e-6}},
        {QStringLiteral("%"), {1, 1e4}},         {QStringLiteral("wt.%"), {1, 1e4}},
        {QStringLiteral("ppm"), {1, 1.0}},       {QStringLiteral("mg/kg"), {1, 1.0}},
        {QStringLiteral("\u00b5g/g"), {1, 1.0}}, {QStringLiteral("ppb"), {1, 1e-3}},
        {QStringLiteral("\u00b5g/kg"), {1, 1e-3}}, {QStringLiteral("ng/g"), {1, 1e-3}}};
    const auto found = scales.constFind(canonical);
    if (found == scales.constEnd()) return std::nullopt;
    return *found;
}

bool holds_a_digit(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

bool heads_row_units(const QString& header)
{
    const QString text = trim_text(header);
    // A header of another length than every name is none of them (a million columns are
    // passed over by their lengths).
    for (const char* name : units_column_headers()) {
        const QLatin1StringView written(name);
        if (text.size() == written.size() && text.compare(written, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString figures_without_unit_key(const QString& column) { return column + QStringLiteral(" (unit not given)"); }

std::optional<QString> scaled_figure(const QString& text, double factor)
{
    // A sign of a limit or a range before the figure, a laboratory's flag after it ("45.2
    // J"): both kept as they stand.
    static const QRegularExpression figure(
        QStringLiteral("^([<>]=?\\s*)?([-+]?(?:\\d+(?:[.,]\\d*)?|[.,]\\d+)(?:[eE][-+]?\\d+)?)(\\s+[A-Za-z]{1,3})?$"));
    const QRegularExpressionMatch match = figure.match(trim_text(text));
    // A unit after the figure ("120 ppb") is the cell's own, no flag: not scaled blind.
    if (!match.hasMatch() || (match.hasCaptured(3) && is_unit_text(trim_text(match.captured(3)))))
        return std::nullopt;
    QString digits = match.captured(2);
    // One comma and no point is a decimal comma; a comma beside a point, or two, group
    // thousands, which a cell's text alone cannot tell from decimals: left unread.
    const bool comma = digits.contains(u',');
    if (comma && (digits.count(u',') > 1 || digits.contains(u'.'))) return std::nullopt;
    if (comma) digits.replace(u',', u'.');
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    QString written = QString::number(value * factor, 'g', 12);
    if (comma) written.replace(u'.', u',');
    return match.captured(1) + written + match.captured(3);
}

std::optional<RowUnitsPlan> plan_row_units(const CellTable& table, int position, const std::vector<int>& figure_positions,
                                           std::size_t from, bool in_water,
                                           const std::function<std::int64_t(std::size_t)>& row_number)
{
    // A water's mass fraction below a per cent is its amount per litre by a density of 1
    // kg/L: ppm as mg/L, ppb as µg/L.
    const auto scale_of = [&](const QString& canonical) -> std::optional<std::pair<int, double>> {
        std::optional<std::pair<int, double>> scale = unit_scale(canonical);
        if (in_water && scale && scale->first == 1 && scale->second <= 1.0) scale->first = 0;
        return scale;
    };
    const auto by_mass = [](const QString& canonical) {
        const std::optional<std::pair<int, double>> scale = unit_scale(canonical);
        return scale && scale->first == 1;
    };
    if (position < 0 || figure_positions.empty()) return std::nullopt;
    const QStringList& keys = table.keys();
    const auto text_at = [&](std::size_t row, int column) { return trim_text(table.cell(row, column, keys[column])); };
    const auto holds_figures = [&](std::size_t row) {
        for (const int column : figure_positions) {
            const QString text = text_at(row, column);
            if (!text.isEmpty() && holds_a_digit(text)) return true;
        }
        return false;
    };
    // Each row's unit as written; the units in the order rows first give them, with
    // their rows.
    std::vector<QString> written(table.size());
    std::vector<std::pair<QString, std::int64_t>> units;
    QHash<QString, std::size_t> unit_index;
    // Each text the column writes, read once: whether it is a unit, and which.
    QHash<QString, std::optional<QString>> read_texts;
    const auto unit_of = [&](const QString& text) -> std::optional<QString> {
        auto known = read_texts.constFind(text);
        if (known == read_texts.constEnd())
            known = read_texts.insert(text, reads_as_unit(text) || is_unit_text(text) ? std::optional(canonical_unit(text))
                                                                                    : std::nullopt);
        return *known;
    };
    std::int64_t filled = 0;
    std::int64_t reading_as_units = 0;
    for (std::size_t row = from; row < table.size(); ++row) {
        const QString text = text_at(row, position);
        if (text.isEmpty()) continue;
        ++filled;
        const std::optional<QString> read = unit_of(text);
        if (!read) continue;
        ++reading_as_units;
        written[row] = text;
        const QString& canonical = *read;
        const auto known = unit_index.constFind(canonical);
        if (known == unit_index.constEnd()) {
            unit_index.insert(canonical, units.size());
            units.emplace_back(text, 1);
        } else {
            ++units[*known].second;
        }
    }
    // A column of units: two rows at least give one, and half its filled cells at least
    // are units (a column of a rock's units, "Upper basalt", is none; a row's "see note"
    // among units is a row of no known unit). The unit most rows give is the figures'
    // even where no other converts to it ("meq/L" on every row, which the builder reads
    // as a units row's).
    if (reading_as_units < 2 || 2 * reading_as_units < filled) return std::nullopt;
    const auto most = std::max_element(units.begin(), units.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const QString main = canonical_unit(most->first);
    const std::optional<std::pair<int, double>> main_scale = scale_of(main);

    RowUnitsPlan plan;
    plan.reading.column = keys[position];
    plan.reading.unit = most->first;
    for (const int column : figure_positions) plan.reading.columns.append(keys[column]);
    plan.factors.assign(table.size(), 1.0);
    for (std::size_t row = from; row < table.size(); ++row) {
        if (!holds_figures(row)) continue;
        if (!written[row].isEmpty() && *unit_of(written[row]) == main) continue;
        const std::optional<std::pair<int, double>> scale =
            written[row].isEmpty() ? std::nullopt : scale_of(*unit_of(written[row]));
        if (!scale || !main_scale || scale->first != main_scale->first) {
            plan.factors[row] = std::nullopt;
            plan.reading.unknown_rows.push_back(row_number(row));
            plan.one_unit = false;
            continue;
        }
        const double factor = scale->second / main_scale->second;
        // A figure the row writes so that it cannot be scaled ("1.234,5") is no figure in
        // the table's unit either: the row's figures are kept apart as an unknown unit's.
        const bool scales = std::all_of(figure_positions.begin(), figure_positions.end(), [&](int column) {
            const QString text = text_at(row, column);
            return text.isEmpty() || !holds_a_digit(text) || reads_as_missing_value(text) || scaled_figure(text, factor);
        });
        if (!scales) {
            plan.factors[row] = std::nullopt;
            plan.reading.unknown_rows.push_back(row_number(row));
            plan.one_unit = false;
            continue;
        }
        plan.factors[row] = factor;
        if (by_mass(*unit_of(written[row])) != by_mass(main)) ++plan.reading.rows_by_density;
        ++plan.reading.converted_rows;
        plan.one_unit = false;
    }
    if (plan.reading.converted_rows > 0) {
        std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        plan.reading.rows_by_unit = std::move(units);
    }
    return plan;
}

TextTable table_in_one_unit(const CellTable& table, const std::vector<int>& figure_positions, RowUnitsPlan& plan)
{
    const QStringList& keys = table.keys();
    const std::size_t width = static_cast<std::size_t>(keys.size());
    // The figures of a row of no known unit, by column: a column of their own only where
    // such a row gives one.
    std::vector<int> apart_of(width, -1);
    TextTable out;
    out.columns = keys;
    for (const int column : figure_positions) {
        bool held = false;
        for (std::size_t row = 0; row < table.size() && !held; ++row)
            held = !plan.factors[row] && !trim_text(table.cell(row, column, keys[column])).isEmpty();
        if (!held) continue;
        apart_of[static_cast<std::size_t>(column)] = static_cast<int>(out.columns.size());
        QString key = figures_without_unit_key(trim_text(keys[column]));
        while (out.columns.contains(key)) key += u'_';
        out.columns.append(key);
        plan.reading.apart.emplace_back(key, keys[column]);
    }
    const std::size_t out_width = static_cast<std::size_t>(out.columns.size());
    std::vector<char> figures(width, 0);
    for (const int column : figure_positions) figures[static_cast<std::size_t>(column)] = 1;
    out.rows = table.size();
    out.cells.resize(out.rows * out_width);
    for (std::size_t row = 0; row < table.size(); ++row) {
        QString* cells = out.cells.data() + row * out_width;
        const std::optional<double>& factor = plan.factors[row];
        for (std::size_t c = 0; c < width; ++c) {
            QString text = table.cell(row, static_cast<int>(c), keys[static_cast<qsizetype>(c)]);
            if (figures[c] && !factor) {
                if (apart_of[c] >= 0) cells[apart_of[c]] = std::move(text);
                continue;
            }
            if (figures[c] && *factor != 1.0 && holds_a_digit(text))
                if (std::optional<QString> scaled = scaled_figure(text, *factor)) text = std::move(*scaled);
            cells[c] = std::move(text);
        }
    }
    return out;
}

}  // namespace varonite::detail
