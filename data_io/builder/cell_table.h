#pragma once
// A table's cells by row and column position, over whichever form a reader gave it in
// (header-keyed rows, a CSV grid, a worksheet's quick table, a block of cell texts):
// the dataset builder and the identifier proposal read every table through it.

#include "core/prefetch.h"
#include "core/text_utils.h"
#include "data_io/rows/csv_grid.h"
#include "data_io/rows/import_rows.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/numbers/decimal_sign.h"
#include "data_io/rows/quick_sheet_table.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varonite::detail {

// Whether the text holds "km" in any case. Plain ASCII text is scanned directly; any
// other text takes Qt's case folding, which also folds the Kelvin sign to "k".
bool mentions_km(const QString& text);
// Whether the text may hold "km" in any case: it holds "k" followed by "m", or a byte
// beyond ASCII (which only case folding reads). A large text is looked at in stretches
// side by side.
bool text_may_mention_km(std::string_view text);

// Copies of one value handed out again and again from a thread that runs beside others
// (a dataset's name to each of its samples): each copy counts one more reference in the
// value's shared texts, and texts counted by several threads in turn would bounce
// between their caches at every copy. The copies are made a burst at a time, their
// references counted in a row while the counts stay in this thread's cache, and handed
// out without counting. A value handed out once costs one copy; one handed out often,
// bursts that double up to `largest`.
template <class T>
class CopiesInBursts {
public:
    template <class Make>
    T take(std::uint32_t largest, Make&& make)
    {
        if (_spares.empty()) {
            _burst = _burst == 0 ? 1 : std::min(_burst * 2, largest);
            for (std::uint32_t k = 0; k < _burst; ++k) _spares.push_back(make());
        }
        T copy = std::move(_spares.back());
        _spares.pop_back();
        return copy;
    }

private:
    std::vector<T> _spares;
    std::uint32_t _burst = 0;
};

// One text handed out a burst of copies at a time. Every copy is the one text.
class TextCopies {
public:
    TextCopies() = default;
    explicit TextCopies(QString text) : _text(std::move(text)) {}
    const QString& text() const { return _text; }
    QString take()
    {
        // A text without characters holds no count of references.
        if (_text.isEmpty()) return _text;
        return _copies.take(kLargestBurst, [this] { return _text; });
    }

private:
    static constexpr std::uint32_t kLargestBurst = 64;
    QString _text;
    CopiesInBursts<QString> _copies;
};

inline bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A column's header as its caller holds it, text or none, taken without a copy: a copy of
// the text of a header every thread reading the column shares is two atomic steps on one
// line of memory for each cell read, which the threads hand back and forth.
class HeaderRef {
public:
    HeaderRef(const QString& text) : _text(&text) {}
    HeaderRef(const std::optional<QString>& header) : _text(header ? &*header : nullptr) {}
    std::optional<QString> value() const { return _text ? std::optional<QString>(*_text) : std::nullopt; }

private:
    const QString* _text = nullptr;
};

// The cells of a table by row and column position, read once: looking a cell up by
// header text then costs one index instead of one hash per cell. Rows whose keys
// differ from the first row's fall back to the map lookup of row_value. A table read
// straight from text (CSV) comes as one flat grid of cells and needs no maps at all.
class CellTable {
public:
    // `number_cells`: which cells of the rows are a worksheet's number cells, a row's
    // entries after another (ReadTable::number_cells); it outlives the table.
    explicit CellTable(const HeaderKeyedRows& rows, const std::vector<char>* number_cells = nullptr)
        : _rows(&rows), _row_count(rows.size()), _number_cells(number_cells)
    {
        if (rows.empty()) return;
        for (const auto& [key, value] : rows.front()) {
            _index.insert(key, static_cast<int>(_keys.size()));
            _keys.append(key);
        }
        _width = static_cast<int>(_keys.size());
        const std::size_t width = static_cast<std::size_t>(_width);
        _cells.resize(rows.size() * width, nullptr);
        _aligned.reserve(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const HeaderKeyedRow& row = rows[r];
            bool aligned = row.size() == width;
            const std::optional<QString>** cells = _cells.data() + r * width;
            std::size_t position = 0;
            for (const auto& [key, value] : row) {
                if (!aligned) break;
                // The keys of a row are unique, so the key sits at this position of the
                // first row exactly when it equals the first row's key there.
                const QString& expected = _keys[static_cast<qsizetype>(position)];
                const bool same_text = (key.constData() == expected.constData() && key.size() == expected.size())
                                       || key == expected;
                if (!same_text) {
                    aligned = false;
                    break;
                }
                cells[position] = &value;
                ++position;
            }
            _aligned.push_back(aligned);
        }
    }

