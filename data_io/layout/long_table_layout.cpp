#include "data_io/layout/long_table_layout.h"

#include "core/text_utils.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/recognition/matching_key.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/bases.h"
#include "data_io/vocabulary/long_table_columns.h"
#include "data_io/vocabulary/units.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace varonite {

namespace {

// A table wider than any agency's export (its site, its dates, its limits and methods,
// a portal's hundred and more columns beside each result) is none, and is not read
// through for it; nor are more of its records than tell it.
constexpr qsizetype kMostColumns = 256;
constexpr std::size_t kRecordsLooked = 4096;
// The distinct texts of a column kept and read, each once.
constexpr int kDistinctKept = 1024;
// The share of lines that may give a parameter their sample already gave (a
// laboratory's duplicate, a second reading) in a grouping that names the samples.
constexpr double kRepeatsAllowed = 0.05;

// A text lower-cased without its accents ("Código" is "codigo").
QString folded(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool ascii = true;
    for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        for (const QChar c : text) out.append(c.toLower());
        return out;
    }
    for (const QChar c : text.toString().normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    return out.toCaseFolded();
}

// The words of a header, folded, split at what is no letter or digit ("DATE_COL" is
// "date", "col"; "Código Ponto" is "codigo", "ponto").
QStringList words_of(const QString& header)
{
    QStringList words;
    QString word;
    for (const QChar c : folded(header)) {
        if (c.isLetterOrNumber()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(std::exchange(word, QString()));
        }
    }
    if (!word.isEmpty()) words.append(word);
    return words;
}

// A header's key as the vocabulary's words are compared with it: its letters and
// digits, lower-cased, without accents ("Código Ponto" is "codigoponto").
QString key_of(QStringView text)
{
    QString key;
    key.reserve(text.size());
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') key.append(QChar(u + 32));
        else if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) key.append(c);
    }
    if (ascii) return key;
    key.clear();
    for (const QChar c : folded(text))
        if (c.isLetterOrNumber()) key.append(c);
    return key;
}

QSet<QString> keys_of(const std::vector<const char16_t*>& words)
{
    QSet<QString> keys;
    for (const char16_t* word : words) keys.insert(key_of(QString::fromUtf16(word)));
    return keys;
}

QSet<QString> folded_of(const std::vector<const char16_t*>& words)
{
    QSet<QString> out;
    for (const char16_t* word : words) out.insert(folded(QString::fromUtf16(word)));
    return out;
}

QSet<QString> texts_of(const std::vector<const char16_t*>& words)
{
    QSet<QString> out;
    for (const char16_t* word : words) out.insert(QString::fromUtf16(word));
    return out;
}

// The vocabulary's words as a header and a cell are compared with them, made once.
struct RoleWords {
    QSet<QString> analyte, analyte_last, result, unit, activity, sample, site, date, time, depth, fraction, condition,
        limit, limit_unit, qualifier, coordinate;
    QSet<QString> site_words, date_words, time_words, depth_words;
    QSet<QString> below, above, equal, estimated, flags;
    QSet<QString> fraction_words;
    std::vector<QString> not_detected;
};

const RoleWords& role_words()
{
    static const RoleWords words = [] {
        const LongTableVocabulary& v = long_table_vocabulary();
        RoleWords w;
        w.analyte = keys_of(v.analyte);
        w.analyte_last = keys_of(v.analyte_last);
        w.result = keys_of(v.result);
        w.unit = keys_of(v.unit);
        w.activity = keys_of(v.activity);
        w.sample = keys_of(v.sample);
        for (const QString& alias : SAMPLE_COLUMN_ALIASES) w.sample.insert(key_of(alias));
        w.site = keys_of(v.site);
        w.date = keys_of(v.date);
        w.time = keys_of(v.time);
        w.depth = keys_of(v.depth);
        w.fraction = keys_of(v.fraction);
        w.condition = keys_of(v.detection_condition);
        w.limit = keys_of(v.detection_limit);
        w.limit_unit = keys_of(v.detection_limit_unit);
        w.qualifier = keys_of(v.qualifier);
        for (const auto& [name, aliases] : COORDINATE_ALIASES)
            for (const QString& alias : aliases) w.coordinate.insert(key_of(alias));
        w.site_words = folded_of(v.site_words);
        w.date_words = folded_of(v.date_words);
        w.time_words = folded_of(v.time_words);
        w.depth_words = folded_of(v.depth_words);
        w.below = texts_of(v.below_codes);
        w.above = texts_of(v.above_codes);
        w.equal = texts_of(v.equal_codes);
        w.estimated = texts_of(v.estimated_codes);
        w.flags = texts_of(v.flag_codes);
        w.fraction_words = folded_of(v.fraction_words);
        for (const char16_t* word : v.not_detected_words) w.not_detected.push_back(folded(QString::fromUtf16(word)));
        return w;
    }();
    return words;
}

// The words of a parameter's and a result's headers alone, which a table read for no
// other role asks (whether a header names such a table's columns): made apart, so that
// a table of analyses makes no more of the vocabulary than these.
struct ParameterWords {
    QSet<QString> analyte, analyte_last, result;
};

const ParameterWords& parameter_words()
{
    static const ParameterWords words = [] {
        const LongTableVocabulary& v = long_table_vocabulary();
        return ParameterWords{keys_of(v.analyte), keys_of(v.analyte_last), keys_of(v.result)};
    }();
    return words;
}

struct SiteWords {
    QSet<QString> site, site_words;
};

const SiteWords& site_words()
{
    static const SiteWords words = [] {
        const LongTableVocabulary& v = long_table_vocabulary();
        return SiteWords{keys_of(v.site), folded_of(v.site_words)};
    }();
    return words;
}

bool any_word_in(const QStringList& words, const QSet<QString>& set)
{
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return set.contains(w); });
}

// A plain figure: a sign, digits with one decimal point or comma, an exponent.
bool is_figure(QStringView t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'-' || t[i] == u'+')) ++i;
    qsizetype digits = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') ++i, ++digits;
    if (i < n && (t[i] == u'.' || t[i] == u',')) {
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'-' || t[i] == u'+')) ++i;
        qsizetype exponent = 0;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == n;
}

// A figure written as a limit or past a range ("<0.5", "< 0,5", ">1000", "≤0.2").
bool is_limit(QStringView t)
{
    if (t.size() < 2) return false;
    qsizetype i = 0;
    if (t[0] == u'<' || t[0] == u'>') {
        i = 1;
        if (i < t.size() && t[i] == u'=') ++i;
    } else if (t[0] == QChar(0x2264) || t[0] == QChar(0x2265)) {
        i = 1;
    } else {
        return false;
    }
    while (i < t.size() && t[i].isSpace()) ++i;
    return is_figure(t.mid(i));
}

