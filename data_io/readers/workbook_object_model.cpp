#include "data_io/readers/workbook_object_model.h"
#include "data_io/readers/workbook_shared_parts.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/readers/package_reader.h"
#include "data_io/readers/workbook_grid_detail.h"
#include "data_io/readers/workbook_object_model_detail.h"
#include "data_io/readers/workbook_package.h"
#include "data_io/readers/workbook_rules.h"
#include "platform/memory_allocator.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <exception>
#include <set>
#include <unordered_map>

namespace varonite {

using detail::MICROS_PER_DAY;
using detail::MICROS_PER_SECOND;

using detail::object_model::general;
using detail::object_model::iso_cell_value;
using detail::object_model::om_shared_text;
using detail::object_model::plain_number_text;
using detail::object_model::read_relationships;
using detail::object_model::read_styles;
using detail::object_model::Relationship;
using detail::object_model::StyleTable;

namespace {

struct SheetEntry {
    QString name;        // as the object model holds it (renamed when repeated)
    QString stored_name; // as written in the workbook part
    QString state;
    QString part;
    bool chart = false;
    std::int64_t entry_index = 0;  // among all sheet entries, left-out ones included
};

std::pair<std::int64_t, std::int64_t> position_of(const QString& coordinate)
{
    QString letters, digits;
    for (QChar c : coordinate) {
        if (c.isLetter()) letters.append(c);
        else if (c.isDigit()) digits.append(c);
    }
    if (digits.isEmpty()) throw InvalidValueError(cell_names_no_row_message(coordinate));
    if (letters.isEmpty()) refuse_reference_without_column(coordinate);
    const std::int64_t row = parse_workbook_integer(digits);
    const std::int64_t column = _column_index(letters);
    if (row < 1 || row > MAX_WORKSHEET_ROWS || column > MAX_WORKSHEET_COLUMNS)
        throw InvalidValueError(cell_outside_worksheet_message(coordinate));
    return {row, column};
}

// The same for the UTF-8 text of an attribute: the common "B12" is read from its
// bytes, anything else through the rule above with its messages.
std::pair<std::int64_t, std::int64_t> position_of(std::string_view text)
{
    std::int64_t column = 0;
    std::int64_t row = 0;
    std::size_t letters = 0;
    std::size_t digits = 0;
    bool plain = text.size() <= 12;
    for (std::size_t i = 0; i < text.size() && plain; ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z' && digits == 0) {
            column = column * 26 + (c - 'A' + 1);
            ++letters;
        } else if (c >= '0' && c <= '9' && letters > 0) {
            row = row * 10 + (c - '0');
            ++digits;
        } else {
            plain = false;
        }
    }
    if (plain && letters > 0 && letters <= 3 && digits > 0 && digits <= 7 && row >= 1 && row <= MAX_WORKSHEET_ROWS
        && column <= MAX_WORKSHEET_COLUMNS)
        return {row, column};
    return position_of(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

struct CellValue {
    WorkbookScalar value;
    QString type;
    bool number = false;   // read as a number cell is (a date format makes it a date)
    bool no_date = false;  // a date-formatted number that names no day
};

// The cell types the object model knows; anything else keeps its text.
enum class CellType : std::uint8_t { number, shared, boolean, error, string, date, inline_string, other };

CellType cell_type_of(std::string_view t)
{
    if (t == "n") return CellType::number;
    if (t == "s") return CellType::shared;
    if (t == "b") return CellType::boolean;
    if (t == "e") return CellType::error;
    if (t == "str") return CellType::string;
    if (t == "d") return CellType::date;
    if (t == "inlineStr") return CellType::inline_string;
    return CellType::other;
}

// The interned copy of a cell's type text; the few common ones are looked up once.
const QString* interned_type(const QString& type)
{
    static const std::vector<std::pair<QString, const QString*>> common = [] {
        std::vector<std::pair<QString, const QString*>> out;
        for (const char* text : {"n", "s", "f", "d", "b", "e", "str", "inlineStr"}) {
            const QString t = QString::fromLatin1(text);
            out.emplace_back(t, WorkbookCell::intern_text(t));
        }
        return out;
    }();
    for (const auto& [text, interned] : common)
        if (text == type) return interned;
    return WorkbookCell::intern_text(type);
}

const QString& cell_type_text(CellType type)
{
    static const QString texts[] = {QStringLiteral("n"), QStringLiteral("s"), QStringLiteral("b"),
                                    QStringLiteral("e"), QStringLiteral("str"), QStringLiteral("d"),
                                    QStringLiteral("inlineStr")};
    return texts[static_cast<int>(type)];
}

// What a stored cell holds beyond a number: kept apart, as few cells have it.
struct RawCellExtra {
    bool has_formula = false;
    bool formula_shared = false;  // t="shared"
    QString formula;              // text before the first child of <f>
    QString formula_group;        // si
    bool has_inline = false;
    QString inline_text;          // joined <t> texts of the first <is>, escapes still coded
    std::optional<std::string> style_text;  // an "s" that is no plain number
    QString type_text;                  // the "t" of an unknown type
};

// One stored cell as the part gave it. Values are made once the whole part is read,
// since the merged ranges that decide whether a cell keeps its content follow the
// cells in the part.
struct RawCell {
    static constexpr std::uint32_t NONE = 0xffffffffu;
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::uint32_t value_offset = 0;  // text of the first <v> in the sheet's byte pool
    std::uint32_t value_length = 0;
    std::uint32_t extra = NONE;
    std::int32_t style = 0;
    CellType type = CellType::number;
    bool canonical = false;  // "r" written exactly as the A1 form of its position
};

class SheetReader;

// Streams one worksheet part, keeping what the object model reads of it: the cells of
// rows directly in <sheetData>, merged ranges, hyperlinks, column and row flags, the
// first pane and the autofilter. Errors of a cell's position and of the cell budget
// are raised while streaming, in document order.
// Thrown at the cut of an inline string longer than a cell holds, when the parser is
// to be one that passes over the rest by its raw bytes.
struct TextNeedsPassingOver {};

class LosslessSheetHandler final : public XmlStreamHandler {
public:
    explicit LosslessSheetHandler(SheetReader& reader) : _reader(reader) {}
    // At the cut of an inline string at what a cell holds: the parser is asked to pass
    // over the rest of the string, or the part is handed back to be read by a parser
    // that passes over raw bytes (TextNeedsPassingOver).
    bool hand_back_at_cut = false;

    void start_element(std::string_view ns, std::string_view local, const char** attributes) override;
    void end_element(std::string_view ns, std::string_view local) override;
    void character_data(std::string_view data) override;

private:
    enum class Kind : std::uint8_t {
        other, root, sheet_data, row, cell, formula, value, inline_string, inline_t, run, run_t, cols, merge_cells,
        sheet_views, sheet_view
    };
    void note_declarations(const char** attributes);
    std::string_view resolve(std::string_view prefix) const;
    void start_cell(const char** attributes);
    void start_row(const char** attributes);
    void finish_cell();

    SheetReader& _reader;
    std::vector<Kind> _stack;
    struct Declaration {
        std::string prefix;
        std::string uri;
        std::size_t depth;
    };
    std::vector<Declaration> _declarations;
    bool _collecting = false;  // text of the innermost collecting element, before its first child
    std::string _text;
    // The cell being read.
    bool _cell_has_f = false, _cell_has_v = false, _cell_has_is = false;
    bool _is_has_t = false, _run_has_t = false;
    std::string _cell_r_copy;
    bool _cell_has_r = false;
    std::string _value;
    RawCellExtra _extra;
    bool _cell_needs_extra = false;
    std::string _inline_first, _inline_runs;
    // The characters of an inline string's texts so far; past what a cell holds, the
    // rest of the string is passed over, down to its own end (a depth of the stack).
    std::int64_t _inline_characters = 0;
    bool _inline_cut = false;
    std::size_t _passed_over_depth = 0;
    CellType _cell_type = CellType::number;
    std::int32_t _cell_style = 0;
    std::int64_t _previous_row = 0;
    std::int64_t _row_number = 0;
    std::int64_t _previous_column = 0;
    bool _seen_views = false, _seen_view = false, _seen_pane = false, _seen_filter = false;
};

class SheetReader {
public:
    SheetReader(ZipPackage& archive, const SheetEntry& entry, const std::vector<QString>& shared,
                const StyleTable& styles, bool date_1904, std::int64_t limit, bool scan_cells, CellBudget& budget);

    SheetGrid read();

    // A sheet has few distinct formats and many cells: each format is judged once.
    struct FormatKind {
        bool date = false;
        bool duration = false;
    };
    const FormatKind& format_kind(const QString& format) const;

    // The stored cells the part held (merged and linked positions apart).
    std::int64_t stored_cells() const { return _stored_cells; }

    // The cell or row being read, for messages; made only when a message needs it.
    QString place() const;

private:
    friend class LosslessSheetHandler;
    using Key = std::pair<std::int64_t, std::int64_t>;

    // Rows and columns lie within the worksheet here, far below 2^32.
    static std::uint64_t packed(const Key& key);

    void take_cells(std::int64_t count);

    static std::int64_t area(const Key& start, const Key& end);

    const MergedCellRange* merged_at(std::int64_t row, std::int64_t column) const;

    void stream_cells();

    void reset_stream();

    // Called by the handler as each cell ends, in document order.
    void add_cell(const Key& key, RawCell cell, const RawCellExtra* extra, const QString* shared_group,
                  const QString* shared_text);

    // Row-major order with one cell per position, the last stored one.
    void order_cells();

    void release_cells();

    void collect_merges();

    void collect_comments(const std::unordered_map<QString, Relationship>& rels);

    struct LinkSpec {
        std::optional<QString> relationship;
        QString location;
        QString ref;
    };

    void collect_hyperlinks(const std::unordered_map<QString, Relationship>& rels);

    struct ColEntry {
        std::optional<QString> min, max;
        bool hidden = false;
    };

    // Column entries are kept by the letters of their first column, the last one
    // winning, so a part of a million entries keeps at most one per column.
    void add_col(std::optional<QString> min, std::optional<QString> max, bool hidden);

    std::vector<std::int64_t> hidden_columns() const;

    std::string_view value_bytes(const RawCell& cell) const;

    CellValue value_of(const RawCell& c, const Key& key, const FormatKind& format) const;

    static const QString& number_type_text(bool date);

    // The number format, style index and "has a style" flag of a style index, judged
    // once per index for the whole sheet.
    struct StyleFacts {
        const QString* format = nullptr;  // interned
        std::int64_t index = 0;
        bool styled = false;
        FormatKind kind;
    };
    const StyleFacts& style_facts(std::int64_t style) const;

    void build_cell(std::int64_t row, std::int64_t column, const RawCell* raw, std::vector<WorkbookCell>& out) const;

    // Warns about a literal cell's value as every reader does.
    void note_doubt(const RawCell& cell) const;

    ZipPackage& _archive;
    const SheetEntry& _entry;
    const std::vector<QString>& _shared;
    const StyleTable& _styles;
    bool _date_1904;
    std::int64_t _limit;
    bool _scan_cells;
    CellBudget& _budget;
    std::int64_t _stored_cells = 0;
    mutable QHash<QString, FormatKind> _format_kinds;
    mutable std::vector<StyleFacts> _style_facts;
    std::int64_t _extent_row = 1;
    std::int64_t _extent_column = 1;
    mutable std::int64_t _place_row = 0;
    mutable std::int64_t _place_column = 0;
    // A cell whose own reference is refused is named as written.
    QString _place_reference;
    // While a cell element is read, a fault inside it (broken XML) is named at that cell:
    // by its reference as written, or else by its column.
    bool _place_in_cell = false;
    std::string _place_cell_reference;
    // What the part held, as streamed.
    std::vector<RawCell> _cells;
    bool _in_order = true;
    mutable CellDoubts _doubts;
    QStringList _merge_warnings;
    std::vector<RawCellExtra> _extras;
    std::string _bytes;  // value texts of the cells, back to back
    QHash<QString, std::pair<QString, Key>> _shared_formulas;
    std::vector<QString> _merge_refs;
    std::vector<LinkSpec> _link_specs;
    std::map<QString, ColEntry> _col_entries;
    std::exception_ptr _col_error;
    std::set<std::int64_t> _hidden_rows;
    std::optional<QString> _freeze_panes;
    std::optional<QString> _auto_filter;
    // Made from it after the read.
    std::unordered_map<std::uint64_t, std::uint32_t> _merged_at;
    std::vector<MergedCellRange> _merged;
    std::map<Key, QString> _comments;
    std::map<Key, QString> _links;
};

SheetReader::SheetReader(ZipPackage& archive, const SheetEntry& entry, const std::vector<QString>& shared,
            const StyleTable& styles, bool date_1904, std::int64_t limit, bool scan_cells, CellBudget& budget)
    : _archive(archive), _entry(entry), _shared(shared), _styles(styles), _date_1904(date_1904), _limit(limit),
      _scan_cells(scan_cells), _budget(budget)
{
}

SheetGrid SheetReader::read()
{
    const auto rels = read_relationships(_archive, _entry.part);
    stream_cells();
    collect_merges();
    collect_comments(rels);
    collect_hyperlinks(rels);
    order_cells();

    std::int64_t max_row = 1, max_column = 1;
    auto extend = [&](std::int64_t r, std::int64_t c) {
        max_row = std::max(max_row, r);
        max_column = std::max(max_column, c);
    };
    for (const RawCell& cell : _cells) extend(cell.row, cell.column);
    for (const MergedCellRange& m : _merged) extend(m.max_row, m.max_column);
    for (const auto& [key, link] : _links) extend(key.first, key.second);
    for (const auto& [key, text] : _comments) extend(key.first, key.second);

    SheetGridFields fields;
    fields.name = _entry.name;
    fields.state = _entry.state;
    fields.max_row = max_row;
    fields.max_column = max_column;
    fields.calculated_dimension = QStringLiteral("A1:") + _column_name(max_column) + QString::number(max_row);
    // Only positions that hold something are visited: stored cells, merged
    // positions, links and comments, in row-major order. Stored cells are already
    // in that order; the few other positions are merged into them.
    std::vector<std::uint64_t> others;
    others.reserve(_merged_at.size() + _links.size() + _comments.size());
    for (const auto& [key, index] : _merged_at) others.push_back(key);
    for (const auto& [key, link] : _links) others.push_back(packed(key));
    for (const auto& [key, text] : _comments) others.push_back(packed(key));
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    fields.cells.reserve(_cells.size() + others.size());
    advise_large_pages(fields.cells.data(), fields.cells.capacity() * sizeof(WorkbookCell));
    std::size_t next_cell = 0;
    std::size_t next_other = 0;
    while (next_cell < _cells.size() || next_other < others.size()) {
        const std::uint64_t cell_key =
            next_cell < _cells.size() ? packed({_cells[next_cell].row, _cells[next_cell].column}) : ~std::uint64_t{0};
        const std::uint64_t other_key = next_other < others.size() ? others[next_other] : ~std::uint64_t{0};
        const std::uint64_t key = std::min(cell_key, other_key);
        const RawCell* raw = cell_key == key ? &_cells[next_cell++] : nullptr;
        if (other_key == key) ++next_other;
        build_cell(static_cast<std::int64_t>(key >> 32), static_cast<std::int64_t>(key & 0xffffffffu), raw,
                   fields.cells);
    }
    release_cells();
    fields.merged_ranges = _merged;
    fields.hidden_rows.assign(_hidden_rows.begin(), _hidden_rows.end());
    fields.hidden_columns = hidden_columns();
    fields.freeze_panes = _freeze_panes;
    fields.auto_filter_reference = _auto_filter;
    if (!_styles.rule.warning().isEmpty()) fields.warnings.append(_styles.rule.warning());
    fields.warnings += _doubts.warnings() + _merge_warnings;
    return SheetGrid(std::move(fields));
}

const SheetReader::FormatKind& SheetReader::format_kind(const QString& format) const
{
    auto it = _format_kinds.constFind(format);
    if (it == _format_kinds.constEnd())
        it = _format_kinds.insert(format, FormatKind{object_model_is_date_format(format),
                                                     object_model_is_duration_format(format)});
    return *it;
}

QString SheetReader::place() const
{
    if (!_place_reference.isEmpty()) return QStringLiteral("cell ") + _place_reference;
    if (_place_in_cell && !_place_cell_reference.empty())
        return QStringLiteral("cell ") + QString::fromUtf8(_place_cell_reference.data(),
                                                         static_cast<qsizetype>(_place_cell_reference.size()));
    if (_place_row < 1) return {};
    if (_place_column < 1) return QStringLiteral("row %1").arg(_place_row);
    return QStringLiteral("cell ") + _column_name(_place_column) + QString::number(_place_row);
}

std::uint64_t SheetReader::packed(const Key& key)
{
    return (static_cast<std::uint64_t>(key.first) << 32) | static_cast<std::uint64_t>(key.second);
}

void SheetReader::take_cells(std::int64_t count)
{
    if (!_budget.take(count))
        throw WorkbookGridTooLargeError(workbook_cells_exhausted_message(_entry.name, _budget.limit()));
}

std::int64_t SheetReader::area(const Key& start, const Key& end)
{
    return std::max<std::int64_t>(end.first - start.first + 1, 0) * std::max<std::int64_t>(end.second - start.second + 1, 0);
}

const MergedCellRange* SheetReader::merged_at(std::int64_t row, std::int64_t column) const
{
    if (_merged_at.empty()) return nullptr;
    auto it = _merged_at.find(packed({row, column}));
    return it == _merged_at.end() ? nullptr : &_merged[it->second];
}

void SheetReader::stream_cells()
{
    // Room for the cells the part's bytes can hold, never more than the limit.
    const std::int64_t part_bytes = _archive.member_size(_entry.part);
    _cells.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(part_bytes / 24, 0, _limit)));
    _bytes.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(part_bytes / 4, 0, MAX_PACKAGE_MEMBER_BYTES)));
    // Both fill fresh memory cell by cell; large pages spare most of its faults.
    advise_large_pages(_cells.data(), _cells.capacity() * sizeof(RawCell));
    advise_large_pages(_bytes.data(), _bytes.capacity());
    if (_scan_cells) {
        const CellBudget before = _budget;
        {
            LosslessSheetHandler handler(*this);
            if (scan_worksheet_member(_archive, _entry.part, handler)) return;
        }
        // Something the cell scanner leaves to Expat: read the part again from the start.
        reset_stream();
        _budget = before;
    }
    // A part holding an inline string longer than a cell holds is read again, passing
    // over the rest of such strings by their raw bytes, as the scanner passes over them;
    // where those bytes hold anything unusual, Expat passes over them at its own speed.
    const CellBudget before = _budget;
    {
        LosslessSheetHandler handler(*this);
        handler.hand_back_at_cut = true;
        try {
            stream_xml_member(_archive, _entry.part, handler);
            return;
        } catch (const TextNeedsPassingOver&) {
        }
    }
    reset_stream();
    _budget = before;
    {
        LosslessSheetHandler handler(*this);
        if (stream_xml_member_passing_over(_archive, _entry.part, handler)) return;
    }
    reset_stream();
    _budget = before;
    LosslessSheetHandler handler(*this);
    stream_xml_member(_archive, _entry.part, handler);
}

