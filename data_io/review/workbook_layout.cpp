#include "data_io/review/workbook_layout.h"
#include "data_io/numbers/missing_values.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/rows/import_rows.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/layout/two_column_analysis.h"
#include "platform/memory_allocator.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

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

namespace {

bool has_alias_key(QStringView part);

// Whether a text is an element's symbol and a mass, or a mass and a symbol ("Na23",
// "La-139", "Ca_43", "139La"): the form an instrument's export heads its isotopes
// with. Told from its characters alone, as a sheet of samples in columns holds
// millions of short names ("S-1234") that must not be judged by the detector.
bool reads_as_symbol_and_mass(QStringView part)
{
    const QStringView text = part.trimmed();
    const auto letters_then_digits = [](QStringView t) {
        qsizetype i = 0;
        while (i < t.size() && i < 2 && t[i].isLetter() && t[i].unicode() < 0x80) ++i;
        if (i == 0) return false;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'_' || t[i] == u' ')) ++i;
        const qsizetype digits = t.size() - i;
        if (digits < 1 || digits > 3) return false;
        for (; i < t.size(); ++i)
            if (t[i] < u'0' || t[i] > u'9') return false;
        return true;
    };
    if (letters_then_digits(text)) return true;
    qsizetype d = 0;
    while (d < text.size() && d < 3 && text[d] >= u'0' && text[d] <= u'9') ++d;
    if (d == 0 || text.size() - d < 1 || text.size() - d > 2) return false;
    for (qsizetype i = d; i < text.size(); ++i)
        if (!text[i].isLetter() || text[i].unicode() >= 0x80) return false;
    return true;
}

// Whether a text without an alias key may still name a variable in a form the column
// detector reads through: a trailing method ("SIO2(WT%)[EMP]"), a measured mass
// ("Na23", "La-139"), a phase or a description around a variable.
bool may_name_in_short_form(QStringView part)
{
    const QStringView text = part.trimmed();
    const bool method = text.endsWith(u']');
    const bool mass = text.size() <= 7 && std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    return method || mass || may_name_in_other_form(text);
}

// Whether a text without an alias key may name a variable in brackets ("Ca (meq/L)",
// "SIO2(WT%)[EMP]"), in a description ("...::Na concentration: IC [mM]") or before a
// phase ("SiO2_Liq", "FeOt glass"): what comes before one of the separators the
// detector splits a phase at is a variable. Cheaper than asking the detector, which
// reads these forms too, as a header row may hold thousands of names ("Trace 12").
bool may_name_before_a_phase_or_in_brackets(QStringView part)
{
    const QStringView text = part.trimmed();
    if (text.size() < 4) return false;
    if (text.contains(u':') || text.endsWith(u')') || text.endsWith(u']')) return true;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'_' && c != u' ' && c != u'-' && c != u'.') continue;
        const QStringView head = text.left(i);
        if (has_alias_key(head) || reads_as_symbol_and_mass(head)) return true;
    }
    return false;
}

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

Recognition recognize(const QString& part)
{
    const ColumnMap map = _detect_header(part);
    const bool sample = map.sample.has_value();
    const bool other = sample || !map.text.empty() || !map.coordinates.empty();
    return {sample, other || !map.chemistry.empty(), !other && !map.chemistry.empty()};
}

// The parts are tried from the line nearest the data upwards; the first one the
// detector recognises decides the field.
template <class Recognise>
std::pair<std::int64_t, bool> count_recognized(const HeaderPartList& header_parts, Recognise&& recognise)
{
    std::int64_t recognized = 0;
    bool has_identifier = false;
    for (const QStringList& parts : header_parts) {
        for (qsizetype i = parts.size() - 1; i >= 0; --i) {
            const Recognition r = recognise(parts[i]);
            if (!r.any) continue;
            ++recognized;
            if (r.sample) has_identifier = true;
            break;
        }
    }
    return {recognized, has_identifier};
}

// Room for `count` elements of a working list about to be filled. Lists of a sheet of
// millions of cells run to tens of megabytes of fresh memory, and faulting that in
// page by page costs more than the detection's own work.
template <class T>
void reserve_filled(std::vector<T>& list, std::size_t count)
{
    list.reserve(count);
    advise_large_pages(list.data(), list.capacity() * sizeof(T));
}

bool is_numeric(const WorkbookScalar& value)
{
    if (std::holds_alternative<std::int64_t>(value)) return true;
    if (const double* d = std::get_if<double>(&value)) return std::isfinite(*d);
    return false;
}

QString whole_percentage(double ratio) { return format_fixed(ratio * 100.0, 0) + u'%'; }

double clamp01(double value) { return std::max(0.0, std::min(1.0, value)); }

// One content cell: its position and whether its value is a finite number.
struct ContentCell {
    std::int64_t row = 0;
    std::int64_t column = 0;
    bool numeric = false;
};

// What _observable_value gives, for a cell known to exist.
WorkbookScalar observable_value_of(const WorkbookCell& cell)
{
    WorkbookScalar effective = cell.effective_value();
    if (is_none(effective) && cell.formula()) return cell.raw_value();
    return effective;
}

// Whether the detector can know a header made of these letters: the text forms of
// numbers, dates and times hold nothing but digits, "e" and punctuation, and the key
// the detector looks up keeps letters and digits only.
bool alias_key_of_number_text_exists()
{
    static const bool exists = [] {
        for (const QString& key : _alias_keys())
            if (std::all_of(key.begin(), key.end(), [](QChar c) { return c == u'e' || (c >= u'0' && c <= u'9'); }))
                return true;
        return false;
    }();
    return exists;
}

// For a header value that cannot be a header the detector knows, whether it is
// blank; none for a value whose text must be read (texts, truth values, non-finite
// numbers, and every value when some alias key could match a number's text).
std::optional<bool> unknown_header_value(const WorkbookScalar& value)
{
    if (alias_key_of_number_text_exists()) return std::nullopt;
    if (std::holds_alternative<std::int64_t>(value) || std::holds_alternative<QDate>(value)
        || std::holds_alternative<WorkbookDateTime>(value) || std::holds_alternative<WorkbookTime>(value))
        return false;
    if (const double* d = std::get_if<double>(&value)) {
        if (std::isfinite(*d)) return false;
    }
    return std::nullopt;
}

std::vector<ContentCell> content_cells(const SheetGrid& sheet)
{
    std::vector<ContentCell> out;
    reserve_filled(out, sheet.cells().size());
    for (const WorkbookCell& cell : sheet.cells()) {
        const WorkbookScalar& value = observable_value_of(cell);
        if (_is_blank(value)) continue;
        out.push_back({cell.row(), cell.column(), is_numeric(value)});
    }
    return out;
}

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

// The lines of one orientation from the content cells taken in `order` (line, then
// field, ascending): one pass, no copy of the cells.
template <class Order>
LineList lines_in_order(const std::vector<ContentCell>& cells, bool by_rows, std::size_t count, Order&& order)
{
    LineList out;
    std::vector<LineContent>& lines = out.lines;
    std::vector<std::int64_t>& store = out.field_store;
    reserve_filled(store, count);
    // Counted first, so that a sheet of a million short lines grows no list by doubling.
    std::size_t line_count = 0;
    std::int64_t previous_axis = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const ContentCell& c = cells[order(i)];
        const std::int64_t axis = by_rows ? c.row : c.column;
        if (i == 0 || axis != previous_axis) ++line_count;
        previous_axis = axis;
    }
    reserve_filled(lines, line_count);
    std::vector<std::size_t> starts;
    reserve_filled(starts, line_count);
    for (std::size_t i = 0; i < count; ++i) {
        const ContentCell& c = cells[order(i)];
        const std::int64_t axis = by_rows ? c.row : c.column;
        const std::int64_t field = by_rows ? c.column : c.row;
        if (lines.empty() || lines.back().axis != axis) {
            lines.push_back(LineContent{axis, {}, 0, 0});
            starts.push_back(store.size());
        }
        LineContent& line = lines.back();
        // A position stored twice counts once, as the grid's position lookup sees it.
        if (store.size() > starts.back() && store.back() == field) continue;
        store.push_back(field);
        ++line.populated;
        if (c.numeric) ++line.numeric;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t end = i + 1 < lines.size() ? starts[i + 1] : store.size();
        lines[i].fields = std::span<const std::int64_t>(store.data() + starts[i], end - starts[i]);
    }
    return out;
}

