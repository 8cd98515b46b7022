#include "data_io/table_layout_rules.h"

#include "core/number_text.h"
#include "data_io/header_recognition.h"

#include <algorithm>

namespace varonite::detail {

namespace {

// Whether a text names a column the detector knows: the samples, a variable, a text
// field or a coordinate.
bool names_known_column(const QString& text)
{
    if (text.isEmpty() || !names_a_column(text)) return false;
    const ColumnMap map = detect_columns({text});
    return map.sample || !map.chemistry.empty() || !map.text.empty() || !map.coordinates.empty();
}

bool is_number(const QString& text) { return !text.isEmpty() && parse_number_text(text).has_value(); }

}  // namespace

bool reads_as_values(const QStringList& cells)
{
    int numbers = 0;
    int texts = 0;
    for (const QString& text : cells) {
        if (text.isEmpty()) continue;
        if (is_number(text)) ++numbers;
        else ++texts;
    }
    return numbers >= 2 && numbers > texts;
}

bool may_be_record_without_header(const QStringList& line)
{
    // Numbers first: a header of names (a million of them, on a wide sheet) holds few.
    const auto numbers = std::count_if(line.begin(), line.end(), [](const QString& text) { return is_number(text); });
    return numbers >= 2 && std::none_of(line.begin(), line.end(), [](const QString& text) { return names_known_column(text); });
}

bool reads_as_headerless(const QStringList& line, const QStringList& next,
                         const std::function<bool(const QString&)>& names_column)
{
    const auto numbers = std::count_if(line.begin(), line.end(), [](const QString& text) { return is_number(text); });
    if (numbers < 2 || !reads_as_values(next)) return false;
    for (const QString& text : line)
        if (names_column ? names_column(text) : names_known_column(text)) return false;
    for (qsizetype c = 0; c < line.size(); ++c) {
        if (!is_number(line[c])) continue;
        if (c < next.size() && !next[c].isEmpty() && !is_number(next[c])) return false;
    }
    return true;
}

bool lies_sideways(const QStringList& across, const QStringList& down)
{
    const ColumnMap named_across = detect_columns(across);
    if (named_across.chemistry.size() >= 2 || long_table_columns(across)) return false;
    const ColumnMap named_down = detect_columns(down);
    const std::size_t across_count = (named_across.sample ? 1 : 0) + named_across.chemistry.size()
                                     + named_across.text.size() + named_across.coordinates.size();
    return named_down.chemistry.size() >= 3 && named_down.chemistry.size() > across_count;
}

bool gives_variable_and_value(const QString& first, const QString& second)
{
    return !first.isEmpty() && is_number(second) && names_a_column(first) && !detect_columns({first}).chemistry.empty();
}

}  // namespace varonite::detail
