#pragma once
// Cell texts as numbers: plain decimals (comma or point), and values reported below a
// detection limit ("<0.5") substituted under one of five rules ("half_limit",
// "sqrt2", "missing", "custom_fraction", "legacy_offset").

#include "data_io/rows/decimal_marks.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <bit>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varonite {

// Rule names ("half_limit", "sqrt2", "missing", "custom_fraction", "legacy_offset").
using CensoredValueHandling = QString;
extern const QString DEFAULT_CENSORED_VALUE_HANDLING;
inline constexpr double DEFAULT_CENSORED_CUSTOM_FRACTION = 0.5;
const QStringList& _censored_value_handlings();

struct ParsedCensoredValue {
    QString raw_text;
    QString qualifier;
    double limit = 0.0;
    CensoredValueHandling handling;
    std::optional<double> effective_value;
    bool operator==(const ParsedCensoredValue&) const = default;
};

struct CensoringOptions {
    CensoredValueHandling handling = DEFAULT_CENSORED_VALUE_HANDLING;
    double custom_fraction = DEFAULT_CENSORED_CUSTOM_FRACTION;
};

// A number (decimal comma or point), a below-detection text ("<0.5") with its
// substituted value and record, or NaN. Raises InvalidValueError for an unknown rule
// or a fraction outside (0, 1], but only for a non-empty text.
std::pair<double, std::optional<ParsedCensoredValue>> parse_number_with_censoring(const QString& value,
                                                                                  const CensoringOptions& options = {});
double parse_number(const QString& value, const CensoringOptions& options = {});
std::pair<double, bool> parse_number_with_detection_status(const QString& value, const CensoringOptions& options = {});
// A plain number only (comma as decimal point); NaN for anything else, below-detection
// texts included. Coordinates are read this way.
double parse_plain_number(const QString& value);
QString _censored_handling_label(const CensoredValueHandling& handling);

// Numbers as a column writes them. A separator before exactly three digits ("1,037",
// "1.037", "<1,000") groups thousands or marks decimals, and only the column can tell:
// its other cells ("12.5", "45,5", "0,125") show which mark is decimal, and failing
// them the file's cells do. Groups that cannot be decimals ("1,234,567", "1 037",
// "1.234,5") read as grouped; a minus written as a dash (U+2212, U+2013, ...) is a minus.
// A worksheet's number cell is none of these: its number is its own.
//
// What a text shows of its column's decimal mark, added to `evidence`: the UTF-8 bytes
// of one cell (a text beyond ASCII is read as a text), or a text. Readers call it for
// every text cell as they read it: the common cells (digits with one separator at
// most) are settled here, without a call.
void show_decimal_mark(DecimalMarkEvidence& evidence, const QString& text);
namespace detail {
void show_decimal_mark_of_text(DecimalMarkEvidence& evidence, std::string_view bytes);
}  // namespace detail
inline void show_decimal_mark(DecimalMarkEvidence& evidence, std::string_view bytes)
{
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* separator = nullptr;
    int separators = 0;
    for (const char* at = begin; at != end; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9') continue;
        if (c != '.' && c != ',') {
            detail::show_decimal_mark_of_text(evidence, bytes);
            return;
        }
        separator = at;
        ++separators;
    }
    if (separators != 1 || bytes.size() == 1) {
        if (separators > 1) detail::show_decimal_mark_of_text(evidence, bytes);
        return;
    }
    // One to three digits without a leading zero, the separator, three digits: open.
    const std::ptrdiff_t whole = separator - begin;
    if (end - separator == 4 && whole >= 1 && whole <= 3 && *begin != '0')
        (*separator == '.' ? evidence.open_point : evidence.open_comma) = true;
    else
        (*separator == '.' ? evidence.point : evidence.comma) = true;
}

// The same for a cell of `size` bytes at `data`, where the bytes up to `readable_end`
// may be read: a cell of eight bytes at most is judged in one word, as a reader of a
// large file meets millions of them.
[[gnu::always_inline]] inline void show_decimal_mark(DecimalMarkEvidence& evidence, const char* data, std::size_t size,
                                                     const char* readable_end)
{
    if (size == 0) return;
    if (size > 8 || readable_end - data < 8) {
        show_decimal_mark(evidence, std::string_view(data, size));
        return;
    }
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    std::uint64_t word;
    std::memcpy(&word, data, 8);
    // The bytes past the cell read as digits.
    if (size < 8) {
        const std::uint64_t kept = (std::uint64_t(1) << (8 * size)) - 1;
        word = (word & kept) | (0x30 * kOnes & ~kept);
    }
    if (word & kHigh) {
        show_decimal_mark(evidence, std::string_view(data, size));
        return;
    }
    // Per byte, the high bit tells: at least '0', past '9', a point, a comma.
    const std::uint64_t at_least_zero = (word + 0x50 * kOnes) & kHigh;
    const std::uint64_t past_nine = (word + 0x46 * kOnes) & kHigh;
    const std::uint64_t point = ~((word ^ 0x2e * kOnes) + 0x7f * kOnes) & kHigh;
    const std::uint64_t comma = ~((word ^ 0x2c * kOnes) + 0x7f * kOnes) & kHigh;
    // A column that shows one mark learns only of the other, from a text that holds
    // it or two of its own ("1.234.567"); that it holds open texts no longer matters.
    if (evidence.point != evidence.comma) {
        const std::uint64_t own = evidence.point ? point : comma;
        if ((evidence.point ? comma : point) == 0 && (own & (own - 1)) == 0) return;
    }
    const std::uint64_t digit = at_least_zero & ~past_nine;
    if ((digit | point | comma) != kHigh) {
        detail::show_decimal_mark_of_text(evidence, std::string_view(data, size));
        return;
    }
    const std::uint64_t separators = point | comma;
    if (separators == 0) return;
    if (separators & (separators - 1)) {
        detail::show_decimal_mark_of_text(evidence, std::string_view(data, size));
        return;
    }
    if (size == 1) return;
    const int whole = __builtin_ctzll(separators) / 8;
    // One to three digits without a leading zero, the separator, three digits: open.
    if (static_cast<int>(size) - whole == 4 && whole >= 1 && whole <= 3 && data[0] != '0')
        (point ? evidence.open_point : evidence.open_comma) = true;
    else
        (point ? evidence.point : evidence.comma) = true;
}

