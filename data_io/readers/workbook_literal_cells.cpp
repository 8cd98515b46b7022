// The stored value of a literal cell and its style index, judged alike by every
// reader: what each finds doubtful and the words of its warning, the ISO dates, times
// and durations of date cells, and the truth values of true/false cells.

#include "data_io/readers/workbook_object_model.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/readers/workbook_grid_detail.h"
#include "data_io/readers/workbook_object_model_detail.h"
#include "data_io/readers/workbook_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>

namespace varonite {

using detail::MICROS_PER_DAY;
using detail::MICROS_PER_SECOND;
using detail::object_model::iso_cell_value;
using detail::object_model::plain_number_text;

// Tries the forms in turn: date or date and time, then time of day, then duration. Text that fits
// none gives nullopt, which callers take as a cell to be kept as text.
std::optional<WorkbookScalar> detail::object_model::iso_cell_value(const QString& text)
{
    if (std::optional<WorkbookDateTime> dt = parse_iso_datetime(text)) {
        // Ten characters are a bare date such as 2024-03-01, so no midnight is added to it; other
        // lengths keep their time.
        if (text.size() == 10) return WorkbookScalar(dt->date);
        return WorkbookScalar(*dt);
    }
    static const QRegularExpression time(QStringLiteral("^(\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?$"));
    if (const QRegularExpressionMatch m = time.match(text); m.hasMatch()) {
        // "01:02:03.5" gives (1 * 60 + 2) * 60 + 3 = 3723 seconds, and "5" padded to "500000" adds
        // half a second: 3723500000. Padding on the right is what makes the digits a fraction;
        // absent groups count as 0.
        const std::int64_t micros = ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60
                                     + m.captured(3).toLongLong()) * MICROS_PER_SECOND
                                    + m.captured(4).leftJustified(6, u'0').toLongLong();
        // "24:00" comes to exactly one day, so it is no time of day and ends as nullopt.
        if (micros < MICROS_PER_DAY) return WorkbookScalar(WorkbookTime{micros});
    }
    static const QRegularExpression span(QStringLiteral("^PT(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)(?:\\.(\\d{1,3}))?S)?$"));
    // Each part of the pattern is optional, so a bare "PT" matches too; the length test keeps it
    // from being read as a zero duration.
    if (const QRegularExpressionMatch m = span.match(text); m.hasMatch() && text.size() > 2) {
        // Checked all the way: the digits come from the file and may not fit.
        std::int64_t micros = 0;
        bool ok = true;
        // Adds one part to the total. Once a part fails to parse or overflows, ok stays false and
        // the short circuit skips the arithmetic of later parts.
        auto add_scaled = [&](const QString& digits, std::int64_t scale) {
            bool parsed = true;
            const std::int64_t value = digits.isEmpty() ? 0 : digits.toLongLong(&parsed);
            std::int64_t scaled = 0;
            ok = ok && parsed && !__builtin_mul_overflow(value, scale, &scaled)
                 && !__builtin_add_overflow(micros, scaled, &micros);
        };
        add_scaled(m.captured(1), 3600 * MICROS_PER_SECOND);
        add_scaled(m.captured(2), 60 * MICROS_PER_SECOND);
        add_scaled(m.captured(3), MICROS_PER_SECOND);
        // The fraction is padded to milliseconds, then scaled: ".5" becomes 500 * 1000 = 500000
        // microseconds.
        add_scaled(m.captured(4).leftJustified(3, u'0'), 1000);
        // Raised rather than returned as nullopt, so it also passes out of both doubt functions
        // below. 2562047788 hours still fit in 64 bits; one more does not.
        if (!ok) throw InvalidValueError(QStringLiteral("ISO duration ") + quoted_text(text) + QStringLiteral(" is too long"));
        return WorkbookScalar(duration_text(micros));
    }
    return std::nullopt;
}

// The yes or no of literal_cell_doubt without building its message. Both must decide alike, or the
// count of unnamed doubts would disagree with the named ones.
bool literal_cell_is_doubtful(std::string_view type, std::string_view value)
{
    const bool number = type == "n";
    // Tested before the empty value, so an unknown type is doubtful even in a cell without a
    // value.
    if (!number && type != "s" && type != "str" && type != "inlineStr" && type != "e" && type != "b" && type != "d")
        return true;
    if (value.empty()) return false;
    // Stricter than the reading: a spelling that boolean_cell_value understands is still doubtful,
    // since its warning tells how it was read.
    if (type == "b") return value != "0" && value != "1";
    if (type == "d") return !iso_cell_value(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    if (number) {
        bool real = false;
        // The plain reading goes first and spares most numbers the conversion to QString; real is
        // required by the call but not used here.
        if (plain_number_text(value, real)) return false;
        NumberTextOptions options;
        options.allow_underscores = false;
        return !parse_number_text(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())), options);
    }
    return false;
}

void note_literal_cell_doubt(CellDoubts& doubts, std::int64_t row, std::int64_t column, std::string_view type,
                             std::string_view value)
{
    // A cell whose doubt will not be named is only counted, which saves composing its text.
    if (!doubts.wants(row, column)) {
        if (literal_cell_is_doubtful(type, value)) doubts.count_unnamed();
        return;
    }
    if (std::optional<QString> doubt = literal_cell_doubt(type, value)) doubts.add_value_doubt(row, column, std::move(*doubt));
}

// Returns the warning's words, or nullopt when the value raises no doubt. A change to a condition
// here belongs in literal_cell_is_doubtful too.
std::optional<QString> literal_cell_doubt(std::string_view type, std::string_view value)
{
    const bool number = type == "n";
    if (!number && type != "s" && type != "str" && type != "inlineStr" && type != "e" && type != "b" && type != "d")
        return QStringLiteral("the cell type ") + shown_cell_text(type)
               + QStringLiteral(" is none a workbook uses (n, s, str, inlineStr, b, d or e); its value is read as a "
                                "number's");
    if (value.empty()) return std::nullopt;
    if (type == "b") {
        if (value == "0" || value == "1") return std::nullopt;
        if (const std::optional<bool> truth = boolean_cell_value(value))
            return QStringLiteral("the true/false cell holds ") + shown_cell_text(value)
                   + (*truth ? QStringLiteral("; it is read as true") : QStringLiteral("; it is read as false"));
        return QStringLiteral("the true/false cell holds ") + shown_cell_text(value)
               + QStringLiteral(", which is neither true nor false; it is kept as text");
    }
    if (type == "d") {
        // The parsed value is dropped; only whether the text can be read matters here.
        if (iso_cell_value(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))))
            return std::nullopt;
        return QStringLiteral("the date cell holds ") + shown_cell_text(value)
               + QStringLiteral(", which is no date, time or duration; it is kept as text");
    }
    if (number) {
        bool real = false;
        if (plain_number_text(value, real)) return std::nullopt;
        NumberTextOptions options;
        options.allow_underscores = false;
        if (parse_number_text(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())), options))
            return std::nullopt;
        return QStringLiteral("the number cell holds ") + shown_cell_text(value)
               + QStringLiteral(", which is no number; it is kept as text");
    }
    // Shared, formula string, inline string and error cells get here: their values are not judged
    // by this function.
    return std::nullopt;
}

}  // namespace varonite
