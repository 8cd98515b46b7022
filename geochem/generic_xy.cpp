/*
 * Turns the text of a plot variable, such as "La/Nb", "(La/Sm)c", "MgO + CaO" or "FeO(t)/2", into
 * a number for one sample. The text is split by a small grammar whose readers call one another for
 * the names inside it, and every name is brought to one canonical spelling. Text and column names
 * together give a plan, and evaluating the plan reads the values; VariableResolver keeps its plans
 * per column layout, so many samples share one. A failure is a result without a value, mostly with
 * a reason and a flag that sets a bad number apart from an absent one. The last part lists the
 * variables a set of samples can offer.
 */
#include "geochem/generic_xy.h"

#include "core/chemistry_key_run.h"
#include "core/custom_ratios.h"
#include "core/measurements.h"
#include "core/normalization.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "geochem/derived.h"
#include "geochem/total_iron.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace varonite {

// ======================================================================= tables

namespace {

// Each table lists (numerator, denominator) pairs once; the name is written from the
// pair in the form the variable grammar reads back: "La/Nb" or "(La/Sm)c".
std::vector<RatioDefinition> ratio_rows(std::initializer_list<std::pair<const char*, const char*>> pairs,
                                        const char* normalization_suffix = nullptr)
{
    std::vector<RatioDefinition> rows;
    rows.reserve(pairs.size());
    for (const auto& [numerator, denominator] : pairs) {
        const QString num = QString::fromLatin1(numerator);
        const QString den = QString::fromLatin1(denominator);
        const QString quotient = num + u'/' + den;
        // A null suffix marks a plain ratio, so brackets are written only together with the suffix
        // letter.
        const QString name =
            normalization_suffix ? u'(' + quotient + u')' + QLatin1String(normalization_suffix) : quotient;
        rows.push_back({name, num, den});
    }
    return rows;
}

}  // namespace

// Built at the first call and kept until the program ends, so references and pointers to the rows
// stay valid; find_derived_ratio hands out such pointers.
const std::vector<RatioDefinition>& derived_ratios()
{
    static const std::vector<RatioDefinition> rows = ratio_rows({
        {"La", "Nb"}, {"La", "Sm"}, {"Ba", "La"}, {"Ba", "Ta"}, {"La", "Ta"}, {"Nb", "Yb"}, {"Th", "Yb"},
    });
    return rows;
}

// The "c" written into these names is the letter that normalized_ratio_components maps to
// C1_CHONDRITE, so a name from this table resolves without a table of its own.
const std::vector<RatioDefinition>& normalized_c1_ratios()
{
    static const std::vector<RatioDefinition> rows =
        ratio_rows({{"La", "Sm"}, {"Gd", "Yb"}, {"Tb", "Yb"}, {"La", "Yb"}}, "c");
    return rows;
}

// As above with the letter "m", which normalized_ratio_components maps to PRIMITIVE_MANTLE. The
// pair La and Nb stands in the plain table too; the brackets and the suffix keep the two names
// apart.
const std::vector<RatioDefinition>& normalized_pm_ratios()
{
    static const std::vector<RatioDefinition> rows =
        ratio_rows({{"Nb", "Yb"}, {"Th", "Yb"}, {"Ba", "Ta"}, {"La", "Nb"}}, "m");
    return rows;
}

// The order of this list is the order in which available_variables offers the names, and
// derived_by_key builds its lookup from it. A name added to one of the ratio tables appears in
// both without further work.
const QStringList& supported_derived_variables()
{
    static const QStringList names = [] {
        QStringList out = {TOTAL_ALKALIS,  HOLLOCHER_NB_PRIME, HOLLOCHER_NB_PRIME_LA, HOLLOCHER_TH_NB_PRIME,
                           HANSEN_YB_N, HANSEN_LA_YB_N};
        for (const auto* table : {&DERIVED_RATIOS, &NORMALIZED_C1_RATIOS, &NORMALIZED_PM_RATIOS})
            for (const RatioDefinition& row : *table) out << row.name;
        return out;
    }();
    return names;
}

namespace {

// The comparison is exact: "la/nb" is not found until canonical_variable_name has turned it into
// "La/Nb". The result points into the static table and is null for any other name.
const RatioDefinition* find_derived_ratio(const QString& name)
{
    for (const RatioDefinition& row : DERIVED_RATIOS)
        if (row.name == name) return &row;
    return nullptr;
}

// ======================================================================= patterns

// The three expression forms, matched by hand in one pass each (a backtracking
// matcher takes quadratic time on long runs of blanks, and variable texts also come
// from template files). The captures are those of these patterns, with \s the 29
// white-space characters and \d any decimal digit:
//   normalised ratio (on the trimmed text): ^\(\s*([^()/]+?)\s*/\s*([^()/]+?)\s*\)\s*([cCmM])$
//   scalar division:        ^\s*([^+/()]+?)\s*/\s*(NUMBER)\s*$
//   scalar multiplication:  ^\s*([^+*/×()]+?)\s*[*×]\s*(NUMBER)\s*$
//   NUMBER:                 [+]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?

// A lazy group between two runs of blanks captures the piece without its blanks;
// a piece of blanks only leaves its last blank to the group (which must not be empty).
std::optional<QString> group_capture(QStringView piece)
{
    // Nothing at all on one side of an operator, as in "/2", fails the match, whereas a side made
    // of blanks does not.
    if (piece.isEmpty()) return std::nullopt;
    qsizetype begin = 0, end = piece.size();
    while (begin < end && is_white_space(piece[begin].unicode())) ++begin;
    while (end > begin && is_white_space(piece[end - 1].unicode())) --end;
    if (begin == end) return piece.right(1).toString();
    return piece.mid(begin, end - begin).toString();
}

// Takes a whole code point, so a digit that is stored as a surrogate pair counts as well.
bool is_decimal_digit(char32_t c) { return QChar::isDigit(c); }

// The whole text is one NUMBER.
bool is_scalar_number(QStringView text)
{
    // Decoded to code points first so that one index step is one character, whatever its length in
    // UTF-16.
    std::u32string cps;
    CodePointReader reader(text);
    while (reader.has_next()) cps.push_back(reader.next());
    size_t i = 0;
    const size_t n = cps.size();
    // Moves past a run of digits and returns its length, so that a caller can tell an empty run
    // from a real one.
    auto digits = [&] {
        const size_t start = i;
        while (i < n && is_decimal_digit(cps[i])) ++i;
        return i - start;
    };
    // A plus sign is let through but a minus is not, so "-2" fails at the first digit test.
    if (i < n && cps[i] == U'+') ++i;
    // Digits before the point make those after it optional: "2" and "2." both pass.
    if (digits() > 0) {
        if (i < n && cps[i] == U'.') {
            ++i;
            digits();
        }
    } else {
        // Without leading digits the text must be a point followed by at least one digit: ".5"
        // passes, "." does not.
        if (i >= n || cps[i] != U'.') return false;
        ++i;
        if (digits() == 0) return false;
    }
    // An exponent letter must be followed by digits, so "1e" is refused. For "1.5e-3" the index
    // passes "1", ".", "5", "e", "-" and "3" and ends at 6, the length of the text.
    if (i < n && (cps[i] == U'e' || cps[i] == U'E')) {
        ++i;
        if (i < n && (cps[i] == U'+' || cps[i] == U'-')) ++i;
        if (digits() == 0) return false;
    }
    // Whatever is left over, such as the "x" of "2x", makes the whole text no number.
    return i == n;
}

// Works inwards from both ends: opening bracket, suffix letter, closing bracket, then the single
// slash between them. The caller passes trimmed text, because the bracket has to be the first
// character. Each piece comes back without its outer blanks, and the suffix in the case it was
// written in.
std::optional<std::array<QString, 3>> match_normalized_ratio(QStringView text)
{
    const qsizetype n = text.size();
    if (n < 2 || text[0] != u'(') return std::nullopt;
    const QChar suffix = text[n - 1];
    if (!(suffix == u'c' || suffix == u'C' || suffix == u'm' || suffix == u'M')) return std::nullopt;
    // Steps back over blanks between the closing bracket and the suffix, so "(La/Sm) c" matches
    // too.
    qsizetype close = n - 2;
    while (close > 0 && is_white_space(text[close].unicode())) --close;
    if (close < 1 || text[close] != u')') return std::nullopt;
    // For "(La/Sm)c" the length is 8 and close is 6, so five characters are taken from position 1:
    // "La/Sm".
    const QStringView inner = text.mid(1, close - 1);
    qsizetype slash = -1;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // An inner bracket ends the match, so a name such as "FeO(t)" cannot be a side of a
        // normalised ratio.
        if (c == u'(' || c == u')') return std::nullopt;
        if (c == u'/') {
            // A second slash is refused, since there would be no telling where the numerator ends.
            if (slash >= 0) return std::nullopt;
            slash = i;
        }
    }
    if (slash < 0) return std::nullopt;
    const auto numerator = group_capture(inner.left(slash));
    const auto denominator = group_capture(inner.mid(slash + 1));
    if (!numerator || !denominator) return std::nullopt;
    return std::array<QString, 3>{*numerator, *denominator, QString(suffix)};
}