void SheetReader::reset_stream()
{
    _cells.clear();
    _extras.clear();
    _bytes.clear();
    _shared_formulas.clear();
    _merge_refs.clear();
    _link_specs.clear();
    _col_entries.clear();
    _col_error = nullptr;
    _hidden_rows.clear();
    _freeze_panes.reset();
    _auto_filter.reset();
    _in_order = true;
    _doubts = CellDoubts();
    _merge_warnings.clear();
    _stored_cells = 0;
    _extent_row = _extent_column = 1;
    _place_row = _place_column = 0;
    _place_in_cell = false;
}

void SheetReader::add_cell(const Key& key, RawCell cell, const RawCellExtra* extra, const QString* shared_group,
              const QString* shared_text)
{
    if (key.second > MAX_WORKSHEET_COLUMNS) throw InvalidValueError(cell_past_last_column_message(key.first));
    // Stored cells count, not the used range's area: a stray cell far from the
    // data costs one cell.
    _extent_row = std::max(_extent_row, key.first);
    _extent_column = std::max(_extent_column, key.second);
    if (++_stored_cells > _limit)
        throw WorkbookGridTooLargeError(workbook_too_large_message(_entry.name, _extent_row, _extent_column, _limit));
    take_cells(1);
    cell.row = static_cast<std::int32_t>(key.first);
    cell.column = static_cast<std::int32_t>(key.second);
    if (extra != nullptr) {
        cell.extra = static_cast<std::uint32_t>(_extras.size());
        _extras.push_back(*extra);
    }
    if (!_cells.empty() && packed(key) <= packed({_cells.back().row, _cells.back().column})) _in_order = false;
    _cells.push_back(cell);
    if (shared_group != nullptr && !shared_text->isEmpty() && !_shared_formulas.contains(*shared_group))
        _shared_formulas.insert(*shared_group, {*shared_text, key});
}

