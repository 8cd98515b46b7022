#pragma once
// What the full-fidelity reader's source files share: the relationships and styles of
// the package as it reads them, the text of a rich string, and the plain readings of a
// stored number and of an ISO date, time or duration that every reader judges alike.

#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_rules.h"

#include <QString>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace varonite::detail::object_model {

inline const QString& general()
{
    static const QString g = QStringLiteral("General");
    return g;
}

// The text of a shared string or comment: its own text and every run's, escapes decoded.
QString om_shared_text(const XmlElement& item, bool remove_escape);

struct Relationship {
    QString type;
    QString target;  // resolved part path, or the raw target of an external link
};

// The relationships of a part by id (the first of an id given twice); none without a
// relationships part.
std::unordered_map<QString, Relationship> read_relationships(ZipPackage& archive, const QString& source_part);

// Styles: the number format, the "has a style" test and the shared index of each
// format record.
struct StyleTable {
    std::vector<QString> formats;
    std::vector<bool> styled;
    std::vector<std::int64_t> index;
    StyleIndexRule rule;

    bool valid(std::int64_t s) const { return s >= 0 && s < static_cast<std::int64_t>(formats.size()); }
};

// A styles part that cannot be read costs the formats, not the cells they hold.
StyleTable read_styles(ZipPackage& archive, const QString& styles_part);

// A stored number of sign, digits, point and exponent only (`real` when it has a point
// or an exponent); none for anything else, which takes the general number rule. Read
// for every number cell, so it stays inline.
inline std::optional<double> plain_number_text(std::string_view text, bool& real)
{
    if (text.empty() || text.size() > 40) return std::nullopt;
    real = false;
    for (char c : text) {
        if (c == '.' || c == 'e' || c == 'E') real = true;
        else if (!((c >= '0' && c <= '9') || c == '-' || c == '+')) return std::nullopt;
    }
    if (text[0] == '+') return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The value of a date cell's ISO text: a date, a date with time, a time of day or a
// duration text; none when the text is none of them.
std::optional<WorkbookScalar> iso_cell_value(const QString& text);

}  // namespace varonite::detail::object_model