// Splits at the one operator character; the name side must hold none of `forbidden`.
std::optional<std::array<QString, 2>> match_scalar(QStringView text, QStringView operators, QStringView forbidden)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (operators.contains(c)) {
            // A second operator, as in "La/2/3", fails the match rather than being split at the
            // first or the last one.
            if (at >= 0) return std::nullopt;
            at = i;
        } else if (forbidden.contains(c) && at < 0) {
            // The forbidden characters count on the name side only. The number may hold a plus in
            // its exponent, as in "La/1e+3", and is_scalar_number judges that side below.
            return std::nullopt;
        }
    }
    if (at < 0) return std::nullopt;
    const auto name = group_capture(text.left(at));
    if (!name) return std::nullopt;
    // Trimmed here because is_scalar_number accepts no blanks.
    const QString number = trim_text(text.mid(at + 1));
    if (!is_scalar_number(number)) return std::nullopt;
    return std::array<QString, 2>{*name, number};
}

// True as soon as one of the characters occurs in the text; an empty character list gives false.
bool contains_any(const QString& text, QStringView characters)
{
    for (QChar c : characters)
        if (text.contains(c)) return true;
    return false;
}

// Six significant digits in general notation ("3", "0.5", "1e+06", "3.14159").
QString number_label(double value) { return format_general(value, 6); }

// Turns a matched number into a usable scalar. It must be finite and above zero, so that a later
// division by it cannot be a division by zero. "0" passes the pattern but yields no value here,
// and the caller then treats the text as not being a scalar expression.
std::optional<double> read_scalar(const QString& text)
{
    // The text arrives trimmed and matched, so the parser is held to the same strict form instead
    // of its wider one.
    NumberTextOptions options;
    options.allow_surrounding_white_space = false;
    options.allow_underscores = false;
    options.allow_non_finite = false;
    const auto value = parse_number_text(text, options);
    if (!value || !std::isfinite(*value) || *value <= 0.0) return std::nullopt;
    return value;
}

// Empty pieces are kept, so "La/" gives "La" and an empty text, and "La//Nb" gives three pieces.
// Callers rely on this to refuse incomplete expressions by count and by emptiness.
QStringList split_trimmed(const QString& text, QChar separator)
{
    QStringList pieces = trim_text(text).split(separator);
    for (QString& piece : pieces) piece = trim_text(piece);
    return pieces;
}

// Derived names by comparison key.
const QHash<QString, QString>& derived_by_key()
{
    // Keys fold case and drop blanks, so "la / nb" and "La/Nb" both lead to "La/Nb". Should two
    // names share a key, the later one in the list would replace the earlier.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> out;
        for (const QString& name : SUPPORTED_DERIVED_VARIABLES) out.insert(normalized_variable_key(name), name);
        return out;
    }();
    return table;
}

}  // namespace

namespace detail {

ExpressionCaptures expression_captures(const QString& text)
{
    ExpressionCaptures out;
    // Trimmed for this form only, since its match wants the bracket first; match_scalar trims the
    // two sides of its operator itself.
    out.normalized_ratio = match_normalized_ratio(trim_text(text));
    // The division side holds no '/', '+' or bracket; the divisor text none either.
    out.scalar_division = match_scalar(text, u"/", u"+()");
    // No '/' anywhere: neither the source nor the number may hold one.
    if (!text.contains(u'/')) out.scalar_multiplication = match_scalar(text, u"*\u00d7", u"+()");
    return out;
}

}  // namespace detail

namespace {

// The captures depend on the text alone, so each thread keeps the latest texts':
// resolving one variable for many samples matches its pieces once. Returned as a
// copy: the callers recurse, and a later insertion may move the cached entries.
detail::ExpressionCaptures pattern_captures(const QString& text)
{
    // One cache per thread needs no lock.
    thread_local QHash<QString, detail::ExpressionCaptures> cache;
    if (auto it = cache.constFind(text); it != cache.cend()) return *it;
    if (cache.size() >= 4096) cache.clear();  // bounded: a handful of texts is the usual working set
    return *cache.insert(text, detail::expression_captures(text));
}

}  // namespace

// ======================================================================= grammar

namespace {

// normalized_variable_key(name) == key, without building the key for the usual
// plain-ASCII column names.
bool has_key(const QString& name, const QString& key)
{
    // The rules below must stay in step with the plain-ASCII path of normalized_variable_key, or a
    // column would be found by one and not by the other.
    const QChar* k = key.constData();
    const qsizetype key_size = key.size();
    qsizetype j = 0;
    for (QChar c : name) {
        char16_t u = c.unicode();
        // From the first character beyond ASCII on, folding can change the length of a text, so
        // the full key is built and compared instead.
        if (u >= 0x80) return normalized_variable_key(name) == key;
        // Blanks are skipped without advancing in the key, which holds none: the name "Na 2O"
        // matches the key "na2o".
        if (is_white_space(u)) continue;
        // The plain apostrophe is stored in keys as the prime character, so it is changed before
        // the comparison.
        if (u == u'\'') u = 0x2032;
        else if (u >= u'A' && u <= u'Z') u = char16_t(u + 32);
        // Folding maps each character on its own, so an ASCII mismatch settles it.
        if (j >= key_size || k[j].unicode() != u) return false;
        ++j;
    }
    // The name is used up; it matches only if the key is too, otherwise "Na" would match "na2o".
    return j == key_size;
}

}  // namespace

