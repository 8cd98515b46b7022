// The light workbook reader of the quick import: worksheets as cell texts, straight
// from the package, without converting anything. It shares the package limits of the
// grid reader (member and package caps, no DOCTYPE) and bounds each worksheet to the
// same cell limit, so a hostile workbook cannot exhaust memory here either.

#include "data_io/geochem_import.h"

#include "core/errors.h"
#include "core/text_utils.h"
#include "data_io/package_reader.h"
#include "data_io/workbook_grid.h"
#include "data_io/workbook_rules.h"

#include "data_io/quick_sheet_table.h"

#include <QFileInfo>

#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace varonite {

QString workbook_target_path(const QString& target)
{
    // Resolved like every relationship of the workbook part, "." and ".." included.
    return _relationship_target(QStringLiteral("xl/workbook.xml"), target);
}

std::int64_t xlsx_column_index(const QString& cell_ref)
{
    std::int64_t index = 0;
    for (QChar c : cell_ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z') continue;
        index = index * 26 + (u - 64);
        if (index > MAX_WORKSHEET_COLUMNS)
            throw InvalidValueError(QStringLiteral("Cell reference ") + quoted_text(cell_ref)
                                    + QStringLiteral(" lies beyond the last worksheet column ")
                                    + grouped_digits(MAX_WORKSHEET_COLUMNS));
    }
    return std::max<std::int64_t>(index - 1, 0);
}

std::vector<QString> read_shared_strings(ZipPackage& archive) { return _fast_shared_strings(archive); }

std::vector<std::pair<QString, QString>> workbook_sheets(ZipPackage& archive)
{
    const QString workbook_part = QStringLiteral("xl/workbook.xml");
    const QString rels_part = QStringLiteral("xl/_rels/workbook.xml.rels");
    const std::unique_ptr<XmlElement> workbook = parse_xml_part(archive.read(workbook_part), workbook_part);
    const std::unique_ptr<XmlElement> rels = parse_xml_part(archive.read(rels_part), rels_part);
    // The same date system rule as the grid readers: a damaged value is refused here too.
    if (const XmlElement* pr = workbook->first_child(MAIN_NS_UTF8, u"workbookPr"))
        workbook_uses_1904(pr->attribute(u"date1904"));
    // Chart sheets hold no cells and are left out, as in the grid readers.
    std::unordered_map<QString, QString> targets;
    for (const auto& child : rels->children) {
        if (child->attribute_or(u"Type", QString()).endsWith(QStringLiteral("/chartsheet"))) continue;
        targets[child->attribute_or(u"Id", QString())] = child->attribute_or(u"Target", QString());
    }
    std::vector<std::pair<QString, QString>> sheets;
    for (const XmlElement* sheet : workbook->nested(MAIN_NS_UTF8, u"sheets", u"sheet")) {
        // An entry without a relationship names no part: skipped, as every reader does.
        const QString* id = sheet->attribute(u"id", detail::REL_NS);
        if (id == nullptr) continue;
        auto it = targets.find(*id);
        if (it == targets.end() || it->second.isEmpty()) continue;
        const QString* name = sheet->attribute(u"name");
        sheets.emplace_back(name != nullptr ? *name : *id, workbook_target_path(it->second));
    }
    QStringList stored;
    for (const auto& [name, part] : sheets) stored.append(name);
    const QStringList names = unique_sheet_names(stored);
    for (std::size_t i = 0; i < sheets.size(); ++i) sheets[i].first = names[static_cast<qsizetype>(i)];
    return sheets;
}

namespace {

class MatrixHandler final : public XmlStreamHandler {
public:
    MatrixHandler(const std::vector<QString>& shared_strings, FormulaCountMap* counts, CellBudget* budget = nullptr)
        : _shared(shared_strings), _counts(counts), _budget(budget)
    {
    }

    bool budget_exhausted = false;
    std::int64_t built_cells = 0;

    // Where the reading stands, for messages: "cell B2", "row 7" or nothing.
    QString place() const
    {
        if (_in_cell()) return QStringLiteral("cell ") + _cell_reference;
        if (_previous_row > 0) return QStringLiteral("row %1").arg(_previous_row);
        return {};
    }

    TextMatrix matrix;
    std::int64_t widest = 0;
    // Worksheet row number of each matrix row: its "r", or the one after the previous
    // row element when it has none (or an unreadable one).
    std::vector<std::int64_t> row_numbers;

