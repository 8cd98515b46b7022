// Columns whose values no header names: under a blank header cell, or past the
// header's last cell. Their values have no key to be read under, so the readers leave
// them out, and the user is told which columns they were rather than losing them
// unseen.
#pragma once

#include "core/text_utils.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varonite::detail {

class UnheadedColumns {
public:
    // `column` counts from 0.
    void add(std::int64_t column)
    {
        // The lowest column numbers are kept, so the list reads the same whatever
        // order the rows were read in.
        const auto at = std::lower_bound(_found.begin(), _found.end(), column);
        if (at != _found.end() && *at == column) return;
        if (_found.size() == kListed && at == _found.end()) {
            _more = true;
            return;
        }
        _found.insert(at, column);
        if (_found.size() > kListed) {
            _found.pop_back();
            _more = true;
        }
    }
    // Whether adding the column would change nothing.
    bool covers(std::int64_t column) const
    {
        if (_found.size() == kListed && _more && column > _found.back()) return true;
        return std::binary_search(_found.begin(), _found.end(), column);
    }
    bool empty() const { return _found.empty() && !_more; }
    // The columns listed, lowest first (at most the first twenty).
    const std::vector<std::int64_t>& listed() const { return _found; }
    void merge(const UnheadedColumns& other)
    {
        for (std::int64_t column : other._found) add(column);
        _more = _more || other._more;
    }
    void warn(QStringList& warnings) const
    {
        if (_found.empty()) return;
        QStringList columns;
        for (std::int64_t column : _found) columns.append(QString::number(column + 1));
        warnings.append(QStringLiteral("Columns without a header hold values that were not imported: ")
                        + columns.join(QStringLiteral(", ")) + (_more ? QStringLiteral(", …") : QString()) + u'.');
    }

private:
    static constexpr std::size_t kListed = 20;
    std::vector<std::int64_t> _found;
    bool _more = false;
};

// The warning for a column read under the name of its place, its header cell blank.
inline QString unheaded_column_warning(std::int64_t place, const QString& name)
{
    return QStringLiteral("Column %1 has no header: its values were imported under the name %2.")
        .arg(QString::number(place), quoted_text(name));
}

// Names the blank cells at `named` (positions from 0) of a header by their places
// ("Column 1"), each said once: the values under them are read as a column of that
// name, as the columns of a file without any header row are named.
inline void name_unheaded_columns(QStringList& trimmed_header, const std::vector<std::int64_t>& named,
                                  QStringList& warnings)
{
    for (const std::int64_t k : named) {
        if (k >= trimmed_header.size() || !trimmed_header[k].isEmpty()) continue;
        trimmed_header[k] = QStringLiteral("Column %1").arg(k + 1);
        warnings.append(unheaded_column_warning(k + 1, trimmed_header[k]));
    }
}

}  // namespace varonite::detail