void SheetReader::order_cells()
{
    if (_in_order) return;
    std::stable_sort(_cells.begin(), _cells.end(), [](const RawCell& a, const RawCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    // A position given more than once keeps its last cell; the others are judged
    // (as every reader judges each cell it reads) and dropped.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _cells.size(); ++i) {
        if (i + 1 < _cells.size() && _cells[i + 1].row == _cells[i].row && _cells[i + 1].column == _cells[i].column) {
            note_doubt(_cells[i]);
            if (i == 0 || _cells[i - 1].row != _cells[i].row || _cells[i - 1].column != _cells[i].column)
                _doubts.add_repeated_position(_cells[i].row, _cells[i].column);
            continue;
        }
        _cells[kept++] = _cells[i];
    }
    _cells.resize(kept);
}

void SheetReader::release_cells()
{
    std::vector<RawCell>().swap(_cells);
    std::vector<RawCellExtra>().swap(_extras);
    std::string().swap(_bytes);
}

void SheetReader::collect_merges()
{
    for (const QString& ref : _merge_refs) {
        if (ref.isEmpty()) continue;
        if (!merged_range_in_sheet(ref)) {
            _merge_warnings.append(merged_range_left_out(ref));
            continue;
        }
        QString clean = ref.toUpper();
        clean.remove(u'$');
        const QStringList parts = clean.split(u':');
        const Key start = position_of(parts.first());
        const Key end = position_of(parts.last());
        if (end.first < start.first || end.second < start.second)
            throw InvalidValueError(QStringLiteral("Merged range ") + quoted_text(ref)
                                    + QStringLiteral(" ends before it starts"));
        MergedCellRange range;
        range.reference = start == end ? parts.first() : parts.first() + u':' + parts.last();
        range.min_row = start.first;
        range.min_column = start.second;
        range.max_row = end.first;
        range.max_column = end.second;
        // Paid for before it is expanded below.
        take_cells(area(start, end));
        _merged.push_back(range);
    }
    // Each covered position names the first range that holds it.
    for (std::size_t i = 0; i < _merged.size(); ++i) {
        const MergedCellRange& m = _merged[i];
        for (std::int64_t r = m.min_row; r <= m.max_row; ++r)
            for (std::int64_t c = m.min_column; c <= m.max_column; ++c)
                _merged_at.emplace(packed({r, c}), static_cast<std::uint32_t>(i));
    }
}

void SheetReader::collect_comments(const std::unordered_map<QString, Relationship>& rels)
{
    for (const auto& [id, rel] : rels) {
        if (!rel.type.endsWith(QStringLiteral("/comments"))) continue;
        if (!_archive.has_member(rel.target)) continue;
        const std::unique_ptr<XmlElement> root = parse_xml_part(_archive.read(rel.target), rel.target);
        for (const XmlElement* comment : root->nested(MAIN_NS_UTF8, u"commentList", u"comment")) {
            const QString ref = comment->attribute_or(u"ref", QString());
            if (ref.isEmpty()) continue;
            const XmlElement* text = comment->first_child(MAIN_NS_UTF8, u"text");
            _comments[position_of(ref)] = text != nullptr ? om_shared_text(*text, false) : QString();
        }
    }
}

void SheetReader::collect_hyperlinks(const std::unordered_map<QString, Relationship>& rels)
{
    for (const LinkSpec& link : _link_specs) {
        QString target;
        if (link.relationship)
            if (auto it = rels.find(*link.relationship); it != rels.end()) target = it->second.target;
        const QString chosen = !target.isEmpty() ? target : link.location;
        if (chosen.isEmpty()) continue;
        const QString ref = QString(link.ref).remove(u'$');
        if (ref.isEmpty()) continue;
        const QStringList parts = ref.split(u':');
        const Key start = position_of(parts.first());
        const Key end = position_of(parts.last());
        const bool is_range = parts.size() > 1;
        // A range is paid for before it is expanded: one link over the whole
        // worksheet is refused instead of making billions of entries.
        take_cells(area(start, end));
        for (std::int64_t r = start.first; r <= end.first; ++r) {
            for (std::int64_t c = start.second; c <= end.second; ++c) {
                const MergedCellRange* m = merged_at(r, c);
                const bool covered = m != nullptr && !(m->min_row == r && m->min_column == c);
                if (covered && is_range) continue;  // a range skips covered positions
                const Key key = covered ? Key{m->min_row, m->min_column} : Key{r, c};
                _links[key] = chosen;
            }
        }
    }
}

void SheetReader::add_col(std::optional<QString> min, std::optional<QString> max, bool hidden)
{
    if (_col_error) return;
    try {
        const std::int64_t first = parse_workbook_integer(min.value_or(QStringLiteral("1")));
        if (first < 1) return;
        _col_entries[_column_name(std::min(first, MAX_WORKSHEET_COLUMNS))] = ColEntry{std::move(min), std::move(max), hidden};
    } catch (...) {
        // Raised where the columns are judged, after the cells, as before.
        _col_error = std::current_exception();
    }
}

std::vector<std::int64_t> SheetReader::hidden_columns() const
{
    if (_col_error) std::rethrow_exception(_col_error);
    std::set<std::int64_t> hidden;
    for (const auto& [letters, col] : _col_entries) {
        if (!col.hidden) continue;
        std::int64_t first = col.min ? parse_workbook_integer(*col.min) : 0;
        if (first == 0) first = _column_index(letters);
        std::int64_t last = col.max ? parse_workbook_integer(*col.max) : 0;
        if (last == 0) last = first;
        // Clamped to the worksheet, so a hostile range cannot make millions of entries.
        for (std::int64_t c = std::max<std::int64_t>(first, 1); c <= std::min(last, MAX_WORKSHEET_COLUMNS); ++c)
            hidden.insert(c);
    }
    return {hidden.begin(), hidden.end()};
}

std::string_view SheetReader::value_bytes(const RawCell& cell) const
{
    return std::string_view(_bytes).substr(cell.value_offset, cell.value_length);
}


CellValue SheetReader::value_of(const RawCell& c, const Key& key, const FormatKind& format) const
{
    const RawCellExtra* extra = c.extra != RawCell::NONE ? &_extras[c.extra] : nullptr;
    const QString& type = c.type == CellType::other ? extra->type_text : cell_type_text(c.type);
    if (extra != nullptr && extra->has_formula) {
        QString text = extra->formula;
        if (extra->formula_shared) {
            if (auto it = _shared_formulas.constFind(extra->formula_group); it != _shared_formulas.constEnd()) {
                const Key origin = it->second;
                if (origin == key) text = it->first;
                else if (origin < key) text = shift_formula_references(it->first, key.first - origin.first, key.second - origin.second);
                else text = QString();
            }
        }
        return {QStringLiteral("=") + text, QStringLiteral("f")};
    }
    const std::string_view bytes = value_bytes(c);
    const bool has_v = !bytes.empty();
    if (c.type == CellType::inline_string) {
        if (extra != nullptr && extra->has_inline) return {decode_escaped_characters(extra->inline_text), QStringLiteral("s")};
        if (!has_v) return {std::monostate{}, type};
        return {QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())), type};
    }
    if (!has_v) return {std::monostate{}, type};
    // A type no workbook uses is read as a number, keeping its name (as every reader does).
    if (c.type == CellType::number || c.type == CellType::other) {
        const QString& number_type = c.type == CellType::other ? type : cell_type_text(CellType::number);
        bool real = false;
        std::optional<double> number = plain_number_text(bytes, real);
        const bool plain = number.has_value();
        QString text;
        if (!plain) {
            text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
            NumberTextOptions options;
            options.allow_underscores = false;
            number = parse_number_text(text, options);
            // Kept as text, as every reader keeps it (and warns).
            if (!number) return {text, number_type, true};
            real = text.contains(u'.') || text.contains(u'e') || text.contains(u'E');
        }
        if (format.date) {
            if (std::optional<WorkbookScalar> date = object_model_serial(*number, _date_1904, format.duration))
                return {*date, c.type == CellType::other ? type : number_type_text(true), true};
            // No day of the years 1-9999: the number is kept, shown as no date.
            return {detail::number_or_date(*number, false, _date_1904, nullptr), number_type, true, true};
        }
        if (real) return {*number, number_type, true};
        if (plain) {
            std::int64_t whole = 0;
            const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), whole);
            if (error == std::errc() && end == bytes.data() + bytes.size())
                return {WorkbookScalar(whole), number_type, true};
            text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        }
        const std::optional<long long> whole = parse_integer_text(text);
        return {whole ? WorkbookScalar(static_cast<std::int64_t>(*whole)) : WorkbookScalar(*number), number_type, true};
    }
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (c.type == CellType::shared) return {shared_string_at(_shared, parse_workbook_integer(text)), cell_type_text(CellType::shared)};
    if (c.type == CellType::boolean) {
        if (const std::optional<bool> truth = boolean_cell_value(bytes)) return {*truth, cell_type_text(CellType::boolean)};
        return {text, cell_type_text(CellType::boolean)};
    }
    if (c.type == CellType::string) return {text, cell_type_text(CellType::shared)};
    if (c.type == CellType::date) {
        if (std::optional<WorkbookScalar> date = iso_cell_value(text)) return {*date, cell_type_text(CellType::date)};
        return {text, cell_type_text(CellType::date)};
    }
    return {text, type};
}

