#include "core/interface_text.h"

#include "core/interface_text_table.h"
#include "core/text_frames.h"
#include "core/language.h"
#include "core/number_text.h"
#include "core/value_conversions.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <optional>
#include <span>
#include <string_view>

namespace varonite {

namespace {

// The longest run of plain characters that every text a pattern matches holds: the
// literal text outside groups, character classes and quantified characters.
QString required_literal(QStringView pattern)
{
    // The whole-text wrapper "\\A(?:...)\\z" only anchors the pattern it holds.
    if (pattern.startsWith(u"\\A(?:") && pattern.endsWith(u")\\z")) pattern = pattern.sliced(5).chopped(3);
    QString best;
    QString run;
    int depth = 0;
    const auto end_run = [&] {
        if (run.size() > best.size()) best = run;
        run.clear();
    };
    const auto quantified = [&](qsizetype next) {
        return next < pattern.size() && QStringView(u"?*+{").contains(pattern[next]);
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar escaped = pattern[++i];
            if (depth > 0 || escaped.isLetterOrNumber() || quantified(i + 1)) {
                end_run();
            } else {
                run += escaped;
            }
            continue;
        }
        if (c == u'(') {
            end_run();
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u'[') {
            end_run();
            // A class may hold ']' first or escaped; these patterns don't, so skip to ']'.
            while (i + 1 < pattern.size() && pattern[i + 1] != u']') ++i;
            ++i;  // a quantifier after it is read as one below
        } else if (c == u'{') {
            end_run();  // a counted repeat of what came before: its digits are no text
            while (i + 1 < pattern.size() && pattern[i] != u'}') ++i;
        } else if (c == u'|' && depth == 0) {
            return QString();  // either side may match alone: nothing is sure to be there
        } else if (depth > 0 || QStringView(u".^$?*+{}").contains(c) || quantified(i + 1)) {
            end_run();
        } else {
            run += c;
        }
    }
    end_run();
    return best;
}

// A piece of a sentence frame: literal text, or a placeholder (number >= 1).
struct FramePiece {
    QString literal;
    int placeholder = 0;
    bool nested = false;
    bool grouped = false;   // a whole number written in the language's digit grouping
    bool composed = false;  // a part the program composed around data
    bool made = false;      // one that lists names the import made
};

struct Tables {
    std::vector<std::pair<QString, QString>> pairs;
    QHash<QString, qsizetype> lookup;  // text of either language -> last row holding it
    QSet<QString> combo;
    QRegularExpression active_legend_es;
    QRegularExpression active_legend_en;
    QString active_legend_es_literal;  // tried before the patterns
    QString active_legend_en_literal;
    struct CountRule {
        QRegularExpression pattern;
        QString english;
        QString spanish;
        QString required = required_literal(pattern.pattern());  // tried before the pattern
    };
    std::vector<CountRule> count_rules;
    // A sentence frame of the table: "%1" stands for data shown as it is, "%~1" for an
    // interface text that is shown in the language of the sentence around it, "%^1" for
    // a part the program composed around data, "%@1" for such a part that lists names
    // the import made (see composed_part_text).
    struct Frame {
        struct Side {
            QString frame;
            std::vector<FramePiece> pieces;  // the frame parsed once
            QRegularExpression pattern;
            std::vector<int> placeholders;  // placeholder number of each capture group
            QString anchor;                 // the longest literal piece, a cheap pre-check
        };
        Side english;
        Side spanish;
        QSet<int> nested;    // placeholders that are interface texts
        QSet<int> composed;  // placeholders that are parts the program composed
        QSet<int> made;      // those of them that list names the import made
        qsizetype literal_length = 0;
        bool opens_with_words = false;
    };
    std::vector<Frame> frames;
    QHash<QString, qsizetype> frame_by_english;
    // Where to look for a frame: each side of a frame (number 2 * frame + 0 for English,
    // + 1 for Spanish) under the hash of a whole word of its literal text, which every
    // text it fits holds as a word of its own. Sides without such a word are always tried.
    QHash<size_t, std::vector<int>> sides_by_word;
    std::vector<int> sides_without_word;
};

QRegularExpression whole_text_pattern(const QString& pattern)
{
    // Whole-text match; "." stops at a line break, so a multi-line text never matches.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::UseUnicodePropertiesOption);
}

// The 27 combo rows the language manager retranslates; "Visible" is the same in both languages.
constexpr const char8_t* COMBO_ENGLISH_TEXTS[] = {
    u8"Inside", u8"Outside", u8"Both", u8"Visible", u8"Hidden", u8"Full names", u8"Codes",
    u8"Custom / select preset", u8"Automatic from Matrix", u8"Conventional", u8"Dynamic", u8"Static",
    u8"Cartesian XY", u8"Ternary", u8"All conditions (AND)", u8"Any condition (OR)", u8"Manual legend",
    u8"Column classification", u8"Generate deterministic names", u8"Use stored value",
    u8"Use displayed percent (×100)", u8"Half detection limit (L/2) — recommended",
    u8"Detection limit / √2 (L/√2)", u8"Treat as missing", u8"Custom fraction of detection limit",
    u8"Legacy: detection limit − 0.01", u8"No supergroup",
};

QString from_u8(const char8_t* text) { return QString::fromUtf8(reinterpret_cast<const char*>(text)); }


// "%1", "%~1", "%#1", "%^1" and "%@1" are placeholders, "%%" a literal percent sign; any
// other "%" is text.
std::vector<FramePiece> parse_frame(const QString& frame)
{
    std::vector<FramePiece> pieces;
    QString literal;
    // The run of plain text since the last mark, taken whole.
    qsizetype run = 0;
    const auto take_run = [&](qsizetype end) {
        if (end > run) literal += QStringView(frame).sliced(run, end - run);
    };
    for (qsizetype i = frame.indexOf(u'%'); i >= 0 && i + 1 < frame.size(); i = frame.indexOf(u'%', i + 1)) {
        const QChar next = frame[i + 1];
        const bool nested = next == u'~';
        const bool grouped = next == u'#';
        const bool made = next == u'@';
        const bool composed = made || next == u'^';
        const qsizetype digit = nested || grouped || composed ? i + 2 : i + 1;
        if (digit < frame.size() && frame[digit] >= u'1' && frame[digit] <= u'9') {
            take_run(i);
            if (!literal.isEmpty()) pieces.push_back({std::exchange(literal, {}), 0, false, false, false, false});
            pieces.push_back({{}, frame[digit].digitValue(), nested, grouped, composed, made});
            i = digit;
            run = digit + 1;
        } else if (next == u'%') {
            take_run(i + 1);  // one of the two
            i += 1;
            run = i + 1;
        }
    }
    take_run(frame.size());
    if (!literal.isEmpty()) pieces.push_back({literal, 0, false, false, false, false});
    return pieces;
}

// Whether a text holds a place-holder ("%1", "%~1", "%#1", "%^1", "%@1"). A scan, not a
// pattern: the import's threads ask it of the sentences they make.
bool is_frame(const QString& text)
{
    const auto digit = [&text](qsizetype at) { return at < text.size() && text[at] >= u'1' && text[at] <= u'9'; };
    for (qsizetype i = text.indexOf(u'%'); i >= 0; i = text.indexOf(u'%', i + 1)) {
        if (digit(i + 1)) return true;
        if (i + 1 < text.size() && QStringView(u"~#^@").contains(text[i + 1]) && digit(i + 2)) return true;
    }
    return false;
}

Tables::Frame::Side frame_side(const QString& frame, QSet<int>& nested, QSet<int>& composed, QSet<int>& made)
{
    Tables::Frame::Side side;
    side.frame = frame;
    side.pieces = parse_frame(frame);
    QString pattern;
    for (const FramePiece& piece : side.pieces) {
        if (piece.placeholder == 0) {
            pattern += QRegularExpression::escape(piece.literal);
            if (piece.literal.size() > side.anchor.size()) side.anchor = piece.literal;
            continue;
        }
        // A data value never spans lines; the shortest reading wins, so literal text
        // after a placeholder stays literal.
        pattern += QStringLiteral("(.+?)");
        side.placeholders.push_back(piece.placeholder);
        if (piece.nested) nested.insert(piece.placeholder);
        if (piece.composed) composed.insert(piece.placeholder);
        if (piece.made) made.insert(piece.placeholder);
    }
    side.pattern = whole_text_pattern(pattern);
    return side;
}

qsizetype literal_length(const std::vector<FramePiece>& pieces)
{
    qsizetype length = 0;
    for (const FramePiece& piece : pieces) length += piece.literal.size();
    return length;
}

bool is_word_char(QChar c) { return c.isLetterOrNumber(); }

// Calls visit with each word of the text: a longest run of letters and digits.
template <typename Visit>
void for_each_word(QStringView text, Visit&& visit)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool word = i < text.size() && is_word_char(text[i]);
        if (word && start < 0) start = i;
        if (!word && start >= 0) {
            visit(text.mid(start, i - start));
            start = -1;
        }
    }
}