// Gives the text under which two spellings of a variable count as the same: case folded, blanks
// dropped wherever they stand, and apostrophes written as the prime character. "( La / Sm ) C"
// becomes "(la/sm)c". The key is for comparing, not for showing; canonical_variable_name leads
// back to a readable spelling.
QString normalized_variable_key(const QString& variable)
{
    constexpr char16_t prime = 0x2032;
    bool ascii = true;
    for (QChar c : variable)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    QString out;
    // Plain ASCII is the usual case and can be folded one character at a time, without the general
    // case folding used below.
    if (ascii) {
        out.reserve(variable.size());
        for (QChar c : variable) {
            const char16_t u = c.unicode();
            if (u == u'\'')
                out += QChar(prime);
            else if (is_white_space(u))
                continue;
            else if (u >= u'A' && u <= u'Z')
                out += QChar(char16_t(u + 32));
            else
                out += c;
        }
        return out;
    }
    QString text = variable;
    // Both the plain apostrophe and the typographic one become the prime before folding, so that
    // the three spellings of a primed name share one key.
    text.replace(QChar(u'\''), QChar(prime));
    text.replace(QChar(char16_t(0x2019)), QChar(prime));
    const QString folded = casefold(trim_text(text));
    out.reserve(folded.size());
    CodePointReader reader(folded);
    // Read by code point, because the blank test has to see a whole character and not half of a
    // surrogate pair.
    while (reader.has_next()) {
        const char32_t c = reader.next();
        if (is_white_space(c)) continue;
        // A character beyond the 16-bit range has to be written back as its two halves.
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

// Finds the one spelling for a variable by trying, in order, the derived names, a normalised
// ratio, a scalar division, a scalar multiplication, a plain ratio, the sample's own columns and a
// sum. The component readers call back into this method for the names inside an expression, each
// time with a shorter piece, so the recursion ends. With a null sample the columns are not
// consulted and an unlisted name keeps its spelling.
QString canonical_variable_name(const QString& variable, const Sample* sample)
{
    const QString key = normalized_variable_key(variable);
    if (auto it = derived_by_key().constFind(key); it != derived_by_key().cend()) return *it;
    if (const auto n = normalized_ratio_components(variable, sample))
        return u'(' + n->numerator + u'/' + n->denominator + u')' + n->suffix;
    if (const auto d = scalar_division_components(variable, sample)) return d->label;
    if (const auto m = scalar_multiplication_components(variable, sample)) return m->label;
    // With columns "Rb" and "Sr", the text "rb / sr" is cut into "rb" and "sr", each side is
    // looked up, and "Rb/Sr" comes back. A text with two slashes or an empty side falls through to
    // the steps below.
    if (variable.contains(u'/')) {
        const QStringList pieces = split_trimmed(variable, u'/');
        if (pieces.size() == 2 && !pieces[0].isEmpty() && !pieces[1].isEmpty())
            return canonical_variable_name(pieces[0], sample) + u'/' + canonical_variable_name(pieces[1], sample);
    }
    // The first column in stored order whose key agrees wins, and its stored spelling is returned,
    // so the result can be used directly to read the value.
    if (sample) {
        for (const auto& [name, value] : sample->chemistry)
            if (has_key(name, key)) return name;
    }
    // Sums come after the columns so that a column whose own name holds a plus keeps its stored
    // spelling and is not taken apart.
    if (const auto terms = generic_sum_components(variable, sample)) return terms->join(QStringLiteral(" + "));
    // An unknown name is no error here; it comes back trimmed, and reading its value later finds
    // nothing.
    return trim_text(variable);
}

// Splits a sum into canonical terms, or gives none when the text is not a pure sum. Repeated terms
// are kept, so "MgO + MgO" counts the value twice.
std::optional<QStringList> generic_sum_components(const QString& variable, const Sample* sample)
{
    const QString text = trim_text(variable);
    // Total iron is a name like any other in a sum ("FeO(t) + MgO"), brackets and all.
    if (!text.contains(u'+') || contains_any(QString(text).remove(QStringLiteral("FeO(t)")), u"/*\u00d7()"))
        return std::nullopt;
    const QStringList pieces = split_trimmed(text, u'+');
    QStringList terms;
    for (const QString& piece : pieces) {
        // One empty term, as in "MgO + " or "MgO ++ CaO", refuses the whole text, so that no term
        // is silently dropped.
        if (piece.isEmpty()) return std::nullopt;
        terms << canonical_variable_name(piece, sample);
    }
    return terms;
}

// Reads "name / number": "la / 2.0" on a sample with a column "La" gives the name "La", the scalar
// 2 and the label "La/2". The label shortens the number to six significant digits, while the
// scalar keeps its full value.
std::optional<ScalarComponents> scalar_division_components(const QString& variable, const Sample* sample)
{
    const auto match = pattern_captures(variable).scalar_division;
    if (!match) return std::nullopt;
    const auto divisor = read_scalar((*match)[1]);
    if (!divisor) return std::nullopt;
    const QString numerator = canonical_variable_name((*match)[0], sample);
    // The canonical name can be spelled differently from the matched text, so it is tested anew;
    // an operator or bracket inside it would make the label read back as another form.
    if (contains_any(numerator, u"+/()")) return std::nullopt;
    return ScalarComponents{numerator, *divisor, numerator + u'/' + number_label(*divisor)};
}

// Counterpart of the division for "name * number". The multiplication sign is accepted as well as
// the asterisk, but the label is written with the asterisk, so both spellings end in one canonical
// name.
std::optional<ScalarComponents> scalar_multiplication_components(const QString& variable, const Sample* sample)
{
    const auto match = pattern_captures(variable).scalar_multiplication;
    if (!match) return std::nullopt;
    const auto multiplier = read_scalar((*match)[1]);
    if (!multiplier) return std::nullopt;
    const QString source = canonical_variable_name((*match)[0], sample);
    if (contains_any(source, u"+/*\u00d7()")) return std::nullopt;
    return ScalarComponents{source, *multiplier, source + u'*' + number_label(*multiplier)};
}

// Takes the ratios that the more special forms leave over, which is why those are ruled out first.
// The sides come back in canonical spelling, and nothing here asks whether the sample holds them.
std::optional<RatioComponents> generic_ratio_components(const QString& variable, const Sample* sample)
{
    if (find_derived_ratio(variable)) return std::nullopt;
    // Without this test "(La/Sm)c" would be cut at its slash into "(La" and "Sm)c".
    if (normalized_ratio_components(variable, sample)) return std::nullopt;
    // "La/2" is a scaled column, not a ratio to a column named "2".
    if (scalar_division_components(variable, sample)) return std::nullopt;
    const QStringList pieces = split_trimmed(variable, u'/');
    if (pieces.size() != 2 || pieces[0].isEmpty() || pieces[1].isEmpty()) return std::nullopt;
    const QString numerator = canonical_variable_name(pieces[0], sample);
    const QString denominator = canonical_variable_name(pieces[1], sample);
    if (numerator.contains(u'/') || denominator.contains(u'/')) return std::nullopt;
    return RatioComponents{numerator, denominator, numerator + u'/' + denominator};
}

// Reads "(A/B)c" or "(A/B)m" and attaches the reference table that the suffix stands for. The
// result points at the shared table and does not own it.
std::optional<NormalizedRatioComponents> normalized_ratio_components(const QString& variable, const Sample* sample)
{
    const auto match = pattern_captures(variable).normalized_ratio;
    if (!match) return std::nullopt;
    const QString numerator = canonical_variable_name((*match)[0], sample);
    const QString denominator = canonical_variable_name((*match)[1], sample);
    if (contains_any(numerator, u"/()") || contains_any(denominator, u"/()")) return std::nullopt;
    // The match keeps the suffix as typed; lowered here, "(La/Sm)C" and "(La/Sm)c" become the same
    // variable.
    const QString suffix = (*match)[2].toLower();
    if (suffix == QStringLiteral("c"))
        return NormalizedRatioComponents{numerator, denominator, suffix, &C1_CHONDRITE, QStringLiteral("chondrite")};
    // The match lets only c and m through, so what is left here is m.
    return NormalizedRatioComponents{numerator, denominator, suffix, &PRIMITIVE_MANTLE,
                                     QStringLiteral("primitive mantle")};
}

// ======================================================================= value cores

namespace {

using Opt = std::optional<double>;

// One name of a plan read from sample after sample: by its shared text where the sample
// before held it, else searched. Maps with the same keys stamp hold the same names in
// the same order, so once a map of a stamp lacks the name every map of it is answered
// at once. A resolver is asked by one thread at a time, which the hint relies on.
struct NamedRead {
    QString name;
    SharedKey key;
    // Place where the name was last found. names_at checks it against the sample at hand before it
    // is used, so an outdated place costs a search and not a wrong value. Mutable because plans
    // are evaluated as const.
    mutable std::size_t hint = 0;
    // Stamp of the last map found to lack the name; 0 means that none has been noted.
    mutable std::uint32_t lacking_stamp = 0;
    // Whether the name is "FeO(t)", which a formula reads as total iron.
    bool total_iron = false;

    NamedRead() = default;
    explicit NamedRead(const QString& text) : name(text), key(text) {}

    // The stored number under the name, whatever it is; null where the sample lacks it.
    const double* find(const Sample& sample) const
    {
        const auto& chemistry = sample.chemistry;
        const std::uint32_t stamp = chemistry.keys_stamp();
        // A stamp of 0 marks a map without one, which must not be taken for a map known to lack
        // the name.
        if (stamp != 0 && stamp == lacking_stamp) return nullptr;
        // The usual case: the name stands where it stood in the previous sample, and no search is
        // needed.
        if (chemistry.names_at(hint, key)) return &(chemistry.begin() + static_cast<std::ptrdiff_t>(hint))->second;
        const auto found = key.is_null() ? chemistry.find(name) : chemistry.find(key);
        if (found == chemistry.end()) {
            // Noted so that the next sample with the same names is answered at the stamp test
            // above.
            if (stamp != 0) lacking_stamp = stamp;
            return nullptr;
        }
        hint = static_cast<std::size_t>(found - chemistry.begin());
        return &found->second;
    }
    // Sample::value of the name: none where it is absent or not finite.
    std::optional<double> value(const Sample& sample) const
    {
        const double* found = find(sample);
        if (found == nullptr || !std::isfinite(*found)) return std::nullopt;
        return *found;
    }
};


// Stricter than being present: a zero, a negative or a non-finite number is as good as absent when
// the Nb and Ta estimate is formed.
bool usable(Opt v) { return v && std::isfinite(*v) && *v > 0.0; }

// A result without a value. The flag is true for a number that is present but cannot be used, and
// false in most cases where something is simply absent.
ResolvedVariable failure(bool invalid, QString reason)
{
    ResolvedVariable r;
    r.invalid_ratio = invalid;
    r.error_reason = std::move(reason);
    return r;
}

// The reference values are passed in: the prepared resolver looks them up once.
ResolvedVariable normalized_ratio_core(Opt numerator, Opt denominator, const QString& numerator_name,
                                       const QString& denominator_name, Opt num_ref, Opt den_ref,
                                       const QString& normalization_label)
{
    // The checks run in a lambda so that each early return still passes through the lines after
    // it, which fill in the names on success and failure alike.
    ResolvedVariable r = [&]() -> ResolvedVariable {
        // The order decides which reason is shown: absent operands first, then non-positive ones,
        // then the reference values, with the numerator before the denominator each time.
        if (!numerator) return failure(false, QStringLiteral("missing numerator ") + numerator_name);
        if (!denominator) return failure(false, QStringLiteral("missing denominator ") + denominator_name);
        if (*numerator <= 0.0) return failure(true, QStringLiteral("invalid numerator ") + numerator_name);
        if (*denominator <= 0.0) return failure(true, QStringLiteral("invalid denominator ") + denominator_name);
        auto missing = [&](const QString& name) {
            return failure(true, QStringLiteral("missing ") + normalization_label +
                                     QStringLiteral(" normalization for ") + name);
        };
        auto invalid = [](const QString& name) {
            return failure(true, QStringLiteral("invalid normalization value for ") + name);
        };
        if (!num_ref) return missing(numerator_name);
        if (!den_ref) return missing(denominator_name);
        if (*num_ref <= 0.0) return invalid(numerator_name);
        if (*den_ref <= 0.0) return invalid(denominator_name);
        // Both concentrations are divided by their references before the ratio is formed. With
        // concentrations 30 and 5 and references 0.25 and 0.125, this gives 120 and 40 and a ratio
        // of 3.
        const double normalized_numerator = *numerator / *num_ref;
        const double normalized_denominator = *denominator / *den_ref;
        const double value = normalized_numerator / normalized_denominator;
        // Catches an overflow, and also a NaN operand, which passes the tests against zero because
        // comparisons with NaN are false.
        if (!std::isfinite(value)) return failure(true, QStringLiteral("invalid normalized ratio"));
        ResolvedVariable ok;
        ok.value = value;
        return ok;
    }();
    r.numerator = numerator_name;
    r.denominator = denominator_name;
    r.normalization = normalization_label;
    return r;
}

// One concentration over its reference, with the same order of checks as the ratio. The reference
// is looked up under the element name given, so that name has to be the table's spelling and not
// that of the sample's column.
ResolvedVariable normalized_concentration_core(Opt concentration, const QString& element,
                                               const NormalizationTable& normalization,
                                               const QString& normalization_label)
{
    ResolvedVariable r = [&]() -> ResolvedVariable {
        if (!concentration) return failure(false, QStringLiteral("missing element ") + element);
        if (*concentration <= 0.0) return failure(true, QStringLiteral("invalid element ") + element);
        const Opt reference = normalization.value(element);
        if (!reference)
            return failure(true, QStringLiteral("missing ") + normalization_label +
                                     QStringLiteral(" normalization for ") + element);
        if (*reference <= 0.0) return failure(true, QStringLiteral("invalid normalization value for ") + element);
        const double value = *concentration / *reference;
        if (!std::isfinite(value)) return failure(true, QStringLiteral("invalid normalized concentration"));
        ResolvedVariable ok;
        ok.value = value;
        return ok;
    }();
    r.numerator = element;
    r.normalization = normalization_label;
    return r;
}

// Estimates Nb from Nb and Ta: the mean of Nb and factor times Ta when both are usable, otherwise
// whichever of the two is. Nb 10 with Ta 0 therefore gives 10, since the zero Ta is left out and
// does not halve the result.
ResolvedVariable nb_prime_core(Opt nb, Opt ta)
{
    ResolvedVariable r = [&]() -> ResolvedVariable {
        double nb_prime;
        if (usable(nb) && usable(ta))
            nb_prime = (*nb + HOLLOCHER_NB_TA_FACTOR * *ta) / 2.0;
        else if (usable(nb))
            nb_prime = *nb;
        else if (usable(ta))
            nb_prime = HOLLOCHER_NB_TA_FACTOR * *ta;
        else if (nb || ta)
            return failure(true, QStringLiteral("invalid Nb and Ta for Nb\u2032"));
        else
            return failure(false, QStringLiteral("missing Nb and Ta for Nb\u2032"));
        if (!std::isfinite(nb_prime) || nb_prime <= 0.0) return failure(true, QStringLiteral("invalid derived Nb\u2032"));
        ResolvedVariable ok;
        ok.value = nb_prime;
        return ok;
    }();
    // The derived name is set on failure too, so a caller can show what was being worked out.
    r.denominator = HOLLOCHER_NB_PRIME;
    return r;
}

// Th over the Nb estimate. Th is judged first and its failure returned before Nb and Ta are
// touched; callers use this and pass empty Nb and Ta when Th already fails.
ResolvedVariable th_nb_prime_core(Opt th, Opt nb, Opt ta)
{
    ResolvedVariable r = [&]() -> ResolvedVariable {
        if (!th) return failure(false, QStringLiteral("missing numerator Th"));
        if (!std::isfinite(*th) || *th <= 0.0) return failure(true, QStringLiteral("invalid numerator Th"));
        const ResolvedVariable nb_prime = nb_prime_core(nb, ta);
        // The reason and flag of the estimate are handed on unchanged, so the user reads about Nb
        // and Ta and not about a failed ratio.
        if (!nb_prime.value) return failure(nb_prime.invalid_ratio, nb_prime.error_reason);
        const double q = *th / *nb_prime.value;
        // Two positive numbers can still give a quotient that overflows or sinks to zero; neither
        // is accepted.
        if (!std::isfinite(q) || q <= 0.0) return failure(true, QStringLiteral("invalid ratio Th/Nb\u2032"));
        ResolvedVariable ok;
        ok.value = q;
        return ok;
    }();
    r.numerator = QStringLiteral("Th");
    r.denominator = HOLLOCHER_NB_PRIME;
    return r;
}

// The same estimate as numerator, over La. La is tested first although it is the denominator,
// because the callers pass empty Nb and Ta when La is unusable and the reason must then name La.
ResolvedVariable nb_prime_la_core(Opt la, Opt nb, Opt ta)
{
    ResolvedVariable r = [&]() -> ResolvedVariable {
        if (!la) return failure(false, QStringLiteral("missing denominator La"));
        if (!std::isfinite(*la) || *la <= 0.0) return failure(true, QStringLiteral("invalid denominator La"));
        const ResolvedVariable nb_prime = nb_prime_core(nb, ta);
        if (!nb_prime.value) return failure(nb_prime.invalid_ratio, nb_prime.error_reason);
        const double q = *nb_prime.value / *la;
        if (!std::isfinite(q) || q <= 0.0) return failure(true, QStringLiteral("invalid ratio Nb\u2032/La"));
        ResolvedVariable ok;
        ok.value = q;
        return ok;
    }();
    r.numerator = HOLLOCHER_NB_PRIME;
    r.denominator = QStringLiteral("La");
    return r;
}

// The trace ratio of two stored numbers already found (null where the sample lacks one).
ResolvedVariable resolved_trace_ratio(const double* numerator, const double* denominator,
                                      const CustomTraceElementRatio& spec)
{
    const RatioEvaluation evaluation = trace_element_ratio_of(numerator, denominator, spec);
    ResolvedVariable r;
    r.value = evaluation.value;
    if (evaluation.omission_reason) {
        const QString code = to_text(*evaluation.omission_reason);
        // Reason codes are written with underscores, and replacing them makes the code readable as
        // a message.
        r.error_reason = QString(code).replace(u'_', u' ');
        // The flag is taken from the code's text: a reason that speaks of something missing is an
        // absent operand, any other is an invalid ratio. A change in the wording of the codes
        // therefore changes this flag.
        r.invalid_ratio = !code.contains(QStringLiteral("missing"));
    }
    r.numerator = spec.numerator;
    r.denominator = spec.denominator;
    r.normalization = spec.normalization_table_id.value_or(QString());
    return r;
}

// For variables that are a single number: an absent or non-finite value gives an empty result with
// no reason and no flag.
ResolvedVariable plain_value(Opt value)
{
    ResolvedVariable r;
    if (value && std::isfinite(*value)) r.value = value;
    return r;
}

}  // namespace

// Brings the name to the sample's own spelling before reading, so "la" finds the value stored
// under "La".
std::optional<double> sample_value_by_name(const Sample& sample, const QString& variable)
{
    return sample.value(canonical_variable_name(variable, &sample));
}

namespace {

const QString& total_iron_name()
{
    static const QString name = QStringLiteral("FeO(t)");
    return name;
}

// A name's value inside a formula: "FeO(t)" is total iron by its rule wherever it
// stands (a term of a sum, either side of a ratio), any other name its stored value.
Opt formula_value(const Sample& sample, const NamedRead& read)
{
    // The flag is set by build_plan from the name. Total iron is worked out from the sample as a
    // whole, so the read's own name and position are not used.
    if (read.total_iron) {
        const Opt iron = total_iron_as_feo(sample);
        return iron && std::isfinite(*iron) ? iron : std::nullopt;
    }
    return read.value(sample);
}

// A ratio with total iron on one side, read as a ratio of columns is: absent operands
// before non-positive ones, and a quotient that is not finite refused.
ResolvedVariable total_iron_ratio(const Sample& sample, const QString& numerator, const QString& denominator,
                                  const NamedRead& numerator_read, const NamedRead& denominator_read)
{
    const Opt top = formula_value(sample, numerator_read);
    const Opt bottom = formula_value(sample, denominator_read);
    ResolvedVariable r;
    // The reasons name no column here; the two names travel in the result's numerator and
    // denominator fields.
    auto fail = [&](bool invalid, const char* reason) {
        r.invalid_ratio = invalid;
        r.error_reason = QString::fromLatin1(reason);
    };
    if (!top) fail(false, "missing numerator");
    else if (!bottom) fail(false, "missing denominator");
    else if (*top <= 0.0) fail(true, "non positive numerator");
    else if (*bottom <= 0.0) fail(true, "non positive denominator");
    else if (const double q = *top / *bottom; !std::isfinite(q)) fail(true, "non finite result");
    else r.value = q;
    r.numerator = numerator;
    r.denominator = denominator;
    return r;
}

}  // namespace

// The suffix plays no part: the table and label passed in decide the normalisation. The sample is
// read under its own spelling of the names, whereas the references are looked up under the names
// exactly as given.
ResolvedVariable resolve_normalized_ratio(const Sample& sample, const QString& numerator_name,
                                          const QString& denominator_name, const QString& /*suffix*/,
                                          const NormalizationTable& normalization, const QString& normalization_label)
{
    const Opt numerator = sample_value_by_name(sample, numerator_name);
    const Opt denominator = sample_value_by_name(sample, denominator_name);
    return normalized_ratio_core(numerator, denominator, numerator_name, denominator_name,
                                 normalization.value(numerator_name), normalization.value(denominator_name),
                                 normalization_label);
}

ResolvedVariable resolve_normalized_concentration(const Sample& sample, const QString& element,
                                                  const NormalizationTable& normalization,
                                                  const QString& normalization_label)
{
    return normalized_concentration_core(sample_value_by_name(sample, element), element, normalization,
                                         normalization_label);
}

ResolvedVariable resolve_hollocher_nb_prime(const Sample& sample)
{
    return nb_prime_core(sample_value_by_name(sample, QStringLiteral("Nb")),
                         sample_value_by_name(sample, QStringLiteral("Ta")));
}

ResolvedVariable resolve_hollocher_th_nb_prime(const Sample& sample)
{
    // Th is tested before Nb and Ta are looked at.
    const Opt th = sample_value_by_name(sample, QStringLiteral("Th"));
    // Empty values can stand in for Nb and Ta, since the core returns at its Th test in just these
    // cases.
    if (!th || *th <= 0.0) return th_nb_prime_core(th, std::nullopt, std::nullopt);
    return th_nb_prime_core(th, sample_value_by_name(sample, QStringLiteral("Nb")),
                            sample_value_by_name(sample, QStringLiteral("Ta")));
}

ResolvedVariable resolve_hollocher_nb_prime_la(const Sample& sample)
{
    const Opt la = sample_value_by_name(sample, QStringLiteral("La"));
    // As for Th above: the core returns at its La test before it would use the empty Nb and Ta.
    if (!la || *la <= 0.0) return nb_prime_la_core(la, std::nullopt, std::nullopt);
    return nb_prime_la_core(la, sample_value_by_name(sample, QStringLiteral("Nb")),
                            sample_value_by_name(sample, QStringLiteral("Ta")));
}

// ======================================================================= distances

namespace {

// The first text column whose distance label has the variable's comparison key.
std::optional<QString> distance_column_for(const Sample& sample, const QString& variable_key)
{
    for (const auto& [column, cell] : sample.extra_values)
        if (normalized_variable_key(distance_km_axis_label(column)) == variable_key) return column;
    return std::nullopt;
}

ResolvedVariable distance_result(const Sample& sample, const QString& column, const QString& variable)
{
    const auto it = sample.extra_values.find(column);
    // A sample without the column is read as an empty cell, so both go the same way through the
    // parser.
    const DistanceKmValue cell = parse_distance_km_value(it == sample.extra_values.end() ? QString() : it->second);
    if (cell.value) {
        ResolvedVariable r;
        r.value = cell.value;
        return r;
    }
    return failure(false, QStringLiteral("invalid distance ") + variable);
}

}  // namespace

// Gives nothing when no text column answers to the variable, which lets a caller try another
// reading. A matching column with an unreadable cell is different: it gives a result that holds a
// failure reason.
std::optional<ResolvedVariable> resolve_distance_km_variable(const Sample& sample, const QString& variable)
{
    if (sample.extra_values.empty()) return std::nullopt;
    const auto column = distance_column_for(sample, normalized_variable_key(variable));
    if (!column) return std::nullopt;
    return distance_result(sample, *column, variable);
}

// ======================================================================= resolver

// What resolve_variable decides from the variable text and the names a sample
// holds, before any value is read. Samples with the same chemistry and text-column
// names share one plan.
struct VariableResolver::Plan {
    enum class Kind {
        Distance,
        TotalAlkalis,
        TotalIron,
        TotalIronRatio,
        NbPrime,
        NbPrimeLa,
        ThNbPrime,
        HansenYb,
        HansenLaYb,
        // A column whose own name is the whole sum; its stored number is read and nothing is added
        // up.
        StoredSum,
        Sum,
        ScalarDivision,
        ScalarMultiplication,
        NormalizedRatio,
        // A ratio judged by trace_element_ratio_of: the listed ratios, and others with at least
        // one side stored.
        TraceRatio,
        // A ratio of two names of which the sample stores neither.
        PlainQuotient,
        Column,
    };
    Kind kind = Kind::Column;
    QString canonical;
    QString first, second;                // names shown in reasons and fields
    QString first_lookup, second_lookup;  // canonical names the values are read under
    // Filled only for the three kinds that need the Nb estimate.
    QString nb_lookup, ta_lookup;
    // Two lists in step: terms[i] is shown in a reason, term_lookups[i] is the name its value is
    // read under.
    QStringList terms, term_lookups;
    // Above zero for the two scalar kinds, as read_scalar accepts nothing else, and unused by the
    // others.
    double scalar = 0.0;
    // The scalar as the resolved value's denominator shows it, written once per plan
    // rather than once per sample.
    QString scalar_text;
    // Points at a shared table and is not owned by the plan.
    const NormalizationTable* table = nullptr;
    QString table_label;
    std::optional<double> first_reference, second_reference;  // the table's values for first and second
    // The names above as they are read (for the trace ratio, first and second): each
    // finds its entry where the sample before held it.
    NamedRead first_read, second_read, nb_read, ta_read, canonical_read;
    // In the order of terms; evaluation uses one index for both.
    std::vector<NamedRead> term_reads;
};

namespace {

using Plan = VariableResolver::Plan;

QString nakamura_label() { return QStringLiteral("Nakamura (1974) chondrite"); }
using Kind = Plan::Kind;

// Decides the kind of plan by a fixed order of tests, the first that fits winning. Distance
// columns come first and are compared with the text as typed; nearly all later tests use the
// canonical name. The result depends on the text and on the names the sample holds, not on its
// numbers, which is what allows a plan to be reused.
Plan plan_of_names(const Sample& sample, const QString& variable)
{
    Plan plan;
    if (!sample.extra_values.empty()) {
        if (auto column = distance_column_for(sample, normalized_variable_key(variable))) {
            plan.kind = Kind::Distance;
            plan.first = *column;
            return plan;
        }
    }
    const QString c = canonical_variable_name(variable, &sample);
    plan.canonical = c;
    auto lookup = [&](const QString& name) { return canonical_variable_name(name, &sample); };
    // The three kinds built on the Nb estimate share these lookups; the ratio kinds also name
    // their other element, and the plain estimate passes null.
    auto hollocher = [&](Kind kind, const char* other) {
        plan.kind = kind;
        plan.nb_lookup = lookup(QStringLiteral("Nb"));
        plan.ta_lookup = lookup(QStringLiteral("Ta"));
        if (other) plan.first_lookup = lookup(QString::fromLatin1(other));
    };
    if (c == TOTAL_ALKALIS) {
        plan.kind = Kind::TotalAlkalis;
        return plan;
    }
    // "FeO(t)" is total iron by the one rule wherever it is asked for (a diagram, a
    // filter, a template), never a stored column of that name.
    if (trim_text(variable) == QLatin1String("FeO(t)")) {
        plan.kind = Kind::TotalIron;
        return plan;
    }
    if (c == HOLLOCHER_NB_PRIME) {
        hollocher(Kind::NbPrime, nullptr);
        return plan;
    }
    if (c == HOLLOCHER_NB_PRIME_LA) {
        hollocher(Kind::NbPrimeLa, "La");
        return plan;
    }
    if (c == HOLLOCHER_TH_NB_PRIME) {
        hollocher(Kind::ThNbPrime, "Th");
        return plan;
    }
    if (c == HANSEN_YB_N) {
        plan.kind = Kind::HansenYb;
        plan.first = QStringLiteral("Yb");
        plan.first_lookup = lookup(plan.first);
        return plan;
    }
    if (c == HANSEN_LA_YB_N) {
        plan.kind = Kind::HansenLaYb;
        plan.first = QStringLiteral("La");
        plan.second = QStringLiteral("Yb");
        plan.table_label = nakamura_label();
        // Taken from the table once here, so evaluating a sample needs no search for them.
        plan.first_reference = NAKAMURA_1974_CHONDRITE.value(plan.first);
        plan.second_reference = NAKAMURA_1974_CHONDRITE.value(plan.second);
        plan.first_lookup = lookup(plan.first);
        plan.second_lookup = lookup(plan.second);
        return plan;
    }
    // Total iron scaled by a number ("FeO(t)/2", "FeO(t)*0.5"), as any column is.
    if (const QString text = trim_text(c); text.startsWith(total_iron_name())) {
        // The general scalar readers refuse brackets in the name, so "FeO(t)/2" has to be read
        // here. What follows the name is "/2": the operator is "/", the number text "2", and the
        // plan divides total iron by 2.
        const QString rest = trim_text(text.mid(total_iron_name().size()));
        const QChar op = rest.isEmpty() ? QChar() : rest.front();
        if (op == u'/' || op == u'*' || op == QChar(0x00d7)) {
            const QString number = trim_text(rest.mid(1));
            // Only characters that can belong to a number are allowed, so "FeO(t)/MgO" fails here
            // and goes on to the ratio tests below.
            const bool plain = !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar ch) {
                return ch.isDigit() || ch == u'.' || ch == u'e' || ch == u'E' || ch == u'+' || ch == u'-';
            });
            if (const std::optional<double> scalar = plain ? read_scalar(number) : std::nullopt) {
                plan.kind = op == u'/' ? Kind::ScalarDivision : Kind::ScalarMultiplication;
                plan.first = total_iron_name();
                plan.first_lookup = total_iron_name();
                plan.scalar = *scalar;
                return plan;
            }
        }
    }
    if (const auto terms = generic_sum_components(c, &sample)) {
        // A stored column named like the sum wins over adding up its parts.
        if (sample.chemistry.contains(c)) {
            plan.kind = Kind::StoredSum;
            return plan;
        }
        plan.kind = Kind::Sum;
        plan.terms = *terms;
        // Total iron keeps its exact text, since build_plan recognises it by comparing with that
        // text.
        for (const QString& term : *terms) plan.term_lookups << (term == total_iron_name() ? term : lookup(term));
        return plan;
    }
    if (const auto d = scalar_division_components(c, &sample)) {
        plan.kind = Kind::ScalarDivision;
        plan.first = d->name;
        plan.first_lookup = lookup(d->name);
        plan.scalar = d->scalar;
        plan.scalar_text = repr_double(plan.scalar);
        return plan;
    }
    if (const auto m = scalar_multiplication_components(c, &sample)) {
        plan.kind = Kind::ScalarMultiplication;
        plan.first = m->name;
        plan.first_lookup = lookup(m->name);
        plan.scalar = m->scalar;
        plan.scalar_text = repr_double(plan.scalar);
        return plan;
    }
    if (const auto n = normalized_ratio_components(c, &sample)) {
        plan.kind = Kind::NormalizedRatio;
        plan.first = n->numerator;
        plan.second = n->denominator;
        plan.first_lookup = lookup(n->numerator);
        plan.second_lookup = lookup(n->denominator);
        plan.table = n->normalization;
        plan.table_label = n->normalization_label;
        plan.first_reference = n->normalization->value(n->numerator);
        plan.second_reference = n->normalization->value(n->denominator);
        return plan;
    }
    // generic_ratio_components gives nothing for the names of this table, so this is where "La/Nb"
    // gets its plan. The lookup names stay empty, because build_plan reads a trace ratio under
    // first and second.
    if (const RatioDefinition* row = find_derived_ratio(c)) {
        plan.kind = Kind::TraceRatio;
        plan.first = row->numerator;
        plan.second = row->denominator;
        return plan;
    }
    if (const auto r = generic_ratio_components(c, &sample)) {
        plan.first = r->numerator;
        plan.second = r->denominator;
        // One side being total iron is enough, as in "FeO(t)/MgO"; that side is worked out and not
        // read as a column.
        if (r->numerator == total_iron_name() || r->denominator == total_iron_name()) {
            plan.kind = Kind::TotalIronRatio;
            plan.first_lookup = r->numerator == total_iron_name() ? r->numerator : lookup(r->numerator);
            plan.second_lookup = r->denominator == total_iron_name() ? r->denominator : lookup(r->denominator);
            return plan;
        }
        // With a stored side, a problem is reported with a reason. With neither stored, the plain
        // quotient returns an empty result when a side has no value.
        if (sample.chemistry.contains(r->numerator) || sample.chemistry.contains(r->denominator)) {
            plan.kind = Kind::TraceRatio;
            return plan;
        }
        plan.kind = Kind::PlainQuotient;
        plan.first_lookup = lookup(r->numerator);
        plan.second_lookup = lookup(r->denominator);
        return plan;
    }
    // What no earlier test claimed is taken as a column name. If the sample has no such column,
    // the value is simply empty.
    plan.kind = Kind::Column;
    plan.first_lookup = lookup(c);
    return plan;
}

// Adds to the chosen plan the prepared reads that evaluate_plan works with. Reads of names the
// kind does not use are built from empty texts and are not consulted.
Plan build_plan(const Sample& sample, const QString& variable)
{
    Plan plan = plan_of_names(sample, variable);
    const bool trace_ratio = plan.kind == Kind::TraceRatio;
    plan.first_read = NamedRead(trace_ratio ? plan.first : plan.first_lookup);
    plan.second_read = NamedRead(trace_ratio ? plan.second : plan.second_lookup);
    plan.nb_read = NamedRead(plan.nb_lookup);
    plan.ta_read = NamedRead(plan.ta_lookup);
    plan.canonical_read = NamedRead(plan.canonical);
    for (const QString& term : plan.term_lookups) plan.term_reads.emplace_back(term);
    // Marked once by name here, so that evaluation tests a flag and compares no text for each
    // sample.
    for (NamedRead* read : {&plan.first_read, &plan.second_read}) read->total_iron = read->name == total_iron_name();
    for (NamedRead& read : plan.term_reads) read.total_iron = read.name == total_iron_name();
    return plan;
}

// Reads one sample's numbers according to the plan. The plan has to come from a sample with the
// same names, since the lookups hold that sample's spellings. The variable text serves only for
// the reason of a failed distance.
ResolvedVariable evaluate_plan(const Plan& plan, const Sample& sample, const QString& variable)
{
    switch (plan.kind) {
    case Kind::Distance: return distance_result(sample, plan.first, variable);
    case Kind::TotalAlkalis: return plain_value(total_alkalis(sample));
    case Kind::TotalIron: return plain_value(total_iron_as_feo(sample));
    case Kind::TotalIronRatio:
        return total_iron_ratio(sample, plan.first, plan.second, plan.first_read, plan.second_read);
    case Kind::NbPrime: return nb_prime_core(plan.nb_read.value(sample), plan.ta_read.value(sample));
    case Kind::ThNbPrime:
    case Kind::NbPrimeLa: {
        const Opt first = plan.first_read.value(sample);
        // An unusable Th or La settles the outcome, so the reads of Nb and Ta are spared.
        const bool stop = !first || *first <= 0.0;
        const Opt nb = stop ? std::nullopt : plan.nb_read.value(sample);
        const Opt ta = stop ? std::nullopt : plan.ta_read.value(sample);
        return plan.kind == Kind::ThNbPrime ? th_nb_prime_core(first, nb, ta) : nb_prime_la_core(first, nb, ta);
    }
    case Kind::HansenYb:
        return normalized_concentration_core(plan.first_read.value(sample), plan.first, NAKAMURA_1974_CHONDRITE,
                                             nakamura_label());
    case Kind::HansenLaYb:
        return normalized_ratio_core(plan.first_read.value(sample), plan.second_read.value(sample), plan.first,
                                     plan.second, plan.first_reference, plan.second_reference, plan.table_label);
    case Kind::StoredSum: return plain_value(plan.canonical_read.value(sample));
    case Kind::Sum: {
        double total = 0.0;
        for (qsizetype i = 0; i < plan.terms.size(); ++i) {
            const Opt term = formula_value(sample, plan.term_reads[static_cast<std::size_t>(i)]);
            // The first absent term ends the sum, so a partial total is not returned. MgO 3 and
            // CaO 2 give 5; without CaO the result is the reason "missing addend CaO".
            if (!term) return failure(false, QStringLiteral("missing addend ") + plan.terms[i]);
            total += *term;
        }
        if (!std::isfinite(total)) return failure(true, QStringLiteral("invalid sum ") + plan.canonical);
        ResolvedVariable r;
        r.value = total;
        return r;
    }
    case Kind::ScalarDivision:
    case Kind::ScalarMultiplication: {
        const bool division = plan.kind == Kind::ScalarDivision;
        const Opt source = formula_value(sample, plan.first_read);
        ResolvedVariable r;
        if (!source) {
            r = failure(false, (division ? QStringLiteral("missing numerator ") : QStringLiteral("missing factor ")) +
                                   plan.first);
        } else {
            // Total iron of 8 under "FeO(t)/2" gives 4. The source may be zero or negative, as
            // scaling does not need a positive number.
            const double result = division ? *source / plan.scalar : *source * plan.scalar;
            if (!std::isfinite(result))
                r = failure(true, (division ? QStringLiteral("invalid scalar division ")
                                            : QStringLiteral("invalid scalar multiplication ")) +
                                      plan.canonical);
            else
                r.value = result;
        }
        r.numerator = plan.first;
        r.denominator = plan.scalar_text;
        return r;
    }
    case Kind::NormalizedRatio:
        return normalized_ratio_core(plan.first_read.value(sample), plan.second_read.value(sample), plan.first,
                                     plan.second, plan.first_reference, plan.second_reference, plan.table_label);
    case Kind::TraceRatio:
        // Uses find and not value, so the stored number is passed on even when it is not finite
        // and the ratio evaluation chooses the reason. A null pointer stands for an absent name.
        return resolved_trace_ratio(plan.first_read.find(sample), plan.second_read.find(sample),
                                    CustomTraceElementRatio{plan.first, plan.second, std::nullopt});
    case Kind::PlainQuotient: {
        const Opt numerator = plan.first_read.value(sample);
        const Opt denominator = plan.second_read.value(sample);
        if (!numerator || !denominator) return {};
        // Only the denominator has to be positive here; a zero or negative numerator is accepted,
        // unlike in total_iron_ratio.
        if (*denominator <= 0.0) return failure(true, QString());
        const double q = *numerator / *denominator;
        if (!std::isfinite(q)) return failure(true, QString());
        ResolvedVariable r;
        r.value = q;
        return r;
    }
    case Kind::Column: return plain_value(plan.first_read.value(sample));
    }
    // Each kind returns on its own above, so this is reached only with a value outside the enum.
    return {};
}

}  // namespace