int month_of(const QString& word)
{
    static const QHash<QString, int> months = [] {
        QHash<QString, int> out;
        // English, and the months other languages write otherwise.
        const std::array<const char*, 12> english{"jan", "feb", "mar", "apr", "may", "jun",
                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
        for (int m = 0; m < 12; ++m) out.insert(QString::fromLatin1(english[static_cast<std::size_t>(m)]), m + 1);
        for (const auto& [name, m] : std::initializer_list<std::pair<const char*, int>>{
                 {"ene", 1}, {"fev", 2}, {"abr", 4}, {"mai", 5}, {"ago", 8}, {"set", 9}, {"out", 10}, {"dez", 12},
                 {"dic", 12}, {"janv", 1}, {"fevr", 2}, {"mars", 3}, {"avr", 4}, {"juin", 6}, {"juil", 7},
                 {"aout", 8}, {"okt", 10}, {"mrt", 3}, {"mei", 5}, {"gen", 1}, {"mag", 5}, {"giu", 6}, {"lug", 7},
                 {"ott", 10}, {"sept", 9}, {"march", 3}, {"april", 4}, {"june", 6}, {"july", 7}})
            out.insert(QString::fromLatin1(name), m);
        return out;
    }();
    QString key = folded(word);
    if (key.endsWith(u'.')) key.chop(1);
    if (const auto found = months.constFind(key); found != months.constEnd()) return *found;
    if (key.size() > 3)
        if (const auto found = months.constFind(key.left(3)); found != months.constEnd()) return *found;
    return 0;
}

// A date as agencies and sheets write it: "2022-05-09" (with its time, as a workbook's
// date cell reads), "09/05/2022", "06/22/23", "9.5.2022", "09May2022", "22-Mar-24",
// "9 May 2022".
bool is_date(const QString& t)
{
    if (t.size() < 6 || t.size() > 32) return false;
    // The parts: runs of digits and of letters, with the marks between them.
    struct Part {
        bool digits;
        QString text;
    };
    std::vector<Part> parts;
    QString separators;
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n) {
        const QChar c = t[i];
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && t[j].isDigit()) ++j;
            parts.push_back({true, t.mid(i, j - i)});
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < n && t[j].isLetter()) ++j;
            parts.push_back({false, t.mid(i, j - i)});
            i = j;
        } else {
            if (parts.size() < 3) separators.append(c);
            ++i;
        }
        // The date's own parts are the first three; a time may follow.
        if (parts.size() == 3) break;
    }
    if (parts.size() < 3) return false;
    // What follows the date: nothing, or a time ("10:15", "T10:15:00", "00:00:00").
    const QString rest = t.mid(i).trimmed();
    if (!rest.isEmpty()) {
        QString time = rest;
        if (time.startsWith(u'T')) time = time.mid(1);
        if (!time.contains(u':')) return false;
        for (const QChar c : time)
            if (!c.isDigit() && c != u':' && c != u'.' && c != u' ' && c != u'Z' && c != u'+' && c != u'-'
                && !c.isLetter())
                return false;
    }
    const auto number = [](const Part& p) { return p.text.toInt(); };
    for (const QChar s : separators)
        if (s != u'-' && s != u'/' && s != u'.' && s != u' ' && s != u',') return false;
    if (parts[0].digits && parts[1].digits && parts[2].digits) {
        const qsizetype a = parts[0].text.size();
        const qsizetype b = parts[1].text.size();
        const qsizetype c = parts[2].text.size();
        if (separators.isEmpty() || separators.size() < 2 || separators[0] != separators[1]) return false;
        if (a == 4 && b <= 2 && c <= 2) {
            const int month = number(parts[1]);
            const int day = number(parts[2]);
            return month >= 1 && month <= 12 && day >= 1 && day <= 31;
        }
        if (a <= 2 && b <= 2 && (c == 4 || c == 2)) {
            const int x = number(parts[0]);
            const int y = number(parts[1]);
            // Day and month in either order.
            return x >= 1 && y >= 1 && ((x <= 31 && y <= 12) || (x <= 12 && y <= 31));
        }
        return false;
    }
    // A month by its name: "09May2022", "22-Mar-24", "9 May 2022", "May 9, 2022".
    if (parts[0].digits && !parts[1].digits && parts[2].digits) {
        const int day = number(parts[0]);
        return month_of(parts[1].text) > 0 && day >= 1 && day <= 31 && parts[0].text.size() <= 2
               && (parts[2].text.size() == 4 || parts[2].text.size() == 2);
    }
    if (!parts[0].digits && parts[1].digits && parts[2].digits) {
        const int day = number(parts[1]);
        return month_of(parts[0].text) > 0 && day >= 1 && day <= 31 && parts[1].text.size() <= 2
               && parts[2].text.size() == 4;
    }
    return false;
}

// A time of day: "10:49", "10:49:05", "9:05 AM".
bool is_time(const QString& t)
{
    if (t.size() < 4 || t.size() > 11) return false;
    qsizetype i = 0;
    const qsizetype n = t.size();
    const auto digits = [&](qsizetype most) {
        const qsizetype from = i;
        while (i < n && i - from < most && t[i].isDigit()) ++i;
        return i - from;
    };
    const qsizetype hours = digits(2);
    if (hours == 0 || i >= n || t[i] != u':') return false;
    ++i;
    if (digits(2) != 2) return false;
    if (i < n && t[i] == u':') {
        ++i;
        if (digits(2) != 2) return false;
    }
    const QString rest = t.mid(i).trimmed().toLower();
    return rest.isEmpty() || rest == u"am" || rest == u"pm";
}

// A unit's text in a cell ("mg/L", "µg/l", "mg N/L", "UEQ/L", "uS/cm", "NTU").
bool is_unit_cell(const QString& t)
{
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const char16_t* unit : units_row_words()) out.insert(QString::fromUtf16(unit));
        return out;
    }();
    if (t.isEmpty() || t.size() > 24) return false;
    QString key;
    for (const QChar c : t)
        if (!c.isSpace() && c != u'(' && c != u')' && c != u'[' && c != u']') key.append(c.toLower());
    if (key.isEmpty() || key.front().isDigit()) return false;
    if (words.contains(key)) return true;
    // Every other unit the import converts is a quotient or a per cent ("mg N/L",
    // "µg/g dry", "wt%"): a word without either ("basalt") is asked of no pattern.
    if (!t.contains(u'/') && !t.contains(u'%')) return false;
    return is_unit_text(t);
}

// Whether some word of a text (a run of its letters) names chemistry as the tables know
// it: an alias's key, an element's name or symbol, a species its basis names ("Cálcio
// Total", "NITRATE_N", "Nitrogen, ammonia", "AMMONIA_N", "Fe"). A text none of whose
// words does names no chemistry, and is asked of no header reading.
bool may_name_chemistry(const QString& text)
{
    static const QSet<QString>& species = *[] {
        auto* out = new QSet<QString>;
        for (const std::vector<NamedBasis>* table : {&species_as_their_ion(), &names_with_their_basis()})
            for (const NamedBasis& named : *table) out->insert(key_of(QString::fromUtf16(named.name)));
        for (const char16_t* ion : ions_given_as_an_element()) out->insert(key_of(QString::fromUtf16(ion)));
        return out;
    }();
    const auto names = [&](const QString& word) {
        if (word.isEmpty()) return false;
        if (detail::alias_keys().contains(word) || species.contains(word)) return true;
        if (word.size() <= 2) return is_element_symbol(word.left(1).toUpper() + word.mid(1));
        return element_name_alone(word).has_value();
    };
    QString letters;
    for (const QChar c : folded(text)) {
        if (c.isLetter()) {
            letters.append(c);
            continue;
        }
        if (names(letters)) return true;
        letters.clear();
    }
    return names(letters);
}