LineList lines_of(const std::vector<ContentCell>& cells, bool by_rows)
{
    auto key = [by_rows](const ContentCell& c, bool line_first) {
        const bool row_first = by_rows == line_first;
        return row_first ? std::pair(c.row, c.column) : std::pair(c.column, c.row);
    };
    auto sorted_by = [&](bool line_first) {
        return std::is_sorted(cells.begin(), cells.end(), [&](const ContentCell& a, const ContentCell& b) {
            return key(a, line_first) < key(b, line_first);
        });
    };
    if (sorted_by(true)) return lines_in_order(cells, by_rows, cells.size(), [](std::size_t i) { return i; });

    std::int64_t max_axis = 0, max_field = 0, min_position = 0;
    for (const ContentCell& c : cells) {
        max_axis = std::max(max_axis, by_rows ? c.row : c.column);
        max_field = std::max(max_field, by_rows ? c.column : c.row);
        min_position = std::min({min_position, c.row, c.column});
    }
    // Worksheet positions are small integers: stable counting passes over indices order
    // two million cells far faster than a comparison sort, and cells the readers
    // stored row by row need only the pass by line.
    const std::int64_t bound = MAX_WORKSHEET_ROWS + 1;
    const bool countable = min_position >= 0 && max_axis <= bound && max_field <= bound
                           && cells.size() < std::numeric_limits<std::uint32_t>::max();
    if (!countable) {
        std::vector<std::size_t> order(cells.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return key(cells[a], true) < key(cells[b], true); });
        return lines_in_order(cells, by_rows, order.size(), [&](std::size_t i) { return order[i]; });
    }
    std::vector<std::uint32_t> order;
    reserve_filled(order, cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) order.push_back(static_cast<std::uint32_t>(i));
    std::vector<std::uint32_t> buffer;
    reserve_filled(buffer, cells.size());
    buffer.resize(cells.size());
    auto pass = [&](bool by_line, std::int64_t max_key) {
        auto key_of = [&](std::uint32_t i) {
            const ContentCell& c = cells[i];
            return static_cast<std::size_t>(by_line == by_rows ? c.row : c.column);
        };
        std::vector<std::size_t> start(static_cast<std::size_t>(max_key) + 2, 0);
        for (std::uint32_t i : order) ++start[key_of(i) + 1];
        for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
        for (std::uint32_t i : order) buffer[start[key_of(i)]++] = i;
        order.swap(buffer);
    };
    if (!sorted_by(false)) pass(false, max_field);
    pass(true, max_axis);
    return lines_in_order(cells, by_rows, order.size(), [&](std::size_t i) { return order[i]; });
}

struct OrientationArguments {
    LayoutOrientation orientation;
    std::int64_t header_axis_min = 0;
    std::int64_t header_axis_max = 0;
    LayoutLimits limits;
};

// Field positions per header start, from `axis_min` to `last_start`: the union of the
// fields of every line from the start on. Built from the bottom up, so each line is
// visited once. `field_slots` receives one more than the largest field position.
std::vector<PositionList> fields_by_start_of(const std::vector<LineContent>& lines, std::int64_t axis_min,
                                             std::int64_t last_start, std::size_t& field_slots)
{
    std::int64_t max_field = 0;
    for (const LineContent& line : lines)
        if (!line.fields.empty()) max_field = std::max(max_field, line.fields.back());
    std::vector<char> seen(static_cast<std::size_t>(max_field) + 1, 0);
    field_slots = seen.size();
    std::vector<std::int64_t> union_fields;
    auto add_line = [&](const LineContent& line) {
        for (std::int64_t f : line.fields)
            if (!seen[static_cast<std::size_t>(f)]) {
                seen[static_cast<std::size_t>(f)] = 1;
                union_fields.push_back(f);
            }
    };
    std::size_t line_index = lines.size();
    while (line_index > 0 && lines[line_index - 1].axis > last_start) add_line(lines[--line_index]);
    const std::int64_t start_count = last_start - axis_min + 1;
    std::vector<PositionList> fields_by_start(static_cast<std::size_t>(std::max<std::int64_t>(0, start_count)));
    for (std::int64_t start = last_start; start >= axis_min; --start) {
        const std::size_t before = union_fields.size();
        while (line_index > 0 && lines[line_index - 1].axis >= start) add_line(lines[--line_index]);
        const std::size_t slot = static_cast<std::size_t>(start - axis_min);
        // A start whose lines add no field shares the list of the start below it.
        if (union_fields.size() == before && start < last_start) {
            fields_by_start[slot] = fields_by_start[slot + 1];
            continue;
        }
        std::vector<std::int64_t> sorted;
        reserve_filled(sorted, union_fields.size());
        sorted.assign(union_fields.begin(), union_fields.end());
        // Lines list their fields in order, so the union often is already.
        if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
        fields_by_start[slot] = PositionList(std::move(sorted));
    }
    return fields_by_start;
}

// One pass over the stored cells finds every cell of the header lines (from `axis_min`
// to `last_header_line`) at the indexed fields, instead of a position lookup per field
// and line; a later cell at a position replaces an earlier one, as the grid's lookup
// answers.
std::vector<std::vector<const WorkbookCell*>> header_cells_of(const SheetGrid& sheet, std::size_t field_count,
                                                              const std::vector<std::int32_t>& field_index,
                                                              std::int64_t axis_min, std::int64_t last_header_line,
                                                              bool by_rows)
{
    const std::size_t header_line_count =
        static_cast<std::size_t>(std::max<std::int64_t>(0, last_header_line - axis_min + 1));
    std::vector<std::vector<const WorkbookCell*>> header_cells(header_line_count);
    for (std::vector<const WorkbookCell*>& line_cells : header_cells) {
        reserve_filled(line_cells, field_count);
        line_cells.resize(field_count, nullptr);
    }
    if (header_line_count == 0 || field_count == 0) return header_cells;
    for (const WorkbookCell& cell : sheet.cells()) {
        const std::int64_t line = by_rows ? cell.row() : cell.column();
        const std::int64_t field = by_rows ? cell.column() : cell.row();
        if (line < axis_min || line > last_header_line || field < 0
            || field >= static_cast<std::int64_t>(field_index.size()) || cell.row() < 0 || cell.column() < 0)
            continue;
        const std::int32_t index = field_index[static_cast<std::size_t>(field)];
        if (index < 0) continue;
        header_cells[static_cast<std::size_t>(line - axis_min)][static_cast<std::size_t>(index)] = &cell;
    }
    return header_cells;
}

// What a header cell says for scoring.
// kMissing: a text that reads as a missing value ("n.d.", "bdl", "<0.01"); kNumber: a
// value that is no text (a number, a date); kChemistry: known as a measured quantity
// only; kInTextData: such a text followed along its field by texts and no number (a
// geology code "P" down a column of codes, the oxide names of a side table).
enum HeaderCellFlag : std::uint8_t {
    kNonblank = 1,
    kKnown = 2,
    kSample = 4,
    kMissing = 8,
    kNumber = 16,
    kChemistry = 32,
    kInTextData = 64,
    // A variable's name on a sideways field that holds no number: a record's text value,
    // which decides its field as no header, whatever the lines above it say.
    kTextValue = 128,
};

// How many lines below a header cell tell whether its field holds text data there.
constexpr std::size_t TEXT_DATA_LOOKAHEAD = 4;

// Marks the chemistry headers that sit in a run of text data along their field: the
// next lines hold at least two texts (missing values aside) and no number. Below the
// first line of a header block such a cell is a record's value, not a header line: a
// quantity's own header line is followed by its units or its numbers.
void mark_text_data(std::vector<std::vector<std::uint8_t>>& header_flags, std::size_t field_count)
{
    for (std::size_t k = 0; k < header_flags.size(); ++k) {
        for (std::size_t i = 0; i < field_count; ++i) {
            if ((header_flags[k][i] & kChemistry) == 0) continue;
            std::size_t texts = 0;
            bool number = false;
            // Whether the next filled cell names a variable too ("Ca" over "Na").
            std::optional<bool> next_names;
            for (std::size_t next = k + 1; next < header_flags.size() && next <= k + TEXT_DATA_LOOKAHEAD; ++next) {
                const std::uint8_t flags = header_flags[next][i];
                if ((flags & kNumber) != 0) number = true;
                else if ((flags & kNonblank) != 0 && (flags & kMissing) == 0) ++texts;
                if (!next_names && (flags & kNonblank) != 0)
                    next_names = (flags & (kChemistry | kMissing)) == kChemistry;
            }
            if (!number && (texts >= 2 || next_names.value_or(false))) header_flags[k][i] |= kInTextData;
        }
    }
}