// The column's mark where its cells show one; else the file's, where the file shows
// only one (a file that shows both leaves the column open).
DecimalMark column_decimal_mark(const DecimalMarkEvidence& column, const DecimalMarkEvidence& file);

// Whether the text reads differently by the column's decimal mark: a lone "," or "."
// before exactly three digits after one to three digits ("1,037", "-12.345", "<1,000").
bool reading_depends_on_decimal_mark(std::string_view ascii_text);
bool reading_depends_on_decimal_mark(const QString& text);

struct ColumnNumberReading {
    double number = 0.0;
    std::optional<ParsedCensoredValue> record;
    // A text the mark left open: the two readings it could have ("1.037", "1037"). The
    // number is then NaN, so that no value 1000 times off is stored.
    std::optional<std::pair<QString, QString>> ambiguous;
    // Whether the reading took a choice the text alone does not make: digits grouped, a
    // separator read by the column's mark, a dash read as a minus. The values' net
    // judges such readings (value_net.h).
    bool formed = false;

    // Whether the text is a figure at all: a number, a below-detection value, or digits
    // the mark leaves open.
    bool figure() const { return !std::isnan(number) || record.has_value() || ambiguous.has_value(); }
};

// A cell of a column whose decimal mark is `mark`: a number as written (grouped digits,
// either decimal mark, a dash for a minus), a below-detection text under the rule, or
// NaN. Options as checked by check_censoring_options.
ColumnNumberReading read_column_number(const QString& value, const CensoringOptions& options, DecimalMark mark);

namespace detail {

// A decimal of at most 19 digits without exponent ("-12.5", "48,5", ".5", "3."), read
// exactly as from_chars reads it; none for any other text. With `open`, the separator
// of a text whose reading the column's mark decides ("1.037", "-12,345") is written
// there, and 0 for any other.
std::optional<double> short_decimal(std::string_view text, char* open = nullptr);
// The same of a text whose bytes may be read on up to `readable_end` (a cell in a
// file's bytes): a text of at most eight bytes is read eight bytes at once.
std::optional<double> short_decimal(std::string_view text, const char* readable_end, char* open);

// The reading of short_decimal of the text of `size` bytes (one to eight) at `data`,
// where eight bytes from `data` may be read, when it is digits with at most one "." or
// "," among them: its value and what short_decimal writes to `open`. False for any
// other text (a minus, white space, an exponent), which short_decimal then reads.
// Inlined where it is called, so that the value stays in a register.
[[gnu::always_inline]] inline bool short_decimal_in_word(const char* data, std::size_t size, double& value, char& open)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    if constexpr (std::endian::native != std::endian::little) return false;
    std::uint64_t word;
    std::memcpy(&word, data, 8);
    // The bytes past the text are dropped; their place is no digit.
    const std::uint64_t kept = size >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * size)) - 1;
    word &= kept;
    if (word & kHigh) return false;
    // Per byte (all below 0x80 now), the high bit tells: at least '0', past '9'.
    const std::uint64_t digit = (word + 0x50 * kOnes) & ~(word + 0x46 * kOnes) & kHigh;
    const std::uint64_t other = ~digit & kHigh & kept;
    std::size_t lead = size;
    std::size_t decimals = 0;
    char mark = 0;
    std::uint64_t digits_word = word;
    if (other != 0) {
        // One separator, every other byte a digit.
        if ((other & (other - 1)) != 0) return false;
        lead = static_cast<std::size_t>(std::countr_zero(other)) / 8;
        mark = data[lead];
        if (mark != '.' && mark != ',') return false;
        decimals = size - lead - 1;
        // The separator taken out: the digits after it move down a byte.
        const std::uint64_t below = (std::uint64_t(1) << (8 * lead)) - 1;
        digits_word = (word & below) | ((word >> 8) & ~below);
    }
    const std::size_t digits = lead + decimals;
    if (digits == 0) return false;
    // The digits' values, the first highest, in the word's top bytes, summed as one
    // number of eight digits.
    std::uint64_t v = (digits_word - 0x30 * kOnes) << (8 * (8 - digits));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) + (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull))
        >> 32;
    // One to three digits without a leading zero, the separator, three digits.
    open = decimals == 3 && lead >= 1 && lead <= 3 && data[0] != '0' ? mark : 0;
    // Both operands are exact: the one rounding of the division is the decimal's.
    value = static_cast<double>(v) / kPowers[decimals];
    return true;
}
// The same of a text (trimmed already).
std::optional<double> short_decimal(const QString& text, char* open);
// Plain ASCII decimals ("12.5", "-3", "48,5", "1e-3") read without making a text; none
// for anything else, which the general road then reads.
std::optional<double> fast_plain_number_ascii(std::string_view text);
// Raises InvalidValueError for an unknown rule or a fraction outside (0, 1].
void check_censoring_options(const CensoringOptions& options);
// The parsing proper, for callers that checked the options once for a whole table.
std::pair<double, std::optional<ParsedCensoredValue>> parse_number_with_checked_censoring(
    const QString& value, const CensoringOptions& options);

}  // namespace detail

}  // namespace varonite