// How many of a column's texts, each headed with its unit, name chemistry as a header
// would: a variable (no modal mineral: "Nepheline" is a host's mineral), or an element.
QSet<QString> chemistry_named(const QStringList& texts)
{
    QStringList headers;
    for (const QString& text : texts)
        if (may_name_chemistry(text)) headers.append(text);
    if (headers.isEmpty()) return {};
    const ColumnMap map = detect_columns(headers);
    QSet<QString> named;
    for (const auto& [canonical, header] : map.chemistry)
        if (!detail::is_modal_mineral(canonical)) named.insert(header);
    for (const auto& [canonical, more] : map.chemistry_alternatives)
        if (!detail::is_modal_mineral(canonical))
            for (const QString& header : more) named.insert(header);
    for (const ColumnKeptApart& column : map.kept_apart)
        if (!detail::is_modal_mineral(column.variable)) named.insert(column.header);
    for (const QString& header : headers)
        if (!named.contains(header) && element_header(header)) named.insert(header);
    return named;
}

// The codes of a qualifier's cell, each alone or among others ("S;ND", "J, B").
LongTableQualifier qualifier_of(const QString& text)
{
    const RoleWords& w = role_words();
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 24) return LongTableQualifier::none;
    const QString upper = t.toUpper();
    const auto one = [&](const QString& code) {
        if (w.below.contains(code)) return LongTableQualifier::below;
        if (w.above.contains(code)) return LongTableQualifier::above;
        if (w.estimated.contains(code)) return LongTableQualifier::estimated;
        if (w.equal.contains(code)) return LongTableQualifier::equal;
        if (w.flags.contains(code)) return LongTableQualifier::flag;
        return LongTableQualifier::none;
    };
    if (const LongTableQualifier alone = one(upper); alone != LongTableQualifier::none) return alone;
    // Several codes: the strongest says what the figure is.
    LongTableQualifier strongest = LongTableQualifier::none;
    const auto rank = [](LongTableQualifier q) {
        switch (q) {
        case LongTableQualifier::below: return 5;
        case LongTableQualifier::above: return 4;
        case LongTableQualifier::estimated: return 3;
        case LongTableQualifier::equal: return 2;
        case LongTableQualifier::flag: return 1;
        case LongTableQualifier::none: return 0;
        }
        return 0;
    };
    qsizetype codes = 0;
    QString code;
    const auto take = [&] {
        if (code.isEmpty()) return true;
        const LongTableQualifier q = one(std::exchange(code, QString()));
        if (q == LongTableQualifier::none) return false;
        ++codes;
        if (rank(q) > rank(strongest)) strongest = q;
        return true;
    };
    for (const QChar c : upper) {
        if (c == u';' || c == u',' || c == u' ' || c == u'/' || c == u'+') {
            if (!take()) return LongTableQualifier::none;
        } else {
            code.append(c);
        }
    }
    if (!take() || codes < 2) return LongTableQualifier::none;
    return strongest;
}

bool says_not_detected(const QString& text)
{
    const QString t = folded(text.trimmed());
    if (t.size() < 4) return false;
    for (const QString& words : role_words().not_detected)
        if (t.contains(words)) return true;
    return false;
}

// What a column's cells hold over the records read.
struct Profile {
    int lines = 0;       // the records read
    int filled = 0;      // cells that are not empty and no mark of no value
    int marked = 0;      // marks of no value ("NA", "n.d.")
    int figures = 0;     // a figure, or one written as a limit ("<0.5")
    int dates = 0;
    int times = 0;
    int units = 0;
    int texts = 0;       // cells with a letter that are no date, time or unit
    int qualifiers = 0;  // cells of qualifier codes, marks among them ("ND")
    int below = 0;       // of those, codes below or above the figure
    int estimated = 0;   // of those, codes of an estimated figure
    int marked_codes = 0;  // of those, marks of no value too ("ND")
    int fractions = 0;
    int not_detected = 0;
    QHash<QString, int> counts;  // the distinct texts, up to kDistinctKept of them
    bool capped = false;
    int distinct() const { return static_cast<int>(counts.size()); }
    bool constant() const { return counts.size() == 1 && !capped; }
    double share(int part) const { return filled > 0 ? static_cast<double>(part) / filled : 0.0; }
};

struct Cells {
    const QStringList& header;
    std::vector<std::size_t> rows;  // the records read
    const LongTableRecords& records;
    std::vector<QString> texts;  // rows × columns, trimmed
    qsizetype width = 0;
    const QString& cell(std::size_t line, qsizetype column) const
    {
        return texts[line * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)];
    }
};

void read_profile(const Cells& cells, qsizetype column, Profile& p)
{
    p.lines = static_cast<int>(cells.rows.size());
    QHash<QString, int> kinds_beyond;  // not kept: read per cell
    for (std::size_t line = 0; line < cells.rows.size(); ++line) {
        const QString& text = cells.cell(line, column);
        if (text.isEmpty()) continue;
        auto found = p.counts.find(text);
        if (found != p.counts.end()) {
            ++*found;
        } else if (p.counts.size() < kDistinctKept) {
            p.counts.insert(text, 1);
        } else {
            p.capped = true;
            // Beyond the texts kept, what a cell is by its cheap marks alone.
            if (reads_as_missing_value(text)) ++p.marked;
            else {
                ++p.filled;
                if (is_figure(text) || is_limit(text)) ++p.figures;
                else if (is_date(text)) ++p.dates;
                else ++p.texts;
            }
        }
    }
    const RoleWords& w = role_words();
    for (auto it = p.counts.constBegin(); it != p.counts.constEnd(); ++it) {
        const QString& text = it.key();
        const int n = it.value();
        const LongTableQualifier code = qualifier_of(text);
        if (code != LongTableQualifier::none) {
            p.qualifiers += n;
            if (code == LongTableQualifier::below || code == LongTableQualifier::above) p.below += n;
            if (code == LongTableQualifier::estimated) p.estimated += n;
        }
        if (says_not_detected(text)) p.not_detected += n;
        if (reads_as_missing_value(text)) {
            p.marked += n;
            if (code != LongTableQualifier::none) p.marked_codes += n;
            continue;
        }
        p.filled += n;
        if (is_figure(text) || is_limit(text)) {
            p.figures += n;
            continue;
        }
        if (is_date(text)) {
            p.dates += n;
            continue;
        }
        if (is_time(text)) {
            p.times += n;
            continue;
        }
        if (is_unit_cell(text)) p.units += n;
        else if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); })) p.texts += n;
        if (w.fraction_words.contains(folded(text))) p.fractions += n;
    }
}

