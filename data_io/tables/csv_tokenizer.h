#pragma once
// The CSV tokenizer: a file's dialect and its records parsed as they are read, with
// the quoted fields a parse finds holding line breaks that look like records of their
// own. Shared by the reader's every pass over a file's bytes (the header search, the
// sideways turn, the grid, the rows).

#include "data_io/rows/csv_grid.h"

#include <QByteArray>
#include <QChar>
#include <QStringList>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varonite::detail {

struct CsvDialect {
    QChar delimiter = u',';
    QChar quote = u'"';
    bool turned = false;  // the file lay sideways and its text was turned (turn_sideways_table)
    std::int64_t title_lines_turned = 0;  // the title lines above a sideways table, left out of the turn
    std::int64_t nul_bytes = 0;           // NUL bytes left out of the text (damage)
    std::int64_t nul_line = 0;            // the line of the first of them
    // Where each run of them stood in the text without them (the first few thousand),
    // and how many of those runs stood where a line ended and were read as a line end.
    std::vector<qsizetype> nul_runs;
    std::int64_t nul_breaks = 0;
    // The runs of them that stood inside a number, each written as '?', and the line of
    // the first.
    std::int64_t nul_in_numbers = 0;
    std::int64_t nul_in_number_line = 0;
    // The first of the two header lines joined into one (join_grouped_header), or 0.
    std::int64_t grouped_header_line = 0;
    // A last record cut inside a quoted field, left out: its line, and the fields it
    // held (the cut one counted).
    std::int64_t cut_quoted_line = 0;
    std::size_t cut_quoted_fields = 0;
    // The tables under a sideways table's first left out of its turn, told as read.
    QStringList sideways_notes = {};
};

// `begin` to `end` are read, which must be where records start and end.
// The quoted fields a parse found holding line breaks followed by more than a few
// lines, by a line that reads as a whole record (as many delimiters as the first
// record has between its fields), or by a line that starts like a record (its first
// field unquoted, then a delimiter, then values): legal, but what a quote left open by
// mistake and closed far below looks like, whatever names those lines give (a lab's
// table repeats the names of its standards). And the fields closed only by a quote
// that opens a field of the next line ("note,<line break>"S6",51): the quote left open
// joins the next record to its own.
struct RowsInQuotes {
    static constexpr std::size_t MAX_LINES = 3;  // line breaks a note may plainly hold
    static constexpr std::size_t MAX_NOTED = 5;
    struct Field {
        std::uint32_t opening = 0;  // byte offsets of the quotes
        std::uint32_t closing = 0;
    };
    // In file order, while fewer than MAX_NOTED are held (the later ones only counted).
    std::vector<Field> fields;
    std::size_t count = 0;
    std::vector<Field> joined;
    std::size_t joined_count = 0;
    std::size_t width = 0;  // fields of the first record
};

template <class OnRecord>
void parse_csv(const QByteArray& bytes, const CsvDialect& dialect, std::string& unescaped, OnRecord&& on_record,
               RowsInQuotes* rows_in_quotes = nullptr);

// Thrown by parse_csv for a quoted field that runs to the end of the text: read as
// the format allows, it would swallow every later line into one cell.
struct UnclosedQuote {
    std::size_t opening = 0;  // byte offset of the opening quote
    std::size_t record = 0;   // byte offset where the record that holds it starts
};

// The text without the blanks (space, tab, CR) at either end.
inline std::string_view blank_trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Whether a field reads as a measured value: digits with a sign, a decimal mark, an
// exponent or a below-detection "<".
inline bool reads_as_value(std::string_view field)
{
    field = blank_trimmed(field);
    if (field.empty()) return false;
    bool digit = false;
    for (const char c : field) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.' && c != ',' && c != '-' && c != '+' && c != 'e' && c != 'E' && c != '<') return false;
    }
    return digit;
}

// Whether one line inside a quoted field starts like a record: a first field that is
// not blank and opens no quote, then a delimiter, then a value among the fields after it.
inline bool starts_like_record(const char* line, const char* end, char delimiter, char quote)
{
    const char* stop = static_cast<const char*>(std::memchr(line, delimiter, static_cast<std::size_t>(end - line)));
    if (stop == nullptr) return false;
    const std::string_view field = blank_trimmed(std::string_view(line, static_cast<std::size_t>(stop - line)));
    if (field.empty() || field.front() == quote) return false;
    for (const char* at = stop + 1; at <= end;) {
        const char* next = static_cast<const char*>(std::memchr(at, delimiter, static_cast<std::size_t>(end - at)));
        const char* cell_end = next != nullptr ? next : end;
        if (reads_as_value(std::string_view(at, static_cast<std::size_t>(cell_end - at)))) return true;
        if (next == nullptr) break;
        at = next + 1;
    }
    return false;
}