// The longest word a text fitting the frame must hold as a word of its own: one that a
// literal piece bounds on both sides, by a non-word character or the frame's start or
// end. A word touching a placeholder is not one, since the value may run on into it.
QString frame_key_word(const std::vector<FramePiece>& pieces)
{
    QString best;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        if (pieces[p].placeholder != 0) continue;
        const QString& literal = pieces[p].literal;
        const bool open_start = p > 0;                  // a placeholder comes before
        const bool open_end = p + 1 < pieces.size();    // a placeholder comes after
        qsizetype start = -1;
        for (qsizetype i = 0; i <= literal.size(); ++i) {
            const bool word = i < literal.size() && is_word_char(literal[i]);
            if (word && start < 0) start = i;
            if (word || start < 0) continue;
            const bool bounded = (start > 0 || !open_start) && (i < literal.size() || !open_end);
            if (bounded && i - start > best.size()) best = literal.mid(start, i - start);
            start = -1;
        }
    }
    return best;
}

Tables build_tables()
{
    Tables t;
    std::size_t rows = 0;
    for (const std::span<const InterfaceTextPair> table : interface_text_tables()) rows += table.size();
    t.pairs.reserve(rows);
    for (const std::span<const InterfaceTextPair> table : interface_text_tables()) {
        for (const InterfaceTextPair& row : table) {
            t.pairs.emplace_back(from_u8(row.english), from_u8(row.spanish));
            const qsizetype index = qsizetype(t.pairs.size()) - 1;
            t.lookup.insert(t.pairs.back().first, index);
            t.lookup.insert(t.pairs.back().second, index);
            if (is_frame(t.pairs.back().first)) {
                Tables::Frame frame;
                frame.english = frame_side(t.pairs.back().first, frame.nested, frame.composed, frame.made);
                frame.spanish = frame_side(t.pairs.back().second, frame.nested, frame.composed, frame.made);
                frame.literal_length = literal_length(frame.english.pieces);
                frame.opens_with_words = frame.english.pieces.front().placeholder == 0;
                t.frames.push_back(std::move(frame));
            }
        }
    }
    // A frame that opens with its own words first: it reads the sentence from its start,
    // where one that opens with a value could take a leading frame's words as that value
    // ("worksheet 'Data', cell C2: 'x' is no whole number"). Then the most literal text
    // first: a frame that names more of a sentence is the better reading of it than a
    // shorter one that also matches.
    std::stable_sort(t.frames.begin(), t.frames.end(), [](const Tables::Frame& a, const Tables::Frame& b) {
        if (a.opens_with_words != b.opens_with_words) return a.opens_with_words;
        return a.literal_length > b.literal_length;
    });
    for (qsizetype i = 0; i < qsizetype(t.frames.size()); ++i)
        t.frame_by_english.insert(t.frames[std::size_t(i)].english.frame, i);
    for (int i = 0; i < int(t.frames.size()); ++i) {
        const Tables::Frame& frame = t.frames[std::size_t(i)];
        int side_number = 2 * i;
        for (const Tables::Frame::Side* side : {&frame.english, &frame.spanish}) {
            // A side without literal text is never tried (see read_by_side).
            if (!side->anchor.isEmpty()) {
                const QString word = frame_key_word(side->pieces);
                if (word.isEmpty())
                    t.sides_without_word.push_back(side_number);
                else
                    t.sides_by_word[qHash(QStringView(word))].push_back(side_number);
            }
            ++side_number;
        }
    }
    for (const char8_t* english : COMBO_ENGLISH_TEXTS) {
        const QString text = from_u8(english);
        const auto it = t.lookup.constFind(text);
        t.combo.insert(text);
        if (it != t.lookup.constEnd()) t.combo.insert(t.pairs[*it].second);
    }
    t.active_legend_es = whole_text_pattern(QStringLiteral("Leyenda activa \\((.+)\\): (.+)"));
    t.active_legend_en = whole_text_pattern(QStringLiteral("Active legend \\((.+)\\): (.+)"));
    t.active_legend_es_literal = required_literal(t.active_legend_es.pattern());
    t.active_legend_en_literal = required_literal(t.active_legend_en.pattern());
    t.count_rules.push_back({whole_text_pattern(QStringLiteral("(\\d+) resolved sample\\(s\\)\\.")),
                             QStringLiteral("\\1 resolved sample(s)."),
                             QStringLiteral("\\1 muestra(s) resuelta(s).")});
    t.count_rules.push_back({whole_text_pattern(QStringLiteral("Filtros desactivados \\((\\d+) muestras\\)")),
                             QStringLiteral("Filters disabled (\\1 samples)"),
                             QStringLiteral("Filtros desactivados (\\1 muestras)")});
    // Counted texts read in both directions: each side's pattern gives the row's forms.
    const auto both_ways = [&t](const QString& english_pattern, const QString& spanish_pattern,
                                const QString& english, const QString& spanish) {
        t.count_rules.push_back({whole_text_pattern(english_pattern), english, spanish});
        t.count_rules.push_back({whole_text_pattern(spanish_pattern), english, spanish});
    };
    both_ways(QStringLiteral("No filter \\((\\d+) samples\\)"), QStringLiteral("Sin filtro \\((\\d+) muestras\\)"),
              QStringLiteral("No filter (\\1 samples)"), QStringLiteral("Sin filtro (\\1 muestras)"));
    both_ways(QStringLiteral("Settings suspended \\((\\d+) samples\\)"),
              QStringLiteral("Configuraci\u00f3n suspendida \\((\\d+) muestras\\)"),
              QStringLiteral("Settings suspended (\\1 samples)"), QStringLiteral("Configuraci\u00f3n suspendida (\\1 muestras)"));
    both_ways(QStringLiteral("1 criterion: (\\d+) omitted; (\\d+)/(\\d+) plotted"),
              QStringLiteral("1 criterio: (\\d+) omitidas; (\\d+)/(\\d+) graficadas"),
              QStringLiteral("1 criterion: \\1 omitted; \\2/\\3 plotted"),
              QStringLiteral("1 criterio: \\1 omitidas; \\2/\\3 graficadas"));
    both_ways(QStringLiteral("(\\d+) criteria: (\\d+) omitted; (\\d+)/(\\d+) plotted"),
              QStringLiteral("(\\d+) criterios: (\\d+) omitidas; (\\d+)/(\\d+) graficadas"),
              QStringLiteral("\\1 criteria: \\2 omitted; \\3/\\4 plotted"),
              QStringLiteral("\\1 criterios: \\2 omitidas; \\3/\\4 graficadas"));
    both_ways(QStringLiteral("Hidden: (\\d+)"), QStringLiteral("Ocultas: (\\d+)"), QStringLiteral("Hidden: \\1"),
              QStringLiteral("Ocultas: \\1"));
    both_ways(QStringLiteral("(\\d+) (Piper|Stiff) warning\\(s\\)"), QStringLiteral("(\\d+) advertencia\\(s\\) de (Piper|Stiff)"),
              QStringLiteral("\\1 \\2 warning(s)"), QStringLiteral("\\1 advertencia(s) de \\2"));
    // The page's size readout under the resize controls.
    both_ways(QStringLiteral("Size: ([0-9.]+) x ([0-9.]+) cm  Aspect ratio: ([0-9.]+)"),
              QStringLiteral("Tama\u00f1o: ([0-9.]+) x ([0-9.]+) cm  Relaci\u00f3n de aspecto: ([0-9.]+)"),
              QStringLiteral("Size: \\1 x \\2 cm  Aspect ratio: \\3"),
              QStringLiteral("Tama\u00f1o: \\1 x \\2 cm  Relaci\u00f3n de aspecto: \\3"));
    both_ways(QStringLiteral("Custom (#[0-9a-fA-F]{6})"), QStringLiteral("Personalizado (#[0-9a-fA-F]{6})"),
              QStringLiteral("Custom \\1"), QStringLiteral("Personalizado \\1"));
    return t;
}