// A header's matching key and words, and which roles they name.
struct HeaderWords {
    QString key;
    QStringList words;
};

struct Reading {
    const QStringList& header;
    std::vector<HeaderWords> words;
    std::vector<Profile> profiles;
    const Cells& cells;
    bool names(qsizetype c, const QSet<QString>& keys) const { return keys.contains(words[static_cast<std::size_t>(c)].key); }
    bool has_word(qsizetype c, const QSet<QString>& set) const
    {
        return any_word_in(words[static_cast<std::size_t>(c)].words, set);
    }
};

// The records read, evenly over the table: runs of `run` records side by side, so that
// a table sorted by its parameter still shows a parameter on several lines of a run.
std::vector<std::size_t> rows_read(std::size_t rows, std::size_t most, std::size_t run = 1)
{
    std::vector<std::size_t> out;
    if (rows <= most) {
        out.resize(rows);
        for (std::size_t r = 0; r < rows; ++r) out[r] = r;
        return out;
    }
    out.reserve(most);
    const std::size_t runs = std::max<std::size_t>(1, most / run);
    for (std::size_t k = 0; k < runs; ++k) {
        const std::size_t from = static_cast<std::size_t>(static_cast<double>(k) * static_cast<double>(rows) / runs);
        for (std::size_t r = from; r < from + run && r < rows && out.size() < most; ++r) out.push_back(r);
    }
    return out;
}

// How the lines group under some columns (with the parameter and its fraction): how
// many groups, and the share of lines that give a parameter their group already gave.
struct Grouping {
    int groups = 0;
    double repeats = 1.0;
};

// `filled`: only the lines that give every one of those columns (a laboratory slip's,
// beside the field readings that have none).
Grouping grouping_of(const Cells& cells, const std::vector<qsizetype>& columns, qsizetype parameter,
                     qsizetype fraction, bool filled = false)
{
    QSet<QString> seen;
    QSet<QString> groups;
    int lines = 0;
    int repeated = 0;
    const QChar unit(0x1f);
    for (std::size_t line = 0; line < cells.rows.size(); ++line) {
        const QString& what = cells.cell(line, parameter);
        if (what.isEmpty()) continue;
        QString group;
        bool empty = false;
        for (const qsizetype c : columns) {
            const QString& value = cells.cell(line, c);
            empty = empty || value.isEmpty();
            group += value;
            group += unit;
        }
        if (filled && empty) continue;
        ++lines;
        QString key = group + what;
        if (fraction >= 0) key += unit + cells.cell(line, fraction);
        if (seen.contains(key)) ++repeated;
        else seen.insert(key);
        groups.insert(group);
    }
    Grouping g;
    g.groups = static_cast<int>(groups.size());
    g.repeats = lines > 0 ? static_cast<double>(repeated) / lines : 1.0;
    return g;
}

// Whether the values of a column repeat across the dates: some value stands on lines of
// two dates at least.
bool repeats_across(const Cells& cells, qsizetype column, qsizetype date)
{
    QHash<QString, QString> date_of;
    for (std::size_t line = 0; line < cells.rows.size(); ++line) {
        const QString& value = cells.cell(line, column);
        const QString& when = cells.cell(line, date);
        if (value.isEmpty() || when.isEmpty()) continue;
        const auto known = date_of.constFind(value);
        if (known == date_of.constEnd()) date_of.insert(value, when);
        else if (*known != when) return true;
    }
    return false;
}

// Whether some column may be the parameter, looked at on a few records read evenly over
// the table: texts, some of which name chemistry with the unit beside them. Cheap, so
// that any other table is told at once.
bool may_hold_parameters(const QStringList& header, const LongTableRecords& records, std::size_t most)
{
    // A header that names its parameter's and its result's columns is such a table's,
    // whatever parameters its lines give: the builder says none of them is chemistry.
    if (names_long_table_columns(header)) return true;
    // Spread over the table, so that its parameters are seen whichever way its lines
    // are sorted, and two runs of lines side by side, where a parameter sorted on is seen
    // again.
    constexpr std::size_t kRecordsGlanced = 32;
    constexpr std::size_t kRun = 16;
    std::vector<std::size_t> rows = rows_read(records.rows, std::min(most, kRecordsGlanced));
    if (records.rows > kRecordsGlanced && most > kRecordsGlanced)
        for (const std::size_t from : {std::size_t{0}, records.rows / 2})
            for (std::size_t r = from; r < from + kRun && r < records.rows; ++r)
                if (std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
    const qsizetype width = header.size();
    const ParameterWords& w = parameter_words();
    struct Column {
        QStringList texts;  // a line's text, empty where the cell is
        int given = 0;
        int letters = 0;
        QSet<QString> distinct;
    };
    std::vector<Column> columns(static_cast<std::size_t>(width));
    for (const std::size_t row : rows)
        for (qsizetype c = 0; c < width; ++c) {
            Column& column = columns[static_cast<std::size_t>(c)];
            QString text = trim_text(records.text(row, c));
            if (!text.isEmpty()) {
                ++column.given;
                if (std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.isLetter(); })) ++column.letters;
                column.distinct.insert(text);
            }
            column.texts.append(std::move(text));
        }
    const int lines = static_cast<int>(rows.size());
    std::vector<qsizetype> candidates;
    std::vector<qsizetype> units;
    for (qsizetype c = 0; c < width; ++c) {
        const Column& column = columns[static_cast<std::size_t>(c)];
        if (column.given * 2 < lines || column.letters * 10 < column.given * 6) continue;
        int unit_texts = 0;
        for (const QString& text : column.texts)
            if (!text.isEmpty() && is_unit_cell(text)) ++unit_texts;
        if (unit_texts * 10 >= column.given * 6) {
            units.push_back(c);
            continue;
        }
        // Texts that repeat, or a column its header names the parameter: a wide table's
        // names, each once, are asked nothing more.
        const QString key = key_of(trim_text(header[c]));
        const bool named = w.analyte.contains(key) || w.analyte_last.contains(key);
        if (named || static_cast<int>(column.distinct.size()) < column.given) candidates.push_back(c);
    }
    for (const qsizetype c : candidates) {
        qsizetype unit = -1;
        for (const qsizetype u : units)
            if (unit < 0 || std::abs(u - c) < std::abs(unit - c)) unit = u;
        QStringList made;
        QSet<QString> seen;
        const Column& column = columns[static_cast<std::size_t>(c)];
        for (qsizetype line = 0; line < column.texts.size(); ++line) {
            const QString& what = column.texts[line];
            if (what.isEmpty() || seen.contains(what)) continue;
            seen.insert(what);
            const QString u = unit >= 0 ? columns[static_cast<std::size_t>(unit)].texts[line] : QString();
            if (const std::optional<QString> h = detail::long_table_header(what, u)) made.append(*h);
        }
        if (!chemistry_named(made).isEmpty()) return true;
    }
    return false;
}