    void start_element(std::string_view ns, std::string_view local, const char** attrs) override
    {
        const Kind parent = _stack.empty() ? Kind::Other : _stack.back();
        Kind kind = Kind::Other;
        if (ns == MAIN_NS_UTF8) {
            if (local == "sheetData") {
                kind = Kind::SheetData;
            } else if (parent == Kind::SheetData && local == "row") {
                kind = Kind::Row;
                _row_cells.clear();
                _row_has_cell = false;
                _previous_column = -1;
                const char* r = find_plain_attribute(attrs, "r");
                // A row without "r" follows the previous one; a stated number must name
                // a worksheet row, as the grid readers demand.
                std::int64_t number = _previous_row + 1;
                if (r != nullptr && *r != '\0') number = parse_workbook_integer(QString::fromUtf8(r));
                if (number < 1 || number > MAX_WORKSHEET_ROWS)
                    throw InvalidValueError(QStringLiteral("Row number %1 lies outside the worksheet (rows 1 to %2)")
                                                .arg(number)
                                                .arg(grouped_digits(MAX_WORKSHEET_ROWS)));
                _previous_row = number;
            } else if (parent == Kind::Row && local == "c") {
                kind = Kind::Cell;
                const char* r = find_plain_attribute(attrs, "r");
                // A cell without "r" stands in the column after the previous cell of its row.
                _column = (r != nullptr && *r != '\0') ? xlsx_column_index(QString::fromUtf8(r)) : _previous_column + 1;
                if (_column >= MAX_WORKSHEET_COLUMNS)
                    throw InvalidValueError(QStringLiteral("A cell of row %1 lies beyond the last worksheet column %2")
                                                .arg(_previous_row)
                                                .arg(grouped_digits(MAX_WORKSHEET_COLUMNS)));
                _previous_column = _column;
                _cell_reference = r != nullptr && *r != '\0' ? QString::fromUtf8(r)
                                                             : _column_name(_column + 1) + QString::number(_previous_row);
                const char* t = find_plain_attribute(attrs, "t");
                _type = t != nullptr ? std::string(t) : std::string();
                _has_f = _has_v = _v_has_text = false;
                _v.clear();
                _inline.clear();
                _row_has_cell = true;
            } else if (parent == Kind::Cell && local == "f") {
                _has_f = true;
            } else if (parent == Kind::Cell && local == "v" && !_has_v) {
                _has_v = true;
                kind = Kind::Value;
            } else if (_in_cell() && local == "t") {
                kind = Kind::T;
            }
        }
        if (parent == Kind::Value || parent == Kind::T) _closed = true;
        if (kind == Kind::Value || kind == Kind::T) _closed = false;
        if (kind == Kind::Cell) ++_open_cells;
        _stack.push_back(kind);
    }

    void end_element(std::string_view, std::string_view) override
    {
        const Kind kind = _stack.back();
        _stack.pop_back();
        if (kind == Kind::Cell) {
            finish_cell();
            --_open_cells;
        }
        if (kind == Kind::Row) finish_row();
    }

    void character_data(std::string_view data) override
    {
        if (_stack.empty() || _closed) return;
        if (_stack.back() == Kind::Value) {
            _v.append(data);
            _v_has_text = true;
        } else if (_stack.back() == Kind::T) {
            _inline.append(data);
        }
    }

private:
    enum class Kind : unsigned char { Other, SheetData, Row, Cell, Value, T };

    bool _in_cell() const { return _open_cells > 0; }

    void finish_cell()
    {
        // Only rows below the first count (the header row holds no data).
        if (_counts != nullptr && _has_f && !_v_has_text && _previous_row > 1) ++(*_counts)[_column];
        QString text;
        if (_type == "inlineStr") {
            text = decode_escaped_characters(QString::fromUtf8(_inline.data(), static_cast<qsizetype>(_inline.size())));
        } else if (_v_has_text) {
            const QString v = QString::fromUtf8(_v.data(), static_cast<qsizetype>(_v.size()));
            if (_type == "s") {
                text = shared_string_at(_shared, parse_workbook_integer(v));
            } else {
                text = v;
            }
        }
        _row_cells[_column] = text;
    }