const Tables& tables()
{
    static const Tables instance = build_tables();
    return instance;
}

// The place-holders a frame's row marks as interface texts or composed parts, on either
// of its sides (as frame_side gathers them).
struct FrameMarkSets {
    QSet<int> nested;
    QSet<int> composed;
    QSet<int> made;
};

// Reads a side's place-holders as parse_frame does. Every mark and digit is ASCII, which
// no byte of a longer UTF-8 character is, so the bytes read as the characters do.
void gather_marks(std::string_view frame, FrameMarkSets& marks)
{
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (frame[i] != '%' || i + 1 >= frame.size()) continue;
        const char next = frame[i + 1];
        const bool nested = next == '~';
        const bool grouped = next == '#';
        const bool made = next == '@';
        const bool composed = made || next == '^';
        const std::size_t digit = nested || grouped || composed ? i + 2 : i + 1;
        if (digit < frame.size() && frame[digit] >= '1' && frame[digit] <= '9') {
            const int placeholder = frame[digit] - '0';
            if (nested) marks.nested.insert(placeholder);
            if (composed) marks.composed.insert(placeholder);
            if (made) marks.made.insert(placeholder);
            i = digit;
        } else if (next == '%') {
            ++i;
        }
    }
}

// is_frame over a side's UTF-8 bytes.
bool is_frame_bytes(std::string_view text)
{
    const auto digit = [text](std::size_t at) { return at < text.size() && text[at] >= '1' && text[at] <= '9'; };
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
        if (digit(i + 1)) return true;
        if (i + 1 < text.size() && std::string_view("~#^@").find(text[i + 1]) != std::string_view::npos && digit(i + 2))
            return true;
    }
    return false;
}