// Whether a column's values stand one for one with the groups of some columns: each
// value on the lines of one group, each group's lines of one value.
bool names_the_groups(const Cells& cells, qsizetype column, const std::vector<qsizetype>& key)
{
    QHash<QString, QString> group_of;
    QHash<QString, QString> value_of;
    const QChar unit(0x1f);
    for (std::size_t line = 0; line < cells.rows.size(); ++line) {
        const QString& value = cells.cell(line, column);
        if (value.isEmpty()) continue;
        QString group;
        for (const qsizetype c : key) {
            group += cells.cell(line, c);
            group += unit;
        }
        const auto known = group_of.constFind(value);
        if (known == group_of.constEnd()) group_of.insert(value, group);
        else if (*known != group) return false;
        const auto named = value_of.constFind(group);
        if (named == value_of.constEnd()) value_of.insert(group, value);
        else if (*named != value) return false;
    }
    return group_of.size() >= 2;
}

std::optional<LongTableColumns> read_layout(const QStringList& header, const LongTableRecords& records,
                                            std::size_t most)
{
    const qsizetype width = header.size();
    if (width < 3 || width > kMostColumns || records.rows < 2 || !records.text) return std::nullopt;
    // A header names its columns in words: a line of three names at least, and of
    // figures in a quarter of its cells at most (a record's).
    {
        qsizetype named = 0;
        qsizetype figures = 0;
        for (const QString& text : header) {
            const QString t = trim_text(text);
            if (t.isEmpty()) continue;
            ++named;
            if (is_figure(t) || is_limit(t)) ++figures;
        }
        if (named < 3 || figures * 4 > named) return std::nullopt;
    }
    // A header that names two chemistry variables by their aliases is a wide table's, told
    // by the keys every reading of a header keeps before any cell is read.
    {
        int chemistry = 0;
        for (const QString& text : header) {
            const auto variable = detail::chemistry_of_key().constFind(normalize_column(trim_text(text)));
            if (variable != detail::chemistry_of_key().constEnd() && !detail::is_modal_mineral(*variable)
                && ++chemistry >= 2)
                return std::nullopt;
        }
    }
    if (!may_hold_parameters(header, records, most)) return std::nullopt;
    constexpr std::size_t kRun = 64;
    Cells cells{header, rows_read(records.rows, most, kRun), records, {}, width};
    cells.texts.reserve(cells.rows.size() * static_cast<std::size_t>(width));
    for (const std::size_t row : cells.rows)
        for (qsizetype c = 0; c < width; ++c) cells.texts.push_back(trim_text(records.text(row, c)));
    const int lines = static_cast<int>(cells.rows.size());
    const RoleWords& w = role_words();
    Reading reading{header, {}, std::vector<Profile>(static_cast<std::size_t>(width)), cells};
    reading.words.reserve(static_cast<std::size_t>(width));
    for (const QString& h : header) reading.words.push_back({key_of(trim_text(h)), words_of(h)});
    for (qsizetype c = 0; c < width; ++c) read_profile(cells, c, reading.profiles[static_cast<std::size_t>(c)]);
    const auto profile = [&](qsizetype c) -> const Profile& { return reading.profiles[static_cast<std::size_t>(c)]; };
    const auto headed = [&](qsizetype c) { return !trim_text(header[c]).isEmpty(); };
    const auto distance = [](qsizetype a, qsizetype b) {
        // Right of it first at the same distance.
        return 2 * std::abs(a - b) + (a < b ? 1 : 0);
    };

    // The columns of unit texts and of qualifier codes.
    std::vector<qsizetype> unit_columns;
    std::vector<qsizetype> qualifier_columns;
    for (qsizetype c = 0; c < width; ++c) {
        const Profile& p = profile(c);
        if (!headed(c)) continue;
        if (p.filled > 0 && p.share(p.units) >= 0.6) unit_columns.push_back(c);
        const int coded = p.qualifiers;
        // Over the cells that say something: a mark of no value ("NA") beside the codes
        // says nothing, unless it is a code itself ("ND").
        const int given = p.filled + p.marked_codes;
        if (given > 0 && coded * 10 >= given * 9 && p.below + p.estimated > 0 && p.distinct() <= 32 && p.figures == 0)
            qualifier_columns.push_back(c);
    }
    const auto is_unit_column = [&](qsizetype c) {
        return std::find(unit_columns.begin(), unit_columns.end(), c) != unit_columns.end();
    };
    const auto is_qualifier_column = [&](qsizetype c) {
        return std::find(qualifier_columns.begin(), qualifier_columns.end(), c) != qualifier_columns.end();
    };

    // The parameter: texts that repeat (or a column its header names so) and that name
    // chemistry, read with the unit beside each.
    qsizetype parameter = -1;
    int parameter_chemistry = 0;
    bool parameter_named = false;
    qsizetype named_parameter = -1;
    QSet<QString> chemistry_texts;  // the parameter's texts that name chemistry
    for (qsizetype c = 0; c < width; ++c) {
        const Profile& p = profile(c);
        if (!headed(c) || is_unit_column(c) || is_qualifier_column(c)) continue;
        if (p.filled < lines / 2 || p.share(p.texts) < 0.6 || p.share(p.fractions) >= 0.6) continue;
        const bool named = reading.names(c, w.analyte) || reading.names(c, w.analyte_last);
        if (named && named_parameter < 0) named_parameter = c;
        const bool repeats = p.capped || p.distinct() < p.filled;
        if (!repeats && !named) continue;
        // Each distinct text with the unit of its first line.
        qsizetype unit = -1;
        for (const qsizetype u : unit_columns)
            if (unit < 0 || std::abs(u - c) < std::abs(unit - c)) unit = u;
        QHash<QString, QString> text_of;  // the header made of each text
        QStringList made;
        for (std::size_t line = 0; line < cells.rows.size() && made.size() < 512; ++line) {
            const QString& what = cells.cell(line, c);
            if (what.isEmpty() || text_of.contains(what)) continue;
            const QString u = unit >= 0 ? cells.cell(line, unit) : QString();
            const std::optional<QString> h = detail::long_table_header(what, u);
            text_of.insert(what, h.value_or(QString()));
            if (h) made.append(*h);
        }
        const QSet<QString> named_chemistry = chemistry_named(made);
        const int chemistry = static_cast<int>(named_chemistry.size());
        if (chemistry == 0) continue;
        // The header's word first (an agency's full name of what was measured, with its
        // fraction and basis, before its short one), then the most chemistry.
        const bool better = parameter < 0 || (named && !parameter_named)
                            || (named == parameter_named && chemistry > parameter_chemistry);
        if (better) {
            parameter = c;
            parameter_chemistry = chemistry;
            parameter_named = named;
            chemistry_texts.clear();
            for (auto it = text_of.constBegin(); it != text_of.constEnd(); ++it)
                if (named_chemistry.contains(*it)) chemistry_texts.insert(it.key());
        }
    }
    // Parameters of which none names chemistry are a table of one result per line only
    // where its header names the parameter and the result: read so, it imports nothing
    // and says why.
    const bool none_chemistry = parameter < 0;
    if (none_chemistry) {
        parameter = named_parameter;
        parameter_named = true;
    }
    if (parameter < 0) return std::nullopt;
    // A table whose header names two chemistry variables or elements across is a wide
    // table, whatever a column of texts beside them names.
    if (detail::long_table_chemistry(header).size() >= 2) return std::nullopt;

    // The lines of each parameter, for the columns the parameter decides (a limit, a
    // code of the parameter).
    const auto constant_by_parameter = [&](qsizetype c) {
        QHash<QString, QString> value_of;
        QHash<QString, int> lines_of;
        QSet<QString> varies;
        for (std::size_t line = 0; line < cells.rows.size(); ++line) {
            const QString& what = cells.cell(line, parameter);
            const QString& value = cells.cell(line, c);
            if (what.isEmpty() || value.isEmpty()) continue;
            ++lines_of[what];
            const auto known = value_of.constFind(what);
            if (known == value_of.constEnd()) value_of.insert(what, value);
            else if (*known != value) varies.insert(what);
        }
        int judged = 0;
        int constant = 0;
        for (auto it = lines_of.constBegin(); it != lines_of.constEnd(); ++it) {
            if (*it < 3) continue;
            ++judged;
            if (!varies.contains(it.key())) ++constant;
        }
        return judged >= 2 && constant * 10 >= judged * 9;
    };
    const auto other_role = [&](qsizetype c) {
        return reading.names(c, w.limit) || reading.names(c, w.depth) || reading.has_word(c, w.depth_words)
               || reading.names(c, w.site) || reading.names(c, w.sample) || reading.names(c, w.activity)
               || reading.names(c, w.date) || reading.names(c, w.time) || reading.names(c, w.coordinate)
               || reading.names(c, w.limit_unit);
    };
    // The result: the column of figures beside the parameter.
    std::vector<qsizetype> figure_columns;
    for (qsizetype c = 0; c < width; ++c) {
        const Profile& p = profile(c);
        if (c == parameter || !headed(c) || is_qualifier_column(c)) continue;
        if (p.filled == 0 || p.filled + p.marked < lines * 3 / 10) continue;
        if (p.share(p.figures) >= 0.7) figure_columns.push_back(c);
    }
    qsizetype result = -1;
    for (const qsizetype c : figure_columns)
        if (reading.names(c, w.result) && (result < 0 || distance(c, parameter) < distance(result, parameter)))
            result = c;
    const bool result_named = result >= 0;
    // A column of figures that groups the lines, each parameter once a group (a visit's
    // or a laboratory's number), names samples, not results.
    const auto names_groups = [&](qsizetype c) {
        const Grouping g = grouping_of(cells, {c}, parameter, -1);
        return g.repeats <= kRepeatsAllowed && g.groups * 10 < lines * 6;
    };
    // A column whose every line holds a figure of its own is the lines' numbers.
    const auto numbers_lines = [&](qsizetype c) {
        const Profile& p = profile(c);
        return lines >= 32 && (p.capped || p.distinct() == p.filled) && p.filled == lines;
    };
    if (result < 0) {
        // The results are the many figures beside the parameter: a column of few
        // figures over many lines (a batch, a method's code, a count) is none.
        std::vector<qsizetype> results;
        int most = 0;
        for (const qsizetype c : figure_columns) {
            if (other_role(c) || profile(c).constant() || constant_by_parameter(c) || names_groups(c)
                || numbers_lines(c))
                continue;
            results.push_back(c);
            most = std::max(most, profile(c).distinct());
        }
        for (const qsizetype c : results) {
            if (profile(c).distinct() * 2 < most) continue;
            if (result < 0 || distance(c, parameter) < distance(result, parameter)) result = c;
        }
    }
    if (result < 0 || (none_chemistry && !result_named)) return std::nullopt;

    LongTableColumns columns;
    columns.analyte = trim_text(header[parameter]);
    columns.result = trim_text(header[result]);
    if (!parameter_named) columns.by_cells.append(columns.analyte);
    if (!result_named) columns.by_cells.append(columns.result);
    std::vector<qsizetype> taken{parameter, result};
    const auto is_taken = [&](qsizetype c) { return std::find(taken.begin(), taken.end(), c) != taken.end(); };
    const auto take = [&](std::optional<QString>& role, qsizetype c, bool named) {
        role = trim_text(header[c]);
        taken.push_back(c);
        if (!named) columns.by_cells.append(*role);
    };

    // The limit: a column of figures its header names so, on the lines that give one.
    qsizetype limit = -1;
    for (qsizetype c = 0; c < width; ++c) {
        const Profile& p = profile(c);
        if (is_taken(c) || !headed(c) || !reading.names(c, w.limit) || p.filled == 0 || p.share(p.figures) < 0.7)
            continue;
        if (limit < 0 || distance(c, result) < distance(limit, result)) limit = c;
    }
    if (limit >= 0) take(columns.detection_limit, limit, true);

    // The units: the column of unit texts nearest the result.
    qsizetype unit = -1;
    for (const qsizetype c : unit_columns)
        if (!reading.names(c, w.limit_unit) && profile(c).filled >= lines * 3 / 10
            && (unit < 0 || std::abs(c - result) < std::abs(unit - result)))
            unit = c;
    if (unit >= 0) take(columns.unit, unit, reading.names(unit, w.unit));
    // The limit's own unit only where a header says so: a second column of units may be
    // any other figure's (a guideline's, a benchmark's).
    if (limit >= 0) {
        qsizetype limit_unit = -1;
        for (const qsizetype c : unit_columns)
            if (!is_taken(c) && reading.names(c, w.limit_unit)
                && (limit_unit < 0 || std::abs(c - limit) < std::abs(limit_unit - limit)))
                limit_unit = c;
        if (limit_unit >= 0) take(columns.detection_limit_unit, limit_unit, true);
    }

    // The qualifier: of the columns of codes, the one that marks the most figures below
    // or above their limit; its header's words before its place.
    qsizetype qualifier = -1;
    for (const qsizetype c : qualifier_columns) {
        if (is_taken(c)) continue;
        if (qualifier < 0) {
            qualifier = c;
            continue;
        }
        const Profile& a = profile(c);
        const Profile& b = profile(qualifier);
        const bool named_a = reading.names(c, w.qualifier);
        const bool named_b = reading.names(qualifier, w.qualifier);
        if (a.below != b.below) {
            if (a.below > b.below) qualifier = c;
        } else if (named_a != named_b) {
            if (named_a) qualifier = c;
        } else if (std::abs(c - result) < std::abs(qualifier - result)) {
            qualifier = c;
        }
    }
    if (qualifier >= 0) take(columns.qualifier, qualifier, reading.names(qualifier, w.qualifier));

    // The fraction and the detection condition, by their words.
    qsizetype fraction = -1;
    for (qsizetype c = 0; c < width; ++c) {
        if (is_taken(c) || !headed(c)) continue;
        const Profile& p = profile(c);
        const bool named = reading.names(c, w.fraction);
        if (fraction < 0 && p.filled > 0 && p.share(p.fractions) >= (named ? 0.3 : 0.6)) {
            take(columns.fraction, c, named);
            fraction = c;
            continue;
        }
        // A detection condition's words ("Not Detected") are marks of no value too.
        const bool condition_named = reading.names(c, w.condition);
        const int said = p.filled + p.marked;
        if (!columns.detection_condition && said > 0 && p.figures == 0
            && (condition_named ? p.texts + p.not_detected > 0 : p.not_detected * 2 >= said))
            take(columns.detection_condition, c, condition_named);
    }

    // The dates and the times of the visits.
    qsizetype date = -1;
    int date_rank = -1;
    for (qsizetype c = 0; c < width; ++c) {
        const Profile& p = profile(c);
        if (is_taken(c) || !headed(c) || p.filled < lines / 2 || p.share(p.dates) < 0.8) continue;
        // A sampling date is not one date of the whole table (its publication), unless
        // it is the only one a survey of one visit gives.
        const int rank = (reading.names(c, w.date) ? 4 : reading.has_word(c, w.date_words) ? 2 : 0)
                         + (p.constant() ? 0 : 8);
        if (rank > date_rank) {
            date = c;
            date_rank = rank;
        }
    }
    qsizetype time = -1;
    for (qsizetype c = 0; c < width; ++c) {
        const Profile& p = profile(c);
        if (is_taken(c) || c == date || !headed(c) || p.filled < lines / 2 || p.share(p.times) < 0.8) continue;
        if (time < 0 || (reading.names(c, w.time) && !reading.names(time, w.time))) time = c;
    }
    qsizetype depth = -1;
    for (qsizetype c = 0; c < width; ++c) {
        if (is_taken(c) || !headed(c)) continue;
        const Profile& p = profile(c);
        if ((reading.names(c, w.depth) || reading.has_word(c, w.depth_words)) && p.filled > 0
            && p.share(p.figures) >= 0.8) {
            depth = c;
            break;
        }
    }

    // The sample: a column its header names so whose values group the lines, each
    // parameter once a group; else the site with its date; else the column that groups
    // the lines so in the fewest groups.
    // Nor is a column the parameter decides (its group, its method, its code).
    const auto may_name_samples = [&](qsizetype c) {
        const Profile& p = profile(c);
        return !is_taken(c) && c != date && c != time && c != depth && headed(c) && !is_unit_column(c)
               && !is_qualifier_column(c) && p.filled * 10 >= lines * 9 && (p.constant() || !constant_by_parameter(c));
    };
    // Of two groupings, the one whose groups repeat a parameter least, then the one of
    // fewer groups: the coarsest that still gives each parameter once a group.
    const auto groups_better = [](const Grouping& a, const Grouping& b) {
        constexpr double kSame = 0.001;
        if (a.repeats < b.repeats - kSame) return true;
        if (b.repeats < a.repeats - kSame) return false;
        return a.groups < b.groups;
    };
    // Where the header names a role, the cells need only allow it: a laboratory's
    // duplicates and second readings aside, its groups give each parameter once.
    constexpr double kRepeatsOfANamedRole = 0.5;
    // Whether a column gives a name on the lines of chemistry (a laboratory slip's, which
    // the field readings beside it lack; never a mark of no value, "NA" on every line).
    const auto names_the_chemistry = [&](qsizetype c) {
        int chemistry = 0;
        int named = 0;
        for (std::size_t line = 0; line < cells.rows.size(); ++line) {
            const QString& what = cells.cell(line, parameter);
            // Of parameters none of which names chemistry, every line's.
            if (chemistry_texts.isEmpty() ? what.isEmpty() : !chemistry_texts.contains(what)) continue;
            ++chemistry;
            const QString& value = cells.cell(line, c);
            if (!value.isEmpty() && !reads_as_missing_value(value)) ++named;
        }
        return chemistry > 0 && named * 10 >= chemistry * 9;
    };
    qsizetype sample = -1;
    bool sample_named = false;
    for (const QSet<QString>* words : {&w.activity, &w.sample}) {
        for (qsizetype c = 0; c < width && sample < 0; ++c) {
            if (is_taken(c) || c == date || c == time || c == depth || !headed(c) || !reading.names(c, *words)
                || !names_the_chemistry(c))
                continue;
            // A column of one value on every line names no sample where its lines give a
            // parameter twice (a river's name beside its visits); it is the one sample of
            // a table that gives each parameter once.
            const Grouping g = grouping_of(cells, {c}, parameter, fraction, true);
            if (profile(c).constant() && g.repeats > 0) continue;
            if (g.repeats <= kRepeatsOfANamedRole) {
                sample = c;
                sample_named = true;
            }
        }
        if (sample >= 0) break;
    }
    qsizetype site = -1;
    bool site_named = false;
    bool visits = false;
    if (sample < 0 && date >= 0) {
        std::vector<qsizetype> when{date};
        if (time >= 0) when.push_back(time);
        if (depth >= 0) when.push_back(depth);
        Grouping best;
        int best_rank = -1;
        for (qsizetype c = 0; c < width; ++c) {
            if (!may_name_samples(c)) continue;
            const Profile& p = profile(c);
            const int rank = reading.names(c, w.site) ? 2 : reading.has_word(c, w.site_words) ? 1 : 0;
            if (rank == 0 && (p.constant() || !repeats_across(cells, c, date))) continue;
            std::vector<qsizetype> key{c};
            key.insert(key.end(), when.begin(), when.end());
            const Grouping g = grouping_of(cells, key, parameter, fraction);
            if (g.repeats > (rank > 0 ? kRepeatsOfANamedRole : kRepeatsAllowed)) continue;
            if (site < 0 || rank > best_rank || (rank == best_rank && groups_better(g, best))) {
                site = c;
                best_rank = rank;
                best = g;
            }
        }
        if (site >= 0) {
            site_named = best_rank > 0;
            visits = true;
            // A column that names each visit (one value a visit and one visit a value: a
            // survey's visit identifier) is the sample column, where a site was visited
            // again: the visit it names is the site's on that date.
            if (repeats_across(cells, site, date)) {
                std::vector<qsizetype> visit{site};
                visit.insert(visit.end(), when.begin(), when.end());
                for (qsizetype c = 0; c < width && sample < 0; ++c)
                    if (c != site && may_name_samples(c) && !profile(c).constant()
                        && names_the_groups(cells, c, visit)) {
                        sample = c;
                        sample_named = reading.names(c, w.sample) || reading.names(c, w.activity);
                        visits = false;
                        site = -1;
                    }
            }
        } else if (grouping_of(cells, when, parameter, fraction).repeats <= kRepeatsAllowed) {
            // A survey of one site that names none: each date is a visit.
            visits = true;
        }
    }
    if (sample < 0 && !visits) {
        Grouping best;
        for (qsizetype c = 0; c < width; ++c) {
            if (!may_name_samples(c) || profile(c).constant()) continue;
            const Grouping g = grouping_of(cells, {c}, parameter, fraction);
            if (g.repeats > kRepeatsAllowed) continue;
            const bool named = reading.names(c, w.sample) || reading.names(c, w.site) || reading.has_word(c, w.site_words);
            // A sample gives several parameters: a column whose every line is a group of
            // its own names samples only where its header says so and the table gives
            // one analyte (a survey of one analyte by its wells), never where its cells
            // are figures.
            if (g.groups * 2 > lines
                && (!named || profile(c).share(profile(c).figures) >= 0.7 || !profile(parameter).constant()))
                continue;
            if (sample < 0 || groups_better(g, best) || (!groups_better(best, g) && named && !sample_named)) {
                sample = c;
                best = g;
                sample_named = named;
            }
        }
    }
    // Lines that no column groups into samples are one result per line only where the
    // header names its parameter and its result: otherwise its columns of figures are
    // samples of their own (a table turned on its side), or it is no table of results.
    if (sample < 0 && !visits && !(parameter_named && result_named)) return std::nullopt;
    if (sample >= 0) take(columns.sample, sample, sample_named);
    if (visits) {
        if (site >= 0) take(columns.site, site, site_named);
        take(columns.date, date, reading.names(date, w.date) || reading.has_word(date, w.date_words));
        if (time >= 0) take(columns.time, time, reading.names(time, w.time) || reading.has_word(time, w.time_words));
        if (depth >= 0) take(columns.depth, depth, true);
    }
    return columns;
}

}  // namespace

