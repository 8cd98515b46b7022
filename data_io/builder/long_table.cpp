#include "data_io/builder/long_table.h"

#include "core/text_utils.h"
#include "data_io/builder/cell_table.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/recognition/column_units.h"
#include "data_io/vocabulary/long_table_columns.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace varonite::detail {

namespace {

// The names of a list, the first few, for a warning.
QString first_names(const QStringList& names)
{
    constexpr qsizetype kNamed = 4;
    return quoted_first(names, kNamed);
}

// How many of a unit's figures one of the reference unit of its kind is: an amount per
// volume by mg/L, a mass fraction by ppm. None for a unit of no such kind.
std::optional<std::pair<int, double>> unit_scale(const QString& unit)
{
    static const QHash<QString, std::pair<int, double>> scales{
        {QStringLiteral("g/L"), {0, 1e3}},     {QStringLiteral("mg/L"), {0, 1.0}},  {QStringLiteral("\u00b5g/L"), {0, 1e-3}},
        {QStringLiteral("ng/L"), {0, 1e-6}},   {QStringLiteral("ppm"), {1, 1.0}},   {QStringLiteral("mg/kg"), {1, 1.0}},
        {QStringLiteral("\u00b5g/g"), {1, 1.0}}, {QStringLiteral("ppb"), {1, 1e-3}}, {QStringLiteral("\u00b5g/kg"), {1, 1e-3}},
        {QStringLiteral("ng/g"), {1, 1e-3}}};
    const auto found = scales.constFind(canonical_unit(trim_text(unit)));
    if (found == scales.constEnd()) return std::nullopt;
    return *found;
}

// A figure, or a limit ("<0.5"), written in `from`, as written in `to`; none where the
// text is no figure or the units are not of one kind.
std::optional<QString> figure_in_unit(const QString& text, const QString& from, const QString& to)
{
    const std::optional<std::pair<int, double>> a = unit_scale(from);
    const std::optional<std::pair<int, double>> b = unit_scale(to);
    if (!a || !b || a->first != b->first) return std::nullopt;
    QString figure = trim_text(text);
    const bool limit = figure.startsWith(u'<');
    if (limit) figure = trim_text(figure.mid(1));
    const double value = parse_plain_number(figure);
    if (std::isnan(value)) return std::nullopt;
    const QString converted = QString::number(value * a->second / b->second, 'g', 15);
    return limit ? QStringLiteral("<") + converted : converted;
}

// A figure as a cell writes it, with a decimal point or comma ("0.005", "6,85").
bool written_as_figure(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
    qsizetype digits = 0;
    while (i < n && text[i].isDigit()) ++i, ++digits;
    if (i < n && (text[i] == u'.' || text[i] == u',')) {
        ++i;
        while (i < n && text[i].isDigit()) ++i, ++digits;
    }
    if (digits > 0 && i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
        const qsizetype from = i;
        while (i < n && text[i].isDigit()) ++i;
        if (i == from) return false;
    }
    return digits > 0 && i == n;
}

// A figure as a limit is written: "<" before it, an exponent's figure written out (a
// workbook's number cell "9.99999977648258E-03" is "0.00999999977648258"), which every
// reading of a limit reads.
QString below(const QString& figure)
{
    if (figure.contains(u'e') || figure.contains(u'E')) {
        const double value = parse_plain_number(figure);
        if (!std::isnan(value)) return QStringLiteral("<") + QString::number(value, 'g', 15);
    }
    return QStringLiteral("<") + figure;
}

bool says_not_detected(const QString& condition)
{
    const QString text = trim_text(condition).toCaseFolded();
    if (text.isEmpty()) return false;
    for (const char16_t* words : long_table_vocabulary().not_detected_words)
        if (text.contains(QString::fromUtf16(words))) return true;
    return false;
}

}  // namespace