// Judges a quoted field between the quotes at `opening` and `closing`. A CR LF is one
// line break, as it is between records.
inline void note_rows_in_quotes(const char* data, std::size_t opening, std::size_t closing, char delimiter, char quote,
                                RowsInQuotes& rows)
{
    const std::size_t first = opening + 1;
    if (std::memchr(data + first, '\n', closing - first) == nullptr && std::memchr(data + first, '\r', closing - first) == nullptr)
        return;
    std::size_t breaks = 0;
    bool whole_record = false;
    bool record_like = false;
    std::size_t delimiters = 0;
    std::size_t line = first;
    const auto end_line = [&](std::size_t end) {
        if (breaks == 0) return;  // the field's own first line
        if (rows.width > 1 && delimiters + 1 >= rows.width) whole_record = true;
        // A file of one column has no delimiter in its records.
        if (rows.width != 1 && delimiters > 0 && !record_like)
            record_like = starts_like_record(data + line, data + end, delimiter, quote);
    };
    for (std::size_t k = first; k < closing; ++k) {
        const char c = data[k];
        if (c == '\n' || (c == '\r' && !(k + 1 < closing && data[k + 1] == '\n'))) {
            end_line(k);
            ++breaks;
            delimiters = 0;
            line = k + 1;
        } else if (c == delimiter) {
            ++delimiters;
        }
    }
    end_line(closing);
    if (breaks <= RowsInQuotes::MAX_LINES && !whole_record && !record_like) return;
    if (++rows.count > RowsInQuotes::MAX_NOTED) return;
    rows.fields.push_back(RowsInQuotes::Field{static_cast<std::uint32_t>(opening), static_cast<std::uint32_t>(closing)});
}

// Notes a quoted field closed by a quote that starts a line and is followed by text,
// not by a delimiter or a line end: that quote opened the line's first field, whose
// record is joined to this one.
inline bool note_joined_record(const char* data, std::size_t opening, std::size_t closing, RowsInQuotes& rows)
{
    const std::size_t first = opening + 1;
    if (std::memchr(data + first, '\n', closing - first) == nullptr && std::memchr(data + first, '\r', closing - first) == nullptr)
        return false;
    if (++rows.joined_count <= RowsInQuotes::MAX_NOTED)
        rows.joined.push_back(RowsInQuotes::Field{static_cast<std::uint32_t>(opening), static_cast<std::uint32_t>(closing)});
    return true;
}

template <class OnRecord>
void parse_csv(const QByteArray& bytes, std::size_t begin, std::size_t end, const CsvDialect& dialect,
               std::string& unescaped, OnRecord&& on_record, RowsInQuotes* rows_in_quotes = nullptr)
{
    using Cell = CsvGrid::Cell;
    const std::size_t n = end;
    const char* data = bytes.constData();
    const char delimiter = static_cast<char>(dialect.delimiter.unicode());
    const char quote = static_cast<char>(dialect.quote.unicode());
    std::size_t i = begin;
    std::vector<Cell> record;  // one list for all records: clearing keeps its room
#if defined(__SSE2__)
    // The stops of the 64 bytes from `block` (a multiple of 64 with the 64 bytes within
    // the range read), one bit a byte, kept for the fields that follow in that stretch:
    // most fields are a few bytes long, and each would otherwise look at its own bytes
    // afresh.
    std::size_t block_at = std::numeric_limits<std::size_t>::max();
    std::uint64_t block_stops = 0;
    const __m128i delimiters = _mm_set1_epi8(delimiter);
    const __m128i line_feeds = _mm_set1_epi8('\n');
    const __m128i returns = _mm_set1_epi8('\r');
    const auto stops_of_block = [&](std::size_t block) {
        std::uint64_t stops = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block + 16 * k));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, delimiters), _mm_cmpeq_epi8(v, line_feeds)),
                                             _mm_cmpeq_epi8(v, returns));
            stops |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hit))) << (16 * k);
        }
        return stops;
    };