// Each frame of the table by its English side, with its marks: all that an English
// sentence whose values are shown as they are needs. The import words every finding in
// English as it adds it; the whole table (every frame's patterns and word index) is
// built only when a text is read or shown through it. A repeated English side keeps its
// last row, as the table's own index does.
const QHash<QString, FrameMarkSets>& english_frame_marks()
{
    static const QHash<QString, FrameMarkSets> instance = [] {
        QHash<QString, FrameMarkSets> out;
        for (const std::span<const InterfaceTextPair> table : interface_text_tables()) {
            for (const InterfaceTextPair& row : table) {
                const std::string_view english(reinterpret_cast<const char*>(row.english));
                if (!is_frame_bytes(english)) continue;
                FrameMarkSets marks;
                gather_marks(english, marks);
                gather_marks(reinterpret_cast<const char*>(row.spanish), marks);
                out.insert(from_u8(row.english), std::move(marks));
            }
        }
        return out;
    }();
    return instance;
}

QString map_scope(const QString& scope, bool to_english)
{
    static const std::pair<const char*, const char*> SCOPES[] = {
        {"proyecto", "project"},
        {"vista actual", "current View"},
        {"solo este diagrama", "this diagram only"},
    };
    for (const auto& [spanish, english] : SCOPES) {
        if (to_english && scope == QLatin1String(spanish)) return QString::fromLatin1(english);
        if (!to_english && scope == QLatin1String(english)) return QString::fromLatin1(spanish);
    }
    return scope;
}

QString fill_template(const QString& templ, const QRegularExpressionMatch& match)
{
    // Captured groups are inserted as they are: a "\2" inside the first group stays text.
    QString result;
    result.reserve(templ.size() + 32);
    for (qsizetype i = 0; i < templ.size(); ++i) {
        if (templ[i] == QLatin1Char('\\') && i + 1 < templ.size() && templ[i + 1].isDigit()) {
            result += match.captured(templ[i + 1].digitValue());
            ++i;
        } else {
            result += templ[i];
        }
    }
    return result;
}

QString composed_part_text(const QString& value, QStringView language, bool made_names);

// The placeholders of a frame that are not shown as they are.
struct FrameMarks {
    const QSet<int>& nested;
    const QSet<int>& composed;
    const QSet<int>& made;
};

// The decimal marks between digits in text[begin, end) written in the language's form:
// a Spanish reader takes "40.078" for forty thousand.
void decimal_marks_in_language(QString& text, qsizetype begin, qsizetype end, bool english)
{
    const QChar from = english ? u',' : u'.';
    const QChar to = english ? u'.' : u',';
    for (qsizetype i = std::max<qsizetype>(begin, 1); i + 1 < end; ++i)
        if (text[i] == from && text[i - 1].isDigit() && text[i + 1].isDigit()) text[i] = to;
}

// A conversion factor the program wrote into a sentence ("× 1.2193", "× 40.078 ÷ 1000").
// Only a value that starts with the sign is one; data shown as it is keeps its own marks.
QString factor_in_language(const QString& value, QStringView language)
{
    if (value.size() < 3 || (value[0] != QChar(0x00D7) && value[0] != QChar(0x00F7)) || value[1] != u' ')
        return value;
    QString out = value;
    decimal_marks_in_language(out, 1, out.size(), normalize_language_code(language) == QLatin1String("en"));
    return out;
}

