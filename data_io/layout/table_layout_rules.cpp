#include "data_io/layout/table_layout_rules.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/layout/long_table_layout.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/recognition/file_name_units.h"
#include "data_io/recognition/header_qualifiers.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/recognition/instrument_families.h"
#include "data_io/recognition/matching_key.h"
#include "data_io/vocabulary/isotopes.h"
#include "data_io/vocabulary/phases.h"
#include "data_io/vocabulary/qualifiers.h"
#include "data_io/vocabulary/record_marks.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

namespace varonite::detail {

namespace {

// Whether a text names a column the detector knows: the samples, a variable, a text
// field or a coordinate.
bool names_known_column(const QString& text)
{
    if (text.isEmpty() || !names_a_column(text)) return false;
    const ColumnMap map = detect_columns({text});
    return map.sample || !map.chemistry.empty() || !map.text.empty() || !map.coordinates.empty();
}

bool is_number(const QString& text) { return !text.isEmpty() && parse_number_text(text).has_value(); }

}  // namespace

namespace {

bool holds_matrix_of_correlations(const std::vector<QStringList>& records);

}  // namespace

bool reads_as_correlation_matrix(const std::vector<QStringList>& records)
{
    if (holds_matrix_of_correlations(records)) return true;
    // A matrix over further lines under it (the number of pairs each coefficient counts,
    // a row "n" right under the matrix or a block under a title of its own): the records
    // up to the first that holds a text past its name, no number, or a number no
    // coefficient can be.
    const auto coefficients_after_name = [](const QStringList& record) {
        bool number = false;
        for (qsizetype c = 1; c < record.size(); ++c) {
            const QString text = trim_text(record[c]);
            if (text.isEmpty()) continue;
            const std::optional<double> value = parse_number_text(text);
            if (!value || !(std::abs(*value) <= 1.0 + 1e-9)) return false;
            number = true;
        }
        return number;
    };
    std::size_t leading = 0;
    while (leading < records.size() && coefficients_after_name(records[leading])) ++leading;
    return leading >= 3 && leading < records.size()
           && holds_matrix_of_correlations(std::vector<QStringList>(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(leading)));
}

namespace {

bool holds_matrix_of_correlations(const std::vector<QStringList>& records)
{
    const std::size_t n = records.size();
    if (n < 3 || n > CORRELATION_MATRIX_MOST) return false;
    qsizetype width = 0;
    for (const QStringList& record : records) width = std::max(width, record.size());
    if (width > 2 * static_cast<qsizetype>(CORRELATION_MATRIX_MOST) + 2) return false;
    // The columns of numbers: every filled cell a number between -1 and 1.
    std::vector<qsizetype> columns;
    for (qsizetype c = 0; c < width; ++c) {
        bool filled = false;
        bool numbers = true;
        for (const QStringList& record : records) {
            const QString text = c < record.size() ? trim_text(record[c]) : QString();
            if (text.isEmpty()) continue;
            filled = true;
            const std::optional<double> value = parse_number_text(text);
            if (!value) {
                numbers = false;
                break;
            }
            // A coefficient computed in floating point may pass 1 in its last digit
            // (1.0000000000000002).
            if (!(std::abs(*value) <= 1.0 + 1e-9)) return false;
        }
        if (filled && numbers) columns.push_back(c);
    }
    // Each record's variable among the columns, in their order: a square matrix, one of
    // more variables across than down (the first variables' rows of a larger one), or
    // two matrices side by side (the first tells).
    if (columns.size() < n) return false;
    const auto cell = [&](std::size_t r, std::size_t k) -> std::optional<double> {
        const QStringList& record = records[r];
        const qsizetype c = columns[k];
        return c < record.size() ? parse_number_text(trim_text(record[c])) : std::nullopt;
    };
    // The diagonal holds 1, or a value near it (a coefficient of ranks, of rounded
    // figures: 0.98, 0.99) where the matrix is symmetric, as a matrix of coefficients is.
    bool ones = true;
    for (std::size_t r = 0; r < n; ++r) {
        const std::optional<double> diagonal = cell(r, r);
        if (!diagonal || *diagonal > 1.0 + 1e-9 || *diagonal < 0.95) return false;
        ones = ones && std::abs(*diagonal - 1.0) <= 1e-9;
    }
    if (ones) return true;
    int pairs = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::optional<double> upper = cell(i, j);
            const std::optional<double> lower = cell(j, i);
            if (!upper || !lower) continue;
            if (std::abs(*upper - *lower) > 0.005) return false;
            ++pairs;
        }
    return pairs > 0;
}

}  // namespace