std::optional<LongTableColumns> long_table_layout(const QStringList& header, const LongTableRecords& records)
{
    return read_layout(header, records, kRecordsLooked);
}

std::optional<LongTableColumns> long_table_layout_of_lines(const std::vector<QStringList>& lines, std::size_t from)
{
    if (from >= lines.size()) return std::nullopt;
    std::vector<const QStringList*> below;
    for (std::size_t k = from + 1; k < lines.size() && below.size() < LONG_TABLE_HEADER_RECORDS; ++k)
        if (!lines[k].isEmpty()) below.push_back(&lines[k]);
    LongTableRecords records;
    records.rows = below.size();
    records.text = [&](std::size_t row, qsizetype column) {
        const QStringList& line = *below[row];
        return column < line.size() ? line[column] : QString();
    };
    return read_layout(lines[from], records, LONG_TABLE_HEADER_RECORDS);
}

bool header_names_a_site(const QString& header)
{
    const QString text = trim_text(header);
    if (text.isEmpty() || text.size() > 64) return false;
    const SiteWords& w = site_words();
    return w.site.contains(key_of(text)) || any_word_in(words_of(text), w.site_words);
}

bool names_long_table_columns(const QStringList& header)
{
    if (header.size() > kMostColumns) return false;
    const ParameterWords& w = parameter_words();
    bool parameter = false;
    bool result = false;
    for (const QString& text : header) {
        const QString key = key_of(trim_text(text));
        parameter = parameter || w.analyte.contains(key);
        result = result || w.result.contains(key);
    }
    return parameter && result;
}