// Builds a plan for this one call and drops it. For many samples VariableResolver gives the work
// of planning to the first sample of each layout.
ResolvedVariable resolve_variable(const Sample& sample, const QString& variable)
{
    return evaluate_plan(build_plan(sample, variable), sample, variable);
}

struct VariableResolver::Cache {
    struct Entry {
        // Names in the order of the map, which same_names relies on.
        std::vector<QString> chemistry_names;
        std::vector<QString> column_names;
        // The maps' keys stamps where they had one: a sample whose maps carry both holds
        // these names without their being read.
        std::uint32_t chemistry_stamp = 0;
        std::uint32_t column_stamp = 0;
        Plan plan;
    };
    std::vector<Entry> entries;
    // Entry that fitted the previous sample, tried first because neighbouring samples tend to
    // share a layout. It is checked against the size before use, so 0 is a valid start for an
    // empty list.
    size_t last = 0;
};

namespace {

// Whether a map holds just these names in this order. The same names in another order count as
// different, which costs one more plan and does no harm to the result.
template <typename Map>
bool same_names(const std::vector<QString>& names, const Map& map)
{
    if (names.size() != map.size()) return false;
    // Samples of one import share their header texts: when every key is the very text
    // of its name (same characters, same length), one pass without a branch settles it.
    bool shared = true;
    size_t i = 0;
    for (const auto& entry : map) {
        const auto& a = names[i++].data_ptr();
        const auto& b = entry.first.data_ptr();
        // Single ampersands evaluate both sides and so avoid a branch. A false result only means
        // that the characters have to be compared.
        shared &= (a.data() == b.data()) & (a.size == b.size);
    }
    if (shared) return true;
    i = 0;
    for (const auto& entry : map) {
        const QString& a = names[i++];
        const QString& b = entry.first;
        // Samples of one import share their header texts: equal data pointers settle it.
        if (a.size() != b.size()) return false;
        if (a.constData() == b.constData()) continue;
        // The sizes are equal by now, so comparing the bytes of the first length is enough.
        if (std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) != 0) return false;
    }
    return true;
}

