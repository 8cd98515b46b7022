// The CSV reader: a file's checked text (csv_text_check) read as records, and the
// table or the grid built from them; the header's keys read alone.

#include "data_io/rows/csv_grid.h"
#include "data_io/layout/csv_header_search.h"
#include "data_io/tables/csv_cells.h"
#include "data_io/tables/csv_file_bytes.h"
#include "data_io/tables/csv_header_lines.h"
#include "data_io/tables/csv_records.h"
#include "data_io/tables/csv_text_check.h"
#include "data_io/tables/csv_tokenizer.h"
#include "data_io/tables/csv_reader.h"
#include "data_io/rows/import_rows.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/rows/unheaded_columns.h"

#include "platform/thread_parts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace varonite {

using detail::CsvDialect;
using detail::CsvGrid;
using detail::LargeFileCuts;
using detail::HeaderPlace;
using detail::RowsInQuotes;
using detail::UnclosedQuote;
using detail::parse_csv;
using detail::warn_block;
using detail::warn_header_past_search;
using namespace detail::csv;

namespace {

// The empty cells that may pad the short lines of one CSV file.
constexpr std::int64_t CSV_MIN_CELL_LIMIT = 2000000;

// The grid of a file's checked text. The columns of `named` (record positions), whose
// header cells are blank, are read under the names of their places ("Column 1").
CsvGrid grid_of_text(const QString& path, QByteArray bytes, const CsvDialect& dialect,
                     const std::vector<std::int64_t>& named = {})
{
    using Cell = CsvGrid::Cell;
    CsvGrid grid;
    grid.bytes = std::move(bytes);
    // Without quotes every LF ends a record, so a large file is read in pieces that
    // start after one, at once, and their cells are joined in order: the same grid.
    const std::size_t size = static_cast<std::size_t>(grid.bytes.size());
    const char* data = grid.bytes.constData();
    const std::size_t header_end =
        end_of_first_filled_line(data, size, static_cast<char>(dialect.delimiter.unicode()));
    const LargeFileCuts cuts = detail::large_file_cuts();
    const std::size_t pieces = std::min<std::size_t>(cuts.most_parts, (size - header_end) / cuts.smallest_piece);
    const char quote = static_cast<char>(dialect.quote.unicode());
    // A header below a title is found by parsing the file's start; such files are an
    // instrument's short exports, read in one run.
    const HeaderPlace place = header_place(grid.bytes, dialect);
    const bool in_one_run = pieces < 2 || place.below_title || detail::holds_byte(data, static_cast<qsizetype>(size), quote);
    // Stored cells cost at least their delimiter each, so the text bounds them; the
    // empty cells that pad short lines cost nothing in the text and have a budget,
    // shared by the pieces read at once.
    const std::int64_t cell_limit = CSV_MIN_CELL_LIMIT;
    std::atomic<std::int64_t> cells_left{cell_limit};
    bool have_header = false;
    QStringList header;
    std::vector<qsizetype> positions;  // record position of each key
    bool keys_in_place = false;        // each key at its own position: positions[j] == j
    UnheadedRecordColumns unheaded{QStringList()};
    // A data record's cells under the keys, after `cells`.
    std::vector<std::size_t> blanks;  // of the rows read in one run (see row_lines_around_blanks)
    const auto add_record = [&](CsvGrid::Cells& cells, std::size_t& rows, UnheadedRecordColumns& left_out,
                                const std::string& unescaped, const std::vector<Cell>& record,
                                std::vector<std::size_t>& blank_lines_seen, std::vector<DecimalMarkEvidence>& marks) {
        // A blank line, or a line of the block beside the table alone.
        if (record.empty() || holds_only_the_block(place, grid.bytes, unescaped, record)) {
            blank_lines_seen.push_back(rows);
            return;
        }
        left_out.note(grid.bytes, unescaped, record);
        const qsizetype record_size = static_cast<qsizetype>(record.size());
        // Short records are padded to the header's width; the padding is what a
        // hostile file multiplies, so the cells held are bounded before they are made.
        const auto padding = static_cast<std::int64_t>(positions.end()
                                                       - std::lower_bound(positions.begin(), positions.end(), record_size));
        if (padding > 0 && cells_left.fetch_sub(padding, std::memory_order_relaxed) - padding < 0)
            throw_too_many_cells(path, cell_limit, static_cast<std::int64_t>(positions.size()));
        // Each cell shows its column what it can of the decimal mark while it is at hand.
        const std::size_t width = positions.size();
        const char* const file_bytes = grid.bytes.constData();
        const char* const file_end = file_bytes + grid.bytes.size();
        const std::size_t first = cells.size();
        if (keys_in_place && record.size() >= width) {
            // Every field a key of its own, in order: the record's cells as they are.
            cells.insert(cells.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(width));
        } else {
            for (std::size_t j = 0; j < width; ++j) {
                const qsizetype k = positions[j];
                cells.push_back(k >= record_size ? Cell{CsvGrid::kMissing, 0} : record[static_cast<std::size_t>(k)]);
            }
        }
        for (std::size_t j = 0; j < width; ++j) {
            const Cell cell = cells[first + j];
            if (cell.size == 0) continue;
            DecimalMarkEvidence& shown = marks[j];
            if (shown.point && shown.comma) continue;  // nothing more to learn
            if (cell.size & CsvGrid::kUnescaped) show_decimal_mark(shown, cell_view(grid.bytes, unescaped, cell));
            else show_decimal_mark(shown, file_bytes + cell.offset, cell.size, file_end);
        }
        ++rows;
    };
    std::int64_t blank_lines = 0;  // before the header: blank, or a title's
    const auto on_record = [&](const std::vector<Cell>& record) {
        if (!have_header) {
            if (blank_lines < place.records_before || record_is_blank(grid.bytes, grid.unescaped, record)) {
                ++blank_lines;
                return;
            }
            have_header = true;
            QStringList trimmed_header;
            if (place.headerless) {
                trimmed_header = place_names(static_cast<qsizetype>(record.size()));
            } else {
                for (const CsvGrid::Cell& h : record)
                    trimmed_header.append(detail::trimmed(cell_text(grid.bytes, grid.unescaped, h)));
                cut_before_block(place, trimmed_header);
                name_fields_by_the_line_above(place, trimmed_header);
                name_fields_of_short_header(place, trimmed_header);
            }
            detail::name_unheaded_columns(trimmed_header, named, grid.warnings);
            header = unique_header_names(trimmed_header, grid.warnings);
            for (qsizetype k = 0; k < header.size(); ++k) {
                if (header[k].isEmpty()) continue;
                grid.keys.append(header[k]);
                positions.push_back(k);
            }
            keys_in_place = true;
            for (std::size_t j = 0; j < positions.size(); ++j) keys_in_place = keys_in_place && positions[j] == static_cast<qsizetype>(j);
            unheaded = UnheadedRecordColumns(header, place.block ? place.block->first_column : -1);
            grid.marks.assign(positions.size(), DecimalMarkEvidence{});
            // A file without a header row keeps its first record as a row.
            if (place.headerless) add_record(grid.cells, grid.rows, unheaded, grid.unescaped, record, blanks, grid.marks);
            // A file read in pieces keeps only its header's line here: each piece takes
            // room of its own below.
            if (!in_one_run) return;
            // Room for a cell under every key of each line at once: grown by doubling,
            // the list would fault in and copy about twice its size. Only while that
            // room stays within a few times the text: a file of short lines under a
            // wide header grows its list as it goes instead.
            const std::size_t lines = count_line_ends(grid.bytes.constData(), grid.bytes.constData() + grid.bytes.size()) + 1;
            const std::size_t width = positions.size();
            const std::size_t room_bound = (static_cast<std::size_t>(grid.bytes.size()) + 1) * 4 / sizeof(Cell);
            if (width > 0 && lines <= room_bound / width) grid.cells.reserve(lines * width);
            return;
        }
        add_record(grid.cells, grid.rows, unheaded, grid.unescaped, record, blanks, grid.marks);
    };
    // The warnings about the lines above the first row, and the rows' lines.
    const auto finish = [&]() {
        if (place.headerless) grid.warnings.prepend(headerless_warning(blank_lines + 1, header.size()));
        else warn_lines_above_header(blank_lines, place, grid.warnings);
        warn_header_past_search(place, grid.warnings);
        warn_block(place, grid.warnings);
        warn_short_header(place, blank_lines + 1, grid.warnings);
        warn_reading_notes(dialect, grid.warnings);
        grid.header_line = place.headerless ? blank_lines : blank_lines + 1;
        grid.row_numbers = row_lines_around_blanks(grid.header_line + 1, grid.rows, blanks);
    };
    if (in_one_run) {
        RowsInQuotes rows_in_quotes;
        try {
            parse_csv(grid.bytes, dialect, grid.unescaped, on_record, &rows_in_quotes);
        } catch (const UnclosedQuote& unclosed) {
            // A last record cut inside its quoted field is left out, and the text read
            // without it.
            CsvDialect cut = dialect;
            if (const std::optional<std::size_t> start = record_cut_in_quotes(grid.bytes, unclosed, cut))
                return grid_of_text(path, grid.bytes.left(static_cast<qsizetype>(*start)), cut, named);
            throw_unclosed_quote(path, grid.bytes, unclosed);
        }
        if (!place.headerless && named.empty() && !unheaded.under_blank_cells.empty())
            return grid_of_text(path, std::move(grid.bytes), dialect, unheaded.under_blank_cells.listed());
        if (const std::optional<std::size_t> held = cut_last_record(grid.cells.data(), grid.rows, positions.size(), grid.bytes)) {
            grid.cells.resize((grid.rows - 1) * positions.size());
            --grid.rows;
            grid.warnings.append(cut_last_record_warning(*held, positions.size()));
        }
        if (dialect.cut_quoted_line > 0) grid.warnings.append(cut_quoted_record_warning(dialect, positions.size()));
        point_rows_at_cells(grid);
        warn_rows_in_quotes(path, grid.bytes, rows_in_quotes, grid.warnings);
        unheaded.columns.warn(grid.warnings);
        finish();
        return grid;
    }
    parse_csv(grid.bytes, 0, header_end, dialect, grid.unescaped, on_record);
    std::vector<std::size_t> starts{header_end};
    for (std::size_t p = 1; p < pieces; ++p) {
        const std::size_t at = std::max(starts.back(), header_end + (size - header_end) * p / pieces);
        const void* line_end = std::memchr(data + at, '\n', size - at);
        if (!line_end) break;
        starts.push_back(static_cast<std::size_t>(static_cast<const char*>(line_end) - data) + 1);
    }
    starts.push_back(size);
    struct Piece {
        CsvGrid::Cells cells;
        std::size_t rows = 0;
        UnheadedRecordColumns left_out;
        std::exception_ptr error;
        std::vector<std::size_t> blanks = {};
        std::vector<DecimalMarkEvidence> marks = {};
    };
    std::vector<Piece> read;
    read.reserve(starts.size() - 1);
    for (std::size_t p = 0; p + 1 < starts.size(); ++p)
        read.push_back(Piece{{}, 0, unheaded, nullptr, {}, std::vector<DecimalMarkEvidence>(positions.size())});
    // Each piece takes room at once for a cell under every key of each of its lines:
    // a helper that grew its list would leave the memory with its own thread's heap.
    // Cells beyond the padding cost a byte of text each, which bounds the room. Each
    // piece takes its room on its own thread as it starts, so that the pieces' pages
    // come in side by side, not one piece after another (a fifth of the reading of a
    // large file): a room of 2 MB or more is a block mapped apart from every heap, and
    // a smaller one (long lines of few cells) is one block of the thread's heap, never
    // grown. A last line without its line end is a record too: the room counts it, or
    // the piece's whole list would be copied into one twice its size for its cells.
    const auto take_room = [&](std::size_t p) {
        const std::size_t lines = count_line_ends(data + starts[p], data + starts[p + 1]) + 1;
        const std::size_t text_bound = starts[p + 1] - starts[p] + 1;
        const std::size_t width = positions.size();
        read[p].cells.reserve(width > 0 && lines > text_bound / width ? text_bound : lines * width);
    };
    const auto read_piece = [&](std::size_t p) {
        std::optional<SideBySide> marked;
        if (read.size() > 1) marked.emplace();
        try {
            take_room(p);
            std::string unused;  // no quotes, so nothing is unescaped
            parse_csv(grid.bytes, starts[p], starts[p + 1], dialect, unused,
                      [&](const std::vector<Cell>& record) {
                          add_record(read[p].cells, read[p].rows, read[p].left_out, unused, record, read[p].blanks,
                                     read[p].marks);
                      });
        } catch (...) {
            read[p].error = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(read.size());  // only starting a thread may fail below
    std::size_t first_own = 0;  // pieces without a helper are read here
    for (std::size_t p = 1; p < read.size(); ++p) {
        try {
            helpers.emplace_back(read_piece, p);
        } catch (const std::system_error&) {
            first_own = p;
            break;
        }
    }
    read_piece(0);
    if (first_own > 0)
        for (std::size_t p = first_own; p < read.size(); ++p) read_piece(p);
    for (std::thread& helper : helpers) helper.join();
    for (const Piece& piece : read)
        if (piece.error) std::rethrow_exception(piece.error);
    // The pieces are kept as read: joining them would fault in and fill a second copy
    // of every cell.
    // The last line is judged under every line of the file, as in one run: a short line in
    // an earlier piece says the writer leaves out empty fields at a line's end, and the
    // short last line is then a record. Only a short last line costs the earlier pieces
    // a look.
    const auto every_field_given = [](const Piece& piece) {
        return std::none_of(piece.cells.begin(), piece.cells.end(),
                            [](const Cell& cell) { return cell.offset == CsvGrid::kMissing; });
    };
    const auto rows_before_last = [&] {
        std::size_t rows = 0;
        for (std::size_t p = 0; p + 1 < read.size(); ++p) rows += read[p].rows;
        return rows;
    };
    if (!read.empty())
        if (const std::optional<std::size_t> held = cut_last_record(read.back().cells.data(), read.back().rows,
                                                                    positions.size(), grid.bytes, rows_before_last());
            held && std::all_of(read.begin(), read.end() - 1, every_field_given)) {
            read.back().cells.resize((read.back().rows - 1) * positions.size());
            --read.back().rows;
            grid.warnings.append(cut_last_record_warning(*held, positions.size()));
        }
    // A last line cut inside its quotes was left out before the text came here, its quote
    // with it, so a large text without another quote is read in pieces: said as in one run.
    if (dialect.cut_quoted_line > 0) grid.warnings.append(cut_quoted_record_warning(dialect, positions.size()));
    for (Piece& piece : read) {
        for (const std::size_t before : piece.blanks) blanks.push_back(grid.rows + before);
        grid.rows += piece.rows;
        unheaded.columns.merge(piece.left_out.columns);
        unheaded.under_blank_cells.merge(piece.left_out.under_blank_cells);
        grid.pieces.push_back(std::move(piece.cells));
        for (std::size_t j = 0; j < grid.marks.size() && j < piece.marks.size(); ++j) grid.marks[j] |= piece.marks[j];
    }
    // Values under a blank header cell are a column all the same: the file is read once
    // more with that column named by its place. Only such files pay for it.
    if (!place.headerless && named.empty() && !unheaded.under_blank_cells.empty()) {
        read.clear();
        grid.pieces.clear();
        return grid_of_text(path, std::move(grid.bytes), dialect, unheaded.under_blank_cells.listed());
    }
    point_rows_at_cells(grid);
    unheaded.columns.warn(grid.warnings);
    finish();
    return grid;
}

// The header's keys of a file's checked text: only its first record is parsed, from
// the start of the text up to a line end past 64 KiB, or all of it when the header runs
// on beyond that.
QStringList header_keys_of_text(const QString& path, const QByteArray& bytes, const CsvDialect& dialect)
{
    constexpr qsizetype kPrefix = 1 << 16;
    qsizetype end = bytes.size();
    if (end > kPrefix) {
        // A record may end at CR alone, as in an old Macintosh text without any LF.
        const char* data = bytes.constData();
        const char* from = data + kPrefix;
        const std::size_t rest = static_cast<std::size_t>(bytes.size() - kPrefix);
        const void* lf = std::memchr(from, '\n', rest);
        const void* cr = std::memchr(from, '\r', lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : rest);
        if (const void* line_end = cr ? cr : lf) end = static_cast<const char*>(line_end) - data + 1;
    }
    // Judged on the whole text, as the grid judges it, whatever start is parsed below.
    const HeaderPlace place = header_place(bytes, dialect);
    const auto header_of = [&dialect, &place](const QByteArray& text, bool* complete) {
        std::string unescaped;
        QStringList header;
        int records = 0;  // from the header on; blank lines and a title before it are passed over
        std::int64_t passed = 0;
        parse_csv(text, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
            if (records == 0 && (passed < place.records_before || record_is_blank(text, unescaped, record))) {
                ++passed;
                return;
            }
            if (records++ != 0) return;
            QStringList trimmed;
            if (place.headerless) {
                trimmed = place_names(static_cast<qsizetype>(record.size()));
            } else {
                for (const CsvGrid::Cell& cell : record) trimmed.append(detail::trimmed(cell_text(text, unescaped, cell)));
                cut_before_block(place, trimmed);
                name_fields_by_the_line_above(place, trimmed);
                name_fields_of_short_header(place, trimmed);
            }
            QStringList warnings;
            for (const QString& key : unique_header_names(trimmed, warnings))
                if (!key.isEmpty()) header.append(key);
        });
        // A start that ends with a line end outside quotes (else the parse throws)
        // holds the whole first record, however long it is.
        *complete = records > 1 || (records == 1 && (text.endsWith('\n') || text.endsWith('\r')));
        return header;
    };
    bool complete = false;
    if (end < bytes.size()) {
        try {
            QStringList header = header_of(bytes.left(end), &complete);
            if (complete) return header;
        } catch (const UnclosedQuote&) {
            // The start may end inside a quoted field: judged on the whole text below.
        }
    }
    try {
        return header_of(bytes, &complete);
    } catch (const UnclosedQuote& unclosed) {
        CsvDialect cut = dialect;
        if (const std::optional<std::size_t> start = record_cut_in_quotes(bytes, unclosed, cut))
            return header_keys_of_text(path, bytes.left(static_cast<qsizetype>(*start)), cut);
        throw_unclosed_quote(path, bytes, unclosed);
    }
}

}  // namespace

namespace detail {

void release_grid(CsvGrid& grid)
{
    grid.row_cells = {};
    grid.rows = 0;
    if (grid.pieces.size() > 1)
        run_parts_on_threads(grid.pieces.size(), [&](std::size_t piece) { CsvGrid::Cells().swap(grid.pieces[piece]); });
    grid = CsvGrid();
}

CsvGrid read_csv_grid(const QString& path)
{
    std::shared_ptr<const MappedText> mapped;
    auto [bytes, dialect] = read_csv_bytes(path, &mapped);
    CsvGrid grid = grid_of_text(path, std::move(bytes), dialect);
    grid.mapped = std::move(mapped);
    return grid;
}

std::optional<CsvGrid> read_csv_grid_from_line(const QString& path, std::int64_t line)
{
    auto [bytes, dialect] = read_csv_bytes(path);
    if (line < 2) return std::nullopt;
    // The record the line starts, counted as the reader counts lines: one a record.
    struct Found {};
    std::int64_t records = 0;
    std::optional<std::size_t> start;
    std::size_t previous_end = 0;
    std::string unescaped;
    try {
        parse_csv(bytes, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
            if (++records < line) {
                if (!record.empty() && (record.back().size & CsvGrid::kUnescaped) == 0)
                    previous_end = record.back().offset + record.back().size;
                else
                    previous_end = 0;
                return;
            }
            if (!record.empty() && (record.front().size & CsvGrid::kUnescaped) == 0) start = record.front().offset;
            else if (previous_end > 0) start = previous_end;
            throw Found{};
        });
    } catch (const Found&) {
    } catch (const UnclosedQuote&) {
        return std::nullopt;
    }
    if (!start) return std::nullopt;
    // From the end of the line above, past its line break.
    std::size_t at = *start;
    const char* data = bytes.constData();
    const auto size = static_cast<std::size_t>(bytes.size());
    if (at == previous_end) {
        if (at < size && data[at] == '\r') ++at;
        if (at < size && data[at] == '\n') ++at;
    }
    QByteArray rest = bytes.mid(static_cast<qsizetype>(at));
    CsvDialect own;
    own.delimiter = dialect.delimiter;
    own.quote = dialect.quote;
    join_grouped_header(rest, own);
    CsvGrid grid = grid_of_text(path, std::move(rest), own);
    grid.header_line += line - 1;
    for (std::int64_t& number : grid.row_numbers) number += line - 1;
    return grid;
}

// The header's keys as read_csv_table names them. The whole file is still read and
// checked (size, encoding), but only its first record is parsed.
QStringList read_csv_header_keys(const QString& path)
{
    const auto read = read_csv_bytes(path);
    return header_keys_of_text(path, read.first, read.second);
}

CsvReading read_csv_once(const QString& path)
{
    std::shared_ptr<const MappedText> mapped;
    auto [bytes, dialect] = read_csv_bytes(path, &mapped);
    CsvReading reading;
    try {
        reading.grid = grid_of_text(path, bytes, dialect);
        reading.grid->mapped = std::move(mapped);
        reading.keys = reading.grid->keys;
    } catch (...) {
        // A fault past the header belongs to the datasets, as a second reading would
        // find it there; the header is read on its own, and its faults raise here.
        reading.grid.reset();
        reading.grid_error = std::current_exception();
        reading.keys = header_keys_of_text(path, bytes, dialect);
    }
    return reading;
}

}  // namespace detail