    explicit CellTable(const CsvGrid& grid) : _keys(grid.keys), _csv(&grid), _row_count(grid.rows) { index_keys(); }
    explicit CellTable(const QuickSheetTable& sheet) : _keys(sheet.keys), _sheet(&sheet), _row_count(sheet.rows)
    {
        index_keys();
    }
    // As the same rows header-keyed: a table of no rows has no columns either.
    explicit CellTable(const TextTable& table) : _texts(&table), _row_count(table.rows)
    {
        if (table.rows == 0) return;
        _keys = table.columns;
        index_keys();
    }

    // The cell's bytes where the table keeps them (the CSV text, or a worksheet cell
    // whose value is stored as bytes); none when they are not kept as such.
    std::optional<std::string_view> raw_bytes(std::size_t row, int column) const
    {
        if (_csv != nullptr) return _csv->view(row, static_cast<std::size_t>(column));
        if (_sheet != nullptr) return _sheet->value_bytes(_sheet->at(row, static_cast<std::size_t>(column)));
        return std::nullopt;
    }

    // Whether the table keeps which of its cells are a worksheet's number cells (a CSV
    // file's never are).
    bool may_hold_number_cells() const
    {
        return _sheet != nullptr || (_texts != nullptr && !_texts->number_cells.empty())
               || (_number_cells != nullptr && !_number_cells->empty());
    }