// Copies the names in map order, as same_names expects them.
template <typename Map>
std::vector<QString> names_of(const Map& map)
{
    std::vector<QString> out;
    out.reserve(map.size());
    for (const auto& entry : map) out.push_back(entry.first);
    return out;
}

}  // namespace

// No plan is made yet; the first resolve makes it, because a plan needs the names a sample holds.
VariableResolver::VariableResolver(QString variable) : _variable(std::move(variable)), _cache(std::make_unique<Cache>())
{
}
// The destructor and the moves are defined here, where Cache is a complete type, because the
// owning pointer must be able to delete it. A moved-from resolver has no cache left and must be
// assigned to before it resolves again.
VariableResolver::~VariableResolver() = default;
VariableResolver::VariableResolver(VariableResolver&&) noexcept = default;
VariableResolver& VariableResolver::operator=(VariableResolver&&) noexcept = default;

// Finds the plan for the sample's layout or builds one, then evaluates it. Although const, it
// changes the cache and the position hints inside the plans, so one resolver must not be used by
// two threads at once.
ResolvedVariable VariableResolver::resolve(const Sample& sample) const
{
    Cache& cache = *_cache;
    const std::uint32_t chemistry_stamp = sample.chemistry.keys_stamp();
    const std::uint32_t column_stamp = sample.extra_values.keys_stamp();
    const auto stamped_alike = [](std::uint32_t stamp, std::uint32_t kept, bool empty) {
        // Equal stamps count only when they are not 0. Two empty maps agree as well when the entry
        // was kept without a stamp, since there are no names to compare.
        return (stamp != 0 && stamp == kept) || (empty && kept == 0);
    };
    auto matches = [&](const Cache::Entry& e) {
        if (stamped_alike(chemistry_stamp, e.chemistry_stamp, e.chemistry_names.empty() && sample.chemistry.empty())
            && stamped_alike(column_stamp, e.column_stamp, e.column_names.empty() && sample.extra_values.empty()))
            return true;
        // Stamps can differ although the names agree, so names are compared before the entry is
        // given up.
        return same_names(e.chemistry_names, sample.chemistry) && same_names(e.column_names, sample.extra_values);
    };
    if (cache.last < cache.entries.size() && matches(cache.entries[cache.last]))
        return evaluate_plan(cache.entries[cache.last].plan, sample, _variable);
    for (size_t i = 0; i < cache.entries.size(); ++i)
        if (i != cache.last && matches(cache.entries[i])) {
            cache.last = i;
            return evaluate_plan(cache.entries[i].plan, sample, _variable);
        }
    // A handful of layouts covers the samples of the datasets shown together.
    constexpr size_t max_entries = 32;
    // Drops the oldest entry to make room. This shifts the others by one place, which is harmless
    // because last is set again below.
    if (cache.entries.size() >= max_entries) cache.entries.erase(cache.entries.begin());
    cache.entries.push_back({names_of(sample.chemistry), names_of(sample.extra_values), chemistry_stamp, column_stamp,
                             build_plan(sample, _variable)});
    cache.last = cache.entries.size() - 1;
    return evaluate_plan(cache.entries.back().plan, sample, _variable);
}

