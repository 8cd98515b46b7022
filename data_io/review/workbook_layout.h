#pragma once
// Table layout detection: the ways one worksheet can be read as a table of samples.
//
// Two orientations are tried. With "samples_by_rows" a record (sample) is a row, a
// field a column, and the header lines are rows above the data; with
// "samples_by_columns" a record is a column, a field a row, and the header lines are
// columns left of the data. The axis that carries header lines and records is the
// header axis, the other one the field axis. Every position is the 1-based worksheet
// row or column number.
//
// detect_layout_candidates scores every admissible header start and depth of both
// orientations and returns them best first. Detection is evidence only: it reads the
// grid and builds nothing else. The oriented sheet access below (observable values,
// content, header texts with merged cells resolved, header recognition) is shared by
// the schema, the recipe proposal and the recipe validation, so all of them read a
// header cell the same way.

#include "data_io/entry/geochem_import.h"
#include "data_io/review/import_recipe.h"
#include "data_io/readers/workbook_grid.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

inline constexpr std::int64_t MAX_HEADER_DEPTH = 3;
inline constexpr std::int64_t DEFAULT_HEADER_SCAN_LIMIT = 15;
inline constexpr std::int64_t DEFAULT_PREVIEW_RECORD_LIMIT = 25;

// An immutable list of positions. The candidates of one orientation share the
// worksheet's list of content lines and each holds a suffix of it, so ninety
// candidates over a million-row sheet do not hold ninety copies.
class PositionList {
public:
    using value_type = std::int64_t;
    using const_iterator = const std::int64_t*;
    using iterator = const_iterator;

    PositionList() = default;
    PositionList(std::vector<std::int64_t> values);  // NOLINT: a list converts from its values
    PositionList(std::initializer_list<std::int64_t> values) : PositionList(std::vector<std::int64_t>(values)) {}
    // The elements of `data` from `offset` on.
    PositionList(std::shared_ptr<const std::vector<std::int64_t>> data, std::size_t offset);

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    const_iterator begin() const { return _data ? _data->data() + _offset : nullptr; }
    const_iterator end() const { return begin() + _size; }
    std::int64_t operator[](std::size_t i) const { return begin()[i]; }
    std::int64_t front() const { return *begin(); }
    std::int64_t back() const { return end()[-1]; }
    std::vector<std::int64_t> to_vector() const { return {begin(), end()}; }
    operator std::vector<std::int64_t>() const { return to_vector(); }  // NOLINT

    // Appends a position; a list sharing its elements with others copies them first.
    void push_back(std::int64_t value);

    friend bool operator==(const PositionList& a, const PositionList& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const PositionList& a, const std::vector<std::int64_t>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::shared_ptr<const std::vector<std::int64_t>> _data;
    std::size_t _offset = 0;
    std::size_t _size = 0;
};

// The header parts of a candidate's fields: one entry per field, its distinct non-empty
// header texts over the header lines, top first. Detection gives every candidate of a
// reading a view of one shared table of header cells and makes an entry's texts only
// when it is read, so a reading of 200,000 fields builds no lists for candidates that
// are never shown. A list made from values holds them as they are.
class HeaderPartList {
public:
    class Source;  // the shared header cells of one reading

    class const_iterator {
    public:
        using value_type = QStringList;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;
        using reference = QStringList;
        using pointer = void;
        const_iterator() = default;
        const_iterator(const HeaderPartList* list, std::size_t index) : _list(list), _index(index) {}
        QStringList operator*() const { return (*_list)[_index]; }
        const_iterator& operator++()
        {
            ++_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++_index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return _index == other._index; }

    private:
        const HeaderPartList* _list = nullptr;
        std::size_t _index = 0;
    };

    HeaderPartList() = default;
    HeaderPartList(std::vector<QStringList> parts);  // NOLINT: a list converts from its values
    HeaderPartList(std::initializer_list<QStringList> parts) : HeaderPartList(std::vector<QStringList>(parts)) {}
    HeaderPartList(std::shared_ptr<const Source> source, PositionList fields, std::int64_t header_start,
                   std::int64_t header_depth);

    std::size_t size() const { return _source ? _fields.size() : _values.size(); }
    bool empty() const { return size() == 0; }
    QStringList operator[](std::size_t i) const;
    QStringList front() const { return (*this)[0]; }
    QStringList back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    std::vector<QStringList> to_vector() const;

    friend bool operator==(const HeaderPartList& a, const HeaderPartList& b);
    friend bool operator==(const HeaderPartList& a, const std::vector<QStringList>& b)
    {
        return a == HeaderPartList(b);
    }

private:
    std::vector<QStringList> _values;
    std::shared_ptr<const Source> _source;
    PositionList _fields;
    std::int64_t _header_start = 0;
    std::int64_t _header_depth = 0;
};

// One scored reading of a worksheet as a table. Scores, confidences and ratios are
// rounded to three decimals.
struct LayoutCandidate {
    QString sheet_name;
    LayoutOrientation orientation;
    std::int64_t header_start = 0;
    std::int64_t header_depth = 0;
    std::int64_t data_start = 0;
    PositionList field_positions;  // ascending; shared by the candidates of one header start
    PositionList record_positions;  // ascending; all content lines from data_start on
    HeaderPartList header_parts;  // one entry per field, top header line first
    double score = 0.0;
    double confidence = 0.0;
    std::int64_t recognized_field_count = 0;
    bool has_sample_identifier = false;
    double numeric_data_ratio = 0.0;
    double data_density = 0.0;
    QStringList evidence;
    // Whether its header lines hold records (a line of numbers or missing values under
    // the variables a line above names), or start on the first line's header given
    // again below records, which it would leave out. Such a reading is kept on offer
    // but never proposed first.
    bool takes_records = false;
    // A line of the values' units beside the records (the third column of one analysis
    // written down its rows, "SiO2 | 50.2 | wt%"): each field takes its unit from it.
    std::optional<std::int64_t> units_position = std::nullopt;

