#include "core/interface_text.h"

#include "core/interface_text_table.h"
#include "core/language.h"
#include "core/value_conversions.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <atomic>

namespace varonite {

namespace {

struct Tables {
    std::vector<std::pair<QString, QString>> pairs;
    QHash<QString, qsizetype> lookup;  // text of either language -> last row holding it
    QSet<QString> combo;
    QRegularExpression active_legend_es;
    QRegularExpression active_legend_en;
    struct CountRule {
        QRegularExpression pattern;
        QString english;
        QString spanish;
    };
    std::vector<CountRule> count_rules;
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

Tables build_tables()
{
    Tables t;
    t.pairs.reserve(INTERFACE_TEXT_PAIR_COUNT);
    for (std::size_t i = 0; i < INTERFACE_TEXT_PAIR_COUNT; ++i) {
        const InterfaceTextPair& row = INTERFACE_TEXT_PAIRS[i];
        t.pairs.emplace_back(from_u8(row.english), from_u8(row.spanish));
        const qsizetype index = qsizetype(t.pairs.size()) - 1;
        t.lookup.insert(t.pairs.back().first, index);
        t.lookup.insert(t.pairs.back().second, index);
    }
    for (const char8_t* english : COMBO_ENGLISH_TEXTS) {
        const QString text = from_u8(english);
        const auto it = t.lookup.constFind(text);
        t.combo.insert(text);
        if (it != t.lookup.constEnd()) t.combo.insert(t.pairs[*it].second);
    }
    t.active_legend_es = whole_text_pattern(QStringLiteral("Leyenda activa \\((.+)\\): (.+)"));
    t.active_legend_en = whole_text_pattern(QStringLiteral("Active legend \\((.+)\\): (.+)"));
    t.count_rules.push_back({whole_text_pattern(QStringLiteral("(\\d+) sample\\(s\\) omitted from (.+)")),
                             QStringLiteral("\\1 sample(s) omitted from \\2"),
                             QStringLiteral("\\1 muestra(s) omitida(s) de \\2")});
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
    // The heading of an official template page: the citation between the lines is data.
    both_ways(QStringLiteral("Unalterable official diagram\\n(.*)\\nDefinition (.*)"),
              QStringLiteral("Diagrama oficial inalterable\\n(.*)\\nDefinici\u00f3n (.*)"),
              QStringLiteral("Unalterable official diagram\n\\1\nDefinition \\2"),
              QStringLiteral("Diagrama oficial inalterable\n\\1\nDefinici\u00f3n \\2"));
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

QString map_scope(const QString& scope, bool to_english)
{
    static const std::pair<const char*, const char*> SCOPES[] = {
        {"proyecto", "project"},
        {"View actual", "current View"},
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

// The active language as a flag: read from the notifier's worker thread as well.
std::atomic<bool> g_active_english{false};

}  // namespace

QString translate_text(const QString& source, QStringView language)
{
    const Tables& t = tables();
    const bool english = normalize_language_code(language) == QLatin1String("en");
    if (source.isEmpty()) return QString();

    if (const auto it = t.lookup.constFind(source); it != t.lookup.constEnd()) {
        const auto& row = t.pairs[*it];
        return english ? row.first : row.second;
    }
    if (english) {
        if (const auto m = t.active_legend_es.match(source); m.hasMatch())
            return QStringLiteral("Active legend (") + map_scope(m.captured(1), true) + QStringLiteral("): ")
                   + m.captured(2);
    } else {
        if (const auto m = t.active_legend_en.match(source); m.hasMatch())
            return QStringLiteral("Leyenda activa (") + map_scope(m.captured(1), false) + QStringLiteral("): ")
                   + m.captured(2);
    }
    for (const auto& rule : t.count_rules) {
        const auto m = rule.pattern.match(source);
        if (m.hasMatch()) return fill_template(english ? rule.english : rule.spanish, m);
    }
    return source;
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
