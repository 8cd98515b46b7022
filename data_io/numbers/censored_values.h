#pragma once
// Cell texts as numbers: plain decimals (comma or point), and values reported below a
// detection limit ("<0.5") substituted under one of five rules ("half_limit",
// "sqrt2", "missing", "custom_fraction", "legacy_offset").

#include <QString>
#include <QStringList>

#include <cstdint>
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
enum class DecimalMark : std::uint8_t { unknown, point, comma, both };

// What a column's (or a file's) number texts show of their decimal mark.
struct DecimalMarkEvidence {
    bool point = false;
    bool comma = false;
    void add(const QString& text);
    void add(std::string_view ascii_text);
    DecimalMark mark() const;
    DecimalMarkEvidence& operator|=(const DecimalMarkEvidence& other);
};

// The column's mark where its cells show one, else the file's.
DecimalMark column_decimal_mark(const DecimalMarkEvidence& column, const DecimalMarkEvidence& file);

// Whether the text reads differently by the column's decimal mark: a lone "," or "."
// before exactly three digits after one to three digits ("1,037", "-12.345", "<1,000").
// Cheap, so that only such cells make a column's evidence be gathered.
bool reading_depends_on_decimal_mark(std::string_view ascii_text);
bool reading_depends_on_decimal_mark(const QString& text);

struct ColumnNumberReading {
    double number = 0.0;
    std::optional<ParsedCensoredValue> record;
    // A text the mark left open: the two readings it could have ("1.037", "1037"). The
    // number is then NaN, so that no value 1000 times off is stored.
    std::optional<std::pair<QString, QString>> ambiguous;
};

// A cell of a column whose decimal mark is `mark`: a number as written (grouped digits,
// either decimal mark, a dash for a minus), a below-detection text under the rule, or
// NaN. Options as checked by check_censoring_options.
ColumnNumberReading read_column_number(const QString& value, const CensoringOptions& options, DecimalMark mark);

namespace detail {

// A decimal of at most 19 digits without exponent ("-12.5", "48,5", ".5", "3."), read
// exactly as from_chars reads it; none for any other text.
std::optional<double> short_decimal(std::string_view text);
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