bool reads_as_model_path(const std::vector<std::vector<double>>& chemistry,
                         const std::vector<std::vector<double>>& others)
{
    constexpr std::size_t kFewestRecords = 10;
    // The records that give a chemistry figure: a block of other columns under the path
    // (a second model's few columns) is no record of it.
    std::size_t length = 0;
    for (const std::vector<double>& column : chemistry) length = std::max(length, column.size());
    std::size_t records = 0;
    for (std::size_t r = 0; r < length; ++r)
        for (const std::vector<double>& column : chemistry)
            if (r < column.size() && std::isfinite(column[r])) {
                ++records;
                break;
            }
    if (records < kFewestRecords) return false;
    const auto filled = [&](const std::vector<double>& column) {
        std::size_t n = 0;
        for (const double value : column) n += std::isfinite(value) ? 1 : 0;
        return n;
    };
    int well_filled = 0;
    int steady = 0;
    int moving = 0;
    int smooth = 0;
    // Whether a column's figures move one way between turns: a turn in ten moves at most.
    struct Moves {
        int steps = 0;
        int moves = 0;
        int turns = 0;
    };
    const auto moves_of = [](const std::vector<double>& column) {
        Moves out;
        int last_sign = 0;
        double previous = std::numeric_limits<double>::quiet_NaN();
        for (const double value : column) {
            if (!std::isfinite(value)) continue;
            if (std::isfinite(previous)) {
                ++out.steps;
                const double change = value - previous;
                // A change within the figures' last places is none.
                const double scale = std::max(std::abs(value), std::abs(previous));
                const int sign = std::abs(change) <= 1e-9 * scale ? 0 : (change > 0.0 ? 1 : -1);
                if (sign != 0) {
                    ++out.moves;
                    if (last_sign != 0 && sign != last_sign) ++out.turns;
                    last_sign = sign;
                }
            }
            previous = value;
        }
        return out;
    };
    // Whether a column's changes from record to record grow or shrink by little from one
    // step to the next, in four steps in five: a computation's path, not figures sorted.
    const auto moves_smoothly = [](const std::vector<double>& column) {
        std::vector<double> changes;
        double previous = std::numeric_limits<double>::quiet_NaN();
        for (const double value : column) {
            if (std::isfinite(value) && std::isfinite(previous)) changes.push_back(value - previous);
            if (std::isfinite(value)) previous = value;
        }
        if (changes.size() < 2) return false;
        std::size_t pairs = 0, even = 0;
        for (std::size_t k = 1; k < changes.size(); ++k) {
            const double a = changes[k - 1];
            const double b = changes[k];
            const double scale = std::max(std::abs(a), std::abs(b));
            ++pairs;
            if (scale == 0.0 || std::abs(b - a) <= 0.5 * scale) ++even;
        }
        return 5 * even >= 4 * pairs;
    };
    for (const std::vector<double>& column : chemistry) {
        if (10 * filled(column) < 9 * records) continue;
        ++well_filled;
        const auto [steps, moves, turns] = moves_of(column);
        if (10 * turns <= moves) ++steady;
        if (steps > 0 && 2 * moves >= steps) {
            ++moving;
            smooth += moves_smoothly(column) ? 1 : 0;
        }
    }
    if (well_filled < 3 || 10 * steady < 9 * well_filled || moving < 2) return false;
    // A model's steps are smooth; measured analyses put in order (a series sorted by its
    // silica) jump by uneven amounts.
    if (2 * smooth < moving) return false;
    // The model's step: one amount from record to record, in nine steps in ten.
    const auto steps_evenly = [&](const std::vector<double>& column) {
        std::vector<double> changes;
        double previous = std::numeric_limits<double>::quiet_NaN();
        for (const double value : column) {
            if (std::isfinite(value) && std::isfinite(previous)) changes.push_back(value - previous);
            previous = value;
        }
        if (changes.size() + 1 < kFewestRecords) return false;
        std::vector<double> sorted = changes;
        std::sort(sorted.begin(), sorted.end());
        const double step = sorted[sorted.size() / 2];
        if (step == 0.0) return false;
        // A counter (a running number, a program's row numbers) steps by one through
        // whole numbers: it numbers the records, whatever they are, and tells no model.
        if (std::abs(std::abs(step) - 1.0) <= 1e-9
            && std::all_of(column.begin(), column.end(),
                           [](double value) { return !std::isfinite(value) || value == std::round(value); }))
            return false;
        std::size_t even = 0;
        for (const double change : changes) even += std::abs(change - step) <= 1e-6 * std::abs(step) ? 1 : 0;
        return 10 * even >= 9 * changes.size();
    };
    // Or a quantity the model computes along its path (a temperature by a thermometer,
    // a viscosity, a melt fraction): filled in nine records in ten, it moves one way
    // between turns, in half the steps at least, and smoothly, as the chemistry does. A
    // counter moves so too, and tells nothing.
    const auto is_counter = [](const std::vector<double>& column) {
        double previous = std::numeric_limits<double>::quiet_NaN();
        std::size_t ones = 0, changes = 0;
        for (const double value : column) {
            if (!std::isfinite(value)) continue;
            if (value != std::round(value)) return false;
            if (std::isfinite(previous)) {
                ++changes;
                ones += std::abs(value - previous) == 1.0 ? 1 : 0;
            }
            previous = value;
        }
        return changes > 0 && 10 * ones >= 9 * changes;
    };
    const auto computed_along = [&](const std::vector<double>& column) {
        if (10 * filled(column) < 9 * records || is_counter(column)) return false;
        const Moves m = moves_of(column);
        return m.steps > 0 && 10 * m.turns <= m.moves && 2 * m.moves >= m.steps && moves_smoothly(column);
    };
    // A parameter the model holds on every record (a viscosity model's constant "A" of
    // -4.55): one figure, not 0, in nine records in ten and more.
    const auto held_by_the_model = [&](const std::vector<double>& column) {
        if (10 * filled(column) < 9 * records) return false;
        std::optional<double> held;
        for (const double value : column) {
            if (!std::isfinite(value)) continue;
            if (!held) held = value;
            else if (value != *held) return false;
        }
        return held && *held != 0.0;
    };
    // A column of the model's own, beside its smooth steps: chemistry that steps evenly is
    // a made table's; so is chemistry that moves with a quantity the model computes where
    // a parameter the model holds stands beside them, both. A counter alone is no model: a
    // series sorted by its silica and numbered, however smooth, is analyses, and so it is
    // beside a figure worked out from its chemistry, or a figure of its own on every row.
    if (std::any_of(others.begin(), others.end(), steps_evenly)) return true;
    const bool held = std::any_of(chemistry.begin(), chemistry.end(), held_by_the_model)
                      || std::any_of(others.begin(), others.end(), held_by_the_model);
    return held && std::any_of(others.begin(), others.end(), computed_along);
}

namespace {

// The place of "A" where "A", "B", "C" head three columns side by side.
std::optional<qsizetype> viscosity_parameters_at(const QStringList& headers)
{
    for (qsizetype i = 0; i + 2 < headers.size(); ++i)
        if (headers[i].trimmed() == u"A" && headers[i + 1].trimmed() == u"B" && headers[i + 2].trimmed() == u"C")
            return i;
    return std::nullopt;
}

}  // namespace

bool heads_viscosity_parameters(const QStringList& headers) { return viscosity_parameters_at(headers).has_value(); }