// A column read as a header line of samples in columns names one field per row. A
// name it gives on two rows or more ("OLIVINE" down a column of host minerals, one a
// row of a table of analyses in rows) is no field's name but a column's value: such
// cells are no header evidence, so a text column of a plain table never outweighs
// the header row above it.
void forget_repeated_names(const std::vector<const WorkbookCell*>& line_cells, std::vector<std::uint8_t>& flags)
{
    // A merged header shows its text on every field it spans: only the cells that hold
    // a text of their own count.
    const auto own_key = [&](std::size_t i) {
        const WorkbookCell* cell = line_cells[i];
        return cell == nullptr ? QString() : _header_text(_observable_value(cell));
    };
    QHash<QString, std::int32_t> seen;
    std::vector<QString> keys(flags.size());
    bool repeated = false;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if ((flags[i] & kKnown) == 0) continue;
        keys[i] = own_key(i);
        if (keys[i].isEmpty()) continue;
        std::int32_t& count = seen[keys[i]];
        repeated = repeated || count > 0;
        ++count;
    }
    if (!repeated) return;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (!keys[i].isEmpty() && seen.value(keys[i]) > 1)
            flags[i] = static_cast<std::uint8_t>(flags[i] & (kNonblank | kMissing | kNumber));
}

// The flags of every header cell: whether it shows a text, and whether the detector
// knows it. Numbers and dates are never made into texts here: none of them can be a
// header the detector knows, and a sheet of samples in columns has millions of them
// on its header lines.
std::vector<std::vector<std::uint8_t>> header_flags_of(const SheetGrid& sheet,
                                                       const std::vector<std::vector<const WorkbookCell*>>& header_cells,
                                                       std::size_t field_count,
                                                       RecognitionCache& recognition_cache, bool by_rows)
{
    auto cached_recognition = [&](const QString& part) {
        // What a header names depends on its key alone, so a column of a million
        // spellings of one name ("n.d.", "(n_d)", ...) is judged once. The key of an
        // ASCII text is its letters and digits, lower-cased, made here without a string;
        // "F" (judged as written) and other texts are kept by their text.
        QVarLengthArray<char16_t, 64> key;
        for (QChar c : part) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                key.clear();
                break;
            }
            if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) key.append(u);
            else if (u >= u'A' && u <= u'Z') key.append(char16_t(u + 32));
        }
        const std::u16string_view key_view(key.constData(), static_cast<std::size_t>(key.size()));
        const bool by_key = !key_view.empty() && key_view != u"f";
        if (by_key) {
            if (auto it = recognition_cache.by_key.find(key_view); it != recognition_cache.by_key.end()) return it->second;
        } else if (auto it = recognition_cache.by_text.constFind(part); it != recognition_cache.by_text.constEnd()) {
            return it.value();
        }
        const Recognition r = recognize(part);
        // Texts the detector does not know (sample names, numbers) are answered at once
        // and may be millions: only the known ones, whose answer is costly, are kept.
        if (r.any && by_key) recognition_cache.by_key.emplace(std::u16string(key_view), r);
        else if (r.any) recognition_cache.by_text.insert(part, r);
        return r;
    };
    std::vector<std::vector<std::uint8_t>> header_flags(header_cells.size());
    for (std::size_t k = 0; k < header_cells.size(); ++k) {
        std::vector<std::uint8_t>& flags = header_flags[k];
        flags.assign(field_count, 0);
        for (std::size_t i = 0; i < field_count; ++i) {
            const WorkbookCell* cell = header_cells[k][i];
            if (cell == nullptr) continue;
            const WorkbookScalar& value = observable_value_of(*cell);
            if (const std::optional<bool> blank = unknown_header_value(value)) {
                if (!*blank) flags[i] = kNonblank | kNumber;
                continue;
            }
            // A text shown as it stands: most such texts (sample names) have no alias
            // key and are settled without making their trimmed copy.
            const QString* shown = std::get_if<QString>(&value);
            if (shown && !is_blank(*shown)) {
                flags[i] = kNonblank;
                if (reads_as_missing_value(*shown)) {
                    flags[i] |= kMissing;
                    // Written with its signs ("n.d."), a mark names nothing.
                    if (recognition_key(*shown).isEmpty()) continue;
                }
                // An isotope's mass ("Na23") leaves a key no alias has, yet the header
                // names its variable on every other road. So does a phase after a
                // variable ("SiO2_Liq") or a method or unit in brackets: a header row
                // asks the detector of them, or a table of such headers would lose every
                // recognised column to a turned reading. A header column of a turned
                // reading may hold a million sample names, and keeps to the mass form.
                if (!has_alias_key(*shown) && !reads_as_symbol_and_mass(*shown)
                    && !(by_rows && may_name_before_a_phase_or_in_brackets(*shown)))
                    continue;
            } else if (!shown && !_is_blank(value)) {
                flags[i] = kNonblank | kNumber;
            }
            const QString text = _header_text(_resolved_header_value(sheet, cell));
            if (text.isEmpty()) continue;
            const Recognition r = cached_recognition(text);
            flags[i] = static_cast<std::uint8_t>(flags[i] | kNonblank | (r.any ? kKnown : 0) | (r.sample ? kSample : 0)
                                                 | (r.chemistry_only ? kChemistry : 0));
        }
        // Samples in columns: a header line is a column, its fields run down it. A
        // missing value below a known header of the same column ("n.d." under
        // "Sample") is a sample's value, no header evidence.
        if (!by_rows) {
            forget_repeated_names(header_cells[k], flags);
            bool known_above = false;
            for (std::size_t i = 0; i < field_count; ++i) {
                if ((flags[i] & kMissing) != 0) {
                    if (known_above) flags[i] = kMissing;
                } else if ((flags[i] & kKnown) != 0) {
                    known_above = true;
                }
            }
        }
    }
    mark_text_data(header_flags, field_count);
    return header_flags;
}

// The rows at which a table stacked under another starts: below a row that holds a
// number, a row of texts only, at least two of them (and a third of all) names the
// detector knows, with a number on one of the next three rows with content (a units
// row may come first). Straight under the records, with no row without content
// between, the names count only where the record above holds a number (an export
// pasted under another), and a row that repeats the first one is its header given again
// among the records: a name in a column of names is a record's value. Missing-value
// marks ("n.d.") name nothing here. A title or a note is one text; a statistics row
// holds numbers; neither starts a table.
// Whether a row gives again, cell for cell, the texts of the sheet's first row (its
// header written again between the records).
bool repeats_first_row(const SheetGrid& sheet, const LineContent& first, const LineContent& row)
{
    if (row.axis == first.axis || row.populated != first.populated) return false;
    for (std::int64_t column : row.fields) {
        const QString text = _header_text(_resolved_header_value(sheet, sheet.cell(row.axis, column)));
        if (text.isEmpty()) continue;
        if (!casefold_equal(text, _header_text(_resolved_header_value(sheet, sheet.cell(first.axis, column))))) return false;
    }
    return true;
}

std::vector<std::int64_t> stacked_table_starts(const SheetGrid& sheet, const std::vector<LineContent>& rows,
                                               RecognitionCache& recognition_cache)
{
    std::vector<std::int64_t> starts;
    bool numbers_above = false;
    std::int64_t last_numbers = 0;  // the last row above that holds a number
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LineContent& row = rows[i];
        const bool after_gap = i > 0 && row.axis > rows[i - 1].axis + 1;
        // A table above holds a header and a record at least: a first row of numbers
        // (years over the columns they group) over a header starts no second table.
        if (numbers_above && i >= 2 && row.numeric == 0 && row.populated >= 2
            && (after_gap || !repeats_first_row(sheet, rows.front(), row))) {
            bool numbers_below = false;
            for (std::size_t next = i + 1; next < rows.size() && next <= i + 3 && !numbers_below; ++next)
                numbers_below = rows[next].numeric > 0;
            std::int64_t known = 0;
            std::int64_t over_numbers = 0;
            if (numbers_below) {
                for (std::int64_t column : row.fields) {
                    const QString text = _header_text(_resolved_header_value(sheet, sheet.cell(row.axis, column)));
                    if (text.isEmpty() || reads_as_missing_value(text) || !has_alias_key(text)) continue;
                    auto it = recognition_cache.by_text.constFind(text);
                    if (it == recognition_cache.by_text.constEnd())
                        it = recognition_cache.by_text.insert(text, recognize(text));
                    if (!it->any) continue;
                    const bool over_number = is_numeric(_observable_value(sheet.cell(last_numbers, column)));
                    if (!after_gap && !over_number && !it->sample) continue;
                    ++known;
                    if (over_number) ++over_numbers;
                }
            }
            if (known >= 2 && 3 * known >= row.populated && (after_gap || over_numbers >= 1)) {
                starts.push_back(row.axis);
                numbers_above = false;
                continue;
            }
        }
        if (row.numeric > 0) {
            numbers_above = true;
            last_numbers = row.axis;
        }
    }
    return starts;
}