std::optional<LongTableColumns> long_table_of(const CellTable& table,
                                              const std::function<QString(const QString&)>& shown)
{
    const QStringList& keys = table.keys();
    QStringList header;
    header.reserve(keys.size());
    for (const QString& key : keys) header.append(trimmed(shown(trimmed(key))));
    LongTableRecords records;
    records.rows = table.size();
    records.text = [&](std::size_t row, qsizetype column) { return table.cell(row, static_cast<int>(column), keys[column]); };
    std::optional<LongTableColumns> columns = long_table_layout(header, records);
    if (!columns) return columns;
    // Each role by the column's key.
    const auto key_of = [&](const QString& text) {
        const qsizetype at = header.indexOf(text);
        return at >= 0 ? trimmed(keys[at]) : text;
    };
    const auto keyed = [&](std::optional<QString>& role) {
        if (role) role = key_of(*role);
    };
    columns->analyte = key_of(columns->analyte);
    columns->result = key_of(columns->result);
    for (std::optional<QString>* role :
         {&columns->unit, &columns->sample, &columns->site, &columns->date, &columns->time, &columns->depth,
          &columns->fraction, &columns->detection_condition, &columns->detection_limit, &columns->detection_limit_unit,
          &columns->qualifier})
        keyed(*role);
    return columns;
}