// Fills a frame, as its pieces, with placeholder values; nested values are shown in the
// language.
QString fill_frame(const std::vector<FramePiece>& pieces, const QHash<int, QString>& values, const FrameMarks& marks,
                   QStringView language)
{
    QString result;
    for (const FramePiece& piece : pieces) {
        if (piece.placeholder == 0) {
            result += piece.literal;
            continue;
        }
        const QString value = values.value(piece.placeholder);
        if (piece.grouped) {
            result += grouped_number_text(value, language);
            continue;
        }
        if (marks.composed.contains(piece.placeholder)) {
            result += composed_part_text(value, language, marks.made.contains(piece.placeholder));
            continue;
        }
        if (!marks.nested.contains(piece.placeholder)) {
            result += factor_in_language(value, language);
            continue;
        }
        // An interface text, or a list of them ("missing X SiO2, missing Y K2O"; items
        // that hold commas of their own are joined with "; "): a list is read item by
        // item unless the table holds it whole. A sentence with a comma ("worksheet
        // 'Data', cell C2: ...") is read whole when its items are not all interface
        // texts: one of them may happen to fit a frame, the rest not.
        const QString joint = value.contains(QStringLiteral("; ")) ? QStringLiteral("; ") : QStringLiteral(", ");
        if (value.contains(joint) && !tables().lookup.contains(value)) {
            QStringList items = value.split(joint);
            bool every_item = true;
            for (QString& item : items) {
                QString translated = translate_text(item, language);
                every_item = every_item && translated != item;
                item = std::move(translated);
            }
            const QString whole = every_item ? QString() : translate_text(value, language);
            result += every_item || whole == value ? items.join(joint) : whole;
        } else {
            result += translate_text(value, language);
        }
    }
    return result;
}

// The text read through one side of a frame, when it fits that side.
std::optional<QString> read_by_side(const Tables::Frame& frame, const Tables::Frame::Side& side, const QString& source,
                                    bool english, QStringView language)
{
    if (side.anchor.isEmpty() || !source.contains(side.anchor)) return std::nullopt;
    const auto m = side.pattern.match(source);
    if (!m.hasMatch()) return std::nullopt;
    QHash<int, QString> values;
    for (std::size_t i = 0; i < side.placeholders.size(); ++i)
        values.insert(side.placeholders[i], m.captured(int(i) + 1));
    return fill_frame(english ? frame.english.pieces : frame.spanish.pieces, values,
                      {frame.nested, frame.composed, frame.made}, language);
}

std::optional<QString> read_by_side_number(const Tables& t, int side_number, const QString& source, bool english,
                                           QStringView language)
{
    const Tables::Frame& frame = t.frames[std::size_t(side_number / 2)];
    return read_by_side(frame, side_number % 2 == 0 ? frame.english : frame.spanish, source, english, language);
}

std::optional<QString> find_by_frame(const Tables& t, const QString& source, QStringView language,
                                     FrameSearch search)
{
    const bool english = normalize_language_code(language) == QLatin1String("en");
    if (search == FrameSearch::Exhaustive) {
        for (int side_number = 0; side_number < 2 * int(t.frames.size()); ++side_number)
            if (auto read = read_by_side_number(t, side_number, source, english, language)) return read;
        return std::nullopt;
    }
    // Only the sides filed under one of the text's words (or under none) can fit it;
    // they are tried in the order of the whole list, so the most literal frame still wins.
    std::vector<int> candidates = t.sides_without_word;
    for_each_word(source, [&](QStringView word) {
        if (const auto it = t.sides_by_word.constFind(qHash(word)); it != t.sides_by_word.constEnd())
            candidates.insert(candidates.end(), it->begin(), it->end());
    });
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const int side_number : candidates)
        if (auto read = read_by_side_number(t, side_number, source, english, language)) return read;
    return std::nullopt;
}

// Data a message quotes (a header of the user's file, a worksheet's name) is shown as
// it is: no sentence frame's literal text may be found inside it, nor a list split in
// it. Each quoted span is stood for by one private-use character while the frames are
// matched, and put back after.
struct QuotedSpans {
    QString masked;
    QStringList spans;
};

constexpr char16_t kFirstMask = 0xE000;
constexpr qsizetype kMasks = 0x1900;  // the private-use area up to U+F8FF

bool is_word_character(QChar c) { return c.isLetterOrNumber(); }

QuotedSpans mask_quoted(const QString& text)
{
    QuotedSpans out;
    if (!text.contains(u'\'') && !text.contains(u'"')) return out;
    // A text that holds such characters of its own is matched as it is.
    for (QChar c : text)
        if (c.unicode() >= kFirstMask && c.unicode() < kFirstMask + kMasks) return out;
    QString masked;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar quote = text[i];
        if (quote != u'\'' && quote != u'"') continue;
        // A quote opens data only where a word does not run into it ("sample's" is no quote).
        if (i > 0 && is_word_character(text[i - 1])) continue;
        qsizetype end = -1;
        for (qsizetype j = i + 1; j < text.size(); ++j) {
            if (text[j] == u'\\') {
                ++j;
                continue;
            }
            if (text[j] == u'\n') break;
            if (text[j] == quote) {
                if (j + 1 == text.size() || !is_word_character(text[j + 1])) end = j;
                break;
            }
        }
        if (end < 0 || out.spans.size() >= kMasks) continue;
        masked += QStringView(text).sliced(copied, i - copied);
        masked += QChar(char16_t(kFirstMask + out.spans.size()));
        out.spans.append(text.mid(i, end - i + 1));
        copied = end + 1;
        i = end;
    }
    if (out.spans.isEmpty()) return out;
    masked += QStringView(text).sliced(copied);
    out.masked = std::move(masked);
    return out;
}