// Read sideways, a row is a field and a variable's name in a header column stands
// before that variable's values. A row that holds no number at all gives none: names
// of elements or ions on it ("W1, Ca, HCO3" under "Station, Cation, Anion") are a
// record's text values, no header evidence, however many of them the detector knows.
void forget_variables_of_rows_without_numbers(const std::vector<ContentCell>& cells,
                                              const std::vector<std::int32_t>& field_index, std::size_t field_count,
                                              std::vector<std::vector<std::uint8_t>>& header_flags)
{
    std::vector<char> has_number(field_count, 0);
    for (const ContentCell& c : cells) {
        if (!c.numeric || c.row < 0 || c.row >= static_cast<std::int64_t>(field_index.size())) continue;
        const std::int32_t index = field_index[static_cast<std::size_t>(c.row)];
        if (index >= 0 && static_cast<std::size_t>(index) < field_count) has_number[static_cast<std::size_t>(index)] = 1;
    }
    for (std::vector<std::uint8_t>& line : header_flags)
        for (std::size_t i = 0; i < line.size() && i < field_count; ++i)
            if (!has_number[i] && (line[i] & kChemistry) != 0)
                line[i] = static_cast<std::uint8_t>((line[i] & ~kKnown) | kTextValue);
}

// Whether a header cell's text is a unit ("wt%", "(ppm)", "mg/L", "µS/cm", "-").
bool reads_as_unit(const QString& text)
{
    if (text.size() > 12) return false;
    if (unit_of_header_text(text)) return true;
    static const QSet<QString> others{QStringLiteral("-"),      QStringLiteral("us/cm"),  QStringLiteral("\u00b5s/cm"),
                                      QStringLiteral("ms/cm"),  QStringLiteral("\u00b0c"), QStringLiteral("ntu"),
                                      QStringLiteral("mv"),     QStringLiteral("wt"),     QStringLiteral("su")};
    return others.contains(text.toLower());
}

// Per header line: whether it is a line of units, two unit texts at least and no
// other content.
std::vector<char> units_lines_of(const SheetGrid& sheet, const std::vector<std::vector<const WorkbookCell*>>& header_cells)
{
    std::vector<char> out(header_cells.size(), 0);
    for (std::size_t k = 0; k < header_cells.size(); ++k) {
        std::int64_t units = 0;
        bool other = false;
        for (const WorkbookCell* cell : header_cells[k]) {
            if (cell == nullptr) continue;
            const WorkbookScalar value = observable_value_of(*cell);
            if (_is_blank(value)) continue;
            const QString* text = std::get_if<QString>(&value);
            if (text == nullptr || !reads_as_unit(trim_text(*text))) {
                other = true;
                break;
            }
            ++units;
        }
        out[k] = !other && units >= 2 ? 1 : 0;
    }
    return out;
}

// Whether the lines of a header block below its first can be header lines. A line
// that holds a blank cell or a missing value ("n.d.", "<0.01") below a known header,
// and nothing that reads as a header (a text other than a sample's name), is a
// record: taking it for a header would lose that record and, on a small sheet, win on
// the cleaner data left below. A line without any content stays a header line.
bool line_holds_header_evidence(const std::vector<std::vector<std::uint8_t>>& header_flags,
                                const std::vector<std::int32_t>& index_of, const PositionList& fields,
                                std::int64_t start, std::int64_t line, std::int64_t axis_min)
{
    bool content = false;
    bool missing_below_known = false;
    for (std::int64_t f : fields) {
        const auto index = static_cast<std::size_t>(index_of[static_cast<std::size_t>(f)]);
        std::uint8_t known = 0;
        for (std::int64_t above = start; above < line; ++above) {
            const std::uint8_t flags = header_flags[static_cast<std::size_t>(above - axis_min)][index];
            if ((flags & kKnown) != 0 && (flags & kMissing) == 0) known = flags;
        }
        const std::uint8_t flags = header_flags[static_cast<std::size_t>(line - axis_min)][index];
        if ((flags & kNonblank) == 0) {
            if (known != 0) missing_below_known = true;
            continue;
        }
        content = true;
        if ((flags & kMissing) != 0) {
            if (known != 0) missing_below_known = true;
            continue;
        }
        if ((flags & kNumber) != 0) continue;
        // A text below the sample identifier's header is a sample's name.
        if ((known & kSample) != 0) continue;
        // An element symbol among a column of codes is one more code.
        if ((flags & kInTextData) != 0) continue;
        return true;
    }
    return !content || !missing_below_known;
}

// Whether the line at `start` holds values of the fields a line above it names: under
// the variables that line names, only numbers and missing values ("NA",
// "n.d.", "<0.01"), one at least. Such a line is a record of the table whose header
// lies above: a header block starting there would take records for the header (a water
// table whose first wells hold "NA" reads as sodium) and lose them without a word.
bool reads_as_record_below(const std::vector<std::vector<std::uint8_t>>& header_flags,
                           const std::vector<std::vector<std::uint32_t>>& variables_of_line, std::int64_t start,
                           std::int64_t axis_min, std::int64_t from)
{
    const std::vector<std::uint8_t>& line = header_flags[static_cast<std::size_t>(start - axis_min)];
    for (std::int64_t above = from; above < start; ++above) {
        const std::vector<std::uint32_t>& variables = variables_of_line[static_cast<std::size_t>(above - axis_min)];
        if (variables.empty()) continue;
        std::int64_t values = 0;
        bool other = false;
        for (const std::uint32_t index : variables) {
            const std::uint8_t flags = line[index];
            if ((flags & kNonblank) == 0) continue;
            if ((flags & (kNumber | kMissing)) == 0) {
                other = true;
                break;
            }
            ++values;
        }
        if (!other && values >= 1) return true;
    }
    return false;
}

// Per header line, the fields whose cell names a variable (a missing-value mark aside).
std::vector<std::vector<std::uint32_t>> variables_of_lines(const std::vector<std::vector<std::uint8_t>>& header_flags)
{
    std::vector<std::vector<std::uint32_t>> out(header_flags.size());
    for (std::size_t k = 0; k < header_flags.size(); ++k)
        for (std::size_t i = 0; i < header_flags[k].size(); ++i)
            if ((header_flags[k][i] & (kKnown | kChemistry | kMissing)) == (kKnown | kChemistry))
                out[k].push_back(static_cast<std::uint32_t>(i));
    return out;
}

bool holds_header_evidence(const std::vector<std::vector<std::uint8_t>>& header_flags,
                           const std::vector<std::int32_t>& index_of, const PositionList& fields, std::int64_t start,
                           std::int64_t depth, std::int64_t axis_min)
{
    for (std::int64_t line = start + 1; line < start + depth; ++line)
        if (!line_holds_header_evidence(header_flags, index_of, fields, start, line, axis_min)) return false;
    return true;
}

// Scores a candidate whose header, fields and records are set: recognised headers, a
// sample identifier, header and numeric ratios, density, size, depth and offset.
void score_candidate(LayoutCandidate& candidate, const std::vector<std::int32_t>& index_of,
                     const std::vector<std::vector<std::uint8_t>>& header_flags, std::int64_t axis_min,
                     std::vector<LineContent>::const_iterator first_record,
                     std::vector<LineContent>::const_iterator lines_end, std::int64_t preview_record_limit,
                     bool units_below)
{
    const PositionList& fields = candidate.field_positions;
    const std::int64_t start = candidate.header_start;
    const std::int64_t data_start = candidate.data_start;
    std::int64_t nonblank = 0;
    std::int64_t recognized = 0;
    bool has_identifier = false;
    for (std::int64_t f : fields) {
        const auto index = static_cast<std::size_t>(index_of[static_cast<std::size_t>(f)]);
        bool any_text = false;
        // Recognition as _recognized_headers decides it: the line nearest the data
        // whose text the detector knows (a repeated text reads the same twice). A
        // missing value below a known header ("n.d." under Nd) is data, not evidence.
        bool known_above = false;
        std::uint8_t decided = 0;
        for (std::int64_t line = start; line < data_start; ++line) {
            const std::uint8_t flags = header_flags[static_cast<std::size_t>(line - axis_min)][index];
            if ((flags & kMissing) != 0 && known_above) continue;
            any_text = any_text || (flags & kNonblank) != 0;
            if ((flags & kTextValue) != 0) {
                decided = 0;
                known_above = false;
                continue;
            }
            if ((flags & kKnown) == 0) continue;
            // Below the block's first line, a quantity's name in a run of text data is
            // a record's value ("P" among geology codes).
            if ((flags & kInTextData) != 0) continue;
            known_above = true;
            decided = flags;
        }
        if (decided != 0) {
            ++recognized;
            if (decided & kSample) has_identifier = true;
        }
        if (any_text) ++nonblank;
    }

    std::int64_t measured = 0, populated = 0, numeric = 0;
    for (auto it = first_record; it != lines_end && measured < preview_record_limit; ++it) {
        ++measured;
        populated += it->populated;
        numeric += it->numeric;
    }
    const double total = static_cast<double>(fields.size()) * static_cast<double>(measured);
    const double numeric_ratio = populated == 0 ? 0.0 : static_cast<double>(numeric) / static_cast<double>(populated);
    const double density = total == 0.0 ? 0.0 : static_cast<double>(populated) / total;
    const double header_ratio = static_cast<double>(nonblank) / static_cast<double>(fields.size());
    const std::int64_t records = candidate.record_count();

    double score = 12.0 * static_cast<double>(recognized);
    score += has_identifier ? 10.0 : 0.0;
    score += 7.0 * header_ratio;
    score += 7.0 * numeric_ratio;
    score += 6.0 * density;
    score += 0.35 * static_cast<double>(std::min<std::int64_t>(candidate.field_count(), 12));
    score += 0.15 * static_cast<double>(std::min<std::int64_t>(records, 20));
    score -= 0.6 * static_cast<double>(candidate.header_depth - 1);
    score -= 0.12 * static_cast<double>(start - axis_min);
    // A line of units under the names ("wt%", "ppm", "mg/L") belongs to the header: read
    // as a record it would be a sample of unit texts.
    if (units_below) score += 0.6 + 1.0;

    candidate.score = round_to_decimals(score, 3);
    candidate.confidence = round_to_decimals(clamp01(score / 65.0), 3);
    candidate.recognized_field_count = recognized;
    candidate.has_sample_identifier = has_identifier;
    candidate.numeric_data_ratio = round_to_decimals(numeric_ratio, 3);
    candidate.data_density = round_to_decimals(density, 3);
    candidate.evidence = QStringList{
        QString::number(recognized) + QStringLiteral(" recognized header(s)"),
        whole_percentage(numeric_ratio) + QStringLiteral(" numeric populated cells"),
        whole_percentage(density) + QStringLiteral(" data density"),
        QString::number(records) + QStringLiteral(" data record(s)"),
    };
}

