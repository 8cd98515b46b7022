#pragma once
// What the files of the layout detection share: the content of a sheet by lines, the
// detector's answers per header text, and the steps the detection takes in its files
// (layout_cells.cpp, layout_header_search.cpp, layout_stacked_tables.cpp,
// layout_sideways.cpp, workbook_layout.cpp).

#include "data_io/layout/long_table_layout.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/review/workbook_layout.h"
#include "platform/memory_allocator.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varonite {

class HeaderPartList::Source {
public:
    explicit Source(SheetGrid grid) : sheet(std::move(grid)) {}

    // The header parts of the field at `position` over `depth` lines from `start`.
    QStringList parts(std::int64_t position, std::int64_t start, std::int64_t depth) const
    {
        QStringList out;
        if (position < 0 || position >= static_cast<std::int64_t>(field_index.size())) return out;
        const std::int32_t index = field_index[static_cast<std::size_t>(position)];
        if (index < 0) return out;
        for (std::int64_t line = start; line < start + depth; ++line) {
            const std::int64_t k = line - axis_min;
            if (k < 0 || k >= static_cast<std::int64_t>(cells.size())) continue;
            const WorkbookCell* cell = cells[static_cast<std::size_t>(k)][static_cast<std::size_t>(index)];
            if (cell == nullptr) continue;
            const QString text = _header_text(_resolved_header_value(sheet, cell));
            if (!text.isEmpty() && !out.contains(text)) out.append(text);
        }
        return out;
    }

    SheetGrid sheet;  // keeps the cells below alive
    std::int64_t axis_min = 0;
    std::vector<std::int32_t> field_index;  // field position -> index into each line of `cells`
    std::vector<std::vector<const WorkbookCell*>> cells;  // per header line from axis_min
};