QString unmasked(const QString& text, const QStringList& spans)
{
    QString out;
    out.reserve(text.size() + 16 * spans.size());
    for (QChar c : text) {
        const qsizetype index = qsizetype(c.unicode()) - kFirstMask;
        if (index >= 0 && index < spans.size()) out += spans[index];
        else out += c;
    }
    return out;
}

// The active language as a flag: read from the notifier's worker thread as well.
std::atomic<bool> g_active_english{false};

}  // namespace

namespace {

// The quoted spans of the sentence whose masked form is being read, while its pieces
// are translated; none outside such a reading.
thread_local const QStringList* t_masked_spans = nullptr;

struct MaskedReading {
    explicit MaskedReading(const QStringList* spans) : _outer(std::exchange(t_masked_spans, spans)) {}
    ~MaskedReading() { t_masked_spans = _outer; }
    MaskedReading(const MaskedReading&) = delete;
    MaskedReading& operator=(const MaskedReading&) = delete;

private:
    const QStringList* _outer;
};

bool holds_mask(const QString& text, qsizetype spans)
{
    for (QChar c : text)
        if (c.unicode() >= kFirstMask && c.unicode() < kFirstMask + spans) return true;
    return false;
}

QString translate_unmasked(const QString& source, QStringView language);

// The words the program puts between data in a part it composes, as the table gives
// them in each language: the species a unit is given as ("mg/L as CaCO3"), the last
// joint of a list of alternatives ("'FeOT' or 'FeO*'"), the marks of columns the import
// keeps apart ("SiO2 (fraction)", "TH (hardness)", "Zr (counts)").
struct ComposedWords {
    std::pair<QString, QString> as;
    std::pair<QString, QString> or_;
    std::pair<QString, QString> fraction;
    std::pair<QString, QString> column;
    std::pair<QString, QString> hardness;
    std::pair<QString, QString> counts;
};

const ComposedWords& composed_words()
{
    static const ComposedWords words = [] {
        const auto row = [](const char* english) {
            const QString key = QString::fromLatin1(english);
            const Tables& t = tables();
            const auto it = t.lookup.constFind(key);
            return it == t.lookup.constEnd() ? std::pair{key, key} : t.pairs[*it];
        };
        return ComposedWords{row("as"), row("or"), row("fraction"), row("Column"), row("hardness"), row("counts")};
    }();
    return words;
}

// A unit with the species it is given as, the basis word in the language: "mg/L as
// CaCO3" is "mg/L como CaCO3" in Spanish, a bare "as N" "como N". A species is written
// with a capital letter first; the unit before it and the species stay as they are.
QString unit_basis_in_language(const QString& text, bool english)
{
    const ComposedWords& words = composed_words();
    static const QRegularExpression basis_word = [] {
        const ComposedWords& w = composed_words();
        return QRegularExpression(QStringLiteral("(^|[\\s(])(?:%1|%2) (?=\\p{Lu})")
                                      .arg(QRegularExpression::escape(w.as.first),
                                           QRegularExpression::escape(w.as.second)),
                                  QRegularExpression::UseUnicodePropertiesOption);
    }();
    if (!text.contains(words.as.first) && !text.contains(words.as.second)) return text;
    QString out = text;
    out.replace(basis_word, QStringLiteral("\\1") + (english ? words.as.first : words.as.second) + u' ');
    return out;
}

}  // namespace

namespace {

// The place of a column the import named by it ("Column 3", "Columna 3"); 0 for any
// other name.
qsizetype place_of_column_name(const QString& name)
{
    const ComposedWords& words = composed_words();
    for (const QString* word : {&words.column.first, &words.column.second}) {
        if (name.size() <= word->size() + 1 || !name.startsWith(*word) || name[word->size()] != u' ') continue;
        const QStringView digits = QStringView(name).sliced(word->size() + 1);
        if (digits.front() == u'0') return 0;
        bool number = true;
        for (const QChar c : digits) number = number && c >= u'0' && c <= u'9';
        if (number) return digits.size() <= 9 ? digits.toLongLong() : 0;
    }
    return 0;
}

}  // namespace

bool is_place_column_name(const QString& name) { return place_of_column_name(name) > 0; }

QString unit_in_language(const QString& unit, QStringView language)
{
    return unit_basis_in_language(unit, normalize_language_code(language) == QLatin1String("en"));
}

QString column_name_in_language(const QString& name, QStringView language)
{
    if (const qsizetype place = place_of_column_name(name); place > 0) {
        const bool english = normalize_language_code(language) == QLatin1String("en");
        const ComposedWords& words = composed_words();
        return (english ? words.column.first : words.column.second) + u' ' + QString::number(place);
    }
    // Only the closing parenthesis the import adds is read: "(fraction)", "(hardness)",
    // "(counts)", or a unit with
    // its basis ("HCO3 (mg/L as CaCO3)").
    if (!name.endsWith(u')')) return name;
    const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
    if (open < 0) return name;
    const bool english = normalize_language_code(language) == QLatin1String("en");
    const ComposedWords& words = composed_words();
    const QString inner = name.mid(open + 2, name.size() - open - 3);
    QString shown;
    if (inner == words.fraction.first || inner == words.fraction.second)
        shown = english ? words.fraction.first : words.fraction.second;
    else if (inner == words.hardness.first || inner == words.hardness.second)
        shown = english ? words.hardness.first : words.hardness.second;
    else if (inner == words.counts.first || inner == words.counts.second)
        shown = english ? words.counts.first : words.counts.second;
    else
        shown = unit_basis_in_language(inner, english);
    if (shown == inner) return name;
    return name.left(open + 2) + shown + u')';
}

