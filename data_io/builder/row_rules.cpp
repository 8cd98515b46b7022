#include "data_io/builder/row_rules.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/builder/cell_table.h"
#include "data_io/kinds/record_kinds.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/vocabulary/phases.h"
#include "data_io/vocabulary/record_marks.h"
#include "data_io/vocabulary/statistics_marks.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/vocabulary/units.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <atomic>
#include <map>
#include <charconv>
#include <deque>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varonite {

namespace detail {

// Whether a text reads as a note rather than a sample's name: a heading ("Notes:"), or
// words of a sentence ("All trace elements are listed in ppm.").
bool reads_as_note(const QString& text)
{
    if (text.endsWith(u':')) return true;
    if (text.endsWith(u'.') && text.contains(u' ')) return true;
    int words = 0;
    int letters = 0;
    for (const QChar c : text) {
        if (c.isLetter()) {
            ++letters;
            continue;
        }
        if (c.isSpace()) {
            if (letters >= 2) ++words;
            letters = 0;
        }
    }
    if (letters >= 2) ++words;
    return words >= 3;
}

// Whether a text names a summary statistic an instrument's export or a paper's table
// writes under its analyses ("Minimum", "Average", "Mean", "Std. dev.", "2σ", "RSD").
// One list for every road; the text is compared by its letters and digits, so "Std.
// dev.", "Std dev" and "STD-DEV" read alike, and so do "%RSD" and "RSD (%)".
namespace {

const QSet<QString>& statistics_labels()
{
    static const QSet<QString> labels = [] {
        QSet<QString> out;
        for (const char16_t* label : statistics_marks()) out.insert(QString::fromUtf16(label));
        return out;
    }();
    return labels;
}

}  // namespace

bool reads_as_statistics(const QString& text)
{
    const QString key = normalize_column(text.trimmed());
    return !key.isEmpty() && statistics_labels().contains(key);
}

bool record_gives_a_statistic(std::size_t cells, const std::function<std::optional<QString>(std::size_t)>& cell)
{
    for (std::size_t c = 0; c < cells; ++c) {
        const std::optional<QString> given = cell(c);
        if (!given) continue;
        const QString text = given->trimmed();
        if (text.isEmpty()) continue;
        if (may_read_as_statistics(QStringView(text))) return reads_as_statistics(text);
        if (std::isnan(parse_number(text))) return false;
    }
    return false;
}

bool reads_as_deviation(const QString& text)
{
    static const QSet<QString> labels = [] {
        QSet<QString> out;
        for (const char16_t* label : deviation_marks()) out.insert(QString::fromUtf16(label));
        return out;
    }();
    const QString key = normalize_column(text.trimmed());
    return !key.isEmpty() && labels.contains(key);
}

bool RepeatedSpreadLabels::label(std::string_view utf8)
{
    if (std::find(_labels.begin(), _labels.end(), utf8) != _labels.end()) return true;
    // A label is at most 32 UTF-16 units, none more than three bytes: longer bytes make
    // no text to judge, and a column of other repeated texts is judged no further.
    constexpr std::size_t kLongestLabel = 32;
    constexpr std::size_t kLabelsKept = 8;
    if (utf8.size() > 3 * kLongestLabel || _labels.size() >= kLabelsKept) return false;
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (text.size() > static_cast<qsizetype>(kLongestLabel) || !(reads_as_deviation(text) || says_an_uncertainty(text)))
        return false;
    _labels.emplace_back(utf8);
    return true;
}

namespace {

// The statistics labels written in ASCII, sorted, for a look-up without making a text.
const std::vector<std::string>& ascii_statistics_labels()
{
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> out;
        for (const QString& label : statistics_labels()) {
            bool ascii = true;
            for (const QChar c : label) ascii = ascii && c.unicode() < 0x80;
            if (ascii) out.push_back(label.toStdString());
        }
        std::sort(out.begin(), out.end());
        return out;
    }();
    return labels;
}

// The longest key a label may have, and one more: a text of as many letters and digits
// is no label.
constexpr std::size_t kLabelKeySize = 24;

// Whether the lower-cased letters and digits of an ASCII text are a label's.
bool is_label_key(const char* key, std::size_t size)
{
    const std::vector<std::string>& labels = ascii_statistics_labels();
    // The first letter and the length of every label, so that most texts (a sample's
    // name, a group) are told apart by one look.
    static const std::array<std::uint32_t, 128> shapes = [&labels] {
        std::array<std::uint32_t, 128> out{};
        for (const std::string& label : labels)
            if (!label.empty() && label.size() < 32) out[static_cast<unsigned char>(label[0]) & 0x7f] |= 1u << label.size();
        return out;
    }();
    if (size == 0 || !((shapes[static_cast<unsigned char>(key[0])] >> size) & 1u)) return false;
    const std::string_view wanted(key, size);
    return std::binary_search(labels.begin(), labels.end(), wanted,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

// What each character below 0x80 gives a label's key: itself lower-cased for a letter
// or a digit, nothing (0) for any other.
constexpr std::array<char, 128> kLabelKeyOf = [] {
    std::array<char, 128> out{};
    for (int c = 0; c < 128; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out[static_cast<std::size_t>(c)] = static_cast<char>(c);
        else if (c >= 'A' && c <= 'Z') out[static_cast<std::size_t>(c)] = static_cast<char>(c + 32);
    }
    return out;
}();

// Whether the letters and digits of a text, lower-cased, may form a label. A character
// beyond ASCII may be one of a label ("2σ", "Mínimo"): the caller reads the text in full.
template <class Unit>
bool may_be_label(const Unit* text, std::size_t length)
{
    char key[kLabelKeySize];
    std::size_t size = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const auto c = static_cast<std::uint32_t>(text[at]);
        // A text ends at a NUL character; a cell's bytes read it as a space.
        if constexpr (sizeof(Unit) > 1)
            if (c == 0) break;
        if (c >= 0x80) return true;
        const char k = kLabelKeyOf[c];
        if (k == 0) continue;
        key[size++] = k;
        if (size == kLabelKeySize) return false;
    }
    return is_label_key(key, size);
}

// Which pairs of characters open a label's key of two characters or more, by the first
// character times 128 plus the second.
const std::bitset<128 * 128>& label_openings()
{
    static const std::bitset<128 * 128> openings = [] {
        std::bitset<128 * 128> out;
        for (const std::string& label : ascii_statistics_labels())
            if (label.size() >= 2)
                out.set(static_cast<std::size_t>(static_cast<unsigned char>(label[0])) * 128
                        + static_cast<unsigned char>(label[1]));
        return out;
    }();
    return openings;
}

}  // namespace

bool may_read_as_statistics(QStringView text)
{
    return may_be_label(text.utf16(), static_cast<std::size_t>(text.size()));
}

bool may_read_as_statistics(std::string_view bytes)
{
    // Every row's first cells are asked, and most (a name "C-12", a figure "62.19")
    // are told apart by the first two characters of their key, which open no label:
    // they are none, unless a character beyond ASCII stands anywhere in them (it may
    // be a label's, "2σ"), which the whole reading then judges.
    const auto* const text = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t length = bytes.size();
    char first = 0;
    std::size_t at = 0;
    for (; at < length; ++at) {
        const unsigned char c = text[at];
        if (c >= 0x80) return true;
        const char k = kLabelKeyOf[c];
        if (k == 0) continue;
        if (first == 0) {
            first = k;
            continue;
        }
        if (label_openings()[static_cast<std::size_t>(first) * 128 + static_cast<unsigned char>(k)]) break;
        for (++at; at < length; ++at)
            if (text[at] >= 0x80) return may_be_label(text, length);
        return false;
    }
    return may_be_label(text, length);
}

// Whether a text is a unit a laboratory writes under a column's header ("mg/L",
// "µS/cm", "wt%", "ppm", "(meq/L)").
bool reads_as_unit(const QString& text) { return units_row_unit_of(text).has_value(); }

std::optional<QString> units_row_unit_of(const QString& text)
{
    static const QSet<QString> units = [] {
        QSet<QString> out;
        for (const char16_t* unit : units_row_words()) out.insert(QString::fromUtf16(unit));
        return out;
    }();
    QString key;
    for (const QChar c : text.trimmed())
        if (!c.isSpace() && c != u'(' && c != u')' && c != u'[' && c != u']') key.append(c.toLower());
    if (key.isEmpty()) return std::nullopt;
    if (units.contains(key)) return text;
    // Every unit the import converts, with its basis too ("g L-1", "mg/L as CaCO3", "as
    // mg/L HCO3").
    QString bare = text.trimmed();
    if (bare.size() > 2 && ((bare.front() == u'(' && bare.back() == u')') || (bare.front() == u'[' && bare.back() == u']')))
        bare = bare.mid(1, bare.size() - 2);
    if (bare.size() > 24) return std::nullopt;
    if (is_unit_text(bare)) return text;
    const std::optional<QString> species_first = species_first_unit(bare);
    if (species_first && is_unit_text(*species_first)) return text;
    // A mass fraction in the words of another language ("% en peso", "Masse-%"): the
    // unit a header so written names.
    if (bare.contains(u'%')) return unit_of_header_text(bare);
    return std::nullopt;
}

bool reads_as_limit_with_unit(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 4 || t.size() > 32) return false;
    qsizetype at = 0;
    if (t[at] == u'<') ++at;
    while (at < t.size() && t[at].isSpace()) ++at;
    const qsizetype digits_from = at;
    bool point = false;
    while (at < t.size() && (t[at].isDigit() || ((t[at] == u'.' || t[at] == u',') && !point))) {
        if (!t[at].isDigit()) point = true;
        ++at;
    }
    if (at == digits_from || !t[digits_from].isDigit()) return false;
    const QString unit = t.mid(at).trimmed();
    return !unit.isEmpty() && reads_as_unit(unit);
}