#endif
    auto run_end = [&](std::size_t from) {
#if defined(__SSE2__)
        for (;;) {
            const std::size_t block = from & ~std::size_t(63);
            if (block + 64 > n) break;
            if (block != block_at) {
                block_stops = stops_of_block(block);
                block_at = block;
            }
            if (const std::uint64_t ahead = block_stops >> (from - block); ahead != 0)
                return from + static_cast<std::size_t>(std::countr_zero(ahead));
            from = block + 64;
        }
#endif
        if constexpr (std::endian::native == std::endian::little) {
            // Eight bytes at a time: a byte equal to a stop is a zero byte of the word
            // xored with it, and the lowest byte flagged is the first stop (a flag above
            // it may be false, never one below).
            constexpr std::uint64_t kOnes = 0x0101010101010101ull;
            constexpr std::uint64_t kHigh = 0x8080808080808080ull;
            const std::uint64_t stops[3] = {kOnes * static_cast<unsigned char>(delimiter), kOnes * '\n', kOnes * '\r'};
            const auto zero_bytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
            while (from + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, data + from, 8);
                const std::uint64_t hit = zero_bytes(word ^ stops[0]) | zero_bytes(word ^ stops[1]) | zero_bytes(word ^ stops[2]);
                if (hit != 0) return from + static_cast<std::size_t>(std::countr_zero(hit) >> 3);
                from += 8;
            }
        }
        while (from < n && data[from] != delimiter && data[from] != '\n' && data[from] != '\r') ++from;
        return from;
    };
    while (i < n) {
        record.clear();
        const std::size_t record_start = i;
        if (data[i] == '\n' || data[i] == '\r') {  // blank line
            i += (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1;
            on_record(std::as_const(record));
            continue;
        }
        for (;;) {
            Cell field;
            if (i < n && data[i] == quote) {
                const std::size_t opening = i;
                ++i;
                const std::size_t first = i;
                while (i < n && data[i] != quote) ++i;
                if (i >= n) throw UnclosedQuote{opening, record_start};
                const bool closed_plainly = i < n && !(i + 1 < n && data[i + 1] == quote);
                if (i >= n || (closed_plainly && (i + 1 >= n || data[i + 1] == delimiter || data[i + 1] == '\n'
                                                  || data[i + 1] == '\r'))) {
                    // One run between the quotes: the field is that span of the file.
                    field = Cell{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(i - first)};
                    if (rows_in_quotes != nullptr) note_rows_in_quotes(data, opening, i, delimiter, quote, *rows_in_quotes);
                    if (i < n) ++i;  // closing quote
                } else {
                    const std::size_t start = unescaped.size();
                    unescaped.append(data + first, i - first);
                    for (;;) {
                        if (i >= n) throw UnclosedQuote{opening, record_start};
                        if (i + 1 < n && data[i + 1] == quote) {
                            unescaped.push_back(quote);
                            i += 2;
                            const std::size_t from = i;
                            while (i < n && data[i] != quote) ++i;
                            unescaped.append(data + from, i - from);
                            continue;
                        }
                        if (rows_in_quotes != nullptr) {
                            // The quote opens a line, and text follows it.
                            const bool opens_next_field = (data[i - 1] == '\n' || data[i - 1] == '\r') && i + 1 < n
                                                          && data[i + 1] != delimiter && data[i + 1] != '\n'
                                                          && data[i + 1] != '\r';
                            if (!opens_next_field || !note_joined_record(data, opening, i, *rows_in_quotes))
                                note_rows_in_quotes(data, opening, i, delimiter, quote, *rows_in_quotes);
                        }
                        ++i;  // closing quote
                        break;
                    }
                    // Text after the closing quote belongs to the same field.
                    const std::size_t from = i;
                    i = run_end(i);
                    unescaped.append(data + from, i - from);
                    field = Cell{static_cast<std::uint32_t>(start),
                                 static_cast<std::uint32_t>(unescaped.size() - start) | CsvGrid::kUnescaped};
                }
            } else {
                const std::size_t start = i;
                i = run_end(i);
                field = Cell{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i - start)};
            }
            record.push_back(field);
            if (i < n && data[i] == delimiter) {
                ++i;
                continue;
            }
            break;
        }
        if (i < n) i += (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1;
        if (rows_in_quotes != nullptr && rows_in_quotes->width == 0) rows_in_quotes->width = record.size();
        on_record(std::as_const(record));
    }
}

template <class OnRecord>
void parse_csv(const QByteArray& bytes, const CsvDialect& dialect, std::string& unescaped, OnRecord&& on_record,
               RowsInQuotes* rows_in_quotes)
{
    parse_csv(bytes, 0, static_cast<std::size_t>(bytes.size()), dialect, unescaped, std::forward<OnRecord>(on_record),
              rows_in_quotes);
}

}  // namespace varonite::detail