const QString& SheetReader::number_type_text(bool date)
{
    return date ? cell_type_text(CellType::date) : cell_type_text(CellType::number);
}

const SheetReader::StyleFacts& SheetReader::style_facts(std::int64_t style) const
{
    const auto slot = static_cast<std::size_t>(style);
    if (_style_facts.size() <= slot) _style_facts.resize(slot + 1);
    StyleFacts& facts = _style_facts[slot];
    if (facts.format == nullptr) {
        const QString& format = _styles.formats[slot];
        facts.format = WorkbookCell::intern_text(format);
        facts.index = _styles.index[slot];
        facts.styled = _styles.styled[slot];
        facts.kind = format_kind(format);
    }
    return facts;
}

void SheetReader::build_cell(std::int64_t row, std::int64_t column, const RawCell* raw, std::vector<WorkbookCell>& out) const
{
    const Key key{row, column};
    _place_row = row;
    _place_column = column;
    const MergedCellRange* merged = merged_at(row, column);
    const bool covered = merged != nullptr && !(merged->min_row == row && merged->min_column == column);
    const QString* comment = nullptr;
    const QString* link = nullptr;
    if (!covered && !_comments.empty())
        if (auto c = _comments.find(key); c != _comments.end()) comment = &c->second;
    if (!_links.empty())
        if (auto l = _links.find(key); l != _links.end()) link = &l->second;

    std::int64_t style_id = 0;
    const QString* format = nullptr;
    bool styled = false;
    FormatKind kind = format_kind(general());
    CellValue value{std::monostate{}, cell_type_text(CellType::number)};
    if (raw != nullptr) note_doubt(*raw);
    if (!covered && raw != nullptr) {
        std::int64_t style = raw->style;
        if (raw->extra != RawCell::NONE && _extras[raw->extra].style_text)
            style = StyleIndexRule::index_of(*_extras[raw->extra].style_text).value_or(0);
        // A style the part does not hold (warned about with the cell's other doubts) leaves it General.
        if (_styles.valid(style) && _styles.rule.holds(style)) {
            const StyleFacts& facts = style_facts(style);
            format = facts.format;
            style_id = facts.index;
            styled = facts.styled;
            kind = facts.kind;
        }
        value = value_of(*raw, key, kind);
    }
    if (is_none(value.value) && !styled && merged == nullptr && comment == nullptr && link == nullptr) return;
    const QString& number_format = format != nullptr ? *format : general();
    // A formula is a cell's <f>, never its type's name: a cell typed "f", which no
    // workbook writes, holds its value as a number cell does, as every reader reads it.
    const bool formula = !covered && raw != nullptr && raw->extra != RawCell::NONE && _extras[raw->extra].has_formula
                         && !is_none(value.value);
    const bool is_date =
        value.type == u"d" || ((value.number || value.type == u"n" || formula) && kind.date && !value.no_date);
    if (!formula && merged == nullptr && comment == nullptr && link == nullptr) {
        // The common cell: a literal at its A1 position, with shared type and format texts.
        const QString* type_text = interned_type(value.type);
        if (type_text != nullptr && format != nullptr)
            out.push_back(WorkbookCell::plain_interned(row, column, std::move(value.value), type_text, format,
                                                       style_id, is_date));
        else
            out.push_back(WorkbookCell::plain(row, column, std::move(value.value), value.type, number_format,
                                              style_id, is_date));
        return;
    }
    WorkbookCellFields f;
    f.row = row;
    f.column = column;
    f.coordinate = _column_name(column) + QString::number(row);
    f.number_format = number_format;
    f.style_id = style_id;
    f.is_date = is_date;
    f.data_type = value.type;
    if (formula) f.formula = std::get<QString>(value.value);
    f.raw_value = std::move(value.value);
    if (comment != nullptr) f.comment = *comment;
    if (link != nullptr) f.hyperlink = *link;
    if (formula && raw != nullptr && raw->canonical) {
        const std::string_view cached = value_bytes(*raw);
        if (!cached.empty()) {
            // Without a "t" the stored result reads as a number, as with t="n".
            const QString& type = raw->type == CellType::other ? _extras[raw->extra].type_text : cell_type_text(raw->type);
            f.cached_value = _cached_formula_scalar(QString::fromUtf8(cached.data(), static_cast<qsizetype>(cached.size())),
                                                    type, f.is_date, _date_1904);
        }
    }
    if (merged != nullptr) {
        f.merged_range = merged->reference;
        f.is_merged_anchor = f.coordinate == merged->anchor_coordinate();
    }
    out.emplace_back(std::move(f));
}