bool reads_as_viscosity_model(const QStringList& headers, const std::vector<std::vector<double>>& columns)
{
    constexpr std::size_t kRecordsLooked = 64;
    constexpr std::size_t kFewestRecords = 5;
    const std::optional<qsizetype> at = viscosity_parameters_at(headers);
    if (!at || columns.size() < static_cast<std::size_t>(headers.size())) return false;
    const auto column = [&](qsizetype k) -> const std::vector<double>& { return columns[static_cast<std::size_t>(k)]; };
    const std::vector<double>& a = column(*at);
    const std::vector<double>& b = column(*at + 1);
    const std::vector<double>& c = column(*at + 2);
    const auto near = [](double figure, double expected) {
        return std::abs(figure - expected) <= 0.01 * std::max(1.0, std::abs(expected));
    };
    for (qsizetype t = 0; t < headers.size(); ++t) {
        if (t >= *at && t <= *at + 2) continue;
        for (const double offset : {0.0, 273.15}) {
            for (qsizetype y = 0; y < headers.size(); ++y) {
                if (y == t || (y >= *at && y <= *at + 2)) continue;
                std::size_t filled = 0;
                std::size_t given = 0;
                const std::size_t records =
                    std::min({a.size(), b.size(), c.size(), column(t).size(), column(y).size(), kRecordsLooked});
                for (std::size_t r = 0; r < records; ++r) {
                    const double kelvin = column(t)[r] + offset;
                    const double figure = column(y)[r];
                    if (!std::isfinite(a[r]) || !std::isfinite(b[r]) || !std::isfinite(c[r]) || !std::isfinite(kelvin)
                        || !std::isfinite(figure))
                        continue;
                    ++filled;
                    if (kelvin - c[r] <= 0.0) continue;
                    const double log_viscosity = a[r] + b[r] / (kelvin - c[r]);
                    if (near(figure, log_viscosity) || (figure > 0.0 && near(std::log10(figure), log_viscosity)))
                        ++given;
                }
                if (given >= kFewestRecords && 5 * given >= 4 * filled) return true;
            }
        }
    }
    return false;
}

bool names_an_isotope_ratio(const QString& header)
{
    // Mass before symbol ("87Sr") or after it ("Sr87"), in brackets or not, with an
    // initial or a measured ratio's mark after it ("i", "(t)", "initial", "m").
    static const QRegularExpression ratio(
        QStringLiteral("^\\(?\\s*(?:([0-9]{1,3})\\s*([A-Z][a-z]?)|([A-Z][a-z]?)\\s*-?\\s*([0-9]{1,3}))\\s*/\\s*"
                       "(?:([0-9]{1,3})\\s*([A-Z][a-z]?)|([A-Z][a-z]?)\\s*-?\\s*([0-9]{1,3}))\\s*\\)?"
                       "[\\s_]*(?:\\(?\\s*(?:i|t|0|m|n|init|initial|meas|measured|corr|corrected)\\s*\\)?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = trim_text(header);
    if (text.size() > 48 || !text.contains(u'/') || detail::marks_an_uncertainty(text)) return false;
    const QRegularExpressionMatch match = ratio.match(text);
    if (!match.hasMatch()) return false;
    const auto side = [&](int mass_first) -> std::optional<std::pair<QString, int>> {
        const bool first = !match.captured(mass_first).isEmpty();
        const QString mass = first ? match.captured(mass_first) : match.captured(mass_first + 3);
        const QString symbol = first ? match.captured(mass_first + 1) : match.captured(mass_first + 2);
        // The symbol as chemists write it: the case-blind match takes "SR" for no element.
        if (symbol.isEmpty() || !symbol.front().isUpper() || (symbol.size() == 2 && !symbol.back().isLower()))
            return std::nullopt;
        const int number = mass.toInt();
        if (!is_natural_isotope(reinterpret_cast<const char16_t*>(symbol.utf16()), static_cast<int>(symbol.size()), number))
            return std::nullopt;
        return std::pair{symbol, number};
    };
    const auto upper = side(1);
    const auto lower = side(5);
    return upper && lower && upper->first == lower->first && upper->second != lower->second;
}

std::vector<std::size_t> chemistry_fields(const std::vector<FieldNaming>& fields)
{
    // An instrument's concentration beside another member of its family ("Mg
    // Concentration" beside "Mg Error 1s") is its element's, as the import reads it from
    // the headers the sheet shows.
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(fields.size()));
    for (const FieldNaming& field : fields) shown.append(field.header);
    const InstrumentFamilies families = instrument_families(shown);
    // A column of an element no variable reads, in a unit its figures convert from ("Fe
    // (µg/L)" of a laboratory's sheet of metals), is chemistry too: the import stores it.
    const auto element_field = [&families](const FieldNaming& field) {
        if (field.names_samples) return false;
        if (families.member(trim_text(field.header)) == FamilyMember::concentration) return true;
        const std::optional<ElementHeader> element = element_header(field.header);
        if (!element) return false;
        std::optional<QString> unit = element->unit;
        if (!unit && field.unit && !field.unit->isEmpty()) unit = field.unit;
        // A solid's unit too: a soil's carbon and nitrogen in per cent ("C.pct").
        return unit && (element_column_unit(*unit, true) || element_column_unit(*unit, false));
    };
    std::vector<std::size_t> chemistry;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if ((fields[i].variable && !fields[i].names_samples) || element_field(fields[i])) chemistry.push_back(i);
    if (!chemistry.empty()) return chemistry;
    // A header that names a variable by itself is chemistry too where the table's figures
    // or its unit kept the column apart (oxides that add up to 1, fractions not wt.%; a
    // unit the import does not read).
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!fields[i].names_samples) {
            const ColumnMap alone = detect_columns(QStringList{fields[i].header});
            if (!alone.chemistry.empty() || !alone.kept_apart.empty()) chemistry.push_back(i);
        }
    if (!chemistry.empty()) return chemistry;
    // Elements no variable reads under their bare symbols, two or more of them, are the
    // table's chemistry too, kept under their symbols as every road keeps them.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (const std::optional<ElementHeader> element = element_header(fields[i].header);
            !fields[i].names_samples && element && !element->unit && !element->bare_capitals && element->symbol == fields[i].header)
            chemistry.push_back(i);
    if (chemistry.size() >= 2) return chemistry;
    chemistry.clear();
    // An isotope analysis gives its ratios, which no variable reads: they are measured.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!fields[i].names_samples && names_an_isotope_ratio(fields[i].header)) chemistry.push_back(i);
    return chemistry;
}