// ======================================================================= offered variables

namespace {

// The pointers are borrowed: the vector of shared pointers must outlive their use.
std::vector<const Sample*> raw_pointers(const std::vector<SamplePtr>& samples)
{
    std::vector<const Sample*> out;
    out.reserve(samples.size());
    for (const auto& s : samples) out.push_back(s.get());
    return out;
}

// Stable sort by case-folded text, compared by code point.
void sort_casefolded(QStringList& names)
{
    // The folded text is worked out once per name and carried along, instead of twice in each
    // comparison.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(names.size());
    for (const QString& n : names) keyed.emplace_back(casefold(n), n);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return code_point_less(a.first, b.first); });
    names.clear();
    for (auto& [key, name] : keyed) names << name;
}

}  // namespace

namespace {

// A cell can only read as a number when it holds a decimal digit (any script's).
bool has_decimal_digit(const QString& cell)
{
    for (const QChar c : cell)
        if (c.isDigit()) return true;
    return false;
}

// A cell can only write "km" when it holds a k (the Kelvin sign folds to one too).
bool has_letter_k(const QString& cell)
{
    for (const QChar c : cell)
        if (c == u'k' || c == u'K' || c == QChar(0x212A)) return true;
    return false;
}

// One column's verdict, gathered cell by cell across the samples; it is settled at
// the first cell that shows the column holds distances.
struct KmColumnScan {
    QString name;  // trimmed
    bool header_km = false;
    bool is_km = false;

