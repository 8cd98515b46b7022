/*
 * Tests one cell's text against a search query and gathers hits up to a limit, telling the caller
 * when to stop and whether a match was left out.
 */
#include "core/table_search.h"

#include "core/table_filters.h"
#include "core/text_utils.h"

namespace varonite {

bool table_search_text_matches(const QVariant& display_text, const QString& query, bool match_case, bool whole_cell)
{
    if (query.isEmpty()) return false;
    QString candidate = display_text.isValid() ? table_value_text(display_text) : QString();
    QString expected = query;
    if (!match_case) {
        candidate = casefold(candidate);
        expected = casefold(expected);
    }
    return whole_cell ? candidate == expected : candidate.contains(expected);
}

// With a limit of 2, two hits leave `_truncated` unset; the third sets it, and later calls are
// refused at once.
bool TableSearchCollector::add(TableSearchHit hit)
{
    if (_truncated) return false;
    if (static_cast<int>(_hits.size()) >= _limit) {
        _truncated = true;
        return false;
    }
    _hits.push_back(std::move(hit));
    return true;
}

}  // namespace varonite
