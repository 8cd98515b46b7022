#pragma once
// The cell test of the sample table search, its hit record and the hit limit.

#include <QString>
#include <QVariant>

#include <vector>

namespace varonite {

// The most hits one search for all matches reports.
inline constexpr int MAX_TABLE_SEARCH_RESULTS = 5000;

struct TableSearchHit {
    QString sample_id;
    QString dataset_id;
    QString dataset_label;
    QString sample_name;
    QString column;
    QString display_text;
    // Row index times the number of searched columns plus the column's position.
    long long ordinal;

    bool operator==(const TableSearchHit&) const = default;
};

// Whether a cell's display text matches the query. An empty query matches nothing; no
// value counts as the empty text. Without `match_case` both sides are fully case
// folded; nothing is trimmed or otherwise normalised.
bool table_search_text_matches(const QVariant& display_text, const QString& query, bool match_case = false,
                               bool whole_cell = false);

inline long long table_search_ordinal(long long row_index, long long searched_column_count, long long column_position)
{
    return row_index * searched_column_count + column_position;
}

// Collects hits in walk order up to MAX_TABLE_SEARCH_RESULTS. One more match than the
// limit marks the result truncated and tells the walk to stop.
class TableSearchCollector {
public:
    explicit TableSearchCollector(int limit = MAX_TABLE_SEARCH_RESULTS) : _limit(limit) {}
    // False when the walk must stop (the hit was one too many and is not kept).
    bool add(TableSearchHit hit);
    const std::vector<TableSearchHit>& hits() const { return _hits; }
    std::vector<TableSearchHit> take_hits() { return std::move(_hits); }
    bool truncated() const { return _truncated; }

private:
    int _limit;
    std::vector<TableSearchHit> _hits;
    bool _truncated = false;
};

}  // namespace varonite
