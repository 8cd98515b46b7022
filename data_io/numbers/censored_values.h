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

// The digits of a text of `size` bytes (one to eight) at `data`, where eight bytes from
// `data` may be read, when it is digits with at most one separator byte among them:
// its value, and for a text with a separator, whether `take(mark, decimals)` takes the
// reading (which is where "." and "," are told from other bytes). False for any other
// text (a minus, white space, an exponent), which short_decimal then reads. Each byte
// has the bits of '0' taken off (a digit's byte becomes its value), and the text is
// moved to the word's top bytes: the bytes past it drop out and zeros come in before
// it as leading '0's, so that every text is a number of eight digits, with its
// separator perhaps, and needs neither a mask by its size nor a shift of its digits by
// their count.
template <class Take>
[[gnu::always_inline]] inline bool short_decimal_digits_in_word(const char* data, std::size_t size, double& value,
                                                                Take&& take)
{
    // The divisor of a separator at byte k of the word, 10 to the 7 - k, found at byte
    // 8k of the table: 8k is the separator's place in bits.
    static constexpr double kPowersByPlace[] = {1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1, 1e0};
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    if constexpr (std::endian::native != std::endian::little) return false;
    std::uint64_t word;
    std::memcpy(&word, data, 8);
    word = (word ^ 0x30 * kOnes) << ((0u - 8u * static_cast<unsigned>(size)) & 63u);
    // Per byte, the high bit tells a byte that is no digit: its value past 9, or beyond
    // ASCII. A byte beyond ASCII carries into the next byte's sum, but it is told
    // itself, and then either is not a separator or is one of two.
    const std::uint64_t other = (word | (word + 0x76 * kOnes)) & kHigh;
    // Eight digits, the first highest: in pairs, in fours, then all eight.
    const auto number = [](std::uint64_t digits) {
        std::uint64_t v = (digits * 2561) >> 8;
        v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
        return static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
    };
    if (other == 0) {
        value = static_cast<double>(number(word));
        return true;
    }
    // One separator, every other byte a digit, one digit at least.
    if ((other & (other - 1)) != 0 || size == 1) return false;
    const int place = std::countr_zero(other) - 7;
    const char mark = static_cast<char>((word >> place) ^ 0x30);
    if (!take(mark, static_cast<std::size_t>(56 - place) / 8)) return false;
    // The separator taken out: the bytes before it move up one, a zero coming in.
    const std::uint64_t through = (other << 1) - 1;
    word ^= ((word << 8) ^ word) & through;
    double power;
    std::memcpy(&power, reinterpret_cast<const char*>(kPowersByPlace) + place, sizeof power);
    // Both operands are exact: the one rounding of the division is the decimal's.
    value = static_cast<double>(number(word)) / power;
    return true;
}

// Whether a text of `size` bytes with `decimals` digits after its separator is open:
// one to three digits without a leading zero, the separator, three digits.
[[gnu::always_inline]] inline bool short_decimal_open(const char* data, std::size_t size, std::size_t decimals)
{
    return decimals == 3 && size - 5 < 3 && data[0] != '0';
}

// The reading of short_decimal of the text of `size` bytes (one to eight) at `data`,
// where eight bytes from `data` may be read, when it is digits with at most one "." or
// "," among them: its value and what short_decimal writes to `open`. False for any
// other text, which short_decimal then reads. Inlined where it is called, so that the
// value stays in a register.
[[gnu::always_inline]] inline bool short_decimal_in_word(const char* data, std::size_t size, double& value, char& open)
{
    open = 0;
    return short_decimal_digits_in_word(data, size, value, [&](char mark, std::size_t decimals) {
        // '.' and ',' alone are '.' with the bit of 2 set.
        if ((mark | 2) != '.') return false;
        if (short_decimal_open(data, size, decimals)) open = mark;
        return true;
    });
}

// The same where the column reads an open text by its mark, `decimal` ('.' or ',') the
// separator it reads as a decimal one: false also for an open text of the other
// separator, which the column's reading then judges.
[[gnu::always_inline]] inline bool short_decimal_in_word(const char* data, std::size_t size, char decimal, double& value)
{
    return short_decimal_digits_in_word(data, size, value, [&](char mark, std::size_t decimals) {
        return mark == decimal || ((mark | 2) == '.' && !short_decimal_open(data, size, decimals));
    });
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