    // Whether the cell is a worksheet's number cell: its value is the number it holds,
    // and no reading of texts (decimal marks, thousands) reads it.
    bool number_cell(std::size_t row, int column) const
    {
        if (column < 0) return false;
        const std::size_t at = row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column);
        if (_sheet != nullptr) return QuickSheetTable::is_number(_sheet->at(row, static_cast<std::size_t>(column)));
        if (_texts != nullptr) return !_texts->number_cells.empty() && _texts->number_cells[at] != 0;
        if (_number_cells != nullptr && !_number_cells->empty() && _aligned[row]) return (*_number_cells)[at] != 0;
        return false;
    }

    // The cell as a finite plain ASCII number when it is one (white space around it
    // allowed), read from the file's bytes; none sends the caller to the text. A text
    // whose reading depends on the column's decimal mark ("1,037") gives none, unless
    // the caller asks for its `separator`: then it gives the decimal reading and the
    // separator, for the caller to judge by the column.
    std::optional<double> plain_number(std::size_t row, int column, char* separator = nullptr) const
    {
        const double figure = plain_figure(row, column, separator);
        if (std::isnan(figure)) return std::nullopt;
        return figure;
    }
    // plain_number's figure, NaN where it gives none (it never gives NaN). Most cells are
    // short plain decimals in the file's bytes ("62.194", "13054"), read eight bytes at
    // once with nothing to trim: that reading is made where it is asked, the figure kept
    // in a register (an optional handed back or joined from two roads goes through
    // memory, and reloading its presence, written a byte apart, stalls each cell); the
    // rest is plain_figure_of_text's.
    [[gnu::always_inline]] double plain_figure(std::size_t row, int column, char* separator = nullptr) const
    {
        if (_csv != nullptr && column >= 0) {
            const CsvGrid::Cell& cell = _csv->row_cells[row][static_cast<std::size_t>(column)];
            if (cell.size - 1u < 8u) {
                const char* const at = _csv->bytes.constData() + cell.offset;
                double value = 0.0;
                char open = 0;
                if (_csv->bytes.constData() + _csv->bytes.size() - at >= 8
                    && short_decimal_in_word(at, cell.size, value, open)) {
                    if (open != 0) {
                        if (separator == nullptr) return std::numeric_limits<double>::quiet_NaN();
                        *separator = open;
                    }
                    return value;
                }
            }
        }
        return plain_figure_of_text(row, column, separator);
    }
    // Asks for the grid's cells of `row` at `columns` to be brought near, for a pass over
    // the rows that reads a few cells far apart in each: a row's cells lie past the last
    // row's in memory, beyond what the processor fetches ahead by itself, and each such
    // row would wait on its memory. Nothing for a table of another form or a row past
    // the grid's.
    void fetch_ahead(std::size_t row, std::span<const int> columns) const
    {
        if (_csv == nullptr || row >= _csv->row_cells.size()) return;
        const CsvGrid::Cell* const cells = _csv->row_cells[row];
        for (const int column : columns) fetch_line(cells + column);
    }
    // The same of a whole row of a usual width, for a pass that reads the rows one after
    // another: its cells, and the file's bytes they span where those lie in one short
    // run (an unquoted record). A row read again long after the file was parsed is far
    // from the cache, and the processor's own fetching ahead does not keep up with the
    // two streams. The cells of a wide row are a stream of their own, fetched ahead by
    // the processor, and asking for them rows ahead would only crowd the cache.
    void fetch_row_ahead(std::size_t row) const
    {
        constexpr std::size_t kLine = 64;
        constexpr std::uint32_t kLongestRun = 4096;  // bytes, of the cells and of the text alike
        if (_csv == nullptr || row >= _csv->row_cells.size()) return;
        const std::size_t width = static_cast<std::size_t>(_csv->keys.size());
        if (width == 0 || width * sizeof(CsvGrid::Cell) > kLongestRun) return;
        const CsvGrid::Cell* const cells = _csv->row_cells[row];
        // Each line the span [from, to) touches, once.
        const auto fetch_span = [](const char* from, const char* to) {
            for (auto at = reinterpret_cast<std::uintptr_t>(from) & ~std::uintptr_t(kLine - 1);
                 at < reinterpret_cast<std::uintptr_t>(to); at += kLine)
                fetch_line(reinterpret_cast<const void*>(at));
        };
        fetch_span(reinterpret_cast<const char*>(cells), reinterpret_cast<const char*>(cells + width));
        const CsvGrid::Cell head = cells[0];
        const CsvGrid::Cell tail = cells[width - 1];
        if (head.offset == CsvGrid::kMissing || tail.offset == CsvGrid::kMissing
            || ((head.size | tail.size) & CsvGrid::kUnescaped) != 0 || tail.offset < head.offset
            || tail.offset - head.offset > kLongestRun)
            return;
        const char* const bytes = _csv->bytes.constData();
        fetch_span(bytes + head.offset, bytes + tail.offset + tail.size);
    }
    // A row of a CSV grid as figure_in_row reads it; no cells for a table of another form.
    struct BytesRow {
        const CsvGrid::Cell* cells = nullptr;
        const char* bytes = nullptr;
        std::int64_t last_word = -1;  // the last offset eight bytes may be read from
    };
    BytesRow bytes_row(std::size_t row) const
    {
        if (_csv == nullptr) return {};
        return {_csv->row_cells[row], _csv->bytes.constData(), static_cast<std::int64_t>(_csv->bytes.size()) - 8};
    }
    // plain_figure of a cell (column >= 0) of a row many of whose cells are read one
    // after another, where the cell is a short plain decimal in the file's bytes and its
    // separator, if its column's mark decides its reading, is `decimal` ('.' or ','),
    // which the column reads as a decimal one; false for any other cell, which
    // plain_figure then reads.
    [[gnu::always_inline]] static bool figure_in_row(const BytesRow& row, int column, char decimal, double& value)
    {
        const CsvGrid::Cell cell = row.cells[column];
        return cell.size - 1u < 8u && static_cast<std::int64_t>(cell.offset) <= row.last_word
               && short_decimal_in_word(row.bytes + cell.offset, cell.size, decimal, value);
    }
    // plain_figure of a cell that is not a short plain decimal in the file's bytes.
    [[gnu::noinline]] double plain_figure_of_text(std::size_t row, int column, char* separator) const
    {
        constexpr double none = std::numeric_limits<double>::quiet_NaN();
        if (column < 0) return none;
        std::string_view v;
        const char* readable_end = nullptr;
        bool number_cell = false;
        if (_csv != nullptr) {
            const CsvGrid::Cell& cell = _csv->row_cells[row][static_cast<std::size_t>(column)];
            v = _csv->view(cell);
            readable_end = _csv->readable_end(cell);
        } else if (_sheet != nullptr) {
            const QuickSheetTable::Cell& cell = _sheet->at(row, static_cast<std::size_t>(column));
            const std::optional<std::string_view> bytes = _sheet->value_bytes(cell);
            if (!bytes) return none;
            v = *bytes;
            number_cell = QuickSheetTable::is_number(cell);
        } else {
            return none;
        }
        while (!v.empty() && is_ascii_space(v.front())) v.remove_prefix(1);
        while (!v.empty() && is_ascii_space(v.back())) v.remove_suffix(1);
        // "1,037" is 1.037 or 1037 by its column: the caller reads it with the column's
        // mark. A number cell is its number, however its text would read.
        char open = 0;
        std::optional<double> value =
            short_decimal(v, readable_end != nullptr ? readable_end : v.data() + v.size(), number_cell ? nullptr : &open);
        if (!value) {
            if (!number_cell && reading_depends_on_decimal_mark(v)) open = v.find(',') != std::string_view::npos ? ',' : '.';
            value = fast_plain_number_ascii(v);
        }
        if (open != 0) {
            if (separator == nullptr) return none;
            *separator = open;
        }
        if (!value || !std::isfinite(*value)) return none;
        return *value;
    }

    // Whether the cell is empty, or the sign of the plain decimal it holds
    // (plain_decimal_sign: "0.0" zero, "14665.0" above), told in place from the file's
    // bytes or the row's text; `unread` for any other cell, which the caller reads from
    // trimmed_bytes or the text (a white space around it, a worksheet's cell, a unit).
    enum class PlainSign : signed char { below = -1, zero = 0, above = 1, empty, unread };
    PlainSign plain_sign(std::size_t row, int column) const
    {
        if (column < 0) return PlainSign::empty;
        if (_csv != nullptr) return csv_plain_sign(_csv->row_cells[row][static_cast<std::size_t>(column)]);
        return text_plain_sign(row, column);
    }
    // plain_sign of each of the column's first `rows` cells.
    void plain_signs(int column, std::size_t rows, std::vector<PlainSign>& signs) const
    {
        signs.resize(rows);
        if (column < 0) {
            std::fill(signs.begin(), signs.end(), PlainSign::empty);
        } else if (_csv != nullptr) {
            for (std::size_t row = 0; row < rows; ++row)
                signs[row] = csv_plain_sign(_csv->row_cells[row][static_cast<std::size_t>(column)]);
        } else {
            for (std::size_t row = 0; row < rows; ++row) signs[row] = text_plain_sign(row, column);
        }
    }

    // Whether the cell is empty as trimmed_bytes or the text reads it, where its bytes tell
    // at once: a cell past its record's end, or of no bytes, is; one whose first byte is a
    // plain character (no white space, ASCII) is not. None sends the caller to those.
    std::optional<bool> plainly_empty(std::size_t row, int column) const
    {
        if (_csv == nullptr || column < 0) return std::nullopt;
        const CsvGrid::Cell& cell = _csv->row_cells[row][static_cast<std::size_t>(column)];
        if (cell.offset == CsvGrid::kMissing || cell.size == 0) return true;
        if (cell.size & CsvGrid::kUnescaped) return std::nullopt;
        const auto first = static_cast<unsigned char>(_csv->bytes.constData()[cell.offset]);
        if (first > 0x20 && first < 0x80) return false;
        return std::nullopt;
    }

    // Whether the cell, trimmed, surely does not start with `c` (ASCII, no white space),
    // told from the file's bytes in place: it is empty, or its first and last bytes are
    // plain ASCII (nothing to trim) and the first is another character. False where
    // that is not known so cheaply: the caller asks trimmed_bytes or the text.
    bool plainly_does_not_start_with(std::size_t row, int column, char c) const
    {
        if (_csv == nullptr || column < 0) return false;
        const CsvGrid::Cell& cell = _csv->row_cells[row][static_cast<std::size_t>(column)];
        if (cell.offset == CsvGrid::kMissing || cell.size == 0) return true;
        if (cell.size & CsvGrid::kUnescaped) return false;
        const char* const at = _csv->bytes.constData() + cell.offset;
        const auto plain = [](char b) { return static_cast<unsigned char>(b) > 0x20 && static_cast<unsigned char>(b) < 0x80; };
        return plain(at[0]) && plain(at[cell.size - 1]) && at[0] != c;
    }

    // The cell's bytes trimmed of ASCII white space, read in place, when they are the
    // cell's whole text as cell() reads it; none sends the caller to the text.
    [[gnu::always_inline]] std::optional<std::string_view> trimmed_bytes(std::size_t row, int column) const
    {
        // Every row's first cells are asked: a file's cell with a plain character at
        // either end is its bytes as they stand, told here without a call.
        if (_csv != nullptr && column >= 0) {
            const CsvGrid::Cell& cell = _csv->row_cells[row][static_cast<std::size_t>(column)];
            if (cell.offset != CsvGrid::kMissing && cell.size - 1u < CsvGrid::kUnescaped - 1u) {
                const char* const at = _csv->bytes.constData() + cell.offset;
                const auto plain = [](char c) { return static_cast<unsigned char>(c) - 0x21u < 0x5Fu; };
                if (plain(at[0]) && plain(at[cell.size - 1])) return std::string_view(at, cell.size);
            }
        }
        return trimmed_bytes_of_cell(row, column);
    }
    // trimmed_bytes of any cell.
    [[gnu::noinline]] std::optional<std::string_view> trimmed_bytes_of_cell(std::size_t row, int column) const
    {
        if (column < 0) return std::string_view();
        const std::optional<std::string_view> bytes = raw_bytes(row, column);
        if (!bytes) return std::nullopt;
        std::string_view v = *bytes;
        // Most cells start and end with a letter or a digit: nothing to trim.
        const auto plain = [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80; };
        if (v.empty() || (plain(v.front()) && plain(v.back()))) return v;
        const auto space = [](char c) { return static_cast<unsigned char>(c) < 0x80 && is_white_space(static_cast<char32_t>(c)); };
        while (!v.empty() && space(v.front())) v.remove_prefix(1);
        while (!v.empty() && space(v.back())) v.remove_suffix(1);
        // White space beyond ASCII at either end is trimmed from the text only.
        if (!v.empty() && (static_cast<unsigned char>(v.front()) >= 0x80 || static_cast<unsigned char>(v.back()) >= 0x80))
            return std::nullopt;
        return v;
    }

    // What each column's text cells show of the decimal mark, where the reader gathered
    // it while it read them; none where it did not.
    const std::vector<DecimalMarkEvidence>* gathered_marks() const
    {
        if (_csv != nullptr && _csv->marks.size() == static_cast<std::size_t>(_keys.size())) return &_csv->marks;
        if (_sheet != nullptr && _sheet->marks.size() == static_cast<std::size_t>(_keys.size())) return &_sheet->marks;
        if (_texts != nullptr && _texts->marks.size() == static_cast<std::size_t>(_keys.size())) return &_texts->marks;
        return nullptr;
    }

    std::size_t size() const { return _row_count; }
    const QStringList& keys() const { return _keys; }
    // Whether plain_number reads cells in place (and may answer at all).
    bool reads_in_place() const { return _csv != nullptr || _sheet != nullptr; }

    // -1 when the first row has no such header.
    int column(const std::optional<QString>& header) const { return header ? _index.value(*header, -1) : -1; }

    QString cell(std::size_t row, int column, HeaderRef header) const
    {
        if (_csv != nullptr) {
            if (column < 0) return {};
            return trimmed_text_of_bytes(_csv->view(row, static_cast<std::size_t>(column)));
        }
        if (_sheet != nullptr) {
            if (column < 0) return {};
            return trimmed(_sheet->text(_sheet->at(row, static_cast<std::size_t>(column))));
        }
        if (_texts != nullptr) {
            if (column < 0) return {};
            return trimmed(_texts->cells[row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column)]);
        }
        if (_aligned[row]) {
            if (column < 0) return {};
            const std::optional<QString>* value = _cells[row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column)];
            return *value ? trimmed(**value) : QString();
        }
        return row_value((*_rows)[row], header.value());
    }

    // The cell as cell() reads it, for the last reading.
    QString take(std::size_t row, int column, HeaderRef header) { return cell(row, column, header); }

    // The cell as cell() reads it; a text read from the file's bytes before in this
    // column comes back as the same shared text. Columns such as groups and units
    // repeat a few values down 100,000 rows, which then cost neither a decoding nor
    // a copy each. Past `kInternedLimit` distinct values a column stops remembering.
    // Threads reading one column side by side each keep a cache of their own in front
    // of one they share, so that all of them hand out the same text for a value.
    // Each thread hands its copies out through TextCopies.
    // Looked up by the cell's bytes: a key is made only for a value not seen before.
    struct BytesHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
    };
    using TextCache = std::unordered_map<std::string, TextCopies, BytesHash, std::equal_to<>>;
    struct SharedTextCache {
        std::mutex lock;
        std::unordered_map<std::string, QString> texts;
    };
    QString cell_shared(std::size_t row, int column, HeaderRef header, TextCache& cache,
                        SharedTextCache& shared) const
    {
        if (_csv == nullptr || column < 0) return cell(row, column, header);
        const std::string_view bytes = _csv->view(row, static_cast<std::size_t>(column));
        if (bytes.empty() || bytes.size() > kInternedBytes) return cell(row, column, header);
        if (auto it = cache.find(bytes); it != cache.end()) return it->second.take();
        std::string key(bytes);
        QString text;
        {
            const std::lock_guard<std::mutex> guard(shared.lock);
            if (auto it = shared.texts.find(key); it != shared.texts.end()) {
                text = it->second;
            } else {
                text = cell(row, column, header);
                if (shared.texts.size() < kInternedLimit) shared.texts.emplace(key, text);
            }
        }
        if (cache.size() < kInternedLimit) cache.emplace(std::move(key), TextCopies(text));
        return text;
    }

    // False when no cell can hold "km": a CSV file whose text, all ASCII, has no "k"
    // followed by "m" in any case (cells are runs of the text, or of its unescaped
    // copy, so a cell's pair would be a pair of one of them).
    bool may_mention_km() const
    {
        if (_csv == nullptr) return true;
        return text_may_mention_km(std::string_view(_csv->bytes.constData(), static_cast<std::size_t>(_csv->bytes.size())))
               || text_may_mention_km(_csv->unescaped);
    }

    // Whether "km" stands in the cell, read in place. Trimming cannot change the answer:
    // it removes only white space from the ends.
    bool cell_mentions_km(std::size_t row, int column, HeaderRef header) const
    {
        if (column >= 0 && _csv != nullptr) return bytes_mention_km(_csv->view(row, static_cast<std::size_t>(column)));
        if (column >= 0 && _sheet != nullptr) {
            const QuickSheetTable::Cell& cell = _sheet->at(row, static_cast<std::size_t>(column));
            if (const std::optional<std::string_view> bytes = _sheet->value_bytes(cell)) return bytes_mention_km(*bytes);
            return mentions_km(_sheet->text(cell));
        }
        if (column >= 0 && _texts != nullptr)
            return mentions_km(_texts->cells[row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column)]);
        if (column >= 0 && _aligned[row]) {
            const std::optional<QString>* value = _cells[row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column)];
            return *value && mentions_km(**value);
        }
        return mentions_km(cell(row, column, header));
    }