namespace detail {

const QString ROWS = QStringLiteral("samples_by_rows");
// A block beside a table is looked for in sheets of at most this many rows, as the quick
// workbook roads look for it.
constexpr std::size_t kSideBlockRowsJudged = 4096;
const QString COLUMNS = QStringLiteral("samples_by_columns");

// What the column detector makes of one header text.
struct Recognition {
    bool sample = false;
    bool any = false;
    bool chemistry_only = false;  // names a measured quantity and nothing else
};

// The answers of the detector for the headers of one sheet, by key where the key
// decides them, else by text.
struct RecognitionCache {
    std::map<std::u16string, Recognition, std::less<>> by_key;
    QHash<QString, Recognition> by_text;
};

// Room for `count` elements of a working list about to be filled. Lists of a sheet of
// millions of cells run to tens of megabytes of fresh memory, and faulting that in
// page by page costs more than the detection's own work.
template <class T>
void reserve_filled(std::vector<T>& list, std::size_t count)
{
    list.reserve(count);
    advise_large_pages(list.data(), list.capacity() * sizeof(T));
}

// One content cell: its position and whether its value is a finite number.
struct ContentCell {
    std::int64_t row = 0;
    std::int64_t column = 0;
    bool numeric = false;
};

// The content of one header-axis line: its field positions (ascending, distinct) and
// how many of its cells are populated and numeric. Every populated cell of a record
// line lies on a field of every candidate that contains the line, so the data
// statistics of a candidate follow from these counts without reading cells again.
struct LineContent {
    std::int64_t axis = 0;
    std::span<const std::int64_t> fields;  // into the field store of its LineList
    std::int64_t populated = 0;
    std::int64_t numeric = 0;
};

// The lines of one orientation, their fields in one block rather than a list each, so
// a sheet of many short lines costs no allocation per line.
struct LineList {
    std::vector<std::int64_t> field_store;
    std::vector<LineContent> lines;
};

struct OrientationArguments {
    LayoutOrientation orientation;
    std::int64_t header_axis_min = 0;
    std::int64_t header_axis_max = 0;
    LayoutLimits limits;
};

// Whether the key of a header text is the key of some alias spelling.
bool has_alias_key(QStringView part);
// Whether a text is an element's symbol and a mass, or a mass and a symbol ("Na23",
// "La-139", "Ca_43", "La(139)", "139La"): the form an instrument's export heads its isotopes
// with. Told from its characters alone, as a sheet of samples in columns holds
// millions of short names ("S-1234") that must not be judged by the detector.
bool reads_as_symbol_and_mass(QStringView part);
// Whether a text without an alias key may still name a variable in a form the column
// detector reads through: a trailing method ("SIO2(WT%)[EMP]"), a measured mass
// ("Na23", "La-139"), a phase or a description around a variable.
bool may_name_in_short_form(QStringView part);
// Whether a text without an alias key may name a variable in brackets ("Ca (meq/L)",
// "SIO2(WT%)[EMP]"), in a description ("...::Na concentration: IC [mM]") or before a
// phase ("SiO2_Liq", "FeOt glass"): what comes before one of the separators the
// detector splits a phase at is a variable. Cheaper than asking the detector, which
// reads these forms too, as a header row may hold thousands of names ("Trace 12").
bool may_name_before_a_phase_or_in_brackets(QStringView part);
Recognition recognize(const QString& part);
bool is_numeric(const WorkbookScalar& value);
double clamp01(double value);
// What _observable_value gives, for a cell known to exist.
WorkbookScalar observable_value_of(const WorkbookCell& cell);
// For a header value that cannot be a header the detector knows, whether it is
// blank; none for a value whose text must be read (texts, truth values, non-finite
// numbers, and every value when some alias key could match a number's text).
std::optional<bool> unknown_header_value(const WorkbookScalar& value);
std::vector<ContentCell> content_cells(const SheetGrid& sheet);
LineList lines_of(const std::vector<ContentCell>& cells, bool by_rows);
std::vector<LayoutCandidate> orientation_candidates(const SheetGrid& sheet, const std::vector<ContentCell>& cells,
                                                    const OrientationArguments& args,
                                                    RecognitionCache& recognition_cache,
                                                    const LineList* known_lines = nullptr);
std::vector<std::int64_t> stacked_table_starts(const SheetGrid& sheet, const std::vector<LineContent>& rows,
                                               RecognitionCache& recognition_cache);
// The reading of a table of one result per line whose header is the row at `start` of
// a sheet read in rows, judged on that row and the rows under it as every road judges
// it (layout/long_table_layout): none where the table is no such table.
std::optional<LongTableColumns> long_table_under(const SheetGrid& sheet, const std::vector<LineContent>& rows,
                                                 std::int64_t start);
// Whether the row at `axis` gives the sheet's first row again below a record (a row
// with a number): that header given again among the records, which heads no table of
// its own.
bool repeats_first_row_below_records(const SheetGrid& sheet, const std::vector<LineContent>& rows, std::int64_t axis);
// The block beside the table under the best reading in rows, judged on the lines the
// other roads judge it on.
std::optional<detail::SideBlock> side_block_of(const SheetGrid& sheet, const std::vector<ContentCell>& cells,
                                               const std::vector<LayoutCandidate>& in_rows, const ContentBounds& bounds);
// Where a list laid out in rows starts under a table laid out sideways: the first row
// after rows without content whose block (down to the next such rows) gives, down the
// column that names the fields above, at least two of the names one row above lays
// across (a reference list "S-1 | Author A" under samples "S-1 | S-2 | 15415" in
// columns). Such a block is another table, not fields of the samples above; none when
// the sheet holds no such block. Only a sideways table's few rows are looked through.
std::optional<std::int64_t> row_list_under_sideways_table(const SheetGrid& sheet, const std::vector<LineContent>& rows);
// Whether a sheet of two columns holds one analysis down its lines (a variable and its
// value on each, two_column_analysis). It is read sideways first, its one record the
// column of values, though its head ("Element | Concentration") reads like a table of
// one result per row.
// Whether a sheet of two columns holds one analysis down its rows, or a sheet of three
// one whose third column gives the values' units (two_column_analysis); which, if any.
enum class OneAnalysis { None, TwoColumns, WithUnits };
OneAnalysis holds_two_column_analysis(const SheetGrid& sheet, const std::vector<LineContent>& rows,
                                      const ContentBounds& bounds);
// The columns of a reading of samples in columns that give its header column again
// ("Element" over the same "Li(7)", "La(139)" down a second block of samples beside the
// first): every filled cell on the reading's fields the header's own text, three at
// least, no number. Such a column is the header's, never a sample.
std::vector<std::int64_t> header_columns_given_again(const SheetGrid& sheet, const LayoutCandidate& candidate,
                                                     const std::vector<LineContent>& columns);
// The reading with the variables down the first column first; with units, its one
// record is the column of values and the third column the units' line.
void put_sideways_reading_first(const ContentBounds& bounds, std::vector<LayoutCandidate>& candidates, bool units);

}  // namespace detail

}  // namespace varonite
