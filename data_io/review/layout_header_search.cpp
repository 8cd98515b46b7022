// The header search of the layout detection: for each orientation, every admissible
// header start and depth, scored by the evidence of its header cells and the records
// under them.

#include "data_io/recognition/header_qualifiers.h"
#include "data_io/recognition/instrument_families.h"
#include "data_io/review/workbook_layout_detail.h"
#include "data_io/vocabulary/units.h"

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
using detail::OrientationArguments;
using detail::ROWS;
using detail::Recognition;
using detail::RecognitionCache;
using detail::clamp01;
using detail::has_alias_key;
using detail::lines_of;
using detail::may_name_before_a_phase_or_in_brackets;
using detail::observable_value_of;
using detail::orientation_candidates;
using detail::repeats_first_row_below_records;
using detail::reads_as_symbol_and_mass;
using detail::recognize;
using detail::reserve_filled;
using detail::unknown_header_value;

namespace {

// Whether a text is a number written in a form only a column's decimal mark settles
// ("1,037", "45,5", "1 037"): a value either way, never a header's word.
bool reads_as_number_in_any_form(const QString& text)
{
    if (text.size() > 32 || !std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) return false;
    const ColumnNumberReading reading = read_column_number(text, CensoringOptions{}, DecimalMark::unknown);
    return reading.ambiguous.has_value() || (!reading.record && std::isfinite(reading.number));
}

// A number stored as text ("50.1" typed after an apostrophe, "1,037" with its thousands
// comma, "45,5" with a decimal comma) is a value, as every other road reads it.
bool text_reads_as_a_figure(const QString& text)
{
    return parse_number_text(trim_text(text)) || reads_as_number_in_any_form(text);
}

}  // namespace

