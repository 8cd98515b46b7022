// Columns whose values no header names: under a blank header cell, or past the
// header's last cell. Their values have no key to be read under, so the readers leave
// them out, and the user is told which columns they were rather than losing them
// unseen.
#pragma once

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

}  // namespace varonite::detail