// Whether a text stands for "nothing here" in a row of units ("-", "—").
bool reads_as_no_unit(const QString& text)
{
    const QString t = text.trimmed();
    return t == u"-" || t == u"\u2013" || t == u"\u2014" || t == u"--";
}

bool reads_as_normalisation(const QString& text)
{
    static const QSet<QString> references = [] {
        QSet<QString> out;
        for (const char* word : normalisation_references()) out.insert(QString::fromLatin1(word));
        return out;
    }();
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const char* word : normalisation_words()) out.insert(QString::fromLatin1(word));
        return out;
    }();
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 48) return false;
    // Its words by their letters and digits: "chondrite-normalized" is "chondrite",
    // "normalized"; "/CI" is "/", "ci".
    QStringList parts;
    QString part;
    bool slash = false;
    for (const QChar c : t) {
        if (c.isLetterOrNumber()) {
            part.append(c.toLower());
            continue;
        }
        // "× chondrite": the figures as so many times the reference, as after a slash.
        const bool times = c == u'/' || c == QChar(0x00D7);
        if (times) slash = true;
        if (!part.isEmpty()) parts.append(std::exchange(part, QString()));
        if (times) parts.append(QStringLiteral("/"));
    }
    if (!part.isEmpty()) parts.append(part);
    // So is a letter x or the word "times" before the reference ("x chondrite").
    for (QString& word : parts)
        if (word == u"x" || word == u"times") {
            word = QStringLiteral("/");
            slash = true;
        }
    bool normalised = false, reference = false;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (words.contains(parts[k])) normalised = true;
        else if (references.contains(parts[k])
                 || (k + 1 < parts.size() && references.contains(parts[k] + parts[k + 1])))
            reference = true;
    }
    // A word of normalising, with or without its reference; a reference after a slash
    // ("/CI", "Sample/Chondrite"), never a reference alone ("PM" may be an afternoon).
    if (normalised) return true;
    if (!slash || !reference) return false;
    const qsizetype at = parts.indexOf(QStringLiteral("/"));
    return at >= 0 && at + 1 < parts.size() && (references.contains(parts[at + 1])
                                                 || (at + 2 < parts.size() && references.contains(parts[at + 1] + parts[at + 2])));
}