bool reads_as_model_coefficients(const QStringList& across)
{
    // Keyed by their UTF-8 text: a header of ASCII alone (nearly every one, a million in
    // a wide table) is keyed in place, its letters lower-cased as folding them does, with
    // no text made.
    static const std::unordered_map<std::string, int> labels = [] {
        std::unordered_map<std::string, int> out;
        for (const auto& [label, kind] : model_statistic_labels())
            out.insert_or_assign(QString::fromUtf16(label).toStdString(), kind);  // a later entry stands
        return out;
    }();
    static const QSet<QString> error_abbreviations = [] {
        QSet<QString> out;
        for (const char16_t* label : model_error_abbreviations()) out.insert(QString::fromUtf16(label));
        return out;
    }();
    std::array<bool, 4> kinds{};
    std::string key;
    for (const QString& text : across) {
        if (text.size() <= 4 && error_abbreviations.contains(text.trimmed())) {
            kinds[1] = true;
            continue;
        }
        key.clear();
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            for (const QChar c : text) {
                const char b = static_cast<char>(c.unicode());
                if (b >= 'A' && b <= 'Z') key.push_back(static_cast<char>(b - 'A' + 'a'));
                else if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) key.push_back(b);
            }
        } else {
            QString folded;
            for (const QChar c : casefold(text))
                if (c.isLetterOrNumber()) folded.append(c);
            key = folded.toStdString();
        }
        if (const auto kind = labels.find(key); kind != labels.end()) kinds[static_cast<std::size_t>(kind->second)] = true;
    }
    return kinds[0] && kinds[1] && (kinds[2] || kinds[3]);
}

SidewaysBlock::Kind kind_of_block(const QString& title)
{
    const QString text = casefold(title);
    const auto has = [&](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.contains(QLatin1String(w)); });
    };
    if (has({"normali", "chondrite", "mantle", "/ci", "c1-norm", "n-morb"})) return SidewaysBlock::Kind::Normalised;
    if (has({"detection", "limit", "lod", "mdl", "lld"})) return SidewaysBlock::Kind::Limits;
    if (has({"sigma", "error", "uncertaint", "2se", "1se", "2sd", "1sd", "rsd", "+/-"}) || text.contains(QChar(0x03c3))
        || text.contains(QChar(0x00b1)))
        return SidewaysBlock::Kind::Uncertainties;
    return SidewaysBlock::Kind::Analyses;
}


std::vector<SidewaysBlock> sideways_blocks_after_the_first(const std::vector<QStringList>& lines)
{
    std::vector<SidewaysBlock> blocks;
    const auto filled = [](const QStringList& line) {
        return std::count_if(line.begin(), line.end(), [](const QString& t) { return !trim_text(t).isEmpty(); });
    };
    // Whether two lines name the same samples: the same texts after the first cell, two
    // at least, none of them a number.
    const auto same_names = [](const QStringList& a, const QStringList& b) {
        int same = 0;
        for (qsizetype c = 1; c < std::max(a.size(), b.size()); ++c) {
            const QString x = c < a.size() ? trim_text(a[c]) : QString();
            const QString y = c < b.size() ? trim_text(b[c]) : QString();
            if (x.isEmpty() && y.isEmpty()) continue;
            if (casefold(x) != casefold(y) || parse_number_text(x)) return false;
            ++same;
        }
        return same >= 2;
    };
    // The runs of lines between blank lines; a run of a table holds two lines of two
    // cells or more, and three lines at least (a title's lines, a note, are none).
    std::size_t i = 0;
    std::optional<std::size_t> header;  // the first table's line that names its samples
    while (i < lines.size()) {
        while (i < lines.size() && filled(lines[i]) == 0) ++i;
        if (i >= lines.size()) break;
        SidewaysBlock block;
        block.first_line = i;
        std::size_t wide = 0;
        std::optional<std::size_t> first_wide;
        // A title of one cell, or the header line's first cell.
        for (const QString& cell : lines[i])
            if (!trim_text(cell).isEmpty()) {
                block.title = trim_text(cell);
                break;
            }
        const bool titled = filled(lines[i]) == 1;
        for (; i < lines.size() && filled(lines[i]) > 0; ++i)
            if (filled(lines[i]) >= 2) {
                if (!first_wide) first_wide = i;
                ++wide;
            }
        block.last_line = i - 1;
        if (wide < 2 || block.last_line - block.first_line < 2) continue;
        // The first run of a table is the table of the samples.
        if (!header) {
            header = first_wide;
            continue;
        }
        // A later run is another table when it names the samples again under its own
        // header line, or when its title says it holds their uncertainties, limits or
        // normalised values. Any other run after a blank line (the trace elements under
        // the majors, the isotopes) goes on the table of the samples.
        block.kind = kind_of_block(block.title);
        const bool named_again = same_names(lines[*first_wide], lines[*header]);
        if (!named_again && !(titled && block.kind != SidewaysBlock::Kind::Analyses)) continue;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

QString sideways_block_warning(const SidewaysBlock& block, std::int64_t first, std::int64_t last, bool rows)
{
    QString text;
    switch (block.kind) {
    case SidewaysBlock::Kind::Uncertainties:
        text = rows ? QStringLiteral("Rows %1 to %2 hold the uncertainties of the analyses above (%3): they were not read "
                                     "as values of the samples.")
                    : QStringLiteral("Lines %1 to %2 hold the uncertainties of the analyses above (%3): they were not "
                                     "read as values of the samples.");
        break;
    case SidewaysBlock::Kind::Limits:
        text = rows ? QStringLiteral("Rows %1 to %2 hold the detection limits of the analyses above (%3): they were not "
                                     "read as values of the samples.")
                    : QStringLiteral("Lines %1 to %2 hold the detection limits of the analyses above (%3): they were "
                                     "not read as values of the samples.");
        break;
    case SidewaysBlock::Kind::Normalised:
        text = rows ? QStringLiteral("Rows %1 to %2 hold the normalised values of the analyses above (%3): they were not "
                                     "read as values of the samples.")
                    : QStringLiteral("Lines %1 to %2 hold the normalised values of the analyses above (%3): they were "
                                     "not read as values of the samples.");
        break;
    case SidewaysBlock::Kind::Analyses:
        text = rows ? QStringLiteral("Rows %1 to %2 hold another table under the analyses (%3): it was not read with "
                                     "them.")
                    : QStringLiteral("Lines %1 to %2 hold another table under the analyses (%3): it was not read with "
                                     "them.");
        break;
    }
    return text.arg(first).arg(last).arg(quoted_text(block.title));
}

bool reads_as_title_line(const QStringList& cells)
{
    int filled = 0;
    for (const QString& cell : cells)
        if (!trim_text(cell).isEmpty() && ++filled > 1) return false;
    return true;
}

namespace {

// What a column holds and its unit in brackets ("Conc. [ ppb ]"): an instrument's
// line under its isotopes, one column to each, as under groups of columns.
const QRegularExpression& holds_in_unit()
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\[\\]]*[A-Za-z][^\\[\\]]*\\[[^\\]]+\\]$"));
    return pattern;
}

}  // namespace