private:
    // A hint for the line of the cache at `at`; nothing is read.
    static void fetch_line(const void* at)
    {
        prefetch_object(at);
#if defined(__GNUC__)
        // A loop of nothing but prefetches is taken out whole by the optimiser, as a
        // loop without effect: this empty statement keeps it.
        asm volatile("" : : "r"(at));
#endif
    }
    static PlainSign sign_of(std::optional<int> sign) { return sign ? static_cast<PlainSign>(*sign) : PlainSign::unread; }
    PlainSign csv_plain_sign(const CsvGrid::Cell& cell) const
    {
        if (cell.offset == CsvGrid::kMissing || cell.size == 0) return PlainSign::empty;
        if (cell.size & CsvGrid::kUnescaped) return PlainSign::unread;
        const char* const at = _csv->bytes.constData() + cell.offset;
        // Up to eight bytes are looked at together: digits with one "." or "," at most.
        if (cell.size <= 8 && _csv->bytes.constData() + _csv->bytes.size() - at >= 8
            && std::endian::native == std::endian::little) {
            constexpr std::uint64_t kOnes = 0x0101010101010101ull;
            constexpr std::uint64_t kHigh = 0x8080808080808080ull;
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            const std::uint64_t kept = cell.size == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * cell.size)) - 1;
            word &= kept;
            if ((word & kHigh) == 0) {
                // Per byte (all below 0x80), the high bit tells: at least '0', past '9'.
                const std::uint64_t digit = (word + 0x50 * kOnes) & ~(word + 0x46 * kOnes) & kHigh;
                const std::uint64_t other = ~digit & kHigh & kept;
                const bool one_mark = other == 0
                                      || ((other & (other - 1)) == 0
                                          && (at[std::countr_zero(other) / 8] == '.' || at[std::countr_zero(other) / 8] == ','));
                if (digit != 0 && one_mark) {
                    const std::uint64_t digit_bytes = (digit >> 7) * 0xFF;
                    return ((word ^ (0x30 * kOnes)) & digit_bytes) == 0 ? PlainSign::zero : PlainSign::above;
                }
            }
        }
        return sign_of(plain_decimal_sign(std::string_view(at, cell.size)));
    }
    PlainSign text_plain_sign(std::size_t row, int column) const
    {
        const std::size_t at = row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column);
        const QString* text = nullptr;
        if (_texts != nullptr) {
            text = &_texts->cells[at];
        } else if (_rows != nullptr && _aligned[row]) {
            const std::optional<QString>* value = _cells[at];
            if (!*value) return PlainSign::empty;
            text = &**value;
        }
        if (text == nullptr) return PlainSign::unread;
        if (text->isEmpty()) return PlainSign::empty;
        return sign_of(plain_decimal_sign(*text));
    }
    static constexpr std::size_t kInternedLimit = 4096;
    static constexpr std::size_t kInternedBytes = 64;
    static QString row_value(const HeaderKeyedRow& row, const std::optional<QString>& column);
    // A flat grid's columns are its keys, in order.
    void index_keys()
    {
        // Read through a const list: the keys are the reader's own list, shared, which a
        // write access would copy whole (24 MB at a million columns).
        const QStringList& keys = _keys;
        for (qsizetype k = 0; k < keys.size(); ++k) _index.insert(keys[k], static_cast<int>(k));
        _width = static_cast<int>(_keys.size());
    }
    // UTF-8 bytes: ASCII is scanned in place; other text takes the full case folding.
    static bool bytes_mention_km(std::string_view v)
    {
        if (std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return mentions_km(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            if ((v[i] | 0x20) == 'k' && (v[i + 1] | 0x20) == 'm') return true;
        return false;
    }
    const HeaderKeyedRows* _rows = nullptr;
    QStringList _keys;
    const CsvGrid* _csv = nullptr;             // outlives the table
    const QuickSheetTable* _sheet = nullptr;  // outlives the table
    const TextTable* _texts = nullptr;         // outlives the table
    std::size_t _row_count = 0;
    QHash<QString, int> _index;
    int _width = 0;
    std::vector<const std::optional<QString>*> _cells;  // into the rows, which outlive the table
    std::vector<bool> _aligned;
    const std::vector<char>* _number_cells = nullptr;  // of the rows; outlives the table
};


}  // namespace varonite::detail