namespace {

QString whole_percentage(double ratio) { return format_fixed(ratio * 100.0, 0) + u'%'; }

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

// Some headers are known only among the others of their line, as every road reads a
// header row: an instrument's concentration beside another member of its family ("Mg
// Concentration" beside "Mg Error 1s"), and, where no header names the samples, one
// that misspells a name of them ("Sampe-ID") beside the chemistry it names.
void read_the_line_together(const SheetGrid& sheet, const std::vector<const WorkbookCell*>& line_cells,
                            std::vector<std::uint8_t>& flags)
{
    QStringList texts;
    std::vector<std::size_t> at;
    bool sample = false;
    for (std::size_t i = 0; i < flags.size() && i < line_cells.size(); ++i) {
        if ((flags[i] & kSample) != 0) sample = true;
        const WorkbookCell* cell = line_cells[i];
        if (cell == nullptr || (flags[i] & kNonblank) == 0 || (flags[i] & (kMissing | kNumber)) != 0) continue;
        const QString text = detail::trimmed(_header_text(_resolved_header_value(sheet, cell)));
        if (text.isEmpty()) continue;
        texts.append(text);
        at.push_back(i);
    }
    if (texts.size() < 2) return;
    const InstrumentFamilies families = instrument_families(texts);
    bool chemistry = false;
    for (qsizetype k = 0; k < texts.size(); ++k) {
        std::uint8_t& cell_flags = flags[at[static_cast<std::size_t>(k)]];
        if (!families.empty() && (cell_flags & kKnown) == 0
            && families.member(texts[k]) == FamilyMember::concentration)
            cell_flags |= kKnown | kChemistry;
        chemistry = chemistry || (cell_flags & kChemistry) != 0;
    }
    if (sample || !chemistry) return;
    const ColumnMap map = detect_columns(texts);
    if (!map.sample) return;
    for (qsizetype k = 0; k < texts.size(); ++k) {
        std::uint8_t& cell_flags = flags[at[static_cast<std::size_t>(k)]];
        if (texts[k] == *map.sample && (cell_flags & kKnown) == 0) cell_flags |= kKnown | kSample;
    }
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
                // A number stored as text is a value, and never makes its line a header's.
                else if (text_reads_as_a_figure(*shown)) {
                    flags[i] |= kNumber;
                    continue;
                }
                // An isotope's mass ("Na23") leaves a key no alias has, yet the header
                // names its variable on every other road. So does a phase after a
                // variable ("SiO2_Liq") or a method or unit in brackets: a header row
                // asks the detector of them, or a table of such headers would lose every
                // recognised column to a turned reading. A header column of a turned
                // reading may hold a million sample names, and keeps to the mass form
                // and an element on its emission line ("Ca 315.887-R*").
                if (!has_alias_key(*shown) && !reads_as_symbol_and_mass(*shown)
                    && !(by_rows && may_name_before_a_phase_or_in_brackets(*shown))
                    && !detail::emission_line(QString(*shown)))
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
        if (by_rows) read_the_line_together(sheet, header_cells[k], flags);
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

// Read sideways, a row is a field and a variable's name in a header column stands
// before that variable's values. A row that holds no number at all gives none: names
// of elements or ions on it ("W1, Ca, HCO3" under "Station, Cation, Anion") are a
// record's text values, no header evidence, however many of them the detector knows.
// A figure stored as text ("49,1" of a sheet written with decimal commas) is a number
// of its row, as the header's own reading takes it: looked for only on the rows that
// name a variable and hold no number cell.
void forget_variables_of_rows_without_numbers(const SheetGrid& sheet, const std::vector<ContentCell>& cells,
                                              const std::vector<std::int32_t>& field_index, std::size_t field_count,
                                              std::vector<std::vector<std::uint8_t>>& header_flags)
{
    std::vector<char> has_number(field_count, 0);
    const auto field_of = [&](const ContentCell& c) -> std::int32_t {
        if (c.row < 0 || c.row >= static_cast<std::int64_t>(field_index.size())) return -1;
        const std::int32_t index = field_index[static_cast<std::size_t>(c.row)];
        return index >= 0 && static_cast<std::size_t>(index) < field_count ? index : -1;
    };
    for (const ContentCell& c : cells)
        if (const std::int32_t index = field_of(c); c.numeric && index >= 0) has_number[static_cast<std::size_t>(index)] = 1;
    std::vector<char> names_a_variable(field_count, 0);
    bool unsettled = false;  // a row names a variable and holds no number cell
    for (const std::vector<std::uint8_t>& line : header_flags)
        for (std::size_t i = 0; i < line.size() && i < field_count; ++i)
            if ((line[i] & kChemistry) != 0) {
                names_a_variable[i] = 1;
                unsettled = unsettled || !has_number[i];
            }
    if (unsettled)
        for (const ContentCell& c : cells) {
            const std::int32_t index = field_of(c);
            if (c.numeric || index < 0 || has_number[static_cast<std::size_t>(index)]
                || !names_a_variable[static_cast<std::size_t>(index)])
                continue;
            const WorkbookCell* cell = sheet.cell(c.row, c.column);
            if (cell == nullptr) continue;
            const WorkbookScalar value = observable_value_of(*cell);
            if (const QString* text = std::get_if<QString>(&value); text && text_reads_as_a_figure(*text))
                has_number[static_cast<std::size_t>(index)] = 1;
        }
    for (std::vector<std::uint8_t>& line : header_flags)
        for (std::size_t i = 0; i < line.size() && i < field_count; ++i)
            if (!has_number[i] && (line[i] & kChemistry) != 0)
                line[i] = static_cast<std::uint8_t>((line[i] & ~kKnown) | kTextValue);
}

// Whether a header cell's text is a unit ("wt%", "(ppm)", "mg/L", "µS/cm", "-").
bool reads_as_unit(const QString& text)
{
    if (text.size() > 16) return false;
    if (unit_of_header_text(text)) return true;
    static const QSet<QString> others = [] {
        QSet<QString> out;
        for (const char16_t* word : units_line_other_words()) out.insert(QString::fromUtf16(word));
        return out;
    }();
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
    // One text alone on the line, every other field blank, under a line of names: a
    // group's caption over its records ("AZ-1" under "Run"), which is no header's part.
    if (line > start && fields.size() >= 3) {
        int filled = 0;
        bool text = false;
        for (std::int64_t f : fields) {
            const auto index = static_cast<std::size_t>(index_of[static_cast<std::size_t>(f)]);
            const std::uint8_t flags = header_flags[static_cast<std::size_t>(line - axis_min)][index];
            if ((flags & kNonblank) == 0) continue;
            ++filled;
            text = (flags & (kNumber | kMissing)) == 0;
        }
        if (filled == 1 && text) return false;
    }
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
        const std::vector<std::uint8_t>& names = header_flags[static_cast<std::size_t>(above - axis_min)];
        for (const std::uint32_t index : variables) {
            const std::uint8_t flags = line[index];
            if ((flags & kNonblank) == 0) continue;
            // A text down a field of texts is a record's text ("Y" down a "Plag" of Y
            // and N, whatever it spells), beside the record's figures.
            if ((flags & kInTextData) != 0 || (names[index] & kInTextData) != 0) continue;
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

}  // namespace

namespace detail {

std::vector<LayoutCandidate> orientation_candidates(const SheetGrid& sheet, const std::vector<ContentCell>& cells,
                                                    const OrientationArguments& args,
                                                    RecognitionCache& recognition_cache,
                                                    const LineList* known_lines)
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
    if (!by_rows) forget_variables_of_rows_without_numbers(sheet, cells, field_index, all_fields.size(), header_flags);
    const std::vector<char> units_lines = units_lines_of(sheet, header_cells);
    const std::vector<std::vector<std::uint32_t>> variables = variables_of_lines(header_flags);
    auto source = std::make_shared<HeaderPartList::Source>(sheet);
    source->axis_min = axis_min;
    source->field_index = std::move(field_index);
    source->cells = std::move(header_cells);
    const std::shared_ptr<const HeaderPartList::Source> shared_source = std::move(source);

    // A header line never holds a latitude or an easting: a number under a line's
    // coordinate header is a record's, whatever the line's other cells spell ("NA"
    // under a depth reads as sodium). The coordinate headers of each line, by field.
    QHash<QString, bool> coordinate_texts;
    const auto coordinate_fields_of = [&](std::int64_t line) {
        std::vector<std::size_t> out;
        if (!by_rows || line - axis_min >= static_cast<std::int64_t>(shared_source->cells.size())) return out;
        const std::vector<const WorkbookCell*>& cells_of_line = shared_source->cells[static_cast<std::size_t>(line - axis_min)];
        const std::vector<std::uint8_t>& flags = header_flags[static_cast<std::size_t>(line - axis_min)];
        for (std::size_t i = 0; i < cells_of_line.size(); ++i) {
            const WorkbookCell* cell = cells_of_line[i];
            // A coordinate is a known header that names no measured quantity and no sample.
            if (cell == nullptr || i >= flags.size() || (flags[i] & (kKnown | kChemistry | kSample)) != kKnown) continue;
            const WorkbookScalar value = observable_value_of(*cell);
            const QString* text = std::get_if<QString>(&value);
            if (text == nullptr || text->isEmpty() || text->size() > 40) continue;
            auto known = coordinate_texts.constFind(*text);
            if (known == coordinate_texts.constEnd())
                known = coordinate_texts.insert(*text, !detect_columns({trim_text(*text)}).coordinates.empty());
            if (*known) out.push_back(i);
        }
        return out;
    };
    // A line of values is never a header: a start line that holds a number under a
    // coordinate header of a line above it (a station's record, its latitude -2.484
    // under "LATITUDE", its "NA" flags reading as sodium) is a record of that table.
    std::vector<std::optional<std::vector<std::size_t>>> coordinates_of_line;
    const auto record_under_coordinates_above = [&](std::int64_t start) {
        if (!by_rows || start <= axis_min) return false;
        const std::size_t line = static_cast<std::size_t>(start - axis_min);
        if (line >= header_flags.size()) return false;
        const std::vector<std::uint8_t>& flags = header_flags[line];
        coordinates_of_line.resize(std::max(coordinates_of_line.size(), line));
        for (std::int64_t above = axis_min; above < start; ++above) {
            std::optional<std::vector<std::size_t>>& known = coordinates_of_line[static_cast<std::size_t>(above - axis_min)];
            if (!known) known = coordinate_fields_of(above);
            if (std::any_of(known->begin(), known->end(), [&](std::size_t i) {
                    return i < flags.size() && (flags[i] & kNumber) != 0 && (flags[i] & kMissing) == 0;
                }))
                return true;
        }
        return false;
    };
    // A line that names the columns of a table of one result per line is its whole
    // header, and the lines under it are its records, whatever variables their
    // parameters name: no reading starts on one of them.
    std::int64_t last_header_start = last_start;
    std::optional<std::int64_t> long_table_start;
    if (by_rows)
        for (std::int64_t start = axis_min; start <= last_start && !long_table_start; ++start)
            if (long_table_under(sheet, lines, start)) long_table_start = start;
    if (long_table_start) last_header_start = *long_table_start;
    std::vector<LayoutCandidate> out;
    for (std::int64_t start = axis_min; start <= last_header_start; ++start) {
        const PositionList& fields = fields_by_start[static_cast<std::size_t>(start - axis_min)];
        // Looked up once a start, where a block from it is made.
        std::optional<bool> under_coordinates;
        // A reading under the first row's header given again among the records would
        // leave the records above it out.
        const bool repeats_header = by_rows && repeats_first_row_below_records(sheet, lines, start);
        // Looked up only for a deeper block that nothing else shows to take records.
        std::optional<std::vector<std::size_t>> coordinates;
        const auto number_under_a_coordinate = [&](std::int64_t line) {
            if (!coordinates) coordinates = coordinate_fields_of(start);
            const std::vector<std::uint8_t>& flags = header_flags[static_cast<std::size_t>(line - axis_min)];
            return std::any_of(coordinates->begin(), coordinates->end(), [&](std::size_t i) {
                return i < flags.size() && (flags[i] & kNumber) != 0 && (flags[i] & kMissing) == 0;
            });
        };
        const auto names_long_table = [&] { return long_table_start && start == *long_table_start; };
        for (std::int64_t depth = 1; depth <= max_depth; ++depth) {
            const std::int64_t data_start = start + depth;
            if (data_start > axis_max) continue;
            if (depth > 1 && names_long_table()) continue;
            auto first_record = std::lower_bound(lines.begin(), lines.end(), data_start,
                                                 [](const LineContent& l, std::int64_t a) { return l.axis < a; });
            if (fields.size() < 2 || first_record == lines.end()) continue;
            // A block that starts on a record of a header above, or whose lower lines hold
            // records of its first ones, takes records for header lines.
            // The lines above the block count too: a line of "NA" marks under a names
            // line and its units line is a record, wherever a block would start.
            if (depth > 1 && !holds_header_evidence(header_flags, shared_source->field_index, fields, start, depth, axis_min))
                continue;
            if (!under_coordinates) under_coordinates = record_under_coordinates_above(start);
            const bool takes_records =
                repeats_header || *under_coordinates
                || (start > axis_min && reads_as_record_below(header_flags, variables, start, axis_min, axis_min))
                || (depth > 1 && reads_as_record_below(header_flags, variables, data_start - 1, axis_min, axis_min))
                || (depth > 1 && number_under_a_coordinate(data_start - 1));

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

}  // namespace detail

}  // namespace varonite