bool may_be_grouped_two_line_header(const QStringList& upper, const QStringList& lower)
{
    // A header needs a group running on or a column named under a blank (a lower cell
    // under an empty upper one), or else a lower cell in a unit under each of its two
    // variables at least.
    qsizetype bracketed = 0;
    for (qsizetype c = 0; c < lower.size(); ++c) {
        if (lower[c].isEmpty()) continue;
        const QString l = trim_text(lower[c]);
        if (l.isEmpty()) continue;
        if (c >= upper.size() || trim_text(upper[c]).isEmpty()) return true;
        if (l.endsWith(u']') && l.contains(u'[') && holds_in_unit().match(l).hasMatch() && ++bracketed >= 2) return true;
    }
    return false;
}

std::optional<QStringList> grouped_two_line_header(const QStringList& upper, const QStringList& lower)
{
    // Most pairs of lines are told apart without reading a name of theirs.
    if (!may_be_grouped_two_line_header(upper, lower)) return std::nullopt;
    const qsizetype width = std::max(upper.size(), lower.size());
    const auto at = [](const QStringList& line, qsizetype c) { return c < line.size() ? trim_text(line[c]) : QString(); };
    // A line of one name given again and again (a header of 200,000 "Ba") asks of each
    // text once.
    QHash<QString, bool> named;
    const auto names_variable = [&named](const QString& text) {
        if (text.isEmpty()) return false;
        if (const auto known = named.constFind(text); known != named.constEnd()) return *known;
        // An instrument's isotope of an element no variable reads ("51  V  [ He ]") heads its
        // group as a variable does.
        const bool variable =
            (names_a_column(text) && !detect_columns({text}).chemistry.empty()) || instrument_element(text).has_value();
        named.insert(text, variable);
        return variable;
    };
    QStringList combined;
    combined.reserve(width);
    QString group;  // the variable of the group the column lies in
    qsizetype variables = 0;
    qsizetype described = 0;  // variables whose lower cell says what they hold, in a unit
    bool wide_group = false;
    bool names_below_blank = false;
    for (qsizetype c = 0; c < width; ++c) {
        const QString u = at(upper, c);
        const QString l = at(lower, c);
        if (is_number(l)) return std::nullopt;
        if (!u.isEmpty()) {
            group = names_variable(u) ? u : QString();
            // A name no variable reads over its unit keeps its name, with the unit beside it
            // (a laboratory's "NPOC" over "mg/L"): the unit alone names no column. An
            // element's ("Al", "V" of a water laboratory's metals) is the element in that
            // unit, as a variable over its unit is.
            if (group.isEmpty() && !l.isEmpty() && unit_of_header_text(l) && !names_variable(l)) {
                if (const std::optional<ElementHeader> element = element_header(u);
                    element && !element->unit && !element->bare_capitals)
                    ++variables;
                combined.append(u + QStringLiteral(" (") + l + u')');
                continue;
            }
            if (!group.isEmpty()) {
                ++variables;
                // Names of variables under variables are another header: a title over
                // its variables, or a line of records.
                if (names_variable(l)) return std::nullopt;
                if (holds_in_unit().match(l).hasMatch()) ++described;
            }
            combined.append(group.isEmpty() || l.isEmpty() ? (l.isEmpty() ? u : l) : group + u' ' + l);
            continue;
        }
        // A column the lower line names ends the group to its left.
        if (!l.isEmpty() && names_known_column(l)) {
            group.clear();
            names_below_blank = true;
            combined.append(l);
            continue;
        }
        if (!group.isEmpty() && !l.isEmpty()) {
            wide_group = true;
            combined.append(group + u' ' + l);
            continue;
        }
        if (l.isEmpty()) group.clear();
        combined.append(l);
    }
    if (variables < 2 || (!wide_group && !names_below_blank && described < variables)) return std::nullopt;
    return combined;
}

bool reads_as_values(const QStringList& cells)
{
    int numbers = 0;
    int texts = 0;
    for (const QString& text : cells) {
        if (text.isEmpty()) continue;
        if (is_number(text)) ++numbers;
        else ++texts;
    }
    return numbers >= 2 && numbers > texts;
}

bool may_be_record_without_header(const QStringList& line)
{
    // Numbers first: a header of names (a million of them, on a wide sheet) holds few.
    const auto numbers = std::count_if(line.begin(), line.end(), [](const QString& text) { return is_number(text); });
    return numbers >= 2 && std::none_of(line.begin(), line.end(), [](const QString& text) { return names_known_column(text); });
}

bool reads_as_headerless(const QStringList& line, const QStringList& next,
                         const std::function<bool(const QString&)>& names_column)
{
    const auto numbers = std::count_if(line.begin(), line.end(), [](const QString& text) { return is_number(text); });
    if (numbers < 2 || !reads_as_values(next)) return false;
    for (const QString& text : line)
        if (names_column ? names_column(text) : names_known_column(text)) return false;
    for (qsizetype c = 0; c < line.size(); ++c) {
        if (!is_number(line[c])) continue;
        if (c < next.size() && !next[c].isEmpty() && !is_number(next[c])) return false;
    }
    return true;
}

namespace {

bool names_variables(const QStringList& across, const ColumnMap& named_across)
{
    if (named_across.chemistry.size() >= 2 || names_long_table_columns(across)) return true;
    // A list of samples with one variable ("Sample | La"): its second header names a
    // variable, which no sample of a turned table is named, however many of the
    // samples' names down its first column read as elements ("Y1", "K5").
    return across.size() == 2 && !named_across.chemistry.empty()
           && named_across.chemistry.begin()->second == trim_text(across[1]);
}

}  // namespace

bool names_variables_across(const QStringList& across) { return names_variables(across, detect_columns(across)); }

