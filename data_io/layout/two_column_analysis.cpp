#include "data_io/layout/two_column_analysis.h"

#include "core/text_utils.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/numbers/missing_values.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace varonite {

namespace {

// The one variable a text names, or the empty text.
QString variable_of(const QString& text)
{
    if (text.isEmpty() || !names_a_column(text)) return {};
    const ColumnMap map = detect_columns({text});
    return map.chemistry.size() == 1 ? map.chemistry.begin()->first : QString();
}

// Whether a text names the column of the samples' names ("Sample", "Muestra").
bool names_sample(const QString& text)
{
    return !text.isEmpty() && names_a_column(text) && detect_columns({text}).sample.has_value();
}

bool gives_number(const QString& text) { return !text.isEmpty() && std::isfinite(parse_number(text)); }

// A value or the mark of one not measured; an empty cell gives none.
bool gives_value(const QString& text)
{
    if (text.isEmpty()) return false;
    return reads_as_missing_value(text) || text.startsWith(u'<') || gives_number(text);
}

// Whether the head of a column says it holds units ("Unit", "Units", "Unidad").
bool heads_units(const QString& text)
{
    QString word;
    for (const QChar c : casefold(trim_text(text))) {
        if (c.isLetter()) word += c;
        else if (!word.isEmpty()) break;
    }
    static const QSet<QString> words{QStringLiteral("unit"), QStringLiteral("units"), QStringLiteral("unidad"),
                                     QStringLiteral("unidades"), QStringLiteral("unidade"), QStringLiteral("uom")};
    return words.contains(word);
}

bool gives_unit(const QString& text) { return !text.isEmpty() && (text == u"%" || unit_of_header_text(text).has_value()); }

}  // namespace

QString TwoColumnAnalysis::header_of_line(std::size_t i, const QString& name) const
{
    if (i >= units.size() || units[i].isEmpty()) return variable_header(name);
    return name + QStringLiteral(" (") + units[i] + u')';
}

std::optional<TwoColumnAnalysis> two_column_analysis(const std::vector<std::array<QString, 3>>& lines)
{
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(lines.size());
    for (const auto& line : lines) pairs.emplace_back(line[0], line[1]);
    std::optional<TwoColumnAnalysis> found = two_column_analysis(pairs);
    if (!found) return std::nullopt;
    if (found->header_line && !heads_units(lines[found->title_lines][2])) return std::nullopt;
    std::size_t valued = 0;
    std::size_t with_unit = 0;
    found->units.assign(lines.size(), QString());
    for (std::size_t i = found->first_value_line(); i < lines.size(); ++i) {
        const QString& unit = lines[i][2];
        if (!unit.isEmpty() && !gives_unit(unit)) return std::nullopt;
        if (lines[i][1].isEmpty()) continue;
        ++valued;
        if (unit.isEmpty()) continue;
        ++with_unit;
        found->units[i] = unit;
    }
    if (valued == 0 || 3 * with_unit < 2 * valued) return std::nullopt;
    return found;
}

bool heads_values_not_a_sample(const QString& text)
{
    // The leading word, in letters only, against the words such a head begins with, in
    // English and Spanish; a head of a unit alone ("ppm", "wt%") says the same.
    QString word;
    for (const QChar c : casefold(trim_text(text))) {
        if (c.isLetter()) word += c;
        else if (!word.isEmpty()) break;
    }
    if (word.isEmpty()) return false;
    static const QSet<QString> words{
        QStringLiteral("concentration"), QStringLiteral("concentrations"), QStringLiteral("conc"),
        QStringLiteral("value"),         QStringLiteral("values"),         QStringLiteral("result"),
        QStringLiteral("results"),       QStringLiteral("content"),        QStringLiteral("abundance"),
        QStringLiteral("amount"),        QStringLiteral("measured"),       QStringLiteral("data"),
        QStringLiteral("ppm"),           QStringLiteral("ppb"),            QStringLiteral("wt"),
        QStringLiteral("mg"),            QStringLiteral("concentración"),  QStringLiteral("concentracion"),
        QStringLiteral("valor"),         QStringLiteral("valores"),        QStringLiteral("resultado"),
        QStringLiteral("resultados"),    QStringLiteral("contenido"),      QStringLiteral("datos")};
    return words.contains(word);
}

std::optional<TwoColumnAnalysis> two_column_analysis(const std::vector<std::pair<QString, QString>>& lines)
{
    // An analysis holds a line per variable: a long list is a table of results.
    constexpr std::size_t kMostLines = 4096;
    if (lines.size() < 4 || lines.size() > kMostLines) return std::nullopt;
    TwoColumnAnalysis found;
    // A title of a line or two of one cell may stand above the head ("Whole-rock
    // analysis" over "Sample | BAS-8"): the head is the line right above the first
    // variable. A line of two cells higher up is no title, and the table is judged
    // from its first line.
    constexpr std::size_t kMostTitleLines = 32;
    std::size_t first_variable = 0;
    while (first_variable < lines.size() && first_variable <= kMostTitleLines
           && variable_of(lines[first_variable].first).isEmpty())
        ++first_variable;
    if (first_variable >= 2 && first_variable <= kMostTitleLines
        && std::all_of(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first_variable - 1),
                       [](const auto& line) { return line.second.isEmpty(); }))
        found.title_lines = first_variable - 1;
    if (lines.size() - found.title_lines < 4) return std::nullopt;
    const auto& [first_name, first_value] = lines[found.title_lines];
    found.header_line = variable_of(first_name).isEmpty() || (!first_value.isEmpty() && !gives_value(first_value));
    std::size_t named = 0;
    std::size_t valued = 0;
    std::size_t numbers = 0;
    std::size_t filled = 0;  // lines whose second cell holds anything: a variable not given leaves it empty
    QSet<QString> variables;
    const std::size_t from = found.first_value_line();
    for (std::size_t i = from; i < lines.size(); ++i) {
        // A line that names the sample under the first line is a head under a title
        // this rule does not pass over: the sideways reading judges such a table.
        if (names_sample(lines[i].first)) return std::nullopt;
        const QString variable = variable_of(lines[i].first);
        if (!variable.isEmpty()) {
            if (variables.contains(variable)) return std::nullopt;
            variables.insert(variable);
            ++named;
        }
        if (!lines[i].second.isEmpty()) ++filled;
        if (gives_value(lines[i].second)) ++valued;
        if (gives_number(lines[i].second)) ++numbers;
    }
    // A list of names with nothing beside them is no analysis.
    const std::size_t count = lines.size() - from;
    if (named < 3 || numbers == 0 || 3 * named < 2 * count || 3 * valued < 2 * filled) return std::nullopt;
    // A header of two variables ("SiO2 | TiO2") heads a table of two variables.
    if (found.header_line && !variable_of(first_value).isEmpty()) return std::nullopt;
    if (found.header_line && !first_value.isEmpty() && !heads_values_not_a_sample(first_value)
        && !gives_value(first_value))
        found.sample_name = first_value;
    if (found.header_line && heads_values_not_a_sample(first_value)) found.values_unit = unit_of_header_text(first_value);
    return found;
}

QString TwoColumnAnalysis::variable_header(const QString& name) const
{
    if (!values_unit || unit_of_unit_form(name) || unit_of_header_text(name)) return name;
    return name + QStringLiteral(" (") + *values_unit + u')';
}

}  // namespace varonite