std::vector<LayoutCandidate> orientation_candidates(const SheetGrid& sheet, const std::vector<ContentCell>& cells,
                                                    const OrientationArguments& args,
                                                    RecognitionCache& recognition_cache,
                                                    const LineList* known_lines = nullptr)
{
    const bool by_rows = args.orientation == ROWS;
    // The lines of these very cells, when the caller has them already.
    const LineList line_list = known_lines ? LineList{} : lines_of(cells, by_rows);
    const std::vector<LineContent>& lines = known_lines ? known_lines->lines : line_list.lines;
    const std::int64_t axis_min = args.header_axis_min;
    const std::int64_t axis_max = args.header_axis_max;
    const std::int64_t last_start = std::min(axis_max, axis_min + args.limits.header_scan_limit - 1);
    const std::int64_t max_depth = args.limits.max_header_depth;

    auto axes = std::make_shared<std::vector<std::int64_t>>();
    reserve_filled(*axes, lines.size());
    for (const LineContent& line : lines) axes->push_back(line.axis);
    const std::shared_ptr<const std::vector<std::int64_t>> line_axes = std::move(axes);

    std::size_t field_slots = 0;
    const std::vector<PositionList> fields_by_start = fields_by_start_of(lines, axis_min, last_start, field_slots);

    // Header cells of every field on every line that can be a header line, found once
    // and shared by every candidate's header parts.
    const PositionList all_fields = fields_by_start.empty() ? PositionList() : fields_by_start.front();
    std::vector<std::int32_t> field_index(field_slots, -1);
    for (std::size_t i = 0; i < all_fields.size(); ++i)
        field_index[static_cast<std::size_t>(all_fields[i])] = static_cast<std::int32_t>(i);
    // In rows, a few lines under the last possible header line are read too: they tell
    // whether a name on a header line stands in a run of names (text data). A sheet read
    // sideways has a field per row, and no more lines are held for it.
    const std::int64_t last_header_line = std::min(axis_max - 1, last_start + max_depth - 1);
    const std::int64_t last_flagged_line =
        by_rows ? std::min(axis_max, last_header_line + static_cast<std::int64_t>(TEXT_DATA_LOOKAHEAD)) : last_header_line;
    std::vector<std::vector<const WorkbookCell*>> header_cells =
        header_cells_of(sheet, all_fields.size(), field_index, axis_min, last_flagged_line, by_rows);
    std::vector<std::vector<std::uint8_t>> header_flags =
        header_flags_of(sheet, header_cells, all_fields.size(), recognition_cache, by_rows);
    if (!by_rows) forget_variables_of_rows_without_numbers(cells, field_index, all_fields.size(), header_flags);
    const std::vector<char> units_lines = units_lines_of(sheet, header_cells);
    const std::vector<std::vector<std::uint32_t>> variables = variables_of_lines(header_flags);
    auto source = std::make_shared<HeaderPartList::Source>(sheet);
    source->axis_min = axis_min;
    source->field_index = std::move(field_index);
    source->cells = std::move(header_cells);
    const std::shared_ptr<const HeaderPartList::Source> shared_source = std::move(source);

    std::vector<LayoutCandidate> out;
    for (std::int64_t start = axis_min; start <= last_start; ++start) {
        const PositionList& fields = fields_by_start[static_cast<std::size_t>(start - axis_min)];
        for (std::int64_t depth = 1; depth <= max_depth; ++depth) {
            const std::int64_t data_start = start + depth;
            if (data_start > axis_max) continue;
            auto first_record = std::lower_bound(lines.begin(), lines.end(), data_start,
                                                 [](const LineContent& l, std::int64_t a) { return l.axis < a; });
            if (fields.size() < 2 || first_record == lines.end()) continue;
            // A block that starts on a record of a header above, or whose lower lines hold
            // records of its first ones, takes records for header lines.
            const bool takes_records =
                (start > axis_min && reads_as_record_below(header_flags, variables, start, axis_min, axis_min))
                || (depth > 1 && reads_as_record_below(header_flags, variables, data_start - 1, axis_min, start));
            if (depth > 1 && !holds_header_evidence(header_flags, shared_source->field_index, fields, start, depth, axis_min))
                continue;

            LayoutCandidate candidate;
            candidate.sheet_name = sheet.name();
            candidate.orientation = args.orientation;
            candidate.header_start = start;
            candidate.header_depth = depth;
            candidate.data_start = data_start;
            candidate.field_positions = fields;
            candidate.record_positions =
                PositionList(line_axes, static_cast<std::size_t>(first_record - lines.begin()));
            candidate.header_parts = HeaderPartList(shared_source, fields, start, depth);
            // Once a shallower block of this start took records, every deeper one does.
            candidate.takes_records = takes_records || (depth > 1 && !out.empty() && out.back().header_start == start
                                                        && out.back().takes_records);
            const bool units_below = depth > 1 && units_lines[static_cast<std::size_t>(data_start - 1 - axis_min)];
            score_candidate(candidate, shared_source->field_index, header_flags, axis_min, first_record, lines.end(),
                            args.limits.preview_record_limit, units_below);
            out.push_back(std::move(candidate));
        }
    }
    return out;
}

// How much less sure than a transposed reading a reading in rows under a top header
// may be and still come first.
constexpr double kAlikeConfidence = 0.1;

// Where readings of both orientations are held alike (within a tenth in confidence, as
// the review shows it; a score past full confidence says no more), records in rows
// under a header on the first line come first: that is how a table of analyses is
// written, and a sheet of thousands of rows under one header row read sideways would
// make each row a field (the field-count term alone can tip two columns of numbers
// sideways). A transposed reading still comes first where the reading in rows is held
// clearly less sure. Where no reading knows any header ("Station, Cation, Anion" over
// ion names), the first line is the header, as the CSV import reads such a table.
void put_rows_under_a_top_header_first(std::vector<LayoutCandidate>& candidates, std::int64_t first_row)
{
    if (candidates.empty() || candidates.front().orientation == ROWS) return;
    const double best = candidates.front().confidence;
    const bool none_known = candidates.front().recognized_field_count == 0;
    auto top = std::find_if(candidates.begin(), candidates.end(), [&](const LayoutCandidate& c) {
        return c.orientation == ROWS && c.header_start == first_row
               && (c.recognized_field_count > 0 || (none_known && c.header_depth == 1));
    });
    if (top == candidates.end() || top->confidence < best - kAlikeConfidence) return;
    std::rotate(candidates.begin(), top, top + 1);
}

// How many fields of a reading in rows tell whether its header names variables across:
// a header that names its variables names some of them among its first columns.
constexpr std::size_t kAcrossFieldsJudged = 256;