    void finish_row()
    {
        if (!_row_has_cell) return;
        const std::int64_t width = _row_cells.rbegin()->first + 1;
        QStringList row;
        row.reserve(static_cast<qsizetype>(width));
        for (std::int64_t k = 0; k < width; ++k) row.append(QString());
        for (const auto& [column, text] : _row_cells) row[static_cast<qsizetype>(column)] = text;
        widest = std::max(widest, width);
        matrix.push_back(std::move(row));
        row_numbers.push_back(_previous_row);
        // The cells this matrix holds count, not rows times the widest row: one long
        // row far from the data costs its own width only.
        built_cells += width;
        if (built_cells > DEFAULT_MAX_GRID_CELLS) _too_large = true;
        if (_too_large) throw WorkbookGridTooLargeError(QString());  // reworded by the caller
        if (_budget != nullptr && !_budget->take(width)) {
            budget_exhausted = true;
            throw WorkbookGridTooLargeError(QString());
        }
    }

    const std::vector<QString>& _shared;
    FormulaCountMap* _counts;
    CellBudget* _budget;
    std::vector<Kind> _stack;
    int _open_cells = 0;  // open cell elements, so "inside a cell" needs no scan of the stack
    std::map<std::int64_t, QString> _row_cells;
    std::int64_t _previous_row = 0;
    std::int64_t _previous_column = -1;
    QString _cell_reference;
    bool _row_has_cell = false;
    std::int64_t _column = 0;
    std::string _type;
    bool _has_f = false, _has_v = false, _v_has_text = false, _closed = false, _too_large = false;
    std::string _v;
    std::string _inline;
};

QString sheet_name_for(const QString& sheet_path) { return QFileInfo(sheet_path).completeBaseName(); }

}  // namespace

TextMatrix read_xlsx_sheet_matrix(ZipPackage& archive, const QString& sheet_path,
                                  const std::vector<QString>& shared_strings, FormulaCountMap* uncached_formula_columns)
{
    MatrixHandler handler(shared_strings, uncached_formula_columns);
    try {
        stream_xml_member(archive, sheet_path, handler);
    } catch (const WorkbookGridTooLargeError&) {
        const std::int64_t rows = static_cast<std::int64_t>(handler.matrix.size());
        throw WorkbookGridTooLargeError(
            workbook_too_large_message(sheet_name_for(sheet_path), rows, handler.widest, DEFAULT_MAX_GRID_CELLS));
    }
    return std::move(handler.matrix);
}