namespace {

// A part of a sentence that the program composed around data, with its own words in the
// language: a unit with its basis, a list of alternatives joined with "or", and, where
// `made_names`, the names the import made for columns it keeps apart. Quoted data in it
// stays as it is, apart from the mark the import added at the end of a name it made.
// A coefficient the program wrote before a times sign in a composed part ("'FeO' + 0.8998 ×
// 'Fe2O3'") with the language's decimal mark; quoted data around it keeps its own.
QString coefficients_in_language(QString text, bool english)
{
    const QChar from = english ? u',' : u'.';
    for (qsizetype times = text.indexOf(QChar(0x00D7)); times >= 0; times = text.indexOf(QChar(0x00D7), times + 1)) {
        if (times < 2 || text[times - 1] != u' ') continue;
        qsizetype start = times - 1;
        while (start > 0 && (text[start - 1].isDigit() || text[start - 1] == from)) --start;
        decimal_marks_in_language(text, start + 1, times - 1, english);
    }
    return text;
}

QString composed_part_text(const QString& value, QStringView language, bool made_names)
{
    const bool english = normalize_language_code(language) == QLatin1String("en");
    const ComposedWords& words = composed_words();
    QString out = coefficients_in_language(unit_basis_in_language(value, english), english);
    const QStringList* spans = t_masked_spans;
    if (spans == nullptr) {
        // A part filled in from its values (translate_frame), not read from a sentence:
        // its quoted data stands masked here the same way.
        QuotedSpans local = mask_quoted(out);
        if (local.spans.isEmpty()) return out;
        const MaskedReading reading(&local.spans);
        return unmasked(composed_part_text(local.masked, language, made_names), local.spans);
    }
    if (!holds_mask(out, spans->size())) return out;
    // Quoted data stands masked, one character a quoted text: a joining word between two
    // of them is the program's.
    const auto is_mask = [spans](QChar c) {
        return c.unicode() >= kFirstMask && c.unicode() < kFirstMask + spans->size();
    };
    const QString joint_en = u' ' + words.or_.first + u' ';
    const QString joint_es = u' ' + words.or_.second + u' ';
    const QString& joint = english ? joint_en : joint_es;
    QString joined;
    joined.reserve(out.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i > 0 && is_mask(out[i - 1])) {
            bool replaced = false;
            for (const QString* other : {&joint_en, &joint_es}) {
                const qsizetype end = i + other->size();
                if (end < out.size() && is_mask(out[end]) && QStringView(out).sliced(i, other->size()) == *other) {
                    joined += joint;
                    i = end - 1;
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        joined += out[i];
    }
    if (!made_names) return joined;
    // A name the import made, quoted: its mark in the language.
    QString shown;
    shown.reserve(joined.size());
    for (const QChar c : joined) {
        if (!is_mask(c)) {
            shown += c;
            continue;
        }
        const QString& span = (*spans)[c.unicode() - kFirstMask];
        const QString inner = span.mid(1, span.size() - 2);
        const QString named = column_name_in_language(inner, language);
        if (named == inner) shown += c;
        else shown += span.front() + named + span.back();
    }
    return shown;
}

}  // namespace

QString translate_text(const QString& source, QStringView language)
{
    // A piece of a masked sentence (an interface text a frame nests) is read as it stands
    // first; a text of the table that quotes words itself ("UTF-16 (\"Unicode\") text") is
    // found only with its quotes back in place.
    if (t_masked_spans != nullptr && holds_mask(source, t_masked_spans->size())) {
        QString read = translate_unmasked(source, language);
        if (read != source) return read;
        const QString plain = unmasked(source, *t_masked_spans);
        const MaskedReading fresh(nullptr);
        QString plain_read = translate_text(plain, language);
        // Unchanged, the piece stays masked, so that its caller sees it unchanged too.
        return plain_read == plain ? source : plain_read;
    }
    return translate_unmasked(source, language);
}

namespace {

QString translate_unmasked(const QString& source, QStringView language)
{
    const Tables& t = tables();
    const bool english = normalize_language_code(language) == QLatin1String("en");
    if (source.isEmpty()) return QString();

    if (const auto it = t.lookup.constFind(source); it != t.lookup.constEnd()) {
        const auto& row = t.pairs[*it];
        return english ? row.first : row.second;
    }
    if (english) {
        if (const auto m = source.contains(t.active_legend_es_literal) ? t.active_legend_es.match(source)
                                                                       : QRegularExpressionMatch();
            m.hasMatch())
            return QStringLiteral("Active legend (") + map_scope(m.captured(1), true) + QStringLiteral("): ")
                   + m.captured(2);
    } else {
        if (const auto m = source.contains(t.active_legend_en_literal) ? t.active_legend_en.match(source)
                                                                       : QRegularExpressionMatch();
            m.hasMatch())
            return QStringLiteral("Leyenda activa (") + map_scope(m.captured(1), false) + QStringLiteral("): ")
                   + m.captured(2);
    }
    // Quoted data first stands masked; a frame that quotes a placeholder itself ("View
    // '%1' saved") fits only the text as it is, so that is tried after.
    const QuotedSpans quoted = mask_quoted(source);
    for (const QString* text : {&quoted.masked, &source}) {
        if (text->isEmpty()) continue;
        const MaskedReading reading(text == &quoted.masked ? &quoted.spans : t_masked_spans);
        for (const auto& rule : t.count_rules) {
            if (!text->contains(rule.required)) continue;
            const auto m = rule.pattern.match(*text);
            if (m.hasMatch()) return unmasked(fill_template(english ? rule.english : rule.spanish, m), quoted.spans);
        }
        if (auto framed = find_by_frame(t, *text, language, FrameSearch::Indexed))
            return unmasked(*framed, quoted.spans);
    }
    // A tooltip of several lines in rich text ("<qt>a<br>b</qt>") reads like one in plain text.
    static const QString rich_open = QStringLiteral("<qt>");
    static const QString rich_close = QStringLiteral("</qt>");
    static const QString rich_break = QStringLiteral("<br>");
    if (source.startsWith(rich_open) && source.endsWith(rich_close)) {
        const QString inner = source.mid(rich_open.size(), source.size() - rich_open.size() - rich_close.size());
        const QString translated = translate_text(QString(inner).replace(rich_break, QStringLiteral("\n")), language);
        if (translated == QString(inner).replace(rich_break, QStringLiteral("\n"))) return source;
        return rich_open + QString(translated).replace(u'\n', rich_break) + rich_close;
    }
    if (!source.contains(u'\n')) return source;
    // A text of several lines (a summary with one line per reason) is read line by line.
    QStringList lines = source.split(u'\n');
    bool changed = false;
    for (QString& line : lines) {
        QString translated = translate_text(line, language);
        // A heading the table holds with its line break ("Could not open the project:\n"),
        // as it is written before the message it introduces.
        if (translated == line && !line.isEmpty()) {
            if (const auto it = t.lookup.constFind(line + u'\n'); it != t.lookup.constEnd()) {
                const auto& row = t.pairs[*it];
                translated = (english ? row.first : row.second).chopped(1);
            }
        }
        // An item of a list ("- text", "\u2022 text") reads as the text after its mark.
        if (translated == line && line.size() > 2 && (line[0] == u'-' || line[0] == u'\u2022') && line[1] == u' ') {
            const QString item = line.mid(2);
            if (QString read = translate_text(item, language); read != item) translated = line.left(2) + read;
        }
        if (translated != line) {
            line = std::move(translated);
            changed = true;
        }
    }
    return changed ? lines.join(u'\n') : source;
}

}  // namespace

QString translate_frame(const QString& english_frame, const QStringList& values, QStringView language)
{
    // A sentence without place-holders is a text of the table as it stands.
    if (!is_frame(english_frame)) return translate_text(english_frame, language);
    QHash<int, QString> by_number;
    for (qsizetype i = 0; i < values.size(); ++i) by_number.insert(int(i) + 1, values[i]);
    // In English, a frame whose values are all shown as they are (or as whole numbers) is
    // filled without the table: only an interface text or a composed part among its
    // values is read through it.
    if (normalize_language_code(language) == QLatin1String("en")) {
        const QHash<QString, FrameMarkSets>& rows = english_frame_marks();
        const auto row = rows.constFind(english_frame);
        FrameMarkSets own;
        if (row == rows.constEnd()) gather_marks(english_frame.toStdString(), own);
        const FrameMarkSets& marks = row == rows.constEnd() ? own : *row;
        if (marks.nested.isEmpty() && marks.composed.isEmpty())
            return fill_frame(parse_frame(english_frame), by_number, {marks.nested, marks.composed, marks.made}, language);
    }
    return translate_frame_through_table(english_frame, values, language);
}

QString translate_frame_through_table(const QString& english_frame, const QStringList& values, QStringView language)
{
    if (!is_frame(english_frame)) return translate_text(english_frame, language);
    QHash<int, QString> by_number;
    for (qsizetype i = 0; i < values.size(); ++i) by_number.insert(int(i) + 1, values[i]);
    const Tables& t = tables();
    if (const auto it = t.frame_by_english.constFind(english_frame); it != t.frame_by_english.constEnd()) {
        const Tables::Frame& frame = t.frames[std::size_t(*it)];
        const bool english = normalize_language_code(language) == QLatin1String("en");
        return fill_frame(english ? frame.english.pieces : frame.spanish.pieces, by_number,
                          {frame.nested, frame.composed, frame.made}, language);
    }
    // A frame without a row: its nested values and composed parts still follow the language.
    QSet<int> nested;
    QSet<int> composed;
    QSet<int> made;
    const std::vector<FramePiece> pieces = parse_frame(english_frame);
    for (const FramePiece& piece : pieces) {
        if (piece.nested) nested.insert(piece.placeholder);
        if (piece.composed) composed.insert(piece.placeholder);
        if (piece.made) made.insert(piece.placeholder);
    }
    return fill_frame(pieces, by_number, {nested, composed, made}, language);
}

std::optional<QString> translate_by_frame(const QString& text, QStringView language, FrameSearch search)
{
    return find_by_frame(tables(), text, language, search);
}

QString translate_value(const Record& text, QStringView language)
{
    if (!truth_value(text)) return translate_text(QString(), language);
    return translate_text(to_text(text), language);
}

QString active_ui_language()
{
    return g_active_english.load() ? QStringLiteral("en") : QString::fromLatin1(DEFAULT_LANGUAGE);
}

void set_active_ui_language(QStringView language)
{
    g_active_english.store(normalize_language_code(language) == QLatin1String("en"));
}

bool is_combo_translatable(const QString& text) { return tables().combo.contains(text); }

const std::vector<std::pair<QString, QString>>& interface_text_pairs() { return tables().pairs; }

qsizetype interface_text_lookup_size() { return tables().lookup.size(); }

}  // namespace varonite