namespace {

// A label's matching key: its letters and digits, case-folded, without their accents,
// as the labels are listed ("Límite de detección" is "limitededeteccion").
QString label_key(const QString& text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    QString key;
    for (const QChar c : casefold(ascii ? text : strip_accents(text)))
        if (c.isLetterOrNumber()) key.append(c);
    return key;
}

QSet<QString> key_set(const std::vector<const char16_t*>& keys)
{
    QSet<QString> out;
    for (const char16_t* key : keys) out.insert(QString::fromUtf16(key));
    return out;
}

}  // namespace

namespace {

std::vector<std::string> ascii_keys(const std::vector<const char16_t*>& keys)
{
    std::vector<std::string> out;
    for (const char16_t* key : keys) {
        const QString text = QString::fromUtf16(key);
        bool ascii = true;
        for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
        if (ascii) out.push_back(text.toStdString());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

RecordLabel label_kind_of_ascii_key(std::string_view key)
{
    static const std::vector<std::string> limits = ascii_keys(detection_limit_labels());
    static const std::vector<std::string> methods = ascii_keys(method_labels());
    static const std::vector<std::string> settings = ascii_keys(instrument_setting_marks());
    static const std::vector<std::string> calculations = ascii_keys(calculation_labels());
    static const std::vector<std::string> references = ascii_keys(reference_row_labels());
    if (key.size() < 2 || key.size() > 48) return RecordLabel::none;
    const auto holds = [](const std::vector<std::string>& keys, std::string_view k) {
        return std::binary_search(keys.begin(), keys.end(), k, [](std::string_view a, std::string_view b) { return a < b; });
    };
    if (holds(limits, key)) return RecordLabel::limits;
    // A limit's short label with its unit's key after it ("dl_mg_l", "LOD ppm").
    static const std::vector<std::string> unit_endings = [] {
        std::vector<std::string> out;
        for (const KnownUnit& unit : known_units())
            for (const char16_t* ending : unit.key_endings) {
                const QString text = QString::fromUtf16(ending);
                if (text.size() < 2 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
                    continue;
                out.push_back(text.toStdString());
            }
        std::sort(out.begin(), out.end());
        return out;
    }();
    for (const std::string& label : limits)
        if (label.size() < 8 && key.size() > label.size() + 1 && key.substr(0, label.size()) == label
            && holds(unit_endings, key.substr(label.size())))
            return RecordLabel::limits;
    // A limit's long label with its unit after it ("detectionlimitppm"), from its first letter.
    static const std::array<bool, 128> starts_long_limit = [] {
        std::array<bool, 128> out{};
        for (const std::string& label : limits)
            if (label.size() >= 8) out[static_cast<unsigned char>(label[0]) & 0x7f] = true;
        return out;
    }();
    if (key.size() >= 8 && starts_long_limit[static_cast<unsigned char>(key[0]) & 0x7f])
        for (const std::string& label : limits)
            if (label.size() >= 8 && key.substr(0, label.size()) == label) return RecordLabel::limits;
    if (holds(methods, key)) return RecordLabel::methods;
    static const std::size_t shortest_setting = [] {
        std::size_t out = std::numeric_limits<std::size_t>::max();
        for (const std::string& mark : settings) out = std::min(out, mark.size());
        return out;
    }();
    if (key.size() >= shortest_setting)
        for (const std::string& mark : settings)
            if (key.find(mark) != std::string_view::npos) return RecordLabel::settings;
    if (holds(calculations, key)) return RecordLabel::calculations;
    if (holds(references, key)) return RecordLabel::references;
    return RecordLabel::none;
}

bool reads_as_reference_row_label(const QString& text)
{
    static const QSet<QString> labels = key_set(reference_row_labels());
    return labels.contains(label_key(text));
}

bool reads_as_notes_heading(const QString& text)
{
    static const QSet<QString> headings = key_set(notes_headings());
    return text.size() <= 40 && headings.contains(label_key(text));
}

bool may_read_as_citation(std::string_view bytes)
{
    if (bytes.size() < 6 || bytes.size() > 80) return false;
    const auto c = static_cast<unsigned char>(bytes.front());
    if (!((c >= 'A' && c <= 'Z') || c >= 0x80)) return false;
    // A year of this century or the last.
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        if ((bytes[i] == '1' && bytes[i + 1] == '9') || (bytes[i] == '2' && bytes[i + 1] == '0'))
            if (bytes[i + 2] >= '0' && bytes[i + 2] <= '9' && bytes[i + 3] >= '0' && bytes[i + 3] <= '9') return true;
    return false;
}

bool reads_as_citation(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() > 80 || t.isEmpty() || !t.front().isUpper()) return false;
    static const QRegularExpression pattern = [] {
        QStringList joins;
        for (const char16_t* join : citation_joins())
            joins.append(QRegularExpression::escape(QString::fromUtf16(join)).replace(QStringLiteral("\\ "), QStringLiteral("\\s+")));
        const QString name = QStringLiteral("\\p{Lu}[\\p{L}'\u2019-]+");
        const QString year = QStringLiteral("(?:19|20)\\d\\d[a-z]?");
        // An author, then the others ("et al.", "and Jones"), then the year; a lone author
        // writes the year in brackets.
        const QString others = QStringLiteral("\\s+(?:(?i:et\\s+al)\\.?|(?i:%1)\\s+%2)").arg(joins.join(u'|'), name);
        return QRegularExpression(QStringLiteral("^%1(?:%2,?\\s*(?:\\(%3\\)|%3)|,?\\s*\\(%3\\))$").arg(name, others, year),
                                  QRegularExpression::UseUnicodePropertiesOption);
    }();
    return pattern.match(t).hasMatch();
}

bool holds_a_citation(const QString& text)
{
    static const QRegularExpression pattern = [] {
        QStringList joins;
        for (const char16_t* join : citation_joins())
            joins.append(QRegularExpression::escape(QString::fromUtf16(join)));
        return QRegularExpression(
            QStringLiteral("\\p{Lu}[\\p{L}'\u2019-]+(?:\\s+(?i:et\\s+al)\\.?|\\s+(?i:%1)\\s+\\p{Lu}[\\p{L}'\u2019-]+)?,?\\s*\\((?:19|20)\\d\\d[a-z]?\\)|"
                           "\\p{Lu}[\\p{L}'\u2019-]+\\s+(?:(?i:et\\s+al)\\.?|(?i:%1)\\s+\\p{Lu}[\\p{L}'\u2019-]+),?\\s*(?:19|20)\\d\\d")
                .arg(joins.join(u'|')),
            QRegularExpression::UseUnicodePropertiesOption);
    }();
    return text.size() <= 400 && pattern.match(text).hasMatch();
}

bool reads_as_limit_label(const QString& text)
{
    static const QSet<QString> labels = key_set(detection_limit_labels());
    const QString key = label_key(text);
    if (key.isEmpty() || key.size() > 40) return false;
    if (labels.contains(key)) return true;
    if (std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; })
        && label_kind_of_ascii_key(key.toStdString()) == RecordLabel::limits)
        return true;
    // A limit's label with its unit or its method after it ("Detection Limit (ppm)").
    for (const char16_t* label : detection_limit_labels()) {
        const QString whole = QString::fromUtf16(label);
        if (whole.size() >= 8 && key.startsWith(whole)) return true;
    }
    return false;
}

bool reads_as_method_label(const QString& text)
{
    static const QSet<QString> labels = key_set(method_labels());
    return labels.contains(label_key(text));
}

bool reads_as_setting_label(const QString& text)
{
    const QString key = label_key(text);
    if (key.isEmpty() || key.size() > 48) return false;
    for (const char16_t* mark : instrument_setting_marks())
        if (key.contains(QString::fromUtf16(mark))) return true;
    return false;
}

bool reads_as_calculation_label(const QString& text)
{
    static const QSet<QString> labels = key_set(calculation_labels());
    if (labels.contains(label_key(text))) return true;
    static const QRegularExpression formula(QStringLiteral("^[\\p{L}][\\p{L}\\p{N}_.]*\\s*[*\u00d7]\\s*[\\p{L}\\p{N}_.]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return text.size() <= 48 && formula.match(text.trimmed()).hasMatch();
}

bool reads_as_reference_label(const QString& text)
{
    static const QSet<QString> words = key_set(reference_value_words());
    QString word;
    const QString folded = casefold(text);
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        if (i < folded.size() && folded[i].isLetter()) {
            word.append(folded[i]);
            continue;
        }
        if (words.contains(word)) return true;
        word.clear();
    }
    return false;
}

bool reads_as_session_label(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 40) return false;
    static const QRegularExpression date(
        QStringLiteral("^(\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}|\\d{1,2}[-/.]\\d{1,2}[-/.]\\d{2,4})$"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (date.match(t).hasMatch()) return true;
    static const QSet<QString> words = key_set(session_words());
    // Without accents: "Sesión", "Miércoles".
    const QString folded = casefold(t.normalized(QString::NormalizationForm_D));
    QString word;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        if (i < folded.size() && folded[i].isLetter()) {
            word.append(folded[i]);
            continue;
        }
        if (i < folded.size() && folded[i].category() == QChar::Mark_NonSpacing) continue;
        if (words.contains(word)) return true;
        word.clear();
    }
    return false;
}

bool names_a_place(const QString& header)
{
    static const QSet<QString> words = key_set(place_column_words());
    // Its first word, without accents.
    const QString folded = casefold(header.trimmed().normalized(QString::NormalizationForm_D));
    QString word;
    for (const QChar c : folded) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (!c.isLetter()) break;
        word.append(c);
    }
    return words.contains(word);
}

QString name_shape(const QString& name)
{
    QString shape;
    for (const QChar c : name.trimmed()) {
        const QChar kind = c.isLetter() ? QChar(u'a') : c.isDigit() ? QChar(u'9') : c;
        if ((kind == u'a' || kind == u'9') && !shape.isEmpty() && shape.back() == kind) continue;
        shape.append(kind);
    }
    return shape;
}

// The rows above the summary statistics under a table ("Average", "Sigma"), with the
// notes and blank rows among them: the table's size when it ends with no statistics.
std::size_t rows_above_statistics(const CellTable& table)
{
    const QStringList& keys = table.keys();
    std::size_t row = table.size();
    bool statistics = false;
    for (; row > 0; --row) {
        QString first;
        int values = 0;
        for (qsizetype k = 0; k < keys.size() && values < 2; ++k) {
            QString text = trim_text(table.cell(row - 1, static_cast<int>(k), keys[k]));
            if (text.isEmpty()) continue;
            if (values++ == 0) first = std::move(text);
        }
        if (values == 0) continue;
        if (reads_as_statistics(first)) {
            statistics = true;
            continue;
        }
        if (values == 1 && std::isnan(parse_number(first)) && reads_as_note(first)) continue;
        break;
    }
    return statistics && row > 0 ? row : table.size();
}

bool is_major_oxide(const QString& variable)
{
    static const QSet<QString> oxides{
        QStringLiteral("SiO2"), QStringLiteral("TiO2"),   QStringLiteral("Al2O3"), QStringLiteral("FeOT"),
        QStringLiteral("FeO"),  QStringLiteral("Fe2O3T"), QStringLiteral("Fe2O3"), QStringLiteral("MnO"),
        QStringLiteral("MgO"),  QStringLiteral("CaO"),    QStringLiteral("Na2O"),  QStringLiteral("K2O"),
        QStringLiteral("P2O5")};
    return oxides.contains(variable);
}

// Whether a chemistry cell's text marks a value not measured ("NA", "NM", "-"), not
// one below detection ("n.d.", "bdl"), which is a result.
bool marks_no_value(const QString& text)
{
    if (!reads_as_missing_value(text)) return false;
    QString letters;
    for (const QChar c : text)
        if (c.isLetterOrNumber()) letters.append(c.toLower());
    static const QSet<QString> detection{QStringLiteral("nd"),  QStringLiteral("bdl"), QStringLiteral("bd"),
                                         QStringLiteral("ld"),  QStringLiteral("dl"),  QStringLiteral("lod"),
                                         QStringLiteral("bld"), QStringLiteral("mdl"), QStringLiteral("lq"),
                                         QStringLiteral("loq"), QStringLiteral("bql")};
    return !detection.contains(letters);
}

}  // namespace detail

}  // namespace varonite