// Where a line of the best reading in rows' header names variables across (two
// chemistry columns or more, as every road judges a header line), the lines under it
// are records, and the readings in rows under that header come before every turned
// reading, whatever they score: a turned reading of such a sheet makes a field of every record and a
// header of its first column, where the detector may know many names ("B12", "K5",
// "C3" read as elements), so it outscores the header row more the taller the sheet
// grows. The quick roads never turn such a table; the other readings stay on offer
// after them, in their order and keeping their scores. Each header line is judged alone: a line of
// a turned table names one variable at most, however deep a block takes its lines.
void put_rows_first_under_a_header_that_names_variables(const SheetGrid& sheet,
                                                        std::vector<LayoutCandidate>& candidates)
{
    if (std::none_of(candidates.begin(), candidates.end(), [](const LayoutCandidate& c) { return c.orientation != ROWS; }))
        return;
    const auto rows = std::find_if(candidates.begin(), candidates.end(),
                                   [](const LayoutCandidate& c) { return c.orientation == ROWS; });
    if (rows == candidates.end()) return;
    const std::size_t judged = std::min(rows->field_positions.size(), kAcrossFieldsJudged);
    bool named = false;
    for (std::int64_t line = rows->header_start; line <= rows->header_end() && !named; ++line) {
        QStringList across;
        for (std::size_t i = 0; i < judged; ++i) {
            const QString text = _header_text(_resolved_header_value(sheet, sheet.cell(line, rows->field_positions[i])));
            if (!text.isEmpty()) across.append(text);
        }
        named = detail::names_variables_across(across);
    }
    if (!named) return;
    const std::int64_t start = rows->header_start;
    std::stable_partition(candidates.begin(), candidates.end(), [start](const LayoutCandidate& c) {
        return c.orientation == ROWS && c.header_start == start;
    });
}

// A reading whose header lines hold records of a header above (a well whose results
// are "NA" under "Na") is never the first proposal, however it scores: the records it
// takes for the header would be lost. The best reading that takes none comes first; the
// others keep their places and scores, so the confidence shows how close they came.
void put_a_reading_without_records_in_the_header_first(std::vector<LayoutCandidate>& candidates)
{
    if (candidates.empty() || !candidates.front().takes_records) return;
    auto clean = std::find_if(candidates.begin(), candidates.end(), [](const LayoutCandidate& c) { return !c.takes_records; });
    if (clean == candidates.end()) return;
    std::rotate(candidates.begin(), clean, clean + 1);
}

// The block beside the table under the best reading in rows, judged on the lines the
// other roads judge it on.
std::optional<detail::SideBlock> side_block_of(const SheetGrid& sheet, const std::vector<ContentCell>& cells,
                                               const std::vector<LayoutCandidate>& in_rows, const ContentBounds& bounds)
{
    const auto best = std::max_element(in_rows.begin(), in_rows.end(), [](const LayoutCandidate& a, const LayoutCandidate& b) {
        return a.score < b.score;
    });
    if (best == in_rows.end() || best->recognized_field_count == 0) return std::nullopt;
    if (bounds.max_row - best->header_start >= static_cast<std::int64_t>(kSideBlockRowsJudged)) return std::nullopt;
    // Most tables fill every column of their first lines: only a column left empty
    // there can part a block from the table, and the cells are read only then.
    const std::int64_t last_line = best->header_start + static_cast<std::int64_t>(detail::SIDE_BLOCK_LINES);
    std::vector<char> used(static_cast<std::size_t>(bounds.max_column) + 1, 0);
    for (const ContentCell& c : cells)
        if (c.row >= best->header_start && c.row <= last_line && c.column >= 1 && c.column <= bounds.max_column)
            used[static_cast<std::size_t>(c.column)] = 1;
    bool gap = false;
    for (std::int64_t column = 3; column < bounds.max_column && !gap; ++column) gap = !used[static_cast<std::size_t>(column)];
    if (!gap) return std::nullopt;
    std::vector<QStringList> lines;
    for (std::int64_t row = best->header_start;
         row <= bounds.max_row && lines.size() <= detail::SIDE_BLOCK_LINES; ++row) {
        QStringList line;
        bool any = false;
        // Columns count from 0 in a block, as the cells of a CSV line do.
        for (std::int64_t column = 1; column <= bounds.max_column; ++column) {
            const QString text = _header_text(_observable_value(_oriented_cell(sheet, ROWS, column, row)));
            any = any || !text.isEmpty();
            line.append(text);
        }
        if (any) lines.push_back(std::move(line));
    }
    return detail::side_block(lines);
}

// Where a list laid out in rows starts under a table laid out sideways: the first row
// after rows without content whose block (down to the next such rows) gives, down the
// column that names the fields above, at least two of the names one row above lays
// across (a reference list "S-1 | Author A" under samples "S-1 | S-2 | 15415" in
// columns). Such a block is another table, not fields of the samples above; none when
// the sheet holds no such block. Only a sideways table's few rows are looked through.
std::optional<std::int64_t> row_list_under_sideways_table(const SheetGrid& sheet, const std::vector<LineContent>& rows)
{
    // Rows looked through, and names of one row read.
    constexpr std::size_t kRowsLooked = 4096;
    const auto text_at = [&](std::int64_t row, std::int64_t column) {
        return casefold(_header_text(_observable_value(sheet.cell(row, column))));
    };
    struct NameRow {
        std::int64_t first_column = 0;
        QSet<QString> names;
    };
    std::vector<NameRow> name_rows;  // rows above that lay names across
    bool numbers_above = false;
    const std::size_t count = std::min(rows.size(), kRowsLooked);
    for (std::size_t i = 0; i < count; ++i) {
        const LineContent& row = rows[i];
        if (i > 0 && row.axis > rows[i - 1].axis + 1 && numbers_above && !name_rows.empty()) {
            std::size_t end = i + 1;
            while (end < count && rows[end].axis == rows[end - 1].axis + 1) ++end;
            std::vector<std::pair<std::int64_t, QString>> firsts;  // each block row's first cell
            for (std::size_t b = i; b < end; ++b)
                if (!rows[b].fields.empty())
                    firsts.emplace_back(rows[b].fields.front(), text_at(rows[b].axis, rows[b].fields.front()));
            for (const NameRow& names : name_rows) {
                const auto given = std::count_if(firsts.begin(), firsts.end(), [&](const auto& first) {
                    return first.first == names.first_column && names.names.contains(first.second);
                });
                if (given >= 2) return row.axis;
            }
        }
        // A row of a label and names above the values, three cells at least: names may
        // be numbers ("15415"), but a row of a label and values holds no text beside its
        // label.
        if (!numbers_above && row.populated >= 3 && row.numeric < row.populated - 1 && !row.fields.empty()) {
            NameRow names{row.fields.front(), {}};
            for (std::size_t f = 1; f < row.fields.size() && f <= kRowsLooked; ++f) {
                const QString key = text_at(row.axis, row.fields[f]);
                if (!key.isEmpty()) names.names.insert(key);
            }
            if (names.names.size() >= 2) name_rows.push_back(std::move(names));
        }
        if (row.numeric > 0) numbers_above = true;
    }
    return std::nullopt;
}

// Whether a sheet of two columns holds one analysis down its lines (a variable and its
// value on each, two_column_analysis). It is read sideways first, its one record the
// column of values, though its head ("Element | Concentration") reads like a table of
// one result per row.
bool holds_two_column_analysis(const SheetGrid& sheet, const std::vector<LineContent>& rows, const ContentBounds& bounds)
{
    constexpr std::size_t kMostLines = 4096;
    if (bounds.max_column != bounds.min_column + 1 || rows.size() > kMostLines) return false;
    const auto text_at = [&](std::int64_t row, std::int64_t column) {
        return _header_text(_observable_value(sheet.cell(row, column)));
    };
    std::vector<std::pair<QString, QString>> lines;
    lines.reserve(rows.size());
    for (const LineContent& row : rows)
        lines.emplace_back(text_at(row.axis, bounds.min_column), text_at(row.axis, bounds.max_column));
    return two_column_analysis(lines).has_value();
}

void put_sideways_reading_first(const ContentBounds& bounds, std::vector<LayoutCandidate>& candidates)
{
    const auto sideways = std::find_if(candidates.begin(), candidates.end(), [&](const LayoutCandidate& c) {
        return c.orientation == COLUMNS && c.header_start == bounds.min_column && c.header_depth == 1;
    });
    if (sideways != candidates.end()) std::rotate(candidates.begin(), sideways, sideways + 1);
}

LayoutAnalysis empty_analysis(const SheetGrid& sheet, const QString& diagnostic)
{
    LayoutAnalysis analysis;
    analysis.sheet_name = sheet.name();
    analysis.diagnostics = QStringList{diagnostic};
    return analysis;
}

}  // namespace