QString long_table_warning(const LongTableColumns& columns)
{
    const QString analyte = quoted_text(columns.analyte);
    const QString result = quoted_text(columns.result);
    if (columns.unit && columns.sample)
        return QStringLiteral("The table holds one result per row: column %1 names the analyte, %2 the result, %3 its "
                              "unit and %4 the sample. It is read as it stands, one sample per row; the analytes are "
                              "not made into columns.")
            .arg(analyte, result, quoted_text(*columns.unit), quoted_text(*columns.sample));
    if (columns.sample)
        return QStringLiteral("The table holds one result per row: column %1 names the analyte, %2 the result and %3 "
                              "the sample. It is read as it stands, one sample per row; the analytes are not made "
                              "into columns.")
            .arg(analyte, result, quoted_text(*columns.sample));
    if (columns.unit)
        return QStringLiteral("The table holds one result per row: column %1 names the analyte, %2 the result and %3 "
                              "its unit; no column names the sample. It is read as it stands, one sample per row; the "
                              "analytes are not made into columns.")
            .arg(analyte, result, quoted_text(*columns.unit));
    return QStringLiteral("The table holds one result per row: column %1 names the analyte and %2 the result; no "
                          "column names the sample. It is read as it stands, one sample per row; the analytes are not "
                          "made into columns.")
        .arg(analyte, result);
}