namespace {

// The rows of a file's checked text; the columns of `named` as grid_of_text names them.
ReadTable csv_table_of_text(const QString& path, const QByteArray& bytes, const CsvDialect& dialect,
                            const std::vector<std::int64_t>& named)
{
    std::string unescaped;
    ReadTable table;
    // The records' cells under the keys are gathered first, eight bytes a cell, and the
    // rows' maps (several hundred bytes each) are made only once the whole file has
    // passed the padding budget: a file of bare separator lines is refused before it
    // takes any room of its own, as the grid refuses it.
    std::vector<CsvGrid::Cell> cells;
    std::size_t rows = 0;
    const std::int64_t cell_limit = CSV_MIN_CELL_LIMIT;  // empty cells that pad short lines
    std::int64_t cells_left = cell_limit;
    bool have_header = false;
    QStringList header;
    std::vector<qsizetype> positions;  // record position of each key
    UnheadedRecordColumns unheaded{QStringList()};
    RowsInQuotes rows_in_quotes;
    std::int64_t blank_lines = 0;  // before the header: blank, or a title's
    std::int64_t line = 0;         // of the record at hand, from the header on
    const HeaderPlace place = header_place(bytes, dialect);
    try {
        parse_csv(bytes, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
            const qsizetype record_size = static_cast<qsizetype>(record.size());
            if (!have_header) {
                if (blank_lines < place.records_before || record_is_blank(bytes, unescaped, record)) {
                    ++blank_lines;
                    return;
                }
                have_header = true;
                QStringList trimmed_header;
                if (place.headerless) {
                    trimmed_header = place_names(record_size);
                } else {
                    for (const CsvGrid::Cell& h : record)
                        trimmed_header.append(detail::trimmed(cell_text(bytes, unescaped, h)));
                    cut_before_block(place, trimmed_header);
                    name_fields_by_the_line_above(place, trimmed_header);
                    name_fields_of_short_header(place, trimmed_header);
                }
                detail::name_unheaded_columns(trimmed_header, named, table.warnings);
                header = unique_header_names(trimmed_header, table.warnings);
                for (qsizetype k = 0; k < header.size(); ++k)
                    if (!header[k].isEmpty()) positions.push_back(k);
                unheaded = UnheadedRecordColumns(header, place.block ? place.block->first_column : -1);
                line = place.headerless ? blank_lines : blank_lines + 1;
                if (!place.headerless) return;
            }
            ++line;
            // A blank line, or a line of the block beside the table alone.
            if (record.empty() || holds_only_the_block(place, bytes, unescaped, record)) return;
            unheaded.note(bytes, unescaped, record);
            // The padding counted as the grid counts it: the keys a short record leaves empty.
            cells_left -= positions.end() - std::lower_bound(positions.begin(), positions.end(), record_size);
            if (cells_left < 0) throw_too_many_cells(path, cell_limit, static_cast<std::int64_t>(positions.size()));
            for (qsizetype k : positions)
                cells.push_back(k < record_size ? record[static_cast<std::size_t>(k)] : CsvGrid::Cell{CsvGrid::kMissing, 0});
            ++rows;
            table.row_numbers.push_back(line);
        }, &rows_in_quotes);
    } catch (const UnclosedQuote& unclosed) {
        CsvDialect cut = dialect;
        if (const std::optional<std::size_t> start = record_cut_in_quotes(bytes, unclosed, cut))
            return csv_table_of_text(path, bytes.left(static_cast<qsizetype>(*start)), cut, named);
        throw_unclosed_quote(path, bytes, unclosed);
    }
    if (!place.headerless && named.empty() && !unheaded.under_blank_cells.empty())
        return csv_table_of_text(path, bytes, dialect, unheaded.under_blank_cells.listed());
    if (const std::optional<std::size_t> held = cut_last_record(cells.data(), rows, positions.size(), bytes)) {
        cells.resize((rows - 1) * positions.size());
        --rows;
        table.row_numbers.pop_back();
        table.warnings.append(cut_last_record_warning(*held, positions.size()));
    }
    if (dialect.cut_quoted_line > 0) table.warnings.append(cut_quoted_record_warning(dialect, positions.size()));
    warn_rows_in_quotes(path, bytes, rows_in_quotes, table.warnings);
    unheaded.columns.warn(table.warnings);
    if (place.headerless) table.warnings.prepend(headerless_warning(blank_lines + 1, header.size()));
    else warn_lines_above_header(blank_lines, place, table.warnings);
    warn_header_past_search(place, table.warnings);
    warn_block(place, table.warnings);
    warn_short_header(place, blank_lines + 1, table.warnings);
    warn_reading_notes(dialect, table.warnings);
    table.rows.reserve(rows);
    const std::size_t width = positions.size();
    for (std::size_t r = 0; r < rows; ++r) {
        HeaderKeyedRow row;
        row.reserve(width);
        for (std::size_t i = 0; i < width; ++i) {
            const CsvGrid::Cell& cell = cells[r * width + i];
            row.insert_or_assign(header[positions[i]], cell.offset == CsvGrid::kMissing
                                                           ? std::nullopt
                                                           : std::optional<QString>(cell_text(bytes, unescaped, cell)));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace

ReadTable read_csv_table(const QString& path)
{
    const auto read = read_csv_bytes(path);
    return csv_table_of_text(path, read.first, read.second, {});
}

HeaderKeyedRows read_csv_rows(const QString& path) { return std::move(read_csv_table(path).rows); }

}  // namespace varonite