    std::int64_t field_count() const { return static_cast<std::int64_t>(field_positions.size()); }
    std::int64_t record_count() const { return static_cast<std::int64_t>(record_positions.size()); }
    std::int64_t header_end() const { return header_start + header_depth - 1; }
    // Each field's header parts joined with " | ".
    QStringList composed_headers() const;

    bool operator==(const LayoutCandidate&) const = default;
};

// Every reading of one worksheet, best first, with the overall confidence in the
// first, whether the user must confirm it, and diagnostic texts.
struct LayoutAnalysis {
    QString sheet_name;
    std::vector<LayoutCandidate> candidates;
    double confidence = 0.0;
    bool ambiguous = false;
    QStringList diagnostics;
    // Tables stacked under the first on a sheet of samples in rows: each starts at a row
    // that reads as a header after rows without content, under a table of numbers. The
    // best reading in rows of each, top first. Every reading in rows of the sheet stops
    // before the first of them, so no row of a later table is read under the first
    // table's header.
    std::vector<LayoutCandidate> stacked_tables;

    const LayoutCandidate* best() const { return candidates.empty() ? nullptr : &candidates.front(); }
    bool operator==(const LayoutAnalysis&) const = default;
};

struct LayoutLimits {
    std::int64_t max_header_depth = MAX_HEADER_DEPTH;
    std::int64_t header_scan_limit = DEFAULT_HEADER_SCAN_LIMIT;
    std::int64_t preview_record_limit = DEFAULT_PREVIEW_RECORD_LIMIT;
};

// Raises InvalidValueError "max_header_depth must be between 1 and 3." and "Scan and
// preview limits must be positive." before reading the sheet. A sheet without content
// or without any table gives an analysis without candidates (not an error).
LayoutAnalysis detect_layout_candidates(const SheetGrid& sheet, const LayoutLimits& limits = {});

// ---------------------------------------------------------------------------------
// Oriented sheet access

// The cell at a field position and a header-axis (record or header line) position.
const WorkbookCell* _oriented_cell(const SheetGrid& sheet, const LayoutOrientation& orientation,
                                   std::int64_t field_position, std::int64_t record_or_header_position);
// The value a cell shows: its stored formula result or literal value; a formula
// without a stored result reads as its formula text. None for a missing cell.
WorkbookScalar _observable_value(const WorkbookCell* cell);
// None, or a text of white space only.
bool _is_blank(const WorkbookScalar& value);
// A value as header text: its plain text form, trimmed; none gives the empty text.
QString _header_text(const WorkbookScalar& value);

struct ContentBounds {
    std::int64_t min_row = 0;
    std::int64_t max_row = 0;
    std::int64_t min_column = 0;
    std::int64_t max_column = 0;
    bool operator==(const ContentBounds&) const = default;
};
// First and last row and column holding content, from one pass over the stored cells.
std::optional<ContentBounds> _content_bounds(const SheetGrid& sheet);
// Header-axis position -> field positions with content on that line.
std::map<std::int64_t, std::vector<std::int64_t>> _content_fields_by_axis(const SheetGrid& sheet,
                                                                          const LayoutOrientation& orientation);

// The value a header cell shows. A blank cell inside a merged range shows the value of
// the range's top-left cell, so a merged header reaches every field and every header
// line it spans. This is the one rule for header cells: detection, the recipe proposal
// and the recipe validation all read headers through it.
WorkbookScalar _resolved_header_value(const SheetGrid& sheet, const WorkbookCell* cell);
// The distinct non-empty header texts of one field over the header lines, top first.
QStringList _header_parts(const SheetGrid& sheet, const LayoutOrientation& orientation, std::int64_t field_position,
                          std::int64_t header_start, std::int64_t header_depth);

// What the column detector recognises in one header text (detect_columns of a
// one-element list), answered at once for texts that match no alias.
ColumnMap _detect_header(const QString& part);
// The keys (see normalize_column) of every alias spelling the detector knows, sorted.
const std::vector<QString>& _alias_keys();
// (number of fields whose header is recognised, whether one is the sample identifier).
std::pair<std::int64_t, bool> _recognized_headers(const HeaderPartList& header_parts);
// (numeric share of populated cells, populated share of all cells), unrounded.
std::pair<double, double> _data_statistics(const SheetGrid& sheet, const LayoutOrientation& orientation,
                                           const std::vector<std::int64_t>& field_positions,
                                           const std::vector<std::int64_t>& record_positions);

}  // namespace varonite