QString long_table_roles_by_cells(const LongTableColumns& columns)
{
    if (columns.by_cells.isEmpty()) return {};
    return QStringLiteral("The header names no role of column(s) %1: what their cells hold tells it (a parameter's "
                          "names, figures, units, a qualifier's codes, dates, sites).")
        .arg(quoted_first(columns.by_cells, 6));
}

LongTableQualifier long_table_qualifier(const QString& cell) { return qualifier_of(cell); }

namespace detail {

std::optional<QString> long_table_header(const QString& parameter, const QString& unit)
{
    const QString name = trim_text(parameter);
    if (name.isEmpty() || reads_as_missing_value(name)) return std::nullopt;
    const QString written = trim_text(unit);
    if (written.isEmpty() || reads_as_missing_value(written)) return name;
    return name + QStringLiteral(" (") + written + u')';
}

std::optional<std::pair<QString, QString>> parameter_and_written_fraction(const QString& parameter)
{
    const QString text = trim_text(parameter);
    if (text.size() < 4 || text.size() > 80) return std::nullopt;
    qsizetype cut = text.size();
    while (cut > 0 && text[cut - 1].isLetter()) --cut;
    if (cut == 0 || cut == text.size()) return std::nullopt;
    const QString word = text.mid(cut);
    if (!role_words().fraction_words.contains(folded(word))) return std::nullopt;
    qsizetype end = cut;
    while (end > 0 && (text[end - 1].isSpace() || text[end - 1] == u',' || text[end - 1] == u'_' || text[end - 1] == u'-'))
        --end;
    if (end == cut || end == 0) return std::nullopt;
    return std::pair{text.left(end), word};
}

QSet<QString> long_table_chemistry(const QStringList& headers)
{
    const ColumnMap map = detect_columns(headers);
    QSet<QString> chemistry;
    for (const auto& [canonical, header] : map.chemistry) chemistry.insert(header);
    for (const auto& [canonical, more] : map.chemistry_alternatives)
        for (const QString& header : more) chemistry.insert(header);
    for (const ColumnKeptApart& column : map.kept_apart) chemistry.insert(column.header);
    for (const QString& header : headers)
        if (!chemistry.contains(header) && element_header(header)) chemistry.insert(header);
    return chemistry;
}

}  // namespace detail

}  // namespace varonite