bool last_column_gives_units(const std::vector<QStringList>& lines)
{
    qsizetype width = 0;
    for (const QStringList& line : lines) width = std::max(width, line.size());
    if (width < 4) return false;
    const qsizetype last = width - 1;
    int units = 0;
    int filled = 0;
    for (std::size_t r = 1; r < lines.size(); ++r) {
        const QString text = last < lines[r].size() ? trim_text(lines[r][last]) : QString();
        if (text.isEmpty()) continue;
        if (!std::isnan(parse_plain_number(text))) return false;
        ++filled;
        if (unit_of_unit_form(text) || unit_of_header_text(text)) ++units;
    }
    return units >= 2 && 2 * units >= filled;
}

std::optional<UnitOfATitle> unit_of_a_row_of_one_text(const std::vector<std::pair<std::int64_t, QString>>& cells)
{
    std::optional<std::pair<std::int64_t, QString>> text;
    for (const auto& [column, cell] : cells) {
        const QString trimmed = trim_text(cell);
        if (trimmed.isEmpty()) continue;
        if (text) return std::nullopt;
        text.emplace(column, trimmed);
    }
    if (!text) return std::nullopt;
    const std::optional<QString> unit = unit_of_header_text(text->second);
    if (!unit) return std::nullopt;
    return UnitOfATitle{text->first, *unit, text->second};
}

bool title_unit_speaks_for(const QString& title, const QString& unit, const QString& variable)
{
    NameUnits units = units_of_name(title);
    // A unit the name's words do not spell as a name's would ("(mg L-1)" read as a
    // header reads it) speaks as that unit alone.
    if (units.empty()) units.push_back({unit, {}, {}});
    const std::optional<QString> taken = name_unit_for(variable, units);
    return taken && canonical_unit(detail::unit_and_basis(*taken).first) == canonical_unit(detail::unit_and_basis(unit).first);
}

std::optional<QString> named_in_the_unit_above(const QString& cell, const UnitOfATitle& unit)
{
    const QString name = trim_text(cell);
    if (name.isEmpty() || unit_of_unit_form(name) || unit_of_header_text(name)) return std::nullopt;
    const ColumnMap named = detect_columns({name});
    if (named.chemistry.empty()) return std::nullopt;
    const QString& variable = named.chemistry.begin()->first;
    const ColumnUnit read = column_unit(variable, unit.unit);
    if (!read.converts() || read.same_as_variable()) return std::nullopt;
    if (!title_unit_speaks_for(unit.title, unit.unit, variable)) return std::nullopt;
    return name + QStringLiteral(" (") + unit.unit + u')';
}

bool normalised_by_the_title_above(const std::vector<std::pair<std::int64_t, QString>>& cells)
{
    QString text;
    for (const auto& [column, cell] : cells) {
        const QString trimmed = trim_text(cell);
        if (trimmed.isEmpty()) continue;
        if (!text.isEmpty()) return false;
        text = trimmed;
    }
    if (text.isEmpty() || text.size() > 120) return false;
    QStringList words;
    QString word;
    for (const QChar c : text + u' ') {
        if (c.isLetterOrNumber()) {
            word.append(c.toLower());
        } else if (!word.isEmpty()) {
            words.append(std::exchange(word, QString()));
        }
    }
    // A reference of two words is listed as one ("primitive mantle").
    const qsizetype single = words.size();
    for (qsizetype k = 0; k + 1 < single; ++k) words.append(words[k] + words[k + 1]);
    const auto listed = [&](const std::vector<const char*>& table) {
        return std::any_of(words.begin(), words.end(), [&](const QString& w) {
            return std::any_of(table.begin(), table.end(), [&](const char* t) { return w == QLatin1String(t); });
        });
    };
    // Both the word and the reference: "normalized" alone may name an oxide's analysis
    // recalculated to 100 %.
    return listed(normalisation_words()) && listed(normalisation_references());
}

std::optional<QString> named_as_normalised(const QString& cell)
{
    const QString name = trim_text(cell);
    if (name.isEmpty() || unit_of_unit_form(name) || unit_of_header_text(name)) return std::nullopt;
    const ColumnMap named = detect_columns({name});
    if (named.chemistry.empty() || is_oxide(named.chemistry.begin()->first)) return std::nullopt;
    return name + QStringLiteral(" (normalised)");
}

void take_the_unit_of_a_line_above(const QStringList& above, QStringList& header)
{
    std::vector<std::pair<std::int64_t, QString>> cells;
    for (qsizetype k = 0; k < above.size(); ++k) cells.emplace_back(k, above[k]);
    if (normalised_by_the_title_above(cells)) {
        for (QString& name : header)
            if (const std::optional<QString> named = named_as_normalised(name)) name = *named;
        return;
    }
    if (const auto unit = unit_of_a_row_of_one_text(cells)) {
        for (qsizetype k = unit->column; k < header.size(); ++k)
            if (const std::optional<QString> named = named_in_the_unit_above(header[k], *unit)) header[k] = *named;
        return;
    }
    // A row of groups over the names ("Molar concentration (mol/l)" and "concentration
    // g/l" over the same ions), as a workbook's header of two lines reads it: each group's
    // unit is the unit of the variables under it, from its column to the next group's,
    // where the header names more variables than the row over it. Only where the unit
    // changes the figures: a group in the variables' own unit ("Concentration (ppm)" over
    // a laser's elements) leaves the names as the file writes them.
    // A group that says its block holds no value of its variables (a probe's "Beam curr
    // (nA)" over each element's column) keeps the block's names apart first.
    std::vector<std::pair<std::int64_t, QString>> groups;
    QStringList upper;
    for (const auto& [column, text] : cells)
        if (const QString group = trim_text(text); !group.isEmpty()) {
            groups.emplace_back(column, group);
            upper.append(group);
        }
    if (groups.size() < 2) return;
    const std::size_t below = detect_columns(header).chemistry.size();
    if (below < 2 || below <= detect_columns(upper).chemistry.size()) return;
    std::vector<std::pair<std::int64_t, QString>> names;
    for (qsizetype k = 0; k < header.size(); ++k) names.emplace_back(k, header[k]);
    for (const NameUnderGroup& taken : names_under_a_row_of_groups(groups, names, true))
        header[taken.column] = taken.name;
}