namespace {

// Whether the key of a header text is the key of some alias spelling. The detector
// matches whole keys, so a text whose key is none recognises nothing. Sample names used
// as header texts (a sheet of samples in columns) are millions of such texts, so the
// key of an ASCII text is built on the stack and looked up without making a string.
// White space is no letter or digit: a text and its trimmed form have one key.
bool has_alias_key(QStringView part)
{
    // The keys as views of the sorted list, which lives as long as the program.
    static const std::unordered_set<std::u16string_view> keys = [] {
        std::unordered_set<std::u16string_view> views;
        for (const QString& key : _alias_keys())
            views.insert(std::u16string_view(reinterpret_cast<const char16_t*>(key.utf16()),
                                             static_cast<std::size_t>(key.size())));
        // A variable written with its unit ("Ti_pct", "Ca (meq/L)") names it too.
        for (const QString& key : detail::unit_form_keys())
            views.insert(std::u16string_view(reinterpret_cast<const char16_t*>(key.utf16()),
                                             static_cast<std::size_t>(key.size())));
        return views;
    }();
    // What follows an ASCII start only lengthens the key: once that start's key is
    // longer than every alias key, the text has none (a cell of 100 MB is settled
    // after a few dozen characters).
    static const qsizetype longest = [] {
        qsizetype n = 0;
        for (const QString& key : _alias_keys()) n = std::max(n, key.size());
        for (const QString& key : detail::unit_form_keys()) n = std::max(n, key.size());
        return n;
    }();
    QVarLengthArray<QChar, 64> key;
    bool ascii = true;
    for (QChar c : part) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        // ASCII needs no decomposition: its key is its letters and digits, lower-cased.
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) key.append(c);
        else if (u >= u'A' && u <= u'Z') key.append(QChar(u + 32));
        if (key.size() > longest) return false;
    }
    const QString normalized = ascii ? QString() : normalize_column(part.toString());
    const QStringView wanted = ascii ? QStringView(key.constData(), key.size()) : QStringView(normalized);
    return keys.contains(std::u16string_view(wanted.utf16(), static_cast<std::size_t>(wanted.size())));
}

}  // namespace

ColumnMap _detect_header(const QString& part)
{
    // A trailing method ("SIO2(WT%)[EMP]") or a measured mass ("La-139") leaves a key
    // no alias has, yet the column detector reads the variable through it, as every
    // road does: such short forms are asked of it, as are a phase after a variable
    // ("SiO2_Liq") and a variable inside a description.
    if (!has_alias_key(part) && (!may_name_in_short_form(part) || !names_a_column(part))) return {};
    // A text that reads as a column's name often fills a column of values ("n.d.",
    // the key of Nd, down thousands of rows, or a million spellings of it): what one
    // header names depends on its key alone, so each key is judged once per thread
    // (there are only as many as the alias tables hold), and the answer names this
    // very header.
    const QString header = detail::trimmed(part);
    if (header.isEmpty() || header == u"F") return detect_columns(QStringList{part});
    // The key with the places where words part and the signs between them: a qualifier
    // is read only as a word of its own ("SiO2 EPMA" is silica, "SiO2EPMA" no
    // variable), and "na2o/k2o" is a ratio where "Na2O+K2O" is a total; each pair
    // shares a key.
    QString key = normalize_column(header);
    // A missing-value mark written with its signs ("n.d.") names nothing, though its
    // key is that of the symbol written alone ("ND"): it is judged by itself.
    if (key.size() <= 4 && recognition_key(header).isEmpty()) return {};
    key += QChar(0x1f);
    for (const QChar c : header) {
        if (c.isLetterOrNumber()) key += c.toLower();
        else if (c == u'/' || c == u'+' || c == u'*' || c == u'#' || c == u'%') key += c;
        else if (key.back() != u'|') key += u'|';
    }
    thread_local QHash<QString, ColumnMap> by_key;
    auto it = by_key.constFind(key);
    if (it == by_key.constEnd()) it = by_key.insert(key, detect_columns(QStringList{header}));
    ColumnMap map = *it;
    if (map.sample) map.sample = header;
    for (OrderedMap<QString, QString>* names : {&map.chemistry, &map.text, &map.coordinates})
        for (auto name = names->begin(); name != names->end(); ++name) name.value() = header;
    if (!map.units.empty()) {
        OrderedMap<QString, ColumnUnit> units;
        for (const auto& [column, unit] : map.units) units.insert_or_assign(header, unit);
        map.units = std::move(units);
    }
    for (ColumnKeptApart& column : map.kept_apart) column.header = header;
    return map;
}

const std::vector<QString>& _alias_keys()
{
    static const std::vector<QString> keys = [] {
        QSet<QString> unique;
        for (const QString& key : _normalized_alias_names(SAMPLE_COLUMN_ALIASES)) unique.insert(key);
        for (const AliasTable* table : {&CHEMISTRY_ALIASES, &TEXT_ALIASES, &COORDINATE_ALIASES})
            for (const auto& [name, spellings] : *table)
                for (const QString& key : _normalized_alias_names(spellings)) unique.insert(key);
        std::vector<QString> sorted(unique.begin(), unique.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return QStringView(a) < QStringView(b); });
        return sorted;
    }();
    return keys;
}

HeaderPartList::HeaderPartList(std::vector<QStringList> parts) : _values(std::move(parts)) {}

HeaderPartList::HeaderPartList(std::shared_ptr<const Source> source, PositionList fields, std::int64_t header_start,
                               std::int64_t header_depth)
    : _source(std::move(source)), _fields(std::move(fields)), _header_start(header_start), _header_depth(header_depth)
{
}

QStringList HeaderPartList::operator[](std::size_t i) const
{
    if (!_source) return _values[i];
    return _source->parts(_fields[i], _header_start, _header_depth);
}

std::vector<QStringList> HeaderPartList::to_vector() const
{
    if (!_source) return _values;
    std::vector<QStringList> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
    return out;
}