std::optional<LongTablePivot> pivot_long_table(const CellTable& table, const LongTableColumns& columns,
                                               const std::function<std::int64_t(std::size_t)>& row_number,
                                               const std::function<QString(const QString&)>& shown, QString& why)
{
    const QString analyte_words = quoted_text(shown(columns.analyte));
    const QString result_words = quoted_text(shown(columns.result));
    const QStringList& keys = table.keys();
    const auto position_of = [&](const QString& header) {
        for (qsizetype k = 0; k < keys.size(); ++k)
            if (trimmed(keys[k]) == header) return static_cast<int>(k);
        return -1;
    };
    const int analyte = position_of(columns.analyte);
    const int result = position_of(columns.result);
    const int unit = columns.unit ? position_of(*columns.unit) : -1;
    int sample = columns.sample ? position_of(*columns.sample) : -1;
    const int site = columns.site ? position_of(*columns.site) : -1;
    const int date = columns.date ? position_of(*columns.date) : -1;
    const int time = columns.time ? position_of(*columns.time) : -1;
    const int depth = columns.depth ? position_of(*columns.depth) : -1;
    const int fraction = columns.fraction ? position_of(*columns.fraction) : -1;
    const int condition = columns.detection_condition ? position_of(*columns.detection_condition) : -1;
    const int limit = columns.detection_limit ? position_of(*columns.detection_limit) : -1;
    const int limit_unit = columns.detection_limit_unit ? position_of(*columns.detection_limit_unit) : -1;
    const int qualifier = columns.qualifier ? position_of(*columns.qualifier) : -1;
    if (analyte < 0 || result < 0) return std::nullopt;
    QString sample_words = sample >= 0 ? quoted_text(shown(*columns.sample)) : QString();
    if (sample < 0 && site >= 0) sample_words = quoted_text(shown(*columns.site));
    else if (sample < 0 && date >= 0) sample_words = quoted_text(shown(*columns.date));
    // Without a column of the samples, a visit is one: the site with its date, with its
    // time where the site was visited twice a day, with its depth where a visit gave
    // several depths; the site alone where it was visited once; the date alone where
    // the table names no site (a survey of one site).
    const bool by_visits = sample < 0 && date >= 0;
    bool name_date = site < 0;
    bool name_time = false;
    bool name_depth = false;
    const QChar apart(0x1f);
    const auto text_at = [&](std::size_t row, int column) {
        return column >= 0 ? trim_text(table.cell(row, column, keys[column])) : QString();
    };
    if (by_visits) {
        QHash<QString, QString> date_of_site;
        QHash<QString, QString> time_of_day;
        QHash<QString, QString> depth_of_visit;
        for (std::size_t row = 0; row < table.size(); ++row) {
            const QString where = text_at(row, site);
            const QString when = text_at(row, date);
            if (site >= 0 && where.isEmpty()) continue;
            if (site >= 0) {
                const auto known = date_of_site.constFind(where);
                if (known == date_of_site.constEnd()) date_of_site.insert(where, when);
                else if (*known != when) name_date = true;
            }
            const QString day = where + apart + when;
            const QString at = text_at(row, time);
            if (time >= 0) {
                const auto seen = time_of_day.constFind(day);
                if (seen == time_of_day.constEnd()) time_of_day.insert(day, at);
                else if (*seen != at) name_time = true;
            }
            if (depth >= 0) {
                const QString visit = day + apart + at;
                const QString down = text_at(row, depth);
                const auto seen = depth_of_visit.constFind(visit);
                if (seen == depth_of_visit.constEnd()) depth_of_visit.insert(visit, down);
                else if (*seen != down) name_depth = true;
            }
        }
        // A time says little without its day.
        if (name_time) name_date = true;
        sample = site >= 0 ? site : date;
    }
    const bool visits = by_visits && (name_date || name_time || name_depth);
    if (visits && site >= 0) sample_words += QStringLiteral(", ") + quoted_text(shown(*columns.date));
    const auto sample_name = [&](std::size_t row) {
        if (!by_visits) return text_at(row, sample);
        QString name = text_at(row, site);
        if (site >= 0 && name.isEmpty()) return name;
        const auto add = [&](int column) {
            const QString part = text_at(row, column);
            if (part.isEmpty()) return;
            if (!name.isEmpty()) name += u' ';
            name += part;
        };
        if (name_date) add(date);
        if (name_time) add(time);
        if (name_depth) add(depth);
        return name;
    };
    if (sample < 0) {
        why = QStringLiteral("The table holds one result per row (column %1 names the parameter, %2 the result), but no "
                             "column names the sample each result belongs to: no analysis can be made of it, and "
                             "nothing was imported.")
                  .arg(analyte_words, result_words);
        return std::nullopt;
    }
    // Each line's parameter, headed with its unit, and its sample.
    struct Line {
        std::size_t row;
        int sample;
        int header;
    };
    std::vector<Line> lines;
    QStringList headers;
    QHash<QString, int> header_index;
    QStringList samples;
    QHash<QString, int> sample_index;
    std::int64_t without_parameter = 0;
    // A parameter's name matched without case, where it is written out (longer than a
    // symbol, whose case tells it: "TA", a total alkalinity, beside "Ta").
    const auto parameter_key = [](const QString& written) {
        return written.size() > 2 ? written.toCaseFolded() : written;
    };
    // Each line's result as the analysis reads it, and its unit: a result the detection
    // condition says was not detected is below the limit given beside it, in the
    // limit's unit; a qualifier a laboratory writes after a figure ("J") is written so.
    std::vector<QString> results(table.size());
    std::vector<QString> units(table.size());
    for (std::size_t row = 0; row < table.size(); ++row) {
        QString text = trim_text(table.cell(row, result, keys[result]));
        QString unit_text = text_at(row, unit);
        // A unit cell written as a mark of no value ("NA" beside a result not detected)
        // gives no unit: the parameter's other lines give it.
        if (reads_as_missing_value(unit_text)) unit_text.clear();
        if (condition >= 0 && says_not_detected(table.cell(row, condition, keys[condition]))) {
            const QString figure = limit >= 0 ? trim_text(table.cell(row, limit, keys[limit])) : QString();
            const bool plain = !text.isEmpty() && !std::isnan(parse_plain_number(text));
            if (!std::isnan(parse_plain_number(figure))) {
                text = below(figure);
                const QString written = limit_unit >= 0 ? trim_text(table.cell(row, limit_unit, keys[limit_unit])) : QString();
                if (!written.isEmpty()) unit_text = written;
            } else if (plain) {
                // The figure of a result not detected is its limit.
                text = below(text);
            } else if (text.isEmpty()) {
                text = trim_text(table.cell(row, condition, keys[condition]));
            }
        }
        // A qualifier beside the figure: a laboratory's code after it where the code
        // reads so ("45.2 J", "0.5 U"); a sign or a code of a figure below its limit
        // ("<", "ND") makes it the limit, one above its range (">") a figure past it; a
        // line below its limit that gives no figure is below the limit beside it.
        if (qualifier >= 0) {
            const QString flag = text_at(row, qualifier);
            const LongTableQualifier said = long_table_qualifier(flag);
            if (!flag.isEmpty() && written_as_figure(text)) {
                const QString flagged = text + u' ' + flag;
                if (const std::optional<LaboratoryCodeReading> code = read_laboratory_code(flagged);
                    code && !code->figure.isEmpty())
                    text = flagged;
                else if (said == LongTableQualifier::below)
                    text = below(text);
                else if (said == LongTableQualifier::above)
                    text = u'>' + text;
            } else if (said == LongTableQualifier::below && !text.startsWith(u'<')
                       && (text.isEmpty() || reads_as_missing_value(text))) {
                const QString figure = text_at(row, limit);
                if (written_as_figure(figure)) {
                    text = below(figure);
                    const QString written = text_at(row, limit_unit);
                    if (!written.isEmpty()) unit_text = written;
                } else if (text.isEmpty() && reads_as_missing_value(flag)) {
                    text = flag;
                }
            }
        }
        results[row] = std::move(text);
        units[row] = std::move(unit_text);
    }
    // A parameter given in several units on its lines ("mg/l" on some, "ug/l" on others)
    // is one column, in the unit most of its lines give, the others' figures converted.
    const auto fraction_of = [&](std::size_t row) {
        return fraction >= 0 ? trim_text(table.cell(row, fraction, keys[fraction])) : QString();
    };
    // The fraction measured ("Dissolved", "Total"), in a column of its own or as the last
    // word of the parameter's name ("Cálcio Total", "Ferro Dissolvido"), is part of what
    // was measured: two fractions of one element are two columns, kept apart as a wide
    // table's are, but only where one sample gives the parameter in both. A sampling
    // activity of one fraction (the filtered water's metals, the unfiltered water's
    // total) gives its parameter under its own name, as the other activities give theirs.
    // A fraction the header would not read so ("Filtered field and/or lab" after
    // "Calcium, water, filtered") leaves the parameter as its name gives it.
    struct Measured {
        QString name;      // the parameter, without a fraction its name ends in
        QString fraction;  // its column's, else its name's last word
        bool in_name = false;
    };
    const auto measured_of = [&](std::size_t row) {
        Measured m;
        m.name = text_at(row, analyte);
        m.fraction = fraction_of(row);
        if (m.fraction.isEmpty() || reads_as_missing_value(m.fraction)) {
            m.fraction.clear();
            if (const std::optional<std::pair<QString, QString>> split = parameter_and_written_fraction(m.name)) {
                m.name = split->first;
                m.fraction = split->second;
                m.in_name = true;
            }
        }
        return m;
    };
    QSet<QString> fractions_apart;
    {
        QHash<QString, QString> fraction_in_sample;
        for (std::size_t row = 0; row < table.size(); ++row) {
            const Measured m = measured_of(row);
            if (m.fraction.isEmpty() || m.name.isEmpty()) continue;
            const QString key = parameter_key(m.name);
            if (fractions_apart.contains(key)) continue;
            const QString in_sample = key + apart + sample_name(row);
            const auto known = fraction_in_sample.constFind(in_sample);
            if (known == fraction_in_sample.constEnd()) fraction_in_sample.insert(in_sample, m.fraction.toCaseFolded());
            else if (*known != m.fraction.toCaseFolded()) fractions_apart.insert(key);
        }
    }
    QHash<QString, QString> with_fraction;
    QHash<QString, bool> reads_alone;
    const auto parameter_of = [&](std::size_t row) {
        const QString written = text_at(row, analyte);
        const Measured m = measured_of(row);
        if (m.fraction.isEmpty() || m.name.isEmpty()) return written;
        if (!fractions_apart.contains(parameter_key(m.name))) {
            if (!m.in_name) return m.name;
            // A name that reads as written stays so ("Ferro Total", "Calcium, water,
            // filtered"); one that reads only without its fraction is read so.
            auto known = reads_alone.constFind(written);
            if (known == reads_alone.constEnd())
                known = reads_alone.insert(written, long_table_chemistry({written}).isEmpty()
                                                        && !long_table_chemistry({m.name}).isEmpty());
            return *known ? m.name : written;
        }
        if (m.in_name) return written;
        const QString joined = m.name + u' ' + m.fraction;
        auto known = with_fraction.constFind(joined);
        if (known == with_fraction.constEnd()) {
            const bool read = !long_table_chemistry({joined}).isEmpty() || long_table_chemistry({m.name}).isEmpty();
            known = with_fraction.insert(joined, read ? joined : m.name);
        }
        return *known;
    };
    // The unit each parameter's lines give. An agency leaves the unit cell of a result
    // below its limit empty, where the parameter's other lines give its unit ("ug/L"):
    // that line is in the same unit, never in the table's own. A parameter given in two
    // units leaves such a line without one.
    QHash<QString, QString> unit_of_parameter;
    if (unit >= 0) {
        const QString several = QStringLiteral("\x01");
        for (std::size_t row = 0; row < table.size(); ++row) {
            const QString written = units[row];
            if (written.isEmpty() || reads_as_missing_value(written)) continue;
            const QString key = parameter_key(parameter_of(row));
            auto known = unit_of_parameter.find(key);
            if (known == unit_of_parameter.end()) unit_of_parameter.insert(key, written);
            else if (known->compare(written, Qt::CaseInsensitive) != 0) *known = several;
        }
        for (auto u = unit_of_parameter.begin(); u != unit_of_parameter.end();)
            if (*u == several) u = unit_of_parameter.erase(u);
            else ++u;
    }
    // Each parameter's units in the order its lines first give them, with their lines: a
    // tie goes to the first. A unit spelled in other capitals on some lines ("UEQ/L" beside
    // "ueq/L") is the same unit, under the spelling first given.
    QHash<QString, std::vector<std::pair<QString, int>>> units_of_parameter;
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (units[row].isEmpty() || reads_as_missing_value(units[row]) || results[row].isEmpty()) continue;
        std::vector<std::pair<QString, int>>& given = units_of_parameter[parameter_key(parameter_of(row))];
        const auto found = std::find_if(given.begin(), given.end(), [&](const auto& u) {
            return u.first.compare(units[row], Qt::CaseInsensitive) == 0;
        });
        if (found == given.end()) given.emplace_back(units[row], 1);
        else ++found->second;
    }
    QHash<QString, QString> main_unit;
    for (auto p = units_of_parameter.constBegin(); p != units_of_parameter.constEnd(); ++p) {
        const auto most = std::max_element(p->begin(), p->end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        main_unit.insert(p.key(), most->first);
    }
    // The lines converted, by parameter and the units from and to, in the order first met.
    struct Conversion {
        QString parameter;
        QString from;
        QString to;
        std::int64_t lines = 0;
    };
    std::vector<Conversion> conversions;
    std::int64_t converted_lines = 0;
    for (std::size_t row = 0; row < table.size(); ++row) {
        const QString parameter = parameter_of(row);
        const QString name = sample_name(row);
        QString unit_written = units[row];
        if (unit >= 0 && unit_written.isEmpty()) unit_written = unit_of_parameter.value(parameter_key(parameter));
        if (const auto main = main_unit.constFind(parameter_key(parameter));
            main != main_unit.constEnd() && unit_written.compare(*main, Qt::CaseInsensitive) == 0)
            unit_written = *main;
        if (const auto main = main_unit.constFind(parameter_key(parameter));
            main != main_unit.constEnd() && *main != unit_written && !unit_written.isEmpty()) {
            if (const std::optional<QString> figure = figure_in_unit(results[row], unit_written, *main)) {
                results[row] = *figure;
                const auto same = [&](const Conversion& c) {
                    return c.from == unit_written && c.to == *main && parameter_key(c.parameter) == parameter_key(parameter);
                };
                if (const auto known = std::find_if(conversions.begin(), conversions.end(), same); known != conversions.end())
                    ++known->lines;
                else
                    conversions.push_back({parameter, unit_written, *main, 1});
                unit_written = *main;
                ++converted_lines;
            }
        }
        const std::optional<QString> read_under = long_table_header(parameter, unit_written);
        // A line without a result (a result not reported, its unit left empty too) gives
        // its parameter no column: an empty column would stand for the variable in the
        // table's unit beside the parameter's measured lines in theirs.
        if (read_under && !name.isEmpty() && results[row].isEmpty()) continue;
        if (!read_under || name.isEmpty()) {
            if (!trim_text(parameter).isEmpty() || !name.isEmpty()) ++without_parameter;
            continue;
        }
        const QString& header = *read_under;
        // A parameter's name spelled in other capitals on some lines ("CALCIUM" beside
        // "Calcium") is one parameter, under its first spelling.
        const QString name_written = parameter;
        const QString key = parameter_key(name_written) + header.mid(name_written.size());
        auto h = header_index.constFind(key);
        if (h == header_index.constEnd()) {
            h = header_index.insert(key, static_cast<int>(headers.size()));
            headers.append(header);
        }
        auto s = sample_index.constFind(name);
        if (s == sample_index.constEnd()) {
            s = sample_index.insert(name, static_cast<int>(samples.size()));
            samples.append(name);
        }
        lines.push_back({row, *s, *h});
    }
    // The parameters that read as a chemistry variable, or an element, as headers do.
    const QSet<QString> chemistry = long_table_chemistry(headers);
    if (chemistry.isEmpty()) {
        why = QStringLiteral("The table holds one result per row (column %1 names the parameter, %2 the result and %3 "
                             "the sample), and none of its parameters names a chemistry variable as a header would (%4): "
                             "nothing was imported.")
                  .arg(analyte_words, result_words, sample_words, first_names(headers));
        return std::nullopt;
    }
    // The columns of the analyses: the chemistry parameters in the order the lines first
    // give them; the other parameters are named.
    std::vector<int> column_of(headers.size(), -1);
    QStringList read;
    QStringList passed_over;
    for (qsizetype h = 0; h < headers.size(); ++h) {
        if (chemistry.contains(headers[h])) {
            column_of[static_cast<std::size_t>(h)] = static_cast<int>(read.size());
            read.append(headers[h]);
        } else {
            passed_over.append(headers[h]);
        }
    }
    // The samples with a chemistry result, in the order of their first such line. A
    // result that holds no figure ("ND", not detected) makes no analysis of a sample
    // whose results are all such: an empty bottle or a blank reported with nothing in it.
    const auto holds_a_figure = [&](std::size_t row) {
        const QString& text = results[row];
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    };
    std::vector<int> analysis_of(static_cast<std::size_t>(samples.size()), -1);
    std::vector<std::size_t> first_row;
    for (const Line& line : lines) {
        if (column_of[static_cast<std::size_t>(line.header)] < 0 || !holds_a_figure(line.row)) continue;
        int& analysis = analysis_of[static_cast<std::size_t>(line.sample)];
        if (analysis >= 0) continue;
        analysis = static_cast<int>(first_row.size());
        first_row.push_back(line.row);
    }
    // The other columns that say one thing of each analysis (its place, its date, its
    // survey) come with it; those that vary from one result to the next (a limit, a flag,
    // a guideline value) belong to the results.
    std::vector<int> fields;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const int position = static_cast<int>(k);
        if (position == analyte || position == result || position == unit || position == sample
            || position == fraction || position == condition || position == limit || position == limit_unit
            || position == qualifier || trimmed(keys[k]).isEmpty())
            continue;
        std::vector<QString> seen(first_row.size());
        std::vector<char> set(first_row.size(), 0);
        bool constant = true;
        bool filled = false;
        for (const Line& line : lines) {
            const int analysis = analysis_of[static_cast<std::size_t>(line.sample)];
            if (analysis < 0) continue;
            const QString text = trim_text(table.cell(line.row, position, keys[k]));
            filled = filled || !text.isEmpty();
            if (!set[static_cast<std::size_t>(analysis)]) {
                set[static_cast<std::size_t>(analysis)] = 1;
                seen[static_cast<std::size_t>(analysis)] = text;
            } else if (seen[static_cast<std::size_t>(analysis)] != text) {
                constant = false;
                break;
            }
        }
        if (constant && filled) fields.push_back(position);
    }
    LongTablePivot pivot;
    TextTable& out = pivot.table;
    // A visit's name is no site's: the column is the samples', under a name no field of
    // the table bears.
    QString samples_column = visits ? QStringLiteral("Sample") : trimmed(keys[sample]);
    if (visits)
        for (int n = 2; std::any_of(keys.begin(), keys.end(), [&](const QString& k) { return trimmed(k) == samples_column; });
             ++n)
            samples_column = QStringLiteral("Sample (%1)").arg(n);
    out.columns.append(samples_column);
    for (const int position : fields) out.columns.append(trimmed(keys[position]));
    const std::size_t values_from = static_cast<std::size_t>(out.columns.size());
    out.columns += read;
    const std::size_t width = static_cast<std::size_t>(out.columns.size());
    out.rows = first_row.size();
    out.cells.assign(out.rows * width, QString());
    const bool numbers = table.may_hold_number_cells();
    if (numbers) out.number_cells.assign(out.rows * width, 0);
    std::vector<char> given(out.rows * width, 0);
    std::int64_t repeated = 0;
    std::size_t first_repeated = 0;
    for (const Line& line : lines) {
        const int analysis = analysis_of[static_cast<std::size_t>(line.sample)];
        const int column = column_of[static_cast<std::size_t>(line.header)];
        if (analysis < 0 || column < 0) continue;
        const std::size_t at = static_cast<std::size_t>(analysis) * width + values_from + static_cast<std::size_t>(column);
        if (given[at]) {
            if (repeated++ == 0) first_repeated = line.row;
            continue;
        }
        given[at] = 1;
        const bool as_written = results[line.row] == trim_text(table.cell(line.row, result, keys[result]));
        out.cells[at] = as_written ? table.cell(line.row, result, keys[result]) : results[line.row];
        if (numbers) out.number_cells[at] = as_written && table.number_cell(line.row, result) ? 1 : 0;
    }
    for (std::size_t a = 0; a < out.rows; ++a) {
        const std::size_t row = first_row[a];
        out.cells[a * width] = visits ? sample_name(row) : table.cell(row, sample, keys[sample]);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const int position = fields[f];
            out.cells[a * width + 1 + f] = table.cell(row, position, keys[position]);
            if (numbers) out.number_cells[a * width + 1 + f] = table.number_cell(row, position) ? 1 : 0;
        }
        pivot.row_numbers.push_back(row_number(row));
    }
    const qsizetype dropped = samples.size() - static_cast<qsizetype>(out.rows);
    const QString analyses = grouped_digits(static_cast<std::int64_t>(out.rows));
    if (!visits || site < 0 || !name_date || name_depth) {
        pivot.warnings.append(
            QStringLiteral("The table holds one result per row (column %1 names the parameter, %2 the result and %3 the "
                           "sample): it was read as one analysis per sample, %4 of them, each parameter a column "
                           "headed with its unit (%5).")
                .arg(analyte_words, result_words, sample_words, analyses, first_names(read)));
    } else {
        // No column names the samples: each is a visit of a site, on a day (at an hour).
        const QString site_words = quoted_text(shown(keys[site].trimmed()));
        const QString date_words = quoted_text(shown(keys[date].trimmed()));
        if (name_time && time >= 0) {
            const QString time_words = quoted_text(shown(keys[time].trimmed()));
            pivot.warnings.append(
                QStringLiteral("The table holds one result per row (column %1 names the parameter, %2 the result), and "
                               "no column names the samples: each visit of a site is one, named by its site (column "
                               "%3), its date (%4) and its time (%5). It was read as one analysis per visit, %6 of "
                               "them, each parameter a column headed with its unit (%7).")
                    .arg(analyte_words, result_words, site_words, date_words, time_words, analyses, first_names(read)));
            pivot.samples_named_by =
                QStringLiteral("The samples are the visits of the sites: each named by its site (column %1), its date "
                               "(%2) and its time (%3).")
                    .arg(site_words, date_words, time_words);
        } else {
            pivot.warnings.append(
                QStringLiteral("The table holds one result per row (column %1 names the parameter, %2 the result), and "
                               "no column names the samples: each visit of a site is one, named by its site (column "
                               "%3) and its date (%4). It was read as one analysis per visit, %5 of them, each "
                               "parameter a column headed with its unit (%6).")
                    .arg(analyte_words, result_words, site_words, date_words, analyses, first_names(read)));
            pivot.samples_named_by =
                QStringLiteral("The samples are the visits of the sites: each named by its site (column %1) and its "
                               "date (%2).")
                    .arg(site_words, date_words);
        }
    }
    if (const QString by_cells = long_table_roles_by_cells(columns); !by_cells.isEmpty())
        pivot.warnings.append(by_cells);
    if (!passed_over.isEmpty())
        pivot.warnings.append(QStringLiteral("%1 parameter(s) name no chemistry variable as a header would and were not "
                                             "read: %2.")
                                  .arg(grouped_digits(passed_over.size()), first_names(passed_over)));
    if (dropped > 0)
        pivot.warnings.append(QStringLiteral("%1 sample(s) give no chemistry result and were not read as analyses.")
                                  .arg(grouped_digits(dropped)));
    if (converted_lines > 0) {
        // Each parameter with the units its figures were converted from and to.
        constexpr std::size_t kNamed = 4;
        QStringList each;
        for (std::size_t c = 0; c < conversions.size() && c < kNamed; ++c)
            each.append(QStringLiteral("%1 in %2 row(s) from %3 to %4")
                            .arg(quoted_text(conversions[c].parameter), grouped_digits(conversions[c].lines),
                                 conversions[c].from, conversions[c].to));
        if (conversions.size() > kNamed)
            each.append(QStringLiteral("%1 more parameter(s)")
                            .arg(grouped_digits(static_cast<std::int64_t>(conversions.size() - kNamed))));
        pivot.warnings.append(QStringLiteral("%1 row(s) give their parameter in another unit than most of its rows, "
                                             "and their figures were converted to that unit: %2.")
                                  .arg(grouped_digits(converted_lines), each.join(QStringLiteral("; "))));
    }
    if (repeated > 0)
        pivot.warnings.append(QStringLiteral("%1 row(s) give a result their sample already had for that parameter, the "
                                             "first row %2: the first result was kept.")
                                  .arg(grouped_digits(repeated), QString::number(row_number(first_repeated))));
    if (without_parameter > 0)
        pivot.warnings.append(QStringLiteral("%1 row(s) name no parameter or no sample and were not read.")
                                  .arg(grouped_digits(without_parameter)));
    return pivot;
}

}  // namespace varonite::detail