std::optional<QString> named_in_the_unit_of_its_group(
    const std::vector<std::pair<std::int64_t, std::optional<QString>>>& groups, std::int64_t column, const QString& cell,
    bool only_a_unit_that_changes_figures)
{
    const QString name = trim_text(cell);
    if (name.isEmpty() || unit_of_unit_form(name)) return std::nullopt;
    const ColumnMap named = detect_columns({name});
    if (named.chemistry.empty()) return std::nullopt;
    const auto group = std::find_if(groups.rbegin(), groups.rend(), [&](const auto& g) { return g.first <= column; });
    if (group == groups.rend() || !group->second) return std::nullopt;
    // A unit its variable is not read in ("Content (%)" over a water's ions) names its
    // block all the same: under its bare name the block would be read in the table's
    // unit, which its figures are not. A unit that is the variable's own in a water's
    // table or a rock's ("ppm" over a laser's Ca) leaves the name as the file writes it
    // where it does not convert here.
    const QString& variable = named.chemistry.begin()->first;
    const ColumnUnit read = column_unit(variable, *group->second);
    if (only_a_unit_that_changes_figures && read.converts() && read.same_as_variable()) return std::nullopt;
    if (!read.converts())
        for (const ColumnUnit& in_a_kind :
             {column_unit(variable, *group->second, true, false), column_unit(variable, *group->second, false, true)})
            if (in_a_kind.converts() && in_a_kind.same_as_variable()) return std::nullopt;
    return name + QStringLiteral(" (") + *group->second + u')';
}

bool group_says_no_value(const QString& group)
{
    // The words of an uncertainty, a limit or a count (never a mineral's formula: a
    // water's "Anions" over its anions are its values) and those of a probe's settings.
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const char16_t* word : no_value_words()) out.insert(QString::fromUtf16(word));
        for (const char16_t* word : group_no_value_words()) out.insert(QString::fromUtf16(word));
        return out;
    }();
    const QStringList named = name_words(group);
    return std::any_of(named.begin(), named.end(), [](const QString& word) { return words.contains(word); });
}

std::vector<NameUnderGroup> names_under_a_row_of_groups(const std::vector<std::pair<std::int64_t, QString>>& groups,
                                                        const std::vector<std::pair<std::int64_t, QString>>& names,
                                                        bool only_a_unit_that_changes_figures)
{
    std::vector<std::pair<std::int64_t, std::optional<QString>>> units;
    for (const auto& [column, text] : groups) units.emplace_back(column, unit_of_header_text(text));
    const bool any_unit = std::any_of(units.begin(), units.end(), [](const auto& g) { return g.second.has_value(); });
    const auto in_unit = [&](std::int64_t column, const QString& name) {
        return any_unit && named_in_the_unit_of_its_group(units, column, name, only_a_unit_that_changes_figures);
    };
    std::vector<NameUnderGroup> out;
    QSet<std::int64_t> judged;
    for (const auto& [column, named] : named_by_groups_of_no_value(groups, names, in_unit)) {
        if (!named.isEmpty()) out.push_back({column, named, std::nullopt});
        judged.insert(column);
    }
    if (!any_unit) return out;
    // Named references, not a structured binding, for the lambda below (clang 14).
    for (const auto& entry : names) {
        const auto& column = entry.first;
        const auto& name = entry.second;
        if (judged.contains(column)) continue;
        const std::optional<QString> named =
            named_in_the_unit_of_its_group(units, column, name, only_a_unit_that_changes_figures);
        if (!named) continue;
        const auto group = std::find_if(units.rbegin(), units.rend(), [&](const auto& g) { return g.first <= column; });
        out.push_back({column, *named, group->second});
    }
    return out;
}

std::vector<std::pair<std::int64_t, QString>> named_by_groups_of_no_value(
    const std::vector<std::pair<std::int64_t, QString>>& groups, const std::vector<std::pair<std::int64_t, QString>>& names,
    const std::function<bool(std::int64_t, const QString&)>& named_in_its_groups_unit)
{
    std::vector<std::pair<std::int64_t, QString>> out;
    if (std::none_of(groups.begin(), groups.end(), [](const auto& g) { return group_says_no_value(trim_text(g.second)); }))
        return out;
    // An element no variable reads ("Si", "Fe" of a probe) as well as a variable.
    const auto names_an_element = [](const QString& name) {
        return !name.isEmpty() && (!detect_columns({name}).chemistry.empty() || element_header(name));
    };
    // Only over blocks that name their elements again, each block one column an element
    // (an export's settings, figures and limits side by side): a title's words over a
    // header of names given once ("Calibration, std set 4") say nothing of its columns.
    {
        QSet<QString> seen;
        bool again = false;
        for (const auto& [column, cell] : names) {
            const QString name = trim_text(cell);
            if (!names_an_element(name)) continue;
            const QString key = name.toCaseFolded();
            if (seen.contains(key)) {
                again = true;
                break;
            }
            seen.insert(key);
        }
        if (!again) return out;
    }
    // The elements named before as written: a later block of them is their copy, read as
    // the header's names given again are.
    QSet<QString> plain;
    std::size_t g = 0;
    enum class Run { before, elements, after } run = Run::before;
    for (const auto& [column, cell] : names) {
        while (g < groups.size() && groups[g].first <= column) {
            ++g;
            run = Run::before;
        }
        const QString name = trim_text(cell);
        const bool element = names_an_element(name);
        const QString key = name.toCaseFolded();
        if (g == 0 || !group_says_no_value(trim_text(groups[g - 1].second))) {
            if (element && !named_in_its_groups_unit(column, name)) plain.insert(key);
            continue;
        }
        if (element && plain.contains(key)) continue;
        if (element && run != Run::after) {
            out.emplace_back(column, name + QStringLiteral(" (") + trim_text(groups[g - 1].second) + u')');
            run = Run::elements;
            continue;
        }
        // Past its elements (a probe's stage "X", "Y"), a name is read as written.
        out.emplace_back(column, QString());
        if (!element && run == Run::elements) run = Run::after;
    }
    return out;
}

