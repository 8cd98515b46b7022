#pragma once
// Where a CSV text's header is: the line that best names the columns below it, above
// a title block of a laboratory's report; whether the file has no header line at all;
// and a block beside the table. Judged on the first lines of the text as the tokenizer
// gives them, trimmed.

#include "data_io/layout/table_layout_rules.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace varonite::detail {

// Where a text's header is: the line that best names the columns below it. An
// instrument's export or a laboratory's report may open with a title block ("Weight
// percent, Group : …", a requester's name, a date, a row of methods) of a dozen lines
// above the table. A cell names its column when the detector knows its text and the
// line under it holds no known name in that column: "Group" over "SiO2" is a title's
// word, "Ca" over "Mg" a value among element names, "Ca" over "94" or "mg/L" a header.
// The header is the line with the most such cells, the first of equals; it lies above
// the first line of values (numbers more than texts), never below. When no line names
// a column so, the header is the first line that holds a value, as it always was.
struct HeaderPlace {
    std::int64_t records_before = 0;  // records passed over before the header
    bool below_title = false;         // whether one of them held text
    // Whether the first filled line is a record: the file has no header row, and its
    // columns are named by their place ("Column 1", ...).
    bool headerless = false;
    bool past_search = false;         // no line of the search names a column, and the file goes on
    // The columns the header names, and the most any line above it names: none where
    // the lines above are a title's, some where the header only names more.
    std::size_t named = 0;
    std::size_t named_above = 0;
    // Whether every filled line above the header holds at most two cells: a title's lines.
    bool title_above = false;
    // Whether the first lines are each one field of several words or figures between
    // spaces: a table whose fields are divided by spaces, which no dialect reads.
    bool space_separated = false;
    // A block beside the table (ratios, constants), left out of it: its first column.
    std::optional<detail::SideBlock> block;
    // Whether the header names every field of its records but the first, as a table
    // written with its row names does (R's write.table): that field is a column of its
    // own, without a header.
    bool short_by_one = false;
    // The trimmed cells of the line right over the header, where one stands: a row of
    // one text there may give the block under it its unit.
    QStringList line_above;
};

// Whether the lines under a header (each its trimmed cells, a blank line empty) show it
// one field short: each of the first filled ones holds one field more, its last filled.
bool header_short_by_one(const QStringList& header, const std::vector<QStringList>& below);

constexpr std::size_t kTitleSearchRecords = 32;
constexpr std::size_t kTitleSearchBytes = 1 << 20;

// The place of the header among the first lines of a text (those searched and the one
// under the last), each as its trimmed cells; a blank line is an empty list.
HeaderPlace header_place_in_lines(const std::vector<QStringList>& records);

// The warning of a block beside the table, left out of it.
void warn_block(const HeaderPlace& place, QStringList& warnings);
// The warning of a search in which no line names a column: why no reading was made
// where that is known (fields divided by spaces), what was done otherwise.
void warn_header_past_search(const HeaderPlace& place, QStringList& warnings);
// The warning of a file whose fields are divided by spaces: each line was read as one
// field, and no reading of the table was made.
QString space_separated_fields_warning();

}  // namespace varonite::detail