void SheetReader::note_doubt(const RawCell& cell) const
{
    if (cell.extra != RawCell::NONE && _extras[cell.extra].style_text) {
        _styles.rule.judge(_doubts, cell.row, cell.column, *_extras[cell.extra].style_text);
    } else if (!_styles.rule.holds(cell.style)) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, cell.style).ptr;
        _styles.rule.judge(_doubts, cell.row, cell.column, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    if (cell.type == CellType::shared) {
        if (cell.extra == RawCell::NONE || !_extras[cell.extra].has_formula)
            note_cut_shared_string(_doubts, cell.row, cell.column, value_bytes(cell));
        return;
    }
    if (cell.type == CellType::string || cell.type == CellType::inline_string || cell.type == CellType::error) return;
    const RawCellExtra* extra = cell.extra != RawCell::NONE ? &_extras[cell.extra] : nullptr;
    if (extra != nullptr && extra->has_formula) return;
    const std::string_view bytes = value_bytes(cell);
    bool real = false;
    if (cell.type == CellType::number && (bytes.empty() || plain_number_text(bytes, real))) return;
    std::string other;
    if (cell.type == CellType::other) other = extra->type_text.toStdString();
    const std::string_view type = cell.type == CellType::number    ? std::string_view("n")
                                  : cell.type == CellType::boolean ? std::string_view("b")
                                  : cell.type == CellType::date    ? std::string_view("d")
                                                                   : std::string_view(other);
    note_literal_cell_doubt(_doubts, cell.row, cell.column, type, bytes);
}

