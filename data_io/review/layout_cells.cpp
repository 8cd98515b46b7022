// A sheet's content as the layout detection reads it: its cells and lines, a header
// cell's value and text, what the detector makes of a header text, and the lists a
// reading's positions and header parts are held in.

#include "data_io/review/workbook_layout_detail.h"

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

using detail::ContentCell;
using detail::LineContent;
using detail::LineList;
using detail::ROWS;
using detail::Recognition;
using detail::clamp01;
using detail::content_cells;
using detail::has_alias_key;
using detail::is_numeric;
using detail::lines_of;
using detail::may_name_before_a_phase_or_in_brackets;
using detail::may_name_in_short_form;
using detail::observable_value_of;
using detail::reads_as_symbol_and_mass;
using detail::recognize;
using detail::reserve_filled;
using detail::unknown_header_value;

namespace detail {

bool reads_as_symbol_and_mass(QStringView part)
{
    const QStringView text = part.trimmed();
    const auto letters_then_digits = [](QStringView t) {
        qsizetype i = 0;
        while (i < t.size() && i < 2 && t[i].isLetter() && t[i].unicode() < 0x80) ++i;
        if (i == 0) return false;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'_' || t[i] == u' ')) ++i;
        // The mass in brackets after the symbol ("La(139)").
        if (i < t.size() && t[i] == u'(' && t.back() == u')') {
            ++i;
            t.chop(1);
        }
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

bool may_name_in_short_form(QStringView part)
{
    const QStringView text = part.trimmed();
    const bool method = text.endsWith(u']');
    const bool mass = text.size() <= 7 && std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    return method || mass || may_name_in_other_form(text);
}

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

Recognition recognize(const QString& part)
{
    const ColumnMap map = _detect_header(part);
    const bool sample = map.sample.has_value();
    const bool other = sample || !map.text.empty() || !map.coordinates.empty();
    return {sample, other || !map.chemistry.empty(), !other && !map.chemistry.empty()};
}

bool is_numeric(const WorkbookScalar& value)
{
    if (std::holds_alternative<std::int64_t>(value)) return true;
    if (const double* d = std::get_if<double>(&value)) return std::isfinite(*d);
    return false;
}

double clamp01(double value) { return std::max(0.0, std::min(1.0, value)); }

WorkbookScalar observable_value_of(const WorkbookCell& cell)
{
    WorkbookScalar effective = cell.effective_value();
    if (is_none(effective) && cell.formula()) return cell.raw_value();
    return effective;
}

}  // namespace detail

namespace {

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

}  // namespace

namespace detail {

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

}  // namespace detail

namespace {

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

}  // namespace

namespace detail {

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
        const QHash<QString, detail::UnitForm>& forms = detail::keys_with_units();
        for (auto key = forms.keyBegin(); key != forms.keyEnd(); ++key)
            views.insert(std::u16string_view(reinterpret_cast<const char16_t*>(key->utf16()),
                                             static_cast<std::size_t>(key->size())));
        return views;
    }();
    // What follows an ASCII start only lengthens the key: once that start's key is
    // longer than every alias key, the text has none (a cell of 100 MB is settled
    // after a few dozen characters).
    static const qsizetype longest = [] {
        qsizetype n = 0;
        for (const QString& key : _alias_keys()) n = std::max(n, key.size());
        const QHash<QString, detail::UnitForm>& forms = detail::keys_with_units();
        for (auto key = forms.keyBegin(); key != forms.keyEnd(); ++key) n = std::max(n, key->size());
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

}  // namespace detail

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

namespace detail {

std::optional<LongTableColumns> long_table_under(const SheetGrid& sheet, const std::vector<LineContent>& rows,
                                                 std::int64_t start)
{
    auto at = std::lower_bound(rows.begin(), rows.end(), start,
                               [](const LineContent& l, std::int64_t a) { return l.axis < a; });
    if (at == rows.end() || at->axis != start || at->fields.empty()) return std::nullopt;
    // A header of three names at least, a record's figures in a quarter of them at most,
    // told before any cell is read.
    if (at->populated < 3 || at->numeric * 4 > at->populated) return std::nullopt;
    const auto end = rows.end() - at > static_cast<std::ptrdiff_t>(LONG_TABLE_HEADER_RECORDS)
                         ? at + static_cast<std::ptrdiff_t>(LONG_TABLE_HEADER_RECORDS) + 1
                         : rows.end();
    std::int64_t first = at->fields.front();
    for (auto line = at; line != end; ++line)
        if (!line->fields.empty()) first = std::min(first, line->fields.front());
    const std::int64_t last = at->fields.back();
    // Wider than any such table: none, and its cells are not read for it.
    if (last - first >= 256) return std::nullopt;
    std::vector<QStringList> lines;
    for (auto line = at; line != end; ++line) {
        QStringList texts;
        for (std::int64_t column = first; column <= last; ++column)
            texts.append(_header_text(_observable_value(sheet.cell(line->axis, column))));
        lines.push_back(std::move(texts));
    }
    return long_table_layout_of_lines(lines, 0);
}

}  // namespace detail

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

}  // namespace varonite