HeaderKeyedRows rows_from_matrix(const TextMatrix& matrix, QStringList* warnings)
{
    HeaderKeyedRows rows;
    if (matrix.empty()) return rows;
    QStringList trimmed;
    for (const QString& h : matrix.front()) trimmed.append(trim_text(h));
    QStringList local_warnings;
    const QStringList header = unique_header_names(trimmed, local_warnings);
    if (warnings != nullptr) warnings->append(local_warnings);
    rows.reserve(matrix.size() - 1);
    for (std::size_t r = 1; r < matrix.size(); ++r) {
        const QStringList& cells = matrix[r];
        HeaderKeyedRow row;
        row.reserve(static_cast<std::size_t>(header.size()));
        for (qsizetype k = 0; k < header.size(); ++k) {
            if (header[k].isEmpty()) continue;
            row.insert_or_assign(header[k], k < cells.size() ? cells[k] : QString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

HeaderKeyedRows read_xlsx_sheet_rows(ZipPackage& archive, const QString& sheet_path,
                                     const std::vector<QString>& shared_strings, QStringList* warnings)
{
    return rows_from_matrix(read_xlsx_sheet_matrix(archive, sheet_path, shared_strings), warnings);
}

namespace {

// The matrix reader words its size error with the part name; the sheet name is known here.
TextMatrix sheet_matrix(ZipPackage& archive, const QString& sheet_name, const QString& sheet_path,
                        const std::vector<QString>& shared_strings, FormulaCountMap* counts, CellBudget& budget,
                        std::vector<std::int64_t>* row_numbers = nullptr)
{
    MatrixHandler handler(shared_strings, counts, &budget);
    try {
        stream_xml_member(archive, sheet_path, handler);
    } catch (const WorkbookGridTooLargeError&) {
        if (handler.budget_exhausted)
            throw WorkbookGridTooLargeError(workbook_cells_exhausted_message(sheet_name, budget.limit()));
        throw WorkbookGridTooLargeError(workbook_too_large_message(
            sheet_name, static_cast<std::int64_t>(handler.matrix.size()), handler.widest, DEFAULT_MAX_GRID_CELLS));
    } catch (...) {
        rethrow_with_sheet_location(sheet_name, handler.place());
    }
    if (row_numbers != nullptr) *row_numbers = std::move(handler.row_numbers);
    return std::move(handler.matrix);
}

}  // namespace

namespace {
std::vector<ReadTable> read_xlsx_tables_unwrapped(const QString& path);
std::vector<ExcelSheetSummary> summaries_of(const QString& path);
}  // namespace

std::vector<ReadTable> read_xlsx_tables(const QString& path)
{
    try {
        return read_xlsx_tables_unwrapped(path);
    } catch (...) {
        rethrow_as_workbook_error(QFileInfo(path).fileName());
    }
}

namespace {

std::vector<ReadTable> read_xlsx_tables_unwrapped(const QString& path)
{
    ZipPackage archive(path);
    const std::vector<QString> shared = read_shared_strings(archive);
    std::vector<ReadTable> tables;
    CellBudget budget(DEFAULT_MAX_GRID_CELLS);
    for (const auto& [name, part] : workbook_sheets(archive)) {
        ReadTable table;
        table.sheet_name = name;
        table.rows = rows_from_matrix(sheet_matrix(archive, name, part, shared, nullptr, budget), &table.warnings);
        tables.push_back(std::move(table));
    }
    return tables;
}

}  // namespace

std::vector<std::pair<QString, HeaderKeyedRows>> read_xlsx_sheets(const QString& path)
{
    std::vector<std::pair<QString, HeaderKeyedRows>> out;
    for (ReadTable& table : read_xlsx_tables(path)) out.emplace_back(table.sheet_name, std::move(table.rows));
    return out;
}

std::vector<ExcelSheetSummary> inspect_excel_workbook(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = (dot <= 0 || dot == name.size() - 1) ? QString() : name.mid(dot);
    if (suffix.toLower() != u".xlsx" && suffix.toLower() != u".xlsm")
        throw InvalidValueError(QStringLiteral("Unsupported Excel workbook format: ") + suffix);
    try {
        return summaries_of(path);
    } catch (...) {
        rethrow_as_workbook_error(name);
    }
}

namespace {

std::vector<ExcelSheetSummary> summaries_of(const QString& path)
{
    ZipPackage archive(path);
    const std::vector<QString> shared = read_shared_strings(archive);
    std::vector<ExcelSheetSummary> summaries;
    CellBudget budget(DEFAULT_MAX_GRID_CELLS);
    for (const auto& [sheet_name, part] : workbook_sheets(archive)) {
        FormulaCountMap counts;
        std::vector<std::int64_t> row_numbers;
        const TextMatrix matrix = sheet_matrix(archive, sheet_name, part, shared, &counts, budget, &row_numbers);
        ExcelSheetSummary summary;
        summary.name = sheet_name;
        summary.row_numbers = std::move(row_numbers);
        if (!matrix.empty())
            for (const QString& h : matrix.front()) summary.columns.append(trim_text(h));
        for (const auto& [column, count] : counts) {
            if (column < summary.columns.size() && !summary.columns[static_cast<qsizetype>(column)].isEmpty())
                summary.uncached_formula_counts.emplace_back(summary.columns[static_cast<qsizetype>(column)], count);
        }
        summary.row_count = std::max<std::int64_t>(static_cast<std::int64_t>(matrix.size()) - 1, 0);
        summaries.push_back(std::move(summary));
    }
    return summaries;
}

}  // namespace

}  // namespace varonite

// ---------------------------------------------------------------------------------
// The quick import's flat tables

namespace varonite {

namespace {

// A short run of ASCII digits as a number; none for anything else, which the general
// integer reading then judges (and words its refusal).
std::optional<std::int64_t> plain_digits(std::string_view text)
{
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The column of a cell reference, as xlsx_column_index reads it; ASCII references are
// read from their bytes, anything else through the text (where case mapping can turn
// a non-ASCII letter into A-Z).
std::int64_t column_of_reference(const char* ref)
{
    std::int64_t index = 0;
    for (const char* p = ref; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) return xlsx_column_index(QString::fromUtf8(ref));
        const unsigned char upper = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
        if (upper < 'A' || upper > 'Z') continue;
        index = index * 26 + (upper - 64);
        if (index > MAX_WORKSHEET_COLUMNS) return xlsx_column_index(QString::fromUtf8(ref));
    }
    return std::max<std::int64_t>(index - 1, 0);
}

// Reads a worksheet into a QuickSheetTable. The element rules, the cell texts, the
// cell accounting and the messages are those of the matrix reader above; only the
// storage differs: the header row is kept as texts, and each data row as one cell
// reference per named header column.
class QuickTableHandler final : public XmlStreamHandler {
public:
    QuickTableHandler(QuickSheetTable& table, CellBudget& budget) : _table(table), _budget(budget) {}

    bool budget_exhausted = false;
    std::int64_t matrix_rows = 0;  // rows with cells, the header included
    std::int64_t widest = 0;

    QString place() const
    {
        if (_open_cells > 0) {
            if (_cell_has_ref) return QStringLiteral("cell ") + QString::fromUtf8(_cell_ref);
            return QStringLiteral("cell ") + _column_name(_column + 1) + QString::number(_previous_row);
        }
        if (_previous_row > 0) return QStringLiteral("row %1").arg(_previous_row);
        return {};
    }

    void start_element(std::string_view ns, std::string_view local, const char** attrs) override
    {
        const Kind parent = _stack.empty() ? Kind::Other : _stack.back();
        Kind kind = Kind::Other;
        if (is_main_ns(ns)) {
            if (local == "sheetData") {
                kind = Kind::SheetData;
            } else if (parent == Kind::SheetData && local == "row") {
                kind = Kind::Row;
                start_row(find_plain_attribute(attrs, "r"));
            } else if (parent == Kind::Row && local == "c") {
                kind = Kind::Cell;
                start_cell(find_plain_attribute(attrs, "r"), find_plain_attribute(attrs, "t"));
            } else if (parent == Kind::Cell && local == "f") {
                // A formula alone changes nothing here: its stored result is the value.
            } else if (parent == Kind::Cell && local == "v" && !_has_v) {
                _has_v = true;
                kind = Kind::Value;
            } else if (_open_cells > 0 && local == "t") {
                kind = Kind::T;
            }
        }
        if (parent == Kind::Value || parent == Kind::T) _closed = true;
        if (kind == Kind::Value || kind == Kind::T) _closed = false;
        if (kind == Kind::Cell) ++_open_cells;
        _stack.push_back(kind);
    }

    void end_element(std::string_view, std::string_view) override
    {
        const Kind kind = _stack.back();
        _stack.pop_back();
        if (kind == Kind::Cell) {
            finish_cell();
            --_open_cells;
        }
        if (kind == Kind::Row) finish_row();
    }

    void character_data(std::string_view data) override
    {
        if (_stack.empty() || _closed) return;
        if (_stack.back() == Kind::Value) {
            _v.append(data);
            _v_has_text = true;
        } else if (_stack.back() == Kind::T) {
            _inline.append(data);
        }
    }

private:
    enum class Kind : unsigned char { Other, SheetData, Row, Cell, Value, T };
    enum class Type : unsigned char { Other, Shared, Inline };

    void start_row(const char* r)
    {
        _row_has_cell = false;
        _row_widest = -1;
        _previous_column = -1;
        std::int64_t number = _previous_row + 1;
        if (r != nullptr && *r != '\0') {
            const std::optional<std::int64_t> digits = plain_digits(r);
            number = digits ? *digits : parse_workbook_integer(QString::fromUtf8(r));
        }
        if (number < 1 || number > MAX_WORKSHEET_ROWS)
            throw InvalidValueError(QStringLiteral("Row number %1 lies outside the worksheet (rows 1 to %2)")
                                        .arg(number)
                                        .arg(grouped_digits(MAX_WORKSHEET_ROWS)));
        _previous_row = number;
        if (_have_header) std::fill(_slots.begin(), _slots.end(), QuickSheetTable::Cell{});
        else _header_cells.clear();
    }

    void start_cell(const char* r, const char* t)
    {
        _cell_has_ref = r != nullptr && *r != '\0';
        _column = _cell_has_ref ? column_of_reference(r) : _previous_column + 1;
        if (_column >= MAX_WORKSHEET_COLUMNS)
            throw InvalidValueError(QStringLiteral("A cell of row %1 lies beyond the last worksheet column %2")
                                        .arg(_previous_row)
                                        .arg(grouped_digits(MAX_WORKSHEET_COLUMNS)));
        _previous_column = _column;
        if (_cell_has_ref) _cell_ref.assign(r);
        _type = Type::Other;
        if (t != nullptr) {
            if (std::strcmp(t, "s") == 0) _type = Type::Shared;
            else if (std::strcmp(t, "inlineStr") == 0) _type = Type::Inline;
        }
        _has_v = _v_has_text = false;
        _v.clear();
        _inline.clear();
        _row_has_cell = true;
    }

    void finish_cell()
    {
        _row_widest = std::max(_row_widest, _column);
        QuickSheetTable::Cell cell;
        if (_type == Type::Inline) {
            QString text = decode_escaped_characters(
                QString::fromUtf8(_inline.data(), static_cast<qsizetype>(_inline.size())));
            if (!_have_header) {
                _header_cells[_column] = std::move(text);
                return;
            }
            if (!takes(_column)) return;
            cell = {static_cast<std::uint32_t>(_table.inline_strings.size()), QuickSheetTable::kInline};
            _table.inline_strings.push_back(std::move(text));
        } else if (_v_has_text) {
            if (_type == Type::Shared) {
                const std::int64_t index = shared_index();
                if (!_have_header) {
                    _header_cells[_column] = (*_table.shared_strings)[static_cast<std::size_t>(index)];
                    return;
                }
                cell = {static_cast<std::uint32_t>(index), QuickSheetTable::kShared};
            } else {
                if (!_have_header) {
                    _header_cells[_column] = QString::fromUtf8(_v.data(), static_cast<qsizetype>(_v.size()));
                    return;
                }
                if (!takes(_column)) return;
                if (_table.bytes.size() + _v.size() >= QuickSheetTable::kInline)
                    throw InvalidValueError(QStringLiteral("the worksheet holds more cell text than can be read"));
                cell = {static_cast<std::uint32_t>(_table.bytes.size()), static_cast<std::uint32_t>(_v.size())};
                _table.bytes.append(_v);
            }
        } else if (!_have_header) {
            _header_cells[_column] = QString();
            return;
        }
        if (_have_header && takes(_column)) _slots[static_cast<std::size_t>(_key_of_column[static_cast<std::size_t>(_column)])] = cell;
    }

    // Whether the column is a named header column (a key of the rows).
    bool takes(std::int64_t column) const
    {
        return column < static_cast<std::int64_t>(_key_of_column.size())
               && _key_of_column[static_cast<std::size_t>(column)] >= 0;
    }

    // The shared-string entry of the value, checked against the table.
    std::int64_t shared_index() const
    {
        const std::optional<std::int64_t> digits = plain_digits(_v);
        const std::int64_t index =
            digits ? *digits : parse_workbook_integer(QString::fromUtf8(_v.data(), static_cast<qsizetype>(_v.size())));
        shared_string_at(*_table.shared_strings, index);  // refuses an entry the table lacks
        return index;
    }

    void finish_row()
    {
        if (!_row_has_cell) return;
        const std::int64_t width = _row_widest + 1;
        widest = std::max(widest, width);
        ++matrix_rows;
        if (!_have_header) {
            take_header();
        } else {
            _table.cells.insert(_table.cells.end(), _slots.begin(), _slots.end());
            ++_table.rows;
        }
        // The cells the text matrix would hold count, not rows times the widest row.
        _built_cells += width;
        if (_built_cells > DEFAULT_MAX_GRID_CELLS) _too_large = true;
        if (_too_large) throw WorkbookGridTooLargeError(QString());  // reworded by the caller
        if (!_budget.take(width)) {
            budget_exhausted = true;
            throw WorkbookGridTooLargeError(QString());
        }
    }

    void take_header()
    {
        _have_header = true;
        const std::int64_t width = _header_cells.rbegin()->first + 1;
        QStringList trimmed;
        trimmed.reserve(static_cast<qsizetype>(width));
        for (std::int64_t k = 0; k < width; ++k) {
            auto it = _header_cells.find(k);
            trimmed.append(it == _header_cells.end() ? QString() : trim_text(it->second));
        }
        const QStringList header = unique_header_names(trimmed, _table.warnings);
        _key_of_column.assign(static_cast<std::size_t>(width), -1);
        for (qsizetype k = 0; k < header.size(); ++k) {
            if (header[k].isEmpty()) continue;
            _key_of_column[static_cast<std::size_t>(k)] = static_cast<int>(_table.keys.size());
            _table.keys.append(header[k]);
        }
        _slots.assign(_table.width(), QuickSheetTable::Cell{});
        _header_cells.clear();
    }

    QuickSheetTable& _table;
    CellBudget& _budget;
    std::vector<Kind> _stack;
    int _open_cells = 0;
    bool _have_header = false;
    std::map<std::int64_t, QString> _header_cells;  // the header row, by column
    std::vector<int> _key_of_column;                 // header column -> key, -1 for an unnamed one
    std::vector<QuickSheetTable::Cell> _slots;       // the data row being read, one per key
    std::int64_t _built_cells = 0;
    std::int64_t _previous_row = 0;
    std::int64_t _previous_column = -1;
    std::int64_t _row_widest = -1;
    std::int64_t _column = 0;
    bool _row_has_cell = false;
    bool _cell_has_ref = false;
    std::string _cell_ref;
    Type _type = Type::Other;
    bool _has_v = false, _v_has_text = false, _closed = false, _too_large = false;
    std::string _v;
    std::string _inline;
};

// One worksheet into `table`: through the cell scanner when the part allows it, else
// (or when the scanner hands the part over) through Expat from the start.
void read_quick_sheet(ZipPackage& archive, const QString& sheet_name, const QString& part, CellBudget& budget,
                      QuickSheetTable& table)
{
    const CellBudget before = budget;
    const auto fresh = [&] {
        std::shared_ptr<const std::vector<QString>> shared = std::move(table.shared_strings);
        table = QuickSheetTable{};
        table.sheet_name = sheet_name;
        table.shared_strings = std::move(shared);
    };
    const auto reword = [&](const QuickTableHandler& handler) {
        try {
            throw;
        } catch (const WorkbookGridTooLargeError&) {
            if (handler.budget_exhausted)
                throw WorkbookGridTooLargeError(workbook_cells_exhausted_message(sheet_name, budget.limit()));
            throw WorkbookGridTooLargeError(
                workbook_too_large_message(sheet_name, handler.matrix_rows, handler.widest, DEFAULT_MAX_GRID_CELLS));
        } catch (...) {
            rethrow_with_sheet_location(sheet_name, handler.place());
        }
    };
    fresh();
    {
        QuickTableHandler handler(table, budget);
        bool scanned = false;
        try {
            scanned = scan_worksheet_member(archive, part, handler);
        } catch (...) {
            reword(handler);
        }
        if (scanned) return;
    }
    budget = before;
    fresh();
    QuickTableHandler handler(table, budget);
    try {
        stream_xml_member(archive, part, handler);
    } catch (...) {
        reword(handler);
    }
}

std::vector<QuickSheetTable> read_quick_sheet_tables_unwrapped(const QString& path)
{
    ZipPackage archive(path);
    const auto shared = std::make_shared<const std::vector<QString>>(read_shared_strings(archive));
    std::vector<QuickSheetTable> tables;
    CellBudget budget(DEFAULT_MAX_GRID_CELLS);
    for (const auto& [name, part] : workbook_sheets(archive)) {
        QuickSheetTable table;
        table.shared_strings = shared;
        read_quick_sheet(archive, name, part, budget, table);
        tables.push_back(std::move(table));
    }
    return tables;
}

}  // namespace

std::vector<QuickSheetTable> read_quick_sheet_tables(const QString& path)
{
    try {
        return read_quick_sheet_tables_unwrapped(path);
    } catch (...) {
        rethrow_as_workbook_error(QFileInfo(path).fileName());
    }
}

HeaderKeyedRows quick_table_rows(const QuickSheetTable& table)
{
    HeaderKeyedRows rows;
    rows.reserve(table.rows);
    for (std::size_t r = 0; r < table.rows; ++r) {
        HeaderKeyedRow row;
        row.reserve(table.width());
        for (std::size_t k = 0; k < table.width(); ++k)
            row.insert_or_assign(table.keys[static_cast<qsizetype>(k)], table.text(table.at(r, k)));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace varonite