// ---------------------------------------------------------------------------------
// The streaming handler

namespace {

// A row or column is hidden by "1", "true" or "True" alone, as in every reader.
bool hidden_flag(const char* value)
{
    if (value == nullptr) return false;
    const std::string_view v(value);
    return v == "1" || v == "true" || v == "True";
}


std::int64_t integer_attribute(const char* text)
{
    const std::string_view view(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error == std::errc() && end == view.data() + view.size() && !view.empty()) return value;
    return parse_workbook_integer(QString::fromUtf8(text));
}

std::optional<QString> optional_text(const char* text)
{
    return text != nullptr ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// True when `text` is exactly the A1 form of the position.
bool is_canonical_reference(std::string_view text, std::int64_t row, std::int64_t column)
{
    char buffer[32];
    char letters[8];
    int n = 0;
    for (std::int64_t c = column; c > 0 && n < 8; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    std::size_t k = 0;
    while (n > 0) buffer[k++] = letters[--n];
    const auto [end, error] = std::to_chars(buffer + k, buffer + sizeof buffer, row);
    if (error != std::errc()) return false;
    return text == std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace

void LosslessSheetHandler::note_declarations(const char** attributes)
{
    for (const char** a = attributes; *a != nullptr; a += 2) {
        const char* name = a[0];
        if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0) continue;
        if (name[5] == '\0') _declarations.push_back({std::string(), a[1], _stack.size() + 1});
        else if (name[5] == ':') _declarations.push_back({std::string(name + 6), a[1], _stack.size() + 1});
    }
}

std::string_view LosslessSheetHandler::resolve(std::string_view prefix) const
{
    for (auto it = _declarations.rbegin(); it != _declarations.rend(); ++it)
        if (it->prefix == prefix) return it->uri;
    return {};
}

void LosslessSheetHandler::start_element(std::string_view ns, std::string_view local, const char** attributes)
{
    note_declarations(attributes);
    const Kind parent = _stack.empty() ? Kind::other : _stack.back();
    // Only the text before an element's first child is its text.
    _collecting = false;
    Kind kind = Kind::other;
    if (_stack.empty()) {
        kind = Kind::root;
        refuse_foreign_root(ns, _reader._entry.part, true);
    } else if (is_main_ns(ns)) {
        switch (parent) {
        case Kind::cell:
            if (local == "v" && !_cell_has_v) {
                _cell_has_v = true;
                kind = Kind::value;
            } else if (local == "f" && !_cell_has_f) {
                _cell_has_f = true;
                kind = Kind::formula;
                const char* t = find_plain_attribute(attributes, "t");
                const char* si = find_plain_attribute(attributes, "si");
                _extra.formula_shared = t != nullptr && std::string_view(t) == "shared";
                _extra.formula_group = si != nullptr ? QString::fromUtf8(si) : QString();
            } else if (local == "is" && !_cell_has_is) {
                _cell_has_is = true;
                _is_has_t = false;
                kind = Kind::inline_string;
            }
            break;
        case Kind::row:
            if (local == "c") {
                start_cell(attributes);
                kind = Kind::cell;
            }
            break;
        case Kind::sheet_data:
            if (local == "row") {
                start_row(attributes);
                kind = Kind::row;
            }
            break;
        case Kind::inline_string:
            // Every text of the string counts, in the order stored, as in every reader.
            if (local == "t") {
                _is_has_t = true;
                kind = Kind::inline_t;
            } else if (local == "r") {
                _run_has_t = false;
                kind = Kind::run;
            }
            break;
        case Kind::run:
            if (local == "t") {
                _run_has_t = true;
                kind = Kind::run_t;
            }
            break;
        case Kind::cols:
            if (local == "col")
                _reader.add_col(optional_text(find_plain_attribute(attributes, "min")),
                                optional_text(find_plain_attribute(attributes, "max")),
                                hidden_flag(find_plain_attribute(attributes, "hidden")));
            break;
        case Kind::merge_cells:
            if (local == "mergeCell") {
                const char* ref = find_plain_attribute(attributes, "ref");
                _reader._merge_refs.push_back(ref != nullptr ? QString::fromUtf8(ref) : QString());
            }
            break;
        case Kind::sheet_views:
            if (local == "sheetView" && !_seen_view) {
                _seen_view = true;
                kind = Kind::sheet_view;
            }
            break;
        case Kind::sheet_view:
            if (local == "pane" && !_seen_pane) {
                _seen_pane = true;
                const char* top_left = find_plain_attribute(attributes, "topLeftCell");
                if (top_left != nullptr && *top_left != '\0') _reader._freeze_panes = QString::fromUtf8(top_left);
            }
            break;
        default:
            break;
        }
        if (kind == Kind::other) {
            // Elements that count wherever they stand.
            if (local == "sheetData") {
                kind = Kind::sheet_data;
            } else if (local == "cols") {
                kind = Kind::cols;
            } else if (local == "mergeCells") {
                kind = Kind::merge_cells;
            } else if (local == "sheetViews" && !_seen_views) {
                _seen_views = true;
                kind = Kind::sheet_views;
            } else if (local == "hyperlink") {
                SheetReader::LinkSpec link;
                for (const char** a = attributes; *a != nullptr; a += 2) {
                    const std::string_view name(a[0]);
                    const std::size_t colon = name.find(':');
                    if (colon == std::string_view::npos) continue;
                    if (name.substr(colon + 1) == "id" && resolve(name.substr(0, colon)) == REL_NS_UTF8) {
                        link.relationship = QString::fromUtf8(a[1]);
                        break;
                    }
                }
                const char* location = find_plain_attribute(attributes, "location");
                const char* ref = find_plain_attribute(attributes, "ref");
                link.location = location != nullptr ? QString::fromUtf8(location) : QString();
                link.ref = ref != nullptr ? QString::fromUtf8(ref) : QString();
                _reader._link_specs.push_back(std::move(link));
            } else if (local == "autoFilter" && parent == Kind::root && !_seen_filter) {
                _seen_filter = true;
                const char* ref = find_plain_attribute(attributes, "ref");
                if (ref != nullptr && *ref != '\0') _reader._auto_filter = QString::fromUtf8(ref);
            }
        }
    }
    if (kind == Kind::formula || kind == Kind::value || kind == Kind::inline_t || kind == Kind::run_t) {
        _collecting = true;
        _text.clear();
    }
    _stack.push_back(kind);
}

void LosslessSheetHandler::start_row(const char** attributes)
{
    const char* r = find_plain_attribute(attributes, "r");
    _reader._place_row = _previous_row + 1;
    _reader._place_column = 0;
    const std::int64_t number = (r != nullptr && *r != '\0') ? integer_attribute(r) : _previous_row + 1;
    _reader._place_row = number;
    check_row_number(number);
    _previous_row = number;
    _row_number = number;
    if (hidden_flag(find_plain_attribute(attributes, "hidden"))) _reader._hidden_rows.insert(number);
    _previous_column = 0;
}

void LosslessSheetHandler::start_cell(const char** attributes)
{
    const char* r = nullptr;
    const char* s = nullptr;
    const char* t = nullptr;
    for (const char** a = attributes; *a != nullptr; a += 2) {
        const char* name = a[0];
        if (name[0] == '\0' || name[1] != '\0') continue;
        if (name[0] == 'r') r = a[1];
        else if (name[0] == 's') s = a[1];
        else if (name[0] == 't') t = a[1];
    }
    if (_cell_needs_extra) _extra = RawCellExtra{};
    _cell_needs_extra = false;
    _cell_has_r = r != nullptr && *r != '\0';
    if (_cell_has_r) _cell_r_copy.assign(r);
    _reader._place_in_cell = true;
    if (_cell_has_r) _reader._place_cell_reference.assign(r);
    else _reader._place_cell_reference.clear();
    _reader._place_column = _cell_has_r ? 0 : _previous_column + 1;
    _cell_style = 0;
    if (s != nullptr && *s != '\0') {
        std::int32_t style = 0;
        const std::string_view view(s);
        const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), style);
        if (error == std::errc() && end == view.data() + view.size()) {
            _cell_style = style;
        } else {
            // Judged when the cell is built, as any other "s".
            _extra.style_text = std::string(s);
            _cell_needs_extra = true;
        }
    }
    _cell_type = t == nullptr ? CellType::number : cell_type_of(t);
    if (_cell_type == CellType::other) {
        _extra.type_text = QString::fromUtf8(t);
        _cell_needs_extra = true;
    }
    _cell_has_f = _cell_has_v = _cell_has_is = false;
    _value.clear();
    _inline_first.clear();
    _inline_runs.clear();
    _inline_characters = 0;
    _inline_cut = false;
}

void LosslessSheetHandler::finish_cell()
{
    _reader._place_in_cell = false;
    _reader._place_column = 0;
    SheetReader::Key key{_row_number, _previous_column + 1};
    if (_cell_has_r) {
        try {
            // Placed by its own reference, whatever row element holds it.
            key = position_of(std::string_view(_cell_r_copy));
        } catch (const InvalidValueError&) {
            _reader._place_reference = QString::fromUtf8(_cell_r_copy.data(), static_cast<qsizetype>(_cell_r_copy.size()));
            throw;
        }
    }
    _previous_column = key.second;
    RawCell cell;
    cell.style = _cell_style;
    cell.type = _cell_type;
    if (_cell_has_v && !_value.empty()) {
        cell.value_offset = static_cast<std::uint32_t>(_reader._bytes.size());
        cell.value_length = static_cast<std::uint32_t>(_value.size());
        _reader._bytes += _value;
    }
    cell.canonical = _cell_has_r && is_canonical_reference(_cell_r_copy, key.first, key.second);
    if (_cell_has_f) {
        _extra.has_formula = true;
        _cell_needs_extra = true;
    }
    if (_cell_has_is) {
        _extra.has_inline = true;
        std::string joined = _inline_first + _inline_runs;
        // Read up to what a cell holds, as a shared string is.
        if (_cell_type == CellType::inline_string && (_inline_cut || cut_to_cell_text(joined)))
            note_cut_cell_text(_reader._doubts, key.first, key.second);
        _extra.inline_text = QString::fromUtf8(joined.data(), static_cast<qsizetype>(joined.size()));
        _cell_needs_extra = true;
    }
    const bool shared = _cell_has_f && _extra.formula_shared;
    _reader.add_cell(key, cell, _cell_needs_extra ? &_extra : nullptr, shared ? &_extra.formula_group : nullptr,
                     shared ? &_extra.formula : nullptr);
}

void LosslessSheetHandler::end_element(std::string_view, std::string_view)
{
    if (_passed_over_depth != 0) {
        // A parser that took the request passed over the elements inside: this is the
        // end of the string passed over.
        if (skip_to_end_of_depth == 0) _stack.resize(_passed_over_depth);
        skip_to_end_of_depth = 0;
        _passed_over_depth = 0;
    }
    const Kind kind = _stack.back();
    switch (kind) {
    case Kind::formula:
        _extra.formula = QString::fromUtf8(_text.data(), static_cast<qsizetype>(_text.size()));
        break;
    case Kind::value:
        _value.swap(_text);
        break;
    case Kind::inline_t:
        _inline_runs += _text;
        break;
    case Kind::run_t:
        _inline_runs += _text;
        break;
    case Kind::cell:
        finish_cell();
        break;
    case Kind::row:
        // A fault past the row's end is no fault of the row.
        _reader._place_row = 0;
        break;
    default:
        break;
    }
    _collecting = false;
    while (!_declarations.empty() && _declarations.back().depth == _stack.size()) _declarations.pop_back();
    _stack.pop_back();
}

void LosslessSheetHandler::character_data(std::string_view data)
{
    if (!_collecting) return;
    const Kind kind = _stack.back();
    if (_cell_type != CellType::inline_string || (kind != Kind::inline_t && kind != Kind::run_t)) {
        _text.append(data);
        return;
    }
    // An inline string is read up to what a cell holds, as a shared string is.
    if (_inline_cut) return;
    const std::size_t fitting = cell_text_bytes_fitting(data, _inline_characters);
    _text.append(data.substr(0, fitting));
    if (fitting == data.size()) return;
    _inline_cut = true;
    if (hand_back_at_cut) throw TextNeedsPassingOver{};
    // The text so far is the string's; its other runs (millions, in a hostile part) are
    // passed over unread.
    _inline_runs += _text;
    _text.clear();
    _collecting = false;
    for (std::size_t i = _stack.size(); i-- > 0;) {
        if (_stack[i] != Kind::inline_string) continue;
        _passed_over_depth = i + 1;
        skip_to_end_of_depth = _passed_over_depth;
        break;
    }
}


}  // namespace

