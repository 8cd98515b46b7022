#include "data_io/two_column_analysis.h"

#include "core/text_utils.h"
#include "data_io/censored_values.h"
#include "data_io/header_recognition.h"
#include "data_io/missing_values.h"

#include <QSet>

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

bool gives_number(const QString& text) { return !text.isEmpty() && std::isfinite(parse_number(text)); }

// A value or the mark of one not measured; an empty cell gives none.
bool gives_value(const QString& text)
{
    if (text.isEmpty()) return false;
    return reads_as_missing_value(text) || text.startsWith(u'<') || gives_number(text);
}

}  // namespace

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
    const auto& [first_name, first_value] = lines.front();
    found.header_line = variable_of(first_name).isEmpty() || (!first_value.isEmpty() && !gives_value(first_value));
    std::size_t named = 0;
    std::size_t valued = 0;
    std::size_t numbers = 0;
    std::size_t filled = 0;  // lines whose second cell holds anything: a variable not given leaves it empty
    QSet<QString> variables;
    const std::size_t from = found.header_line ? 1 : 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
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
    return found;
}

}  // namespace varonite