bool move_last_units_column_beside_the_names(std::vector<QStringList>& lines, std::size_t from, std::size_t end)
{
    end = std::min(end, lines.size());
    if (from >= end) return false;
    const std::vector<QStringList> table(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                         lines.begin() + static_cast<std::ptrdiff_t>(end));
    if (!last_column_gives_units(table)) return false;
    qsizetype width = 0;
    for (const QStringList& line : table) width = std::max(width, line.size());
    for (std::size_t r = from; r < end; ++r) {
        QStringList& line = lines[r];
        if (line.isEmpty()) continue;
        while (line.size() < width) line.append(QString());
        line.move(width - 1, 1);
    }
    return true;
}


bool lies_sideways(const QStringList& across, const QStringList& down)
{
    // A model's coefficients name its terms down their first column: no samples across.
    if (reads_as_model_coefficients(across)) return false;
    const ColumnMap named_across = detect_columns(across);
    if (names_variables(across, named_across)) return false;
    const ColumnMap named_down = detect_columns(down);
    const std::size_t across_count = (named_across.sample ? 1 : 0) + named_across.chemistry.size()
                                     + named_across.text.size() + named_across.coordinates.size();
    // An element written at the mass it was measured at ("Sc45", "NaMR23"), which the
    // builder reads as the element, names chemistry down the column as its symbol would,
    // where such names are most of the column's: sample names read so too ("S32" among
    // "S1" to "S1000").
    QSet<QString> chemistry_down;
    for (const auto& [variable, header] : named_down.chemistry) chemistry_down.insert(header);
    QSet<QString> labels;
    for (const QString& text : down) {
        const QString label = trim_text(text);
        if (label.isEmpty()) continue;
        labels.insert(label);
        if (chemistry_down.contains(label)) continue;
        const std::optional<ElementHeader> element = element_header(isotope_without_mass_resolution(label));
        if (element && element->at_mass && !element->oxide) chemistry_down.insert(label);
    }
    const std::size_t chemistry_count = chemistry_down.size() * 2 >= labels.size()
                                            ? static_cast<std::size_t>(chemistry_down.size())
                                            : static_cast<std::size_t>(named_down.chemistry.size());
    return chemistry_count >= 3 && chemistry_count > across_count;
}

bool sideways_columns_hold_figures(const std::vector<QStringList>& lines)
{
    qsizetype width = 0;
    for (const QStringList& line : lines) width = std::max(width, line.size());
    std::size_t filled = 0;
    std::size_t figures = 0;
    for (qsizetype c = 1; c < width; ++c) {
        bool any = false;
        bool figure = false;
        for (const QStringList& line : lines) {
            if (c >= line.size()) continue;
            const QString text = trim_text(line[c]);
            if (text.isEmpty()) continue;
            any = true;
            QString limit = text.startsWith(u'<') ? trim_text(text.mid(1)) : text;
            // A figure with a decimal comma ("16,2") is a figure as well.
            if (limit.count(u',') == 1 && !limit.contains(u'.')) limit.replace(u',', u'.');
            if (is_number(limit)) {
                figure = true;
                break;
            }
        }
        filled += any ? 1 : 0;
        figures += figure ? 1 : 0;
    }
    return figures * 2 >= filled;
}

bool gives_variable_and_value(const QString& first, const QString& second)
{
    return !first.isEmpty() && is_number(second) && names_a_column(first) && !detect_columns({first}).chemistry.empty();
}

std::optional<SideBlock> side_block(const std::vector<QStringList>& lines)
{
    if (lines.size() < 2) return std::nullopt;
    const std::size_t count = std::min(lines.size(), SIDE_BLOCK_LINES + 1);
    qsizetype width = 0;
    for (std::size_t l = 0; l < count; ++l) width = std::max(width, lines[l].size());
    const auto filled = [&](std::size_t l, qsizetype c) { return c < lines[l].size() && !lines[l][c].isEmpty(); };
    // The first column empty on every line, with the table's columns before it.
    qsizetype gap = -1;
    for (qsizetype c = 2; c + 1 < width && gap < 0; ++c) {
        bool empty = true;
        for (std::size_t l = 0; l < count && empty; ++l) empty = !filled(l, c);
        if (empty) gap = c;
    }
    if (gap < 0) return std::nullopt;
    SideBlock block;
    block.first_column = gap + 1;
    while (block.first_column < width) {
        bool any = false;
        for (std::size_t l = 0; l < count && !any; ++l) any = filled(l, block.first_column);
        if (any) break;
        ++block.first_column;
    }
    if (block.first_column >= width) return std::nullopt;
    block.last_column = block.first_column;
    // The table's header names its columns; the block's names none the detector knows.
    int table_names = 0;
    bool table_known = false;
    for (qsizetype c = 0; c < gap; ++c) {
        if (!filled(0, c)) continue;
        ++table_names;
        table_known = table_known || names_known_column(lines[0][c]);
    }
    if (table_names < 2 || !table_known) return std::nullopt;
    std::size_t table_lines = 0;
    std::size_t block_lines = 0;
    bool block_alone = false;  // a line where only the block holds something
    for (std::size_t l = 0; l < count; ++l) {
        bool in_table = false;
        bool in_block = false;
        for (qsizetype c = 0; c < lines[l].size(); ++c) {
            if (!filled(l, c)) continue;
            if (c < gap) {
                in_table = true;
                continue;
            }
            in_block = true;
            block.last_column = std::max(block.last_column, c);
            if (block.first_text.isEmpty()) block.first_text = lines[l][c];
            if (l == 0 && names_known_column(lines[l][c])) return std::nullopt;
        }
        if (l == 0) continue;
        if (in_table) ++table_lines;
        if (in_block) ++block_lines;
        if (in_block && !in_table) block_alone = true;
    }
    if (block_lines == 0 || (!block_alone && 2 * block_lines > table_lines)) return std::nullopt;
    return block;
}

QString side_block_warning(const QString& first, const QString& last, const QString& first_text)
{
    if (first == last)
        return QStringLiteral("Column %1 holds a block beside the table, after an empty column (its first text: %2): it "
                              "was left out of the table, and no sample was read from it.")
            .arg(first, quoted_text(first_text));
    return QStringLiteral("Columns %1 to %2 hold a block beside the table, after an empty column (its first text: %3): "
                          "they were left out of the table, and no sample was read from them.")
        .arg(first, last, quoted_text(first_text));
}

}  // namespace varonite::detail