namespace {
WorkbookGrid read_lossless(const QString& path, std::int64_t max_grid_cells, bool scan_cells);
}

WorkbookGrid read_workbook_grid(const QString& path, std::int64_t max_grid_cells)
{
    return read_lossless(path, max_grid_cells, true);
}

WorkbookGrid detail::read_workbook_grid_expat(const QString& path, std::int64_t max_grid_cells)
{
    return read_lossless(path, max_grid_cells, false);
}

namespace {

WorkbookGrid read_lossless(const QString& path, std::int64_t max_grid_cells, bool scan_cells)
{
    const QString source_format = check_workbook_path(path, max_grid_cells);
    const QString file_name = QFileInfo(path).fileName();
    try {
        ZipPackage archive(path);
        const WorkbookPackageMap map = read_workbook_package_map(archive);
        const XmlElement* workbook = map.workbook.get();

        // Streamed as the other readers stream them, under the same limits: a tree of
        // millions of formatting runs would refuse what they read.
        const std::vector<QString> shared = _fast_shared_strings(archive, map.shared_strings_part, max_grid_cells);
        const StyleTable styles = read_styles(archive, map.styles_part);
        bool date_1904 = false;
        if (const XmlElement* pr = workbook->first_child(MAIN_NS_UTF8, u"workbookPr"))
            date_1904 = workbook_uses_1904(pr->attribute(u"date1904"));

        std::vector<SheetEntry> entries;
        static const QRegularExpression forbidden(QStringLiteral("[\\\\*?:/\\[\\]]"));
        for (const WorkbookSheetEntry& sheet : map.sheets) {
            SheetEntry entry;
            entry.stored_name = sheet.name.value_or(QString());
            entry.state = sheet.state.value_or(QStringLiteral("visible"));
            if (entry.state != u"visible" && entry.state != u"hidden" && entry.state != u"veryHidden")
                throw InvalidValueError(QStringLiteral("Sheet state must be one of visible, hidden or veryHidden, not ")
                                        + quoted_text(entry.state));
            if (forbidden.match(entry.stored_name).hasMatch())
                throw InvalidValueError(QStringLiteral("Invalid character found in sheet title ")
                                        + quoted_text(entry.stored_name));
            entry.part = sheet.part;
            entry.entry_index = sheet.entry_index;
            entries.push_back(std::move(entry));
        }

        {
            QStringList stored;
            for (const SheetEntry& entry : entries) stored.append(entry.stored_name);
            const QStringList names = unique_sheet_names(stored);
            for (std::size_t i = 0; i < entries.size(); ++i) entries[i].name = names[static_cast<qsizetype>(i)];
        }

        std::int64_t active_tab = 0;
        const std::vector<const XmlElement*> views = workbook->nested(MAIN_NS_UTF8, u"bookViews", u"workbookView");
        if (!views.empty()) active_tab = parse_workbook_integer(views.front()->attribute_or(u"activeTab", QStringLiteral("0")));

        CellBudget budget(max_grid_cells);
        std::vector<SheetGrid> sheets;
        std::int64_t active_sheet_index = 0;
        // Stored cells of each part already read: a later entry naming the same part
        // takes as many again, so when fewer are left it is refused before the part is
        // parsed a second time (the answer the read would reach, without its cost).
        QHash<QString, std::int64_t> cells_of_part;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const SheetEntry& entry = entries[i];
            if (entry.chart) continue;
            if (auto known = cells_of_part.constFind(entry.part); known != cells_of_part.constEnd() && *known > budget.left())
                throw WorkbookGridTooLargeError(workbook_cells_exhausted_message(entry.name, budget.limit()));
            if (entry.entry_index == active_tab) active_sheet_index = static_cast<std::int64_t>(sheets.size());
            // Each sheet's formula cells keep the results stored beside them.
            SheetReader reader(archive, entry, shared, styles, date_1904, max_grid_cells, scan_cells, budget);
            try {
                sheets.push_back(reader.read());
            } catch (...) {
                rethrow_with_sheet_location(entry.name, reader.place());
            }
            cells_of_part.insert(entry.part, reader.stored_cells());
        }

        QStringList defined_names;
        for (const XmlElement* defined : workbook->nested(MAIN_NS_UTF8, u"definedNames", u"definedName")) {
            if (defined->attribute(u"localSheetId") != nullptr) continue;
            const QString name = defined->attribute_or(u"name", QString());
            if (name == u"_xlnm.Print_Titles" || name == u"_xlnm.Print_Area" || name == u"_xlnm._FilterDatabase") continue;
            if (!defined_names.contains(name)) defined_names.append(name);
        }
        std::stable_sort(defined_names.begin(), defined_names.end(),
                         [](const QString& a, const QString& b) { return code_point_less(a, b); });

        WorkbookGrid grid;
        grid.source_path = path;
        grid.source_format = source_format;
        grid.sheets = std::move(sheets);
        grid.active_sheet_index = active_sheet_index;
        grid.date_epoch = date_1904 ? QStringLiteral("1904-01-01T00:00:00") : QStringLiteral("1899-12-30T00:00:00");
        grid.defined_names = std::move(defined_names);
        grid.warnings = map.warnings;
        return grid;
    } catch (...) {
        rethrow_as_workbook_error(file_name);
    }
}

}  // namespace

}  // namespace varonite