    void read(const QString& cell)
    {
        // These two tests are cheap and spare the parser most cells. A settled column needs no
        // further reading.
        if (is_km || !has_decimal_digit(cell)) return;
        if (!header_km && !has_letter_k(cell)) return;
        const DistanceKmValue v = parse_distance_km_value(cell);
        // Under a header with a km suffix a bare number is enough; under any other header the cell
        // must carry the unit itself, as in "12.5 km".
        if (v.value && (header_km || v.explicit_unit)) is_km = true;
    }
};

}  // namespace

// Lists the axis labels of text columns in which at least one sample holds a distance. Cells are
// read sample by sample, while the verdicts are kept by column.
QStringList available_distance_km_variables(const std::vector<const Sample*>& samples)
{
    // Columns in order of first appearance, one per trimmed name. The samples of a
    // dataset share their column layout, so the slots of the previous sample's
    // columns are reused while the names repeat.
    std::vector<KmColumnScan> columns;
    // Two maps lead to the slots: by trimmed name, so that "Dist" and "Dist " share a verdict, and
    // by name as written, so that each spelling is trimmed once.
    QHash<QString, int> slot_of_trimmed;
    QHash<QString, int> slot_of_name;
    std::vector<QString> run_names;
    std::vector<int> run_slots;
    auto slot_for = [&](const QString& name) {
        const auto known = slot_of_name.constFind(name);
        if (known != slot_of_name.cend()) return *known;
        const QString trimmed = trim_text(name);
        auto it = slot_of_trimmed.constFind(trimmed);
        int slot = 0;
        if (it != slot_of_trimmed.cend()) {
            slot = *it;
        } else {
            slot = static_cast<int>(columns.size());
            columns.push_back({trimmed, has_km_header_suffix(trimmed)});
            slot_of_trimmed.insert(trimmed, slot);
        }
        slot_of_name.insert(name, slot);
        return slot;
    };
    for (const Sample* sample : samples) {
        const auto& cells = sample->extra_values;
        // The sizes must be compared first, because std::equal is given only the start of
        // run_names and would otherwise read past its end.
        const bool repeats = cells.size() == run_names.size() &&
                             std::equal(cells.begin(), cells.end(), run_names.begin(),
                                        [](const auto& entry, const QString& name) { return entry.first == name; });
        if (!repeats) {
            run_names.clear();
            run_slots.clear();
            for (const auto& [name, cell] : cells) {
                run_names.push_back(name);
                run_slots.push_back(slot_for(name));
            }
        }
        size_t i = 0;
        // run_slots follows the order of the cells, whether it was just rebuilt or kept from the
        // sample before.
        for (const auto& [name, cell] : cells) columns[static_cast<size_t>(run_slots[i++])].read(cell);
    }
    QStringList labels;
    QSet<QString> seen;
    for (const KmColumnScan& column : columns) {
        if (!column.is_km) continue;
        const QString label = distance_km_axis_label(column.name);
        // Different columns can lead to the same axis label, which is offered once.
        if (seen.contains(label)) continue;
        seen.insert(label);
        labels << label;
    }
    sort_casefolded(labels);
    return labels;
}