bool operator==(const HeaderPartList& a, const HeaderPartList& b)
{
    if (a.size() != b.size()) return false;
    if (a._source == b._source && a._source && a._header_start == b._header_start && a._header_depth == b._header_depth
        && a._fields == b._fields)
        return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void PositionList::push_back(std::int64_t value)
{
    std::vector<std::int64_t> values = to_vector();
    values.push_back(value);
    *this = PositionList(std::move(values));
}

PositionList::PositionList(std::vector<std::int64_t> values)
    : _data(std::make_shared<const std::vector<std::int64_t>>(std::move(values))), _offset(0), _size(_data->size())
{
}

PositionList::PositionList(std::shared_ptr<const std::vector<std::int64_t>> data, std::size_t offset)
    : _data(std::move(data)), _offset(offset), _size(_data && offset < _data->size() ? _data->size() - offset : 0)
{
    if (_size == 0) _offset = 0;
}

QStringList LayoutCandidate::composed_headers() const
{
    QStringList out;
    for (const QStringList& parts : header_parts) out.append(parts.join(QStringLiteral(" | ")));
    return out;
}

const WorkbookCell* _oriented_cell(const SheetGrid& sheet, const LayoutOrientation& orientation,
                                   std::int64_t field_position, std::int64_t record_or_header_position)
{
    if (orientation == ROWS) return sheet.cell(record_or_header_position, field_position);
    return sheet.cell(field_position, record_or_header_position);
}

WorkbookScalar _observable_value(const WorkbookCell* cell)
{
    if (!cell) return {};
    const WorkbookScalar& effective = cell->effective_value();
    if (is_none(effective) && cell->formula()) return cell->raw_value();
    return effective;
}

bool _is_blank(const WorkbookScalar& value)
{
    if (is_none(value)) return true;
    if (const QString* text = std::get_if<QString>(&value)) return is_blank(*text);
    return false;
}

QString _header_text(const WorkbookScalar& value)
{
    if (is_none(value)) return {};
    return trim_text(scalar_text(value));
}

std::optional<ContentBounds> _content_bounds(const SheetGrid& sheet)
{
    std::optional<ContentBounds> bounds;
    for (const WorkbookCell& cell : sheet.cells()) {
        if (_is_blank(_observable_value(&cell))) continue;
        if (!bounds) {
            bounds = ContentBounds{cell.row(), cell.row(), cell.column(), cell.column()};
            continue;
        }
        bounds->min_row = std::min(bounds->min_row, cell.row());
        bounds->max_row = std::max(bounds->max_row, cell.row());
        bounds->min_column = std::min(bounds->min_column, cell.column());
        bounds->max_column = std::max(bounds->max_column, cell.column());
    }
    return bounds;
}

std::map<std::int64_t, std::vector<std::int64_t>> _content_fields_by_axis(const SheetGrid& sheet,
                                                                          const LayoutOrientation& orientation)
{
    std::map<std::int64_t, std::vector<std::int64_t>> out;
    for (const LineContent& line : lines_of(content_cells(sheet), orientation == ROWS).lines)
        out.emplace(line.axis, std::vector<std::int64_t>(line.fields.begin(), line.fields.end()));
    return out;
}

WorkbookScalar _resolved_header_value(const SheetGrid& sheet, const WorkbookCell* cell)
{
    if (!cell) return {};
    WorkbookScalar value = _observable_value(cell);
    if (!_is_blank(value) || !cell->merged_range() || cell->merged_range()->isEmpty()) return value;
    const MergedCellRange* range = sheet.merged_range_at(cell->row(), cell->column());
    if (!range) return value;
    return _observable_value(sheet.cell(range->min_row, range->min_column));
}

QStringList _header_parts(const SheetGrid& sheet, const LayoutOrientation& orientation, std::int64_t field_position,
                          std::int64_t header_start, std::int64_t header_depth)
{
    QStringList parts;
    for (std::int64_t line = header_start; line < header_start + header_depth; ++line) {
        const QString text =
            _header_text(_resolved_header_value(sheet, _oriented_cell(sheet, orientation, field_position, line)));
        if (!text.isEmpty() && !parts.contains(text)) parts.append(text);
    }
    return parts;
}

std::pair<std::int64_t, bool> _recognized_headers(const HeaderPartList& header_parts)
{
    return count_recognized(header_parts, recognize);
}

std::pair<double, double> _data_statistics(const SheetGrid& sheet, const LayoutOrientation& orientation,
                                           const std::vector<std::int64_t>& field_positions,
                                           const std::vector<std::int64_t>& record_positions)
{
    const double total = static_cast<double>(field_positions.size()) * static_cast<double>(record_positions.size());
    if (total == 0.0) return {0.0, 0.0};
    std::int64_t populated = 0, numeric = 0;
    for (std::int64_t record : record_positions)
        for (std::int64_t field : field_positions) {
            const WorkbookScalar value = _observable_value(_oriented_cell(sheet, orientation, field, record));
            if (_is_blank(value)) continue;
            ++populated;
            if (is_numeric(value)) ++numeric;
        }
    const double ratio = populated == 0 ? 0.0 : static_cast<double>(numeric) / static_cast<double>(populated);
    return {ratio, static_cast<double>(populated) / total};
}

LayoutAnalysis detect_layout_candidates(const SheetGrid& sheet, const LayoutLimits& limits)
{
    if (limits.max_header_depth < 1 || limits.max_header_depth > MAX_HEADER_DEPTH)
        throw InvalidValueError(QStringLiteral("max_header_depth must be between 1 and ")
                                + QString::number(MAX_HEADER_DEPTH) + u'.');
    if (limits.header_scan_limit < 1 || limits.preview_record_limit < 1)
        throw InvalidValueError(QStringLiteral("Scan and preview limits must be positive."));

    const std::vector<ContentCell> cells = content_cells(sheet);
    if (cells.empty()) return empty_analysis(sheet, QStringLiteral("Worksheet contains no observable values."));
    ContentBounds bounds{cells.front().row, cells.front().row, cells.front().column, cells.front().column};
    for (const ContentCell& c : cells) {
        bounds.min_row = std::min(bounds.min_row, c.row);
        bounds.max_row = std::max(bounds.max_row, c.row);
        bounds.min_column = std::min(bounds.min_column, c.column);
        bounds.max_column = std::max(bounds.max_column, c.column);
    }

    RecognitionCache recognition_cache;
    // A table stacked under the first is read apart: the readings in rows see the
    // first table's rows only, and each later table is read on its own rows.
    const LineList row_lines = lines_of(cells, true);
    const std::vector<std::int64_t> stack_starts = stacked_table_starts(sheet, row_lines.lines, recognition_cache);
    const auto cells_of_rows = [&](std::int64_t first, std::int64_t end, std::int64_t& last_row) {
        std::vector<ContentCell> block;
        last_row = first;
        for (const ContentCell& c : cells)
            if (c.row >= first && c.row < end) {
                block.push_back(c);
                last_row = std::max(last_row, c.row);
            }
        return block;
    };
    const auto better = [](const LayoutCandidate& a, const LayoutCandidate& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.recognized_field_count != b.recognized_field_count)
            return a.recognized_field_count > b.recognized_field_count;
        if (a.record_count() != b.record_count()) return a.record_count() > b.record_count();
        return a.header_depth < b.header_depth;
    };

    std::vector<LayoutCandidate> candidates;
    std::optional<detail::SideBlock> block;
    if (stack_starts.empty()) {
        candidates = orientation_candidates(sheet, cells, {ROWS, bounds.min_row, bounds.max_row, limits}, recognition_cache,
                                            &row_lines);
        // A block beside the table (ratios, constants after an empty column) adds no
        // field and no record: the readings in rows are made again without its cells.
        block = side_block_of(sheet, cells, candidates, bounds);
        if (block) {
            std::vector<ContentCell> table_cells;
            for (const ContentCell& c : cells)
                if (c.column < block->first_column + 1) table_cells.push_back(c);
            std::int64_t last_row = bounds.min_row;
            for (const ContentCell& c : table_cells) last_row = std::max(last_row, c.row);
            candidates = orientation_candidates(sheet, table_cells, {ROWS, bounds.min_row, last_row, limits},
                                                recognition_cache);
        }
    } else {
        std::int64_t last_row = 0;
        const std::vector<ContentCell> first_table = cells_of_rows(bounds.min_row, stack_starts.front(), last_row);
        candidates = orientation_candidates(sheet, first_table, {ROWS, bounds.min_row, last_row, limits}, recognition_cache);
    }
    // Read sideways, a list in rows under the table (its first column repeating the
    // samples' names) is left out: its rows would be read as fields of the samples.
    std::vector<ContentCell> sideways_cells;
    if (const std::optional<std::int64_t> list_start = row_list_under_sideways_table(sheet, row_lines.lines)) {
        std::int64_t last_row = 0;
        sideways_cells = cells_of_rows(bounds.min_row, *list_start, last_row);
    }
    std::vector<LayoutCandidate> by_columns = orientation_candidates(
        sheet, sideways_cells.empty() ? cells : sideways_cells, {COLUMNS, bounds.min_column, bounds.max_column, limits},
        recognition_cache);
    // A table of one result per row names its analytes down a column, yet each row is
    // a result, not a variable: it is never read turned.
    const bool long_table = std::any_of(candidates.begin(), candidates.end(), [](const LayoutCandidate& c) {
        if (c.field_count() > 256) return false;
        QStringList header;
        for (const QStringList& parts : c.header_parts) header.append(parts.isEmpty() ? QString() : parts.back());
        return long_table_columns(header).has_value();
    });
    const bool two_column_analysis = holds_two_column_analysis(sheet, row_lines.lines, bounds);
    if (long_table && !two_column_analysis) by_columns.clear();
    for (LayoutCandidate& c : by_columns) candidates.push_back(std::move(c));

    std::stable_sort(candidates.begin(), candidates.end(), better);
    std::vector<LayoutCandidate> stacked;
    for (std::size_t i = 0; i < stack_starts.size(); ++i) {
        const std::int64_t end = i + 1 < stack_starts.size() ? stack_starts[i + 1] : bounds.max_row + 1;
        std::int64_t last_row = 0;
        const std::vector<ContentCell> table = cells_of_rows(stack_starts[i], end, last_row);
        std::vector<LayoutCandidate> readings =
            orientation_candidates(sheet, table, {ROWS, stack_starts[i], last_row, limits}, recognition_cache);
        std::stable_sort(readings.begin(), readings.end(), better);
        put_a_reading_without_records_in_the_header_first(readings);
        if (!readings.empty() && readings.front().recognized_field_count > 0)
            stacked.push_back(std::move(readings.front()));
    }
    if (candidates.empty())
        return empty_analysis(sheet, QStringLiteral("No candidate contains both fields and data records."));
    put_rows_first_under_a_header_that_names_variables(sheet, candidates);
    put_rows_under_a_top_header_first(candidates, bounds.min_row);
    put_a_reading_without_records_in_the_header_first(candidates);
    if (two_column_analysis) put_sideways_reading_first(bounds, candidates);

    const LayoutCandidate& best = candidates.front();
    const LayoutCandidate* runner_up = candidates.size() > 1 ? &candidates[1] : nullptr;
    const double score_gap = runner_up ? best.score - runner_up->score : best.score;
    const double relative_gap = clamp01(score_gap / std::max(std::abs(best.score), 1.0));
    LayoutAnalysis analysis;
    analysis.sheet_name = sheet.name();
    analysis.confidence = round_to_decimals(clamp01(0.7 * best.confidence + 0.3 * relative_gap), 3);
    analysis.ambiguous = best.recognized_field_count == 0 || analysis.confidence < 0.55
                         || (runner_up && runner_up->orientation != best.orientation && score_gap < 6.0);
    if (analysis.ambiguous)
        analysis.diagnostics.append(QStringLiteral("Layout inference is ambiguous and requires explicit confirmation."));
    if (best.recognized_field_count == 0)
        analysis.diagnostics.append(QStringLiteral("No known scientific or metadata headers were recognized."));
    if (block)
        analysis.diagnostics.append(detail::side_block_warning(_column_name(block->first_column + 1),
                                                               _column_name(block->last_column + 1), block->first_text));
    analysis.candidates = std::move(candidates);
    analysis.stacked_tables = std::move(stacked);
    return analysis;
}

}  // namespace varonite