QStringList available_distance_km_variables(const std::vector<SamplePtr>& samples)
{
    return available_distance_km_variables(raw_pointers(samples));
}

// Builds the list in groups: stored columns sorted by folded name, then derived variables whose
// sources are present, with total iron among them, and distances last. A derived variable is
// offered when its source names occur somewhere in the set, not necessarily in one sample, so it
// may still have no value for some of them.
QStringList available_variables(const std::vector<const Sample*>& samples)
{
    const QStringList distance_labels = available_distance_km_variables(samples);
    QSet<QString> distance_keys;
    for (const QString& label : distance_labels) distance_keys.insert(normalized_variable_key(label));

    QStringList chemistry;
    QSet<QString> seen;
    ChemistryKeyRun run;
    KeyTextSet met;
    for (const Sample* sample : samples) {
        if (run.repeats(*sample)) continue;
        for (const auto& [name, value] : sample->chemistry) {
            if (!met.insert(name) || seen.contains(name)) continue;
            seen.insert(name);
            // A chemistry column that answers to the same label as a distance column is left out
            // here, as the distance label stands for it at the end of the list.
            if (!distance_keys.isEmpty() && distance_keys.contains(normalized_variable_key(distance_km_axis_label(name))))
                continue;
            chemistry << name;
        }
    }
    sort_casefolded(chemistry);
    const QSet<QString> present(chemistry.begin(), chemistry.end());
    auto has = [&](const char* name) { return present.contains(QString::fromLatin1(name)); };

    QSet<QString> candidates;
    if (has("Na2O") && has("K2O")) candidates.insert(TOTAL_ALKALIS);
    // Either element is enough, because nb_prime_core can work from one alone.
    if (has("Nb") || has("Ta")) {
        candidates.insert(HOLLOCHER_NB_PRIME);
        if (has("La")) candidates.insert(HOLLOCHER_NB_PRIME_LA);
        if (has("Th")) candidates.insert(HOLLOCHER_TH_NB_PRIME);
    }
    if (has("Yb")) {
        candidates.insert(HANSEN_YB_N);
        if (has("La")) candidates.insert(HANSEN_LA_YB_N);
    }
    for (const auto* table : {&DERIVED_RATIOS, &NORMALIZED_C1_RATIOS, &NORMALIZED_PM_RATIOS})
        for (const RatioDefinition& row : *table)
            if (present.contains(row.numerator) && present.contains(row.denominator)) candidates.insert(row.name);

    QStringList result = chemistry;
    QSet<QString> listed = present;
    // Total iron is offered as soon as any iron value is, since the rule needs only one.
    const bool holds_iron = present.contains(ferrous_iron_key()) || present.contains(ferric_iron_key()) ||
                            present.contains(total_iron_feo_key()) || present.contains(total_iron_fe2o3_key());
    auto offer = [&](const QString& name) {
        result << name;
        listed.insert(name);
    };
    // Walks the fixed list and not the candidate set, since a QSet has no dependable order.
    for (const QString& name : SUPPORTED_DERIVED_VARIABLES) {
        // A stored column of the same name is already in the list and is not offered twice.
        if (candidates.contains(name) && !present.contains(name)) offer(name);
        // Total alkalis serves as the place marker: total iron follows it in the list, and is
        // offered even where total alkalis itself is not.
        if (name == TOTAL_ALKALIS && holds_iron && !present.contains(total_iron_name())) offer(total_iron_name());
    }
    for (const QString& label : distance_labels)
        if (!listed.contains(label)) result << label;
    return result;
}

QStringList available_variables(const std::vector<SamplePtr>& samples)
{
    return available_variables(raw_pointers(samples));
}

// Keeps the user's choice for each axis where it is still offered and otherwise falls back to La
// for x and La/Nb for y. From "MgO" and "SiO2" with nothing selected, x becomes "MgO" and y
// "SiO2".
std::pair<QString, QString> preserve_or_choose_variables(const QStringList& variables, const QString& selected_x,
                                                         const QString& selected_y)
{
    // With nothing to choose from, an earlier selection is kept as it is, so it is not lost while
    // no data are loaded.
    if (variables.isEmpty())
        return {selected_x.isEmpty() ? QStringLiteral("X") : selected_x,
                selected_y.isEmpty() ? QStringLiteral("Y") : selected_y};
    QString x;
    if (variables.contains(selected_x))
        x = selected_x;
    else if (variables.contains(QStringLiteral("La")))
        x = QStringLiteral("La");
    else
        x = variables.front();
    QString y;
    if (variables.contains(selected_y))
        y = selected_y;
    else if (variables.contains(QStringLiteral("La/Nb")))
        y = QStringLiteral("La/Nb");
    else {
        // Takes the first variable that differs from x; when the list holds just one, both axes
        // show it.
        y = x;
        for (const QString& v : variables)
            if (v != x) {
                y = v;
                break;
            }
    }
    return {x, y};
}

}  // namespace varonite
