#include "data_io/recognition/header_recognition.h"

#include "data_io/rows/import_rows.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/numbers/missing_values.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/water_ions.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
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
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace varonite {

using detail::trimmed;

namespace {
QStringList L(std::initializer_list<const char16_t*> items)
{
    QStringList out;
    for (const char16_t* item : items) out.append(QString::fromUtf16(item));
    return out;
}
}  // namespace

const QStringList SAMPLE_COLUMN_ALIASES = L({u"muestra", u"sample", u"sample_id", u"sampleid", u"codigo",
                                             u"codigo_muestra", u"codigo muestra", u"sample name", u"name",
                                             u"sample no", u"sample number", u"sampno", u"sample nr"});

namespace {
QStringList trace(const char16_t* symbol, const char16_t* upper, const char16_t* english, const char16_t* spanish,
                  std::initializer_list<const char16_t*> more = {})
{
    const QString s = QString::fromUtf16(symbol);
    QStringList out{s};
    if (upper != nullptr) out.append(QString::fromUtf16(upper));
    out << s + QStringLiteral(" ppm") << s + QStringLiteral("(ppm)") << QString::fromUtf16(english)
        << QString::fromUtf16(spanish);
    // Further written-out names: Portuguese where it differs, other spellings.
    for (const char16_t* name : more) out.append(QString::fromUtf16(name));
    return out;
}
}  // namespace

const AliasTable CHEMISTRY_ALIASES{
    {QStringLiteral("Q"), L({u"Q", u"Qtz", u"Quartz", u"Quartz modal %", u"Quartz vol%", u"Cuarzo", u"Cuarzo modal %", u"Q modal",
                 u"Normative Q", u"Q norm"})},
    {QStringLiteral("A"), L({u"A", u"Alkali F", u"Alkali feldspar", u"Alkali feldspar modal %", u"K-feldspar", u"K feldspar",
                 u"Feldespato alcalino", u"A modal"})},
    {QStringLiteral("P"), L({u"P", u"Plag", u"Plagioclase", u"Plagioclase modal %", u"Plagioclasa", u"P modal"})},
    {QStringLiteral("F"), L({u"Foid", u"Foids", u"Feldspathoid", u"Feldspathoids", u"Feldspathoid modal %", u"Feldespatoide",
                 u"Feldespatoides", u"F modal"})},
    {QStringLiteral("Fsp"), L({u"Fsp", u"Feldspar", u"Feldspars", u"Total feldspar", u"Feldspar grains", u"Feldespato",
                   u"Feldespatos"})},
    {QStringLiteral("R"), L({u"R", u"RF", u"Rock fragments", u"Rock fragment", u"Lithics", u"Lithic fragments",
                 u"Fragmentos de roca", u"Fragmentos liticos"})},
    {QStringLiteral("Matrix"), L({u"Matrix", u"Matrix %", u"Matrix (%)", u"Matriz", u"Matriz %", u"Matriz (%)"})},
    {QStringLiteral("Lc"), L({u"Lc", u"LC", u"Leucite", u"Leucita", u"Normative Lc", u"Lc norm"})},
    {QStringLiteral("Ne"), L({u"Ne", u"NE", u"Nepheline", u"Nefelina", u"Normative Ne", u"Ne norm"})},
    {QStringLiteral("Kp"), L({u"Kp", u"KP", u"Kaliophilite", u"Kaliophilita", u"Normative Kp", u"Kp norm"})},
    {QStringLiteral("La"), trace(u"La", u"LA", u"Lanthanum", u"Lantano", {u"Lant\u00e2nio"})},
    {QStringLiteral("Sm"), trace(u"Sm", u"SM", u"Samarium", u"Samario")},
    {QStringLiteral("Ba"), trace(u"Ba", u"BA", u"Barium", u"Bario")},
    {QStringLiteral("Ta"), trace(u"Ta", u"TA", u"Tantalum", u"Tantalio", {u"T\u00e2ntalo"})},
    {QStringLiteral("Gd"), trace(u"Gd", u"GD", u"Gadolinium", u"Gadolinio")},
    {QStringLiteral("Tb"), trace(u"Tb", u"TB", u"Terbium", u"Terbio")},
    {QStringLiteral("Ce"), trace(u"Ce", u"CE", u"Cerium", u"Cerio")},
    {QStringLiteral("Pr"), trace(u"Pr", u"PR", u"Praseodymium", u"Praseodimio")},
    {QStringLiteral("Nd"), trace(u"Nd", u"ND", u"Neodymium", u"Neodimio")},
    {QStringLiteral("Eu"), trace(u"Eu", u"EU", u"Europium", u"Europio")},
    {QStringLiteral("Dy"), trace(u"Dy", u"DY", u"Dysprosium", u"Disprosio")},
    {QStringLiteral("Ho"), trace(u"Ho", u"HO", u"Holmium", u"Holmio")},
    {QStringLiteral("Er"), trace(u"Er", u"ER", u"Erbium", u"Erbio")},
    {QStringLiteral("Tm"), trace(u"Tm", u"TM", u"Thulium", u"Tulio")},
    {QStringLiteral("Lu"), trace(u"Lu", u"LU", u"Lutetium", u"Lutecio")},
    {QStringLiteral("Rb"), trace(u"Rb", u"RB", u"Rubidium", u"Rubidio")},
    {QStringLiteral("Cs"), trace(u"Cs", u"CS", u"Cesium", u"Cesio", {u"Caesium"})},
    {QStringLiteral("U"), trace(u"U", nullptr, u"Uranium", u"Uranio", {u"Ur\u00e2nio"})},
    {QStringLiteral("Pb"), trace(u"Pb", u"PB", u"Lead", u"Plomo", {u"Chumbo"})},
    {QStringLiteral("Sr"), trace(u"Sr", u"SR", u"Strontium", u"Estroncio")},
    {QStringLiteral("Zr"), trace(u"Zr", u"ZR", u"Zirconium", u"Circonio", {u"Zirc\u00f4nio", u"Zirconio"})},
    {QStringLiteral("Hf"), trace(u"Hf", u"HF", u"Hafnium", u"Hafnio")},
    {QStringLiteral("Y"), trace(u"Y", nullptr, u"Yttrium", u"Itrio")},
    {QStringLiteral("K"), trace(u"K", nullptr, u"Potassium", u"Potasio", {u"Pot\u00e1ssio"})},
    {QStringLiteral("Na"), L({u"Na", u"Na+", u"Na (mg/L)", u"Na mg/L", u"Sodium", u"Sodium dissolved", u"Sodio", u"Sodio disuelto",
                  u"S\u00f3dio"})},
    {QStringLiteral("Ca"), L({u"Ca", u"Ca2+", u"Ca (mg/L)", u"Ca mg/L", u"Calcium", u"Calcium dissolved", u"Calcio",
                  u"Calcio disuelto", u"C\u00e1lcio"})},
    {QStringLiteral("Mg"), L({u"Mg", u"Mg2+", u"Mg (mg/L)", u"Mg mg/L", u"Magnesium", u"Magnesium dissolved", u"Magnesio",
                  u"Magnesio disuelto", u"Magn\u00e9sio"})},
    {QStringLiteral("Cl"), L({u"Cl", u"Cl-", u"Cl (mg/L)", u"Cl mg/L", u"Chloride", u"Chloride dissolved", u"Cloruro",
                  u"Cloruro disuelto", u"Chlorides", u"Cloruros", u"Cloreto", u"Cloretos"})},
    {QStringLiteral("SO4"), L({u"SO4", u"SO4--", u"SO4 2-", u"SO4 (mg/L)", u"SO4 mg/L", u"Sulfate", u"Sulfate dissolved",
                   u"Sulfato", u"Sulfato disuelto", u"Sulfates", u"Sulphate", u"Sulphates", u"Sulfatos"})},
    // "HC03" is bicarbonate typed with a zero. The short forms of alkalinity ("Alk",
    // "Alk_tot") are what a rock's table writes for its total alkalis: they are read
    // as alkalinity only where the table is no rock's (detect_columns).
    {QStringLiteral("HCO3"), L({u"HCO3", u"HCO3-", u"HCO3 (mg/L)", u"HCO3 mg/L", u"Bicarbonate", u"Bicarbonato", u"Alkalinity",
                    u"Alkalinity as CaCO3", u"Alkalinity (mg/L as CaCO3)", u"Alcalinidad", u"Alcalinidad como CaCO3",
                    u"Bicarbonates", u"Bicarbonatos", u"Hydrogen carbonate", u"Hydrogencarbonate",
                    u"Hidrogenocarbonato", u"Total Alkalinity", u"Alcalinidad total", u"HC03", u"HC03-", u"Alk",
                    u"Alk_tot", u"Alk total", u"Tot_Alk"})},
    // "C03" likewise, where the table is no rock's.
    {QStringLiteral("CO3"), L({u"CO3", u"CO3--", u"CO3 2-", u"CO3 (mg/L)", u"CO3 mg/L", u"Carbonate", u"Carbonato",
                   u"Carbonates", u"Carbonatos", u"C03", u"C03--"})},
    {QStringLiteral("F-"), L({u"F-", u"Fluoride", u"Fluoride dissolved", u"Fluoruro", u"Fluoruro disuelto", u"F (mg/L)",
                  u"Fluorides", u"Fluoruros", u"Fluoreto", u"Fluoretos"})},
    {QStringLiteral("Ti"), trace(u"Ti", nullptr, u"Titanium", u"Titanio", {u"Tit\u00e2nio"})},
    {QStringLiteral("Nb"), trace(u"Nb", u"NB", u"Niobium", u"Niobio")},
    {QStringLiteral("Th"), trace(u"Th", u"TH", u"Thorium", u"Torio")},
    {QStringLiteral("Yb"), trace(u"Yb", u"YB", u"Ytterbium", u"Iterbio")},
    {QStringLiteral("MgO"), L({u"MgO", u"MGO", u"MgO wt%", u"MgO(wt%)", u"MgO %", u"mgo"})},
    {QStringLiteral("Al2O3"), L({u"Al2O3", u"AL2O3", u"Al2O3 wt%", u"Al2O3 %", u"al2o3"})},
    {QStringLiteral("TiO2"), L({u"TiO2", u"TIO2", u"TiO2 wt%", u"TiO2 %", u"tio2"})},
    // Ferrous iron, all iron as FeO, ferric iron and all iron as Fe2O3 are four
    // variables: a file that gives FeO beside FeOT gives two quantities, not one twice.
    {QStringLiteral("FeO"), L({u"FeO", u"FEO", u"FeO wt%", u"FeO %"})},
    // Laboratories and compilations mark a total before the oxide ("TFeO", "T-Fe2O3",
    // "Total FeO", "\u03a3FeO") or after it ("FeO-T", "FeO*", "FeO(t)", "Fe2O3tot",
    // "Fe2O3_total"); every such form is the total, never the ferrous or ferric part.
    {QStringLiteral("FeOT"), L({u"FeOT", u"FeO*", u"FeO total", u"FeO(total)", u"FeO(total%)", u"FeO_tot", u"FeOt",
                    u"FeOtot", u"FeO(t)", u"FeOT wt%", u"FeOT(wt%)", u"FeOT_calc", u"TFeO", u"Total FeO",
                    u"\u03a3FeO", u"FeOT %"})},
    {QStringLiteral("Fe2O3"), L({u"Fe2O3", u"FE2O3", u"Fe\u2082O\u2083", u"Fe2O3 wt%", u"Fe2O3 %"})},
    {QStringLiteral("Fe2O3T"), L({u"Fe2O3T", u"Fe2O3*", u"Fe2O3 total", u"Fe2O3(t)", u"Fe2O3T wt%", u"Fe2O3T(wt%)",
                      u"Fe2O3tot", u"Fe2O3_tot", u"TFe2O3", u"Total Fe2O3", u"\u03a3Fe2O3", u"Fe2O3T %",
                      u"Fe\u2082O\u2083T", u"Fe2O3T_calc"})},
    {QStringLiteral("Na2O + K2O"), L({u"Na2O + K2O", u"Na2O+K2O", u"Total alkalis", u"Alkalis total", u"Na2O + K2O wt%",
                          u"Na2O+K2O(wt%)", u"Na2O + K2O %"})},
    {QStringLiteral("SiO2"), L({u"SiO2", u"SiO\u2082", u"SIO2", u"SiO2 wt%", u"SiO2(wt%)", u"SiO2 %", u"sio2"})},
    {QStringLiteral("Na2O"), L({u"Na2O", u"Na\u2082O", u"NA2O", u"Na2O wt%", u"Na2O(wt%)", u"Na2O %", u"na2o"})},
    {QStringLiteral("K2O"), L({u"K2O", u"K\u2082O", u"K2O wt%", u"K2O(wt%)", u"K2O %", u"k2o"})},
    {QStringLiteral("MnO"), L({u"MnO", u"MNO", u"MnO wt%", u"MnO %", u"mno"})},
    {QStringLiteral("CaO"), L({u"CaO", u"CAO", u"CaO wt%", u"CaO %", u"cao"})},
    {QStringLiteral("P2O5"), L({u"P2O5", u"P2O5 wt%", u"P2O5 %", u"p2o5"})},
    // Numbers derived from an analysis, under names of their own: never the element
    // their name begins with.
    {QStringLiteral("Mg#"), L({u"Mg#"})},
    {QStringLiteral("Fe#"), L({u"Fe#"})},
};

const AliasTable TEXT_ALIASES{
    {QStringLiteral("Unit"), L({u"Unit", u"unidad", u"Unidad"})},
    {QStringLiteral("Lithology"), L({u"Lithology", u"litologia", u"litolog\u00eda", u"Litologia", u"Litolog\u00eda"})},
    {QStringLiteral("Group"), L({u"Group", u"grupo", u"Grupo"})},
    {QStringLiteral("Reference"), L({u"Reference", u"referencia", u"Referencia"})},
};

const AliasTable COORDINATE_ALIASES{
    {QStringLiteral("latitude"), L({u"latitude", u"lat", u"latitud", u"Latitude", u"Latitud", u"LAT"})},
    {QStringLiteral("longitude"), L({u"longitude", u"lon", u"long", u"lng", u"longitud", u"Longitude", u"Longitud", u"LON"})},
    {QStringLiteral("elevation"), L({u"elevation", u"elev", u"altitude", u"altura", u"altitud", u"Elevation", u"Elev"})},
};

const QStringList REQUIRED_CHEMISTRY = L({u"SiO2", u"Na2O", u"K2O"});

namespace {

QString full_lower(const QString& text)
{
    if (text.isEmpty()) return text;
    UErrorCode status = U_ZERO_ERROR;
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const int32_t needed = u_strToLower(nullptr, 0, source, static_cast<int32_t>(text.size()), "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text.toLower();
    QString out(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    u_strToLower(reinterpret_cast<UChar*>(out.data()), needed, source, static_cast<int32_t>(text.size()), "", &status);
    if (U_FAILURE(status)) return text.toLower();
    return out;
}

// The key of plain ASCII text, which decomposition, combining marks and full case
// mapping all leave as it is: its letters and digits, lower-cased. None for any other
// text.
std::optional<QString> ascii_matching_key(const QString& text)
{
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    QString key(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        if (c >= 0x80) return std::nullopt;
        if (c >= u'A' && c <= u'Z') out[kept++] = static_cast<char16_t>(c | 0x20);
        else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) out[kept++] = c;
    }
    key.truncate(kept);
    return key;
}

QString compute_matching_key(const QString& text)
{
    // The feminine ordinal sign marks an abbreviation, never a letter of a name: "Tª" is
    // the temperature a laboratory measured, not tantalum.
    const QString decomposed = QString(text).remove(QChar(0x00AA)).normalized(QString::NormalizationForm_KD);
    QString kept;
    CodePointReader reader(decomposed);
    while (reader.has_next()) {
        const char32_t c = reader.next();
        if (u_getCombiningClass(static_cast<UChar32>(c)) != 0) continue;
        if (!QChar::isLetterOrNumber(c)) continue;
        if (QChar::requiresSurrogates(c)) {
            kept.append(QChar(QChar::highSurrogate(c)));
            kept.append(QChar(QChar::lowSurrogate(c)));
        } else {
            kept.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return full_lower(kept);
}

// The header memo is bounded; when it is full it starts afresh, which keeps the
// cost per header at one normalisation in any realistic import.
constexpr qsizetype HEADER_MEMO_LIMIT = 16384;

}  // namespace

namespace {

// An asterisk after an iron oxide marks all iron given as that oxide ("FeO*" is
// FeOT): it reads as the "T" it stands for, so "FeO*" and "FeO" keep keys of their own.
QString with_total_iron_marks(const QString& text)
{
    static const QRegularExpression mark(QStringLiteral("(fe2o3|feo)\\s*\\*"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(mark, QStringLiteral("\\1T"));
    return out;
}

QString normalize_unmarked_column(const QString& text)
{
    // ASCII headers, nearly all of them, cost less to key than to look up.
    if (std::optional<QString> key = ascii_matching_key(text)) return *std::move(key);
    static QMutex mutex;
    static QHash<QString, QString> memo;
    {
        QMutexLocker lock(&mutex);
        auto it = memo.constFind(text);
        if (it != memo.constEnd()) return *it;
    }
    QString key = compute_matching_key(text);
    QMutexLocker lock(&mutex);
    if (memo.size() >= HEADER_MEMO_LIMIT) memo.clear();
    memo.insert(text, key);
    return key;
}

}  // namespace

namespace {

// The elements of the tables, by their symbols.
constexpr const char* kElementSymbols[] = {"La", "Sm", "Ba", "Ta", "Gd", "Tb", "Ce", "Pr", "Nd", "Eu", "Dy",
                                           "Ho", "Er", "Tm", "Lu", "Rb", "Cs", "U",  "Pb", "Sr", "Zr", "Hf",
                                           "Y",  "K",  "Na", "Ca", "Mg", "Cl", "Ti", "Nb", "Th", "Yb"};

// The keys of the bare elements' aliases, before any mark is read.
const QSet<QString>& element_keys()
{
    static const QSet<QString>& keys = *[] {
        QSet<QString> symbols;
        for (const char* symbol : kElementSymbols) symbols.insert(QString::fromLatin1(symbol));
        auto* elements = new QSet<QString>;
        for (const auto& [canonical, names] : CHEMISTRY_ALIASES)
            if (symbols.contains(canonical))
                for (const QString& name : names) elements->insert(normalize_unmarked_column(name));
        return elements;
    }();
    return keys;
}

// The keys of the sample column's aliases, before any mark is read.
const QSet<QString>& sample_keys()
{
    static const QSet<QString>& keys = *[] {
        auto* out = new QSet<QString>;
        for (const QString& name : SAMPLE_COLUMN_ALIASES) out->insert(normalize_unmarked_column(name));
        return out;
    }();
    return keys;
}

}  // namespace

namespace {

// Whether a text gives a ratio of two chemical names ("La/Yb", "Na2O/K2O", "Eu/Eu*",
// "87Sr/86Sr", "(La/Yb)N"): a number computed from two variables, never either of them
// nor a variable whose name their letters spell ("Na2O/K2O" is no total of alkalis). A
// unit's slash ("mg/L", "MG/KG", "µg/g") has no element on both sides.
bool names_a_ratio(const QString& text)
{
    static const QRegularExpression ratio(
        QStringLiteral("(?<![A-Za-z0-9])([0-9]{0,3}(?:[A-Z][a-z]?[0-9]*)+\\*?)\\s*/\\s*([0-9]{0,3}(?:[A-Z][a-z]?[0-9]*)+\\*?)"
                       "(?![a-z])"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression symbol(QStringLiteral("[A-Z][a-z]?"));
    static const QSet<QString> elements = [] {
        QSet<QString> out;
        const char* all = "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As "
                          "Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd "
                          "Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu";
        for (const QString& name : QString::fromLatin1(all).split(u' ')) out.insert(name);
        return out;
    }();
    const auto all_elements = [&](const QString& side) {
        QRegularExpressionMatchIterator it = symbol.globalMatch(side);
        bool any = false;
        while (it.hasNext()) {
            if (!elements.contains(it.next().captured(0))) return false;
            any = true;
        }
        return any;
    };
    QRegularExpressionMatchIterator it = ratio.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (all_elements(match.captured(1)) && all_elements(match.captured(2))) return true;
    }
    return false;
}

// Whether a text marks an uncertainty: a plus-minus sign, or its ASCII spelling.
bool marks_an_uncertainty(const QString& text)
{
    return text.contains(QChar(0x00b1)) || text.contains(QStringLiteral("+/-"));
}

}  // namespace

QString normalize_column(const QString& text)
{
    bool marks = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'*' || u == u'#' || u == u'/' || u == 0x2211 || u == 0x00b1) {
            marks = true;
            break;
        }
    }
    if (!marks) return normalize_unmarked_column(text);
    // A ratio or an uncertainty keeps its mark in the key, as a derived number does
    // below: letters alone would read "Na2O/K2O" as the total of alkalis and "± SiO2"
    // as silica.
    if (text.contains(u'/') && names_a_ratio(text)) return normalize_unmarked_column(text) + u'/';
    if (marks_an_uncertainty(text)) return normalize_unmarked_column(text) + QChar(0x00b1);
    if (!text.contains(u'*') && !text.contains(u'#') && !text.contains(QChar(0x2211)))
        return normalize_unmarked_column(text);
    QString marked = text;
    // The n-ary summation sign is written for the capital sigma of a sum ("\u2211FeO").
    marked.replace(QChar(0x2211), QChar(0x03a3));
    if (marked.contains(u'*')) marked = with_total_iron_marks(marked);
    QString key = normalize_unmarked_column(marked);
    // A number sign makes a derived quantity of what it follows ("Mg#", "Fe#"), and an
    // asterisk after an element its interpolated value ("Eu*", "Ce*"): neither is the
    // element itself, so the mark stays in the key. Only a sample number ("Sample #")
    // reads without it.
    if (marked.contains(u'#') && !key.isEmpty() && !sample_keys().contains(key)) return key + u'#';
    if (marked.contains(u'*') && element_keys().contains(key)) return key + u'*';
    return key;
}

QStringList _normalized_alias_names(const QStringList& aliases)
{
    static QMutex mutex;
    static QHash<QStringList, QStringList> memo;
    QMutexLocker lock(&mutex);
    auto it = memo.constFind(aliases);
    if (it != memo.constEnd()) return *it;
    lock.unlock();
    QStringList keys;
    for (const QString& alias : aliases) keys.append(normalize_column(alias));
    lock.relock();
    memo.insert(aliases, keys);
    return keys;
}

OrderedMap<QString, QString> detect_alias_columns(const OrderedMap<QString, QString>& normalized_columns,
                                                  const AliasTable& aliases)
{
    OrderedMap<QString, QString> result;
    for (const auto& [canonical, names] : aliases) {
        for (const QString& key : _normalized_alias_names(names)) {
            auto it = normalized_columns.find(key);
            if (it != normalized_columns.end()) {
                result.insert_or_assign(canonical, it->second);
                break;
            }
        }
    }
    return result;
}

namespace {

// Every key an alias of a recognised column has: a header with another key names no
// such column, and is passed over as soon as its key is known.
const QSet<QString>& alias_keys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> out;
        for (const QString& key : _normalized_alias_names(SAMPLE_COLUMN_ALIASES)) out.insert(key);
        for (const AliasTable* table : {&CHEMISTRY_ALIASES, &TEXT_ALIASES, &COORDINATE_ALIASES})
            for (const auto& [canonical, names] : *table)
                for (const QString& key : _normalized_alias_names(names)) out.insert(key);
        return out;
    }();
    return keys;
}

}  // namespace

namespace {

// Defined with the qualifiers below.
bool names_no_value(QStringView text);

// A header without a trailing method in square brackets: "SIO2(WT%)[EMP (EPMA)]" is
// SiO2 in wt% measured by microprobe, and the method says how, not what.
QString without_bracketed_method(const QString& header)
{
    QString text = header;
    while (text.endsWith(u']')) {
        const qsizetype open = text.lastIndexOf(u'[');
        if (open <= 0 || text.indexOf(u']', open) != text.size() - 1) break;
        QString stripped = trimmed(text.left(open));
        if (stripped.isEmpty()) break;
        // An uncertainty or a limit in the brackets ("SiO2 [2SE]", "Ba [DL]") says what
        // the column holds: it is no method, and the header names no variable.
        if (names_no_value(QStringView(text).mid(open))) break;
        text = std::move(stripped);
    }
    return text;
}

}  // namespace

namespace {

// An element with the mass it was measured at, as laser-ablation exports head their
// columns ("La-139", "Ca43", "139La"): the element. Only the elements of the tables
// are read so, never a mineral ("P31" is phosphorus, not plagioclase).
std::optional<QString> measured_element(const QString& header)
{
    static const QSet<QString> elements = [] {
        QSet<QString> out;
        for (const char* symbol : kElementSymbols)
            out.insert(QString::fromLatin1(symbol).toLower());
        return out;
    }();
    static const QRegularExpression mass_after(QStringLiteral("^([A-Za-z]{1,2})[-_ ]?([0-9]{1,3})$"));
    static const QRegularExpression mass_before(QStringLiteral("^([0-9]{1,3})[-_ ]?([A-Za-z]{1,2})$"));
    if (header.size() > 7 || header.isEmpty()) return std::nullopt;
    QRegularExpressionMatch match = mass_after.match(header);
    QString symbol;
    if (match.hasMatch()) {
        symbol = match.captured(1);
    } else if ((match = mass_before.match(header)).hasMatch()) {
        symbol = match.captured(2);
    } else {
        return std::nullopt;
    }
    symbol = symbol.toLower();
    if (!elements.contains(symbol)) return std::nullopt;
    return symbol;
}

}  // namespace

namespace {

// A header whose first word is an element with the mass it was measured at, followed by
// more ("La139_ppm", "139La (ppm)", "Ti49 LAICPMS"), written with the mass as a word of
// its own after the element ("La m139_ppm"), as the qualified forms read it; a unit with
// a negative exponent as its quotient ("pmol kg-1" "pmol/kg"). Any other header as it is.
QString in_plain_form(const QString& header)
{
    QString text = with_units_as_quotients(header);
    if (text.size() < 4 || text.size() > 120) return text;
    // Most headers are done with at their first word: it mixes no letters and digits.
    qsizetype end = 0;
    bool digits = false;
    while (end < text.size() && end <= 6 && text[end].isLetterOrNumber()) digits = text[end++].isDigit() || digits;
    if (!digits || end == text.size() || end < 2 || end > 6) return text;
    const QString first = text.left(end);
    if (first.front().isDigit() == first.back().isDigit()) return text;
    const std::optional<QString> element = measured_element(first);
    if (!element) return text;
    const qsizetype digits_at = first.front().isDigit() ? 0 : element->size();
    qsizetype digits_end = digits_at;
    while (digits_end < first.size() && first[digits_end].isDigit()) ++digits_end;
    const QString mass = first.mid(digits_at, digits_end - digits_at);
    // A charge is no mass ("Ca2+ (mg/L)"), and no element of the tables is lighter than
    // sodium.
    const QChar after = text[end];
    if (after != u' ' && after != u'_' && after != u'(' && after != u'[' && after != u'.') return text;
    if (mass.toInt() < 20) return text;
    const QString symbol = first.front().isDigit() ? first.mid(digits_end) : first.left(element->size());
    return symbol + QStringLiteral(" m") + mass + text.mid(end);
}

}  // namespace

namespace {

// The modal and normative minerals: they take no unit form ("P_ppm" is phosphorus,
// not plagioclase) and are read in no unit.
const QSet<QString>& mineral_variables()
{
    static const QSet<QString> minerals{QStringLiteral("Q"),      QStringLiteral("A"),  QStringLiteral("P"),
                                        QStringLiteral("F"),      QStringLiteral("Fsp"), QStringLiteral("R"),
                                        QStringLiteral("Matrix"), QStringLiteral("Lc"), QStringLiteral("Ne"),
                                        QStringLiteral("Kp")};
    return minerals;
}

// The unit each unit ending of a key stands for.
const std::vector<std::pair<QString, QString>>& unit_endings()
{
    static const std::vector<std::pair<QString, QString>> endings{
        {QStringLiteral("wtpercent"), QStringLiteral("wt.%")},
        {QStringLiteral("percent"), QStringLiteral("%")},
        {QStringLiteral("wtpct"), QStringLiteral("wt.%")},
        {QStringLiteral("pct"), QStringLiteral("%")},
        {QStringLiteral("ppm"), QStringLiteral("ppm")},
        {QStringLiteral("ppb"), QStringLiteral("ppb")},
        {QStringLiteral("ppt"), QStringLiteral("ppt")},
        {QStringLiteral("wt"), QStringLiteral("wt.%")},
        {QStringLiteral("mgl"), QStringLiteral("mg/L")},
        {QStringLiteral("mgkg"), QStringLiteral("mg/kg")},
        {QStringLiteral("ugl"), QString::fromUtf16(u"\u00b5g/L")},
        {QString::fromUtf16(u"\u03bcgl"), QString::fromUtf16(u"\u00b5g/L")},
        {QStringLiteral("ugg"), QString::fromUtf16(u"\u00b5g/g")},
        {QString::fromUtf16(u"\u03bcgg"), QString::fromUtf16(u"\u00b5g/g")},
        {QStringLiteral("ugkg"), QString::fromUtf16(u"\u00b5g/kg")},
        {QString::fromUtf16(u"\u03bcgkg"), QString::fromUtf16(u"\u00b5g/kg")},
        {QStringLiteral("meql"), QStringLiteral("meq/L")},
        {QStringLiteral("mmoll"), QStringLiteral("mmol/L")},
        {QStringLiteral("moll"), QStringLiteral("mol/L")},
        {QStringLiteral("meq"), QStringLiteral("meq/L")},
        {QStringLiteral("mmol"), QStringLiteral("mmol/L")},
        // The micro and nano forms; "u" stands for the micro sign as keyboards write it.
        // "uM" is left out: "Sum" would read as sulphur in µmol/L.
        {QStringLiteral("umoll"), QString::fromUtf16(u"\u00b5mol/L")},
        {QString::fromUtf16(u"\u03bcmoll"), QString::fromUtf16(u"\u00b5mol/L")},
        {QStringLiteral("umol"), QString::fromUtf16(u"\u00b5mol/L")},
        {QString::fromUtf16(u"\u03bcmol"), QString::fromUtf16(u"\u00b5mol/L")},
        {QString::fromUtf16(u"\u03bcm"), QString::fromUtf16(u"\u00b5mol/L")},
        {QStringLiteral("ueql"), QString::fromUtf16(u"\u00b5eq/L")},
        {QString::fromUtf16(u"\u03bceql"), QString::fromUtf16(u"\u00b5eq/L")},
        {QStringLiteral("ueq"), QString::fromUtf16(u"\u00b5eq/L")},
        {QString::fromUtf16(u"\u03bceq"), QString::fromUtf16(u"\u00b5eq/L")},
        {QStringLiteral("nmoll"), QStringLiteral("nmol/L")},
        {QStringLiteral("nmol"), QStringLiteral("nmol/L")},
        {QStringLiteral("nm"), QStringLiteral("nmol/L")},
        {QStringLiteral("ngl"), QStringLiteral("ng/L")},
        {QStringLiteral("ngg"), QStringLiteral("ng/g")},
        // Molar amounts per kilogram, as sea water's trace elements are given, and the
        // pico forms per litre. "pM" is left out: "La_PM" is normalised to the
        // primitive mantle as often.
        {QStringLiteral("mmolkg"), QStringLiteral("mmol/kg")},
        {QStringLiteral("umolkg"), QString::fromUtf16(u"\u00b5mol/kg")},
        {QString::fromUtf16(u"\u03bcmolkg"), QString::fromUtf16(u"\u00b5mol/kg")},
        {QStringLiteral("nmolkg"), QStringLiteral("nmol/kg")},
        {QStringLiteral("pmolkg"), QStringLiteral("pmol/kg")},
        {QStringLiteral("pmoll"), QStringLiteral("pmol/L")},
        {QStringLiteral("pmol"), QStringLiteral("pmol/L")},
        {QStringLiteral("volpercent"), QStringLiteral("vol.%")},
        {QStringLiteral("volpct"), QStringLiteral("vol.%")},
        {QStringLiteral("vol"), QStringLiteral("vol.%")},
    };
    return endings;
}

// A key that ends in a unit, and what it is without that unit.
struct UnitForm {
    QString key;   // the alias key left when the unit is taken off
    QString unit;  // the unit, as the import names it
};

// The key of a header whose key ends in a unit ("Na2O_pct", "calcium_mg_l", "CE.PPM.",
// "Sodium (mg/L)") without that unit, when what is left names a variable of the
// tables. The unit says how much, not what. The modal minerals take no unit here:
// "P_ppm" is phosphorus, not plagioclase. Every such key is known beforehand, so a
// header costs one look-up, in tables of a million columns too.
const QHash<QString, UnitForm>& keys_with_units()
{
    static const QHash<QString, UnitForm> forms = [] {
        QHash<QString, UnitForm> out;
        QHash<QString, QString> owner;  // the variable of each form
        QSet<QString> ambiguous;
        for (const auto& [canonical, names] : CHEMISTRY_ALIASES) {
            if (mineral_variables().contains(canonical)) continue;
            for (const QString& key : _normalized_alias_names(names))
                for (const auto& [ending, unit] : unit_endings()) {
                    const QString form = key + ending;
                    if (auto it = owner.constFind(form); it != owner.constEnd() && *it != canonical)
                        ambiguous.insert(form);
                    owner.insert(form, canonical);
                    out.insert(form, UnitForm{key, unit});
                }
        }
        // A form two variables could give names neither, and a form that is an alias's own
        // key names that alias's variable.
        for (const QString& form : ambiguous) out.remove(form);
        for (const QString& key : alias_keys()) out.remove(key);
        return out;
    }();
    return forms;
}

// The aliases written with their variable's own unit ("La ppm", "Na (mg/L)", "MgO
// wt%") and that unit: what is left without it is an alias of the same variable.
const QHash<QString, QString>& alias_units()
{
    static const QHash<QString, QString> units = [] {
        QHash<QString, QString> out;
        for (const auto& [canonical, names] : CHEMISTRY_ALIASES) {
            if (mineral_variables().contains(canonical)) continue;
            const QStringList keys = _normalized_alias_names(names);
            const QSet<QString> own(keys.begin(), keys.end());
            for (const QString& key : keys)
                for (const auto& [ending, unit] : unit_endings())
                    if (own.contains(key + ending)) out.insert(key + ending, unit);
        }
        return out;
    }();
    return units;
}

QString without_method(const QString& header)
{
    return header.endsWith(u']') ? without_bracketed_method(header) : header;
}

}  // namespace

namespace {

// How a phase named after a variable takes part in the sample.
enum class PhaseKind { Rock, Mineral, Normalised };

// The phases written after a variable, by their matching key. A liquid, a glass, a melt
// and a whole rock give the rock's composition; the minerals give a crystal's beside it.
const QHash<QString, PhaseKind>& phase_words()
{
    static const QHash<QString, PhaseKind> words = [] {
        QHash<QString, PhaseKind> out;
        for (const char* word : {"liq", "liquid", "melt", "glass", "gl", "wr", "wholerock", "bulk", "bulkrock",
                                 "rock", "matrixglass", "mi"})
            out.insert(QString::fromLatin1(word), PhaseKind::Rock);
        for (const char* word : {"amp", "hbl", "hb", "cpx", "opx", "px", "ol", "olv", "plag", "plg", "pl", "kspar",
                                 "ksp", "kfs", "afs", "san", "fsp", "sp", "spl", "gt", "grt", "bt", "bio", "mica",
                                 "ms", "mt", "mag", "ilm", "ox", "ap", "zrn", "chl", "ep", "ttn", "mel", "qtz",
                                 "cal", "carb", "dol", "rt", "ne", "lc", "amph", "amphibole", "hornblende", "hbd",
                                 "clinopyroxene", "orthopyroxene", "pyroxene", "aug", "olivine", "plagioclase",
                                 "garnet", "gnt", "biotite", "phl", "phlog", "musc", "magnetite", "mgt", "ilmenite",
                                 "apatite", "spinel", "chr", "sanidine", "zircon", "titanite"})
            out.insert(QString::fromLatin1(word), PhaseKind::Mineral);
        // A composition recalculated free of volatiles is a normalised copy too.
        for (const char* word : {"norm", "normalized", "normalised", "normalizado", "normalizada", "normalisiert",
                                 "anhydrous", "anhyd"})
            out.insert(QString::fromLatin1(word), PhaseKind::Normalised);
        return out;
    }();
    return words;
}

bool is_phase_separator(QChar c) { return c == u'_' || c == u' ' || c == u'-' || c == u'.'; }

// The modal and normative minerals: a phase written after one of them would read a
// mineral's amount as a composition.
bool is_modal_mineral(const QString& canonical)
{
    static const QSet<QString> minerals{QStringLiteral("Q"),   QStringLiteral("A"),      QStringLiteral("P"),
                                        QStringLiteral("F"),   QStringLiteral("Fsp"),    QStringLiteral("R"),
                                        QStringLiteral("Matrix"), QStringLiteral("Lc"), QStringLiteral("Ne"),
                                        QStringLiteral("Kp")};
    return minerals.contains(canonical);
}

// The chemistry variable of each alias key, the first variable that has the key.
const QHash<QString, QString>& chemistry_of_key()
{
    static const QHash<QString, QString> owners = [] {
        QHash<QString, QString> out;
        for (const auto& [canonical, names] : CHEMISTRY_ALIASES)
            for (const QString& key : _normalized_alias_names(names))
                if (!out.contains(key)) out.insert(key, canonical);
        return out;
    }();
    return owners;
}

// The header split into what precedes its phase, the phase as written and a bracketed
// unit after it ("SiO2_Liq (wt%)"): no check of the variable yet.
struct PhaseSplit {
    QString variable_header;
    QString phase;
    PhaseKind kind;
};

std::optional<PhaseSplit> split_phase(const QString& text)
{
    if (text.size() < 4 || text.size() > 80) return std::nullopt;
    QString head = text;
    QString unit;
    // A unit in brackets after the phase stays with the variable; the phase itself may
    // stand in brackets ("MgO (glass)", "CaO (glass) (wt%)").
    for (int brackets = 0; brackets < 2 && (head.endsWith(u')') || head.endsWith(u']')); ++brackets) {
        const QChar open = head.endsWith(u')') ? QChar(u'(') : QChar(u'[');
        const qsizetype at = head.lastIndexOf(open);
        if (at <= 0) break;
        const QString inside = trimmed(head.mid(at + 1, head.size() - at - 2));
        if (!inside.isEmpty() && phase_words().contains(normalize_column(inside))) {
            QString variable = trimmed(head.left(at));
            if (variable.isEmpty()) return std::nullopt;
            if (!unit.isEmpty()) variable += u' ' + unit;
            return PhaseSplit{variable, inside, phase_words().value(normalize_column(inside))};
        }
        if (!unit.isEmpty()) break;
        unit = head.mid(at);
        head = trimmed(head.left(at));
    }
    qsizetype end = head.size();
    qsizetype start = end;
    while (start > 0 && head[start - 1].isLetter()) --start;
    if (start == end || start < 2 || !is_phase_separator(head[start - 1])) return std::nullopt;
    const QString phase = head.mid(start, end - start);
    const auto kind = phase_words().constFind(phase.toLower());
    if (kind == phase_words().constEnd()) return std::nullopt;
    qsizetype cut = start - 1;
    while (cut > 0 && is_phase_separator(head[cut - 1])) --cut;
    if (cut == 0) return std::nullopt;
    QString variable = head.left(cut);
    if (!unit.isEmpty()) variable += u' ' + unit;
    return PhaseSplit{variable, phase, *kind};
}

// The key a header has as it stands, before any phase or description is read from it.
bool recognised_as_it_stands(const QString& header, const QString& key)
{
    return alias_keys().contains(key) || keys_with_units().contains(normalize_column(header));
}

// A phase form whose variable is a chemistry variable (not a modal mineral).
std::optional<std::pair<PhaseSplit, QString>> chemistry_phase_form(const QString& header)
{
    std::optional<PhaseSplit> split = split_phase(header);
    if (!split) return std::nullopt;
    // One phase at most: "SiO2_Liq_Norm" is no form of SiO2.
    if (split_phase(split->variable_header)) return std::nullopt;
    const QString key = recognition_key(split->variable_header);
    const auto owner = chemistry_of_key().constFind(key);
    if (owner == chemistry_of_key().constEnd() || is_modal_mineral(*owner)) return std::nullopt;
    return std::pair{*std::move(split), *owner};
}

// Words of a description that say the column holds an amount, not which: "Na
// concentration" is sodium.
const QStringList& amount_words()
{
    static const QStringList words{QStringLiteral("concentration"), QStringLiteral("concentrations"),
                                   QStringLiteral("content"),       QStringLiteral("conc."),
                                   QStringLiteral("conc"),          QStringLiteral("dissolved"),
                                   QStringLiteral("total")};
    return words;
}

// The bracketed unit of a description in the form a unit suffix takes: a molar
// concentration (mM, µM, nM, M) per litre.
QString unit_as_suffix(const QString& unit)
{
    const QString text = trimmed(unit);
    static const QHash<QString, QString> molar{
        {QStringLiteral("M"), QStringLiteral("mol/L")},
        {QStringLiteral("mM"), QStringLiteral("mmol/L")},
        {QString::fromUtf16(u"\u00b5M"), QString::fromUtf16(u"\u00b5mol/L")},
        {QString::fromUtf16(u"\u03bcM"), QString::fromUtf16(u"\u00b5mol/L")},
        {QStringLiteral("uM"), QString::fromUtf16(u"\u00b5mol/L")},
        {QStringLiteral("nM"), QStringLiteral("nmol/L")},
    };
    return molar.value(text, text);
}

// Names a description gives a variable by that no alias holds: chlorinity is the
// chloride a titration finds.
QString described_name(const QString& name)
{
    if (normalize_column(name) == u"chlorinity") return QStringLiteral("Cl");
    return name;
}

}  // namespace

namespace {

// A header in its words: runs of letters and digits (with the marks a name keeps:
// "FeO*", "Na+", "mg/L") and a percent sign as a word of its own. Spaces, underscores,
// hyphens, full stops, commas, semicolons and brackets part them.
QStringList header_words(QStringView text)
{
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty()) words.append(std::exchange(word, QString()));
    };
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isLetterOrNumber() || c.isMark() || u == u'*' || u == u'+' || u == u'/' || u == u'#') {
            word.append(c);
        } else if (u == u'%') {
            flush();
            words.append(QStringLiteral("%"));
        } else {
            flush();
        }
    }
    flush();
    return words;
}

// Words beside a variable that say its column holds something other than its value:
// an uncertainty, a limit, the number of spots, a flag or a remark. A header with one
// of them names no variable ("SiO2_err", "SiO2 2SE", "SiO2 [1σ]", "Ba_RSD%", "SiO2_LOD").
const QSet<QString>& not_value_words()
{
    static const QSet<QString> words = [] {
        QSet<QString> out;
        for (const char16_t* word :
             {u"err", u"error", u"errors", u"sd", u"sdev", u"stdev", u"stddev", u"std", u"sigma", u"1sigma",
              u"2sigma", u"1s", u"2s", u"3s", u"1sd", u"2sd", u"se", u"1se", u"2se", u"sem", u"σ", u"1σ",
              u"2σ", u"unc", u"uncert", u"uncertainty", u"rsd", u"1rsd", u"2rsd", u"cv", u"ci", u"dev",
              u"dl", u"lod", u"loq", u"lld", u"mdl", u"det", u"detection", u"lim", u"limit", u"detlim", u"dlim",
              u"n", u"npts", u"flag", u"flags", u"qualifier", u"qualifiers", u"qual", u"remark", u"remarks",
              u"comment", u"comments", u"note", u"notes", u"min", u"max", u"range"})
            out.insert(QString::fromUtf16(word));
        return out;
    }();
    return words;
}

// Whether a header's words (or a bracket's) hold a mark of something other than the
// value itself.
bool names_no_value(QStringView text)
{
    if (text.contains(QChar(0x00b1)) || text.contains(u"+/-")) return true;
    const QStringList words = header_words(text);
    return std::any_of(words.begin(), words.end(),
                       [](const QString& w) { return not_value_words().contains(w.toLower()); });
}

// What a qualifier says of a measurement: how it was measured (the value is the
// variable, another method's column is a further column of it), or in which state
// (measured, corrected, averaged: two such columns are one variable given twice).
enum class QualifierKind { Method, State };

struct QualifierPhrase {
    QStringList words;
    QualifierKind kind;
};

// The qualifiers, longest first so that "la icp ms" is taken before the lanthanum its
// first word spells.
const std::vector<QualifierPhrase>& qualifier_phrases()
{
    static const std::vector<QualifierPhrase> phrases = [] {
        std::vector<QualifierPhrase> out;
        const auto add = [&](QualifierKind kind, std::initializer_list<const char*> items) {
            for (const char* item : items)
                out.push_back({QString::fromLatin1(item).split(u' '), kind});
        };
        add(QualifierKind::Method,
            {"epma", "emp", "empa", "microprobe", "micro probe", "electron microprobe", "electron probe", "probe",
             "la icp ms", "la icpms", "laicpms", "la icp", "mc icp ms", "mc icpms", "icp ms", "icpms", "icp oes",
             "icpoes", "icp aes", "icpaes", "icp", "xrf", "wdxrf", "edxrf", "wd xrf", "ed xrf", "inaa", "naa",
             "aas", "ic", "ise", "sims", "tims", "eds", "wds", "sem eds", "pixe", "titration", "gravimetric",
             "gravimetry", "colorimetric", "ftir"});
        add(QualifierKind::State,
            {"measured", "meas", "analysed", "analyzed", "raw", "uncorrected", "uncorr", "corrected", "corr",
             "pec corrected", "pec corr", "peccorrected", "peccorr", "pec", "mean", "avg", "average",
             "dissolved", "diss", "filtered"});
        std::stable_sort(out.begin(), out.end(),
                         [](const QualifierPhrase& a, const QualifierPhrase& b) { return a.words.size() > b.words.size(); });
        return out;
    }();
    return phrases;
}

// The qualifiers by their first word, longest first.
const QHash<QString, std::vector<const QualifierPhrase*>>& phrases_by_first_word()
{
    static const QHash<QString, std::vector<const QualifierPhrase*>> index = [] {
        QHash<QString, std::vector<const QualifierPhrase*>> out;
        for (const QualifierPhrase& phrase : qualifier_phrases()) out[phrase.words.front()].push_back(&phrase);
        return out;
    }();
    return index;
}

// Whether a word is a unit ("ppm", "wt", "%", "mg/l", "µg/g"), and its form as the end
// of a unit form's key ("%" is written "pct").
std::optional<QString> unit_word(const QString& word)
{
    if (word == u"%") return QStringLiteral("pct");
    const bool plain = std::all_of(word.begin(), word.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
    const QString key = plain ? word : normalize_column(word);
    if (key.isEmpty()) return std::nullopt;
    for (const auto& [ending, unit] : unit_endings())
        if (key == ending) return word;
    return std::nullopt;
}

// A header that gives a variable with qualifiers around it and perhaps its unit:
// "sio2_pec_wt", "ce_ppm_la_icpms", "SiO2 (wt.%, EPMA)", "La (ppm; LA-ICP-MS)",
// "Micro-probe SiO2", "PEC-corrected SiO2", "SiO2_RAW", "Measured SiO2". `plain` is the
// header as the variable and its unit alone ("SiO2 wtpct"); `spelling` keeps all but
// the words of state, by which two headers are the same one written twice.
struct QualifiedForm {
    QString plain;
    QString spelling;
};

// A word that gives the mass an element was measured at, as laser-ablation exports
// write it after the element and its unit ("La_ppm_m139"): "m" and the mass.
bool is_mass_tag(std::u16string_view word)
{
    if (word.size() < 2 || word.size() > 4 || word.front() != u'm') return false;
    return std::all_of(word.begin() + 1, word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Whether an ASCII header may be a qualified form: one of its words is a qualifier's
// or a unit's, one is a word of a chemistry variable's name, and every word is one of
// these. Looked at without building a string, so that a table of a million headers
// that are not ("col_1", "Sample 12 (ppm)", "sio2_pec_wt_17") costs one pass over each.
bool may_be_qualified(const QString& header)
{
    static const std::unordered_set<std::u16string>& triggers = *[] {
        auto* out = new std::unordered_set<std::u16string>;
        for (const QualifierPhrase& phrase : qualifier_phrases())
            for (const QString& word : phrase.words) out->insert(word.toStdU16String());
        for (const auto& [ending, unit] : unit_endings()) out->insert(ending.toStdU16String());
        return out;
    }();
    static const std::unordered_set<std::u16string>& names = *[] {
        auto* out = new std::unordered_set<std::u16string>;
        for (const auto& [canonical, aliases] : CHEMISTRY_ALIASES) {
            if (is_modal_mineral(canonical)) continue;
            for (const QString& alias : aliases) {
                for (const QString& word : header_words(alias)) out->insert(normalize_column(word).toStdU16String());
                out->insert(normalize_column(alias).toStdU16String());
            }
        }
        for (const QString& key : detail::unit_form_keys()) out->insert(key.toStdU16String());
        return out;
    }();
    char16_t word[32];
    std::size_t n = 0;
    bool long_word = false;
    bool trigger = false;
    bool name = false;
    bool other = false;  // a word that is neither
    const auto ends = [&] {
        if (long_word) other = true;
        if (n > 0 && !long_word) {
            const std::u16string text(word, n);
            const bool is_trigger = triggers.count(text) > 0 || is_mass_tag(text);
            const bool is_name = names.count(text) > 0;
            trigger = trigger || is_trigger;
            name = name || is_name;
            if (!is_trigger && !is_name && text != u"by") other = true;
        }
        n = 0;
        long_word = false;
    };
    for (const QChar c : header) {
        char16_t u = c.unicode();
        if (u >= 0x80) return true;  // the full reading decides
        if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u + 32);
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            if (n < std::size(word)) word[n++] = u;
            else long_word = true;
        } else if (u != u'/' && u != u'*' && u != u'+' && u != u'#') {
            ends();
            if (u == u'%') trigger = true;
        }
        if (other) return false;
    }
    ends();
    return trigger && name && !other;
}

std::optional<QualifiedForm> qualified_form(const QString& header)
{
    if (header.size() < 4 || header.size() > 120 || !may_be_qualified(header)) return std::nullopt;
    if (marks_an_uncertainty(header) || (header.contains(u'/') && names_a_ratio(header))) return std::nullopt;
    const QStringList words = header_words(header);
    if (words.size() < 2 || words.size() > 12) return std::nullopt;
    QStringList lower;
    lower.reserve(words.size());
    for (const QString& word : words) lower.append(word.toLower());
    if (std::any_of(lower.cbegin(), lower.cend(), [](const QString& w) { return not_value_words().contains(w); }))
        return std::nullopt;
    QStringList variable;
    QStringList units;
    QStringList spelling;
    bool qualified = false;
    for (qsizetype i = 0; i < words.size();) {
        // "by XRF": the word before a method goes with it.
        const qsizetype at = (lower[i] == u"by" && i + 1 < words.size()) ? i + 1 : i;
        const QualifierPhrase* found = nullptr;
        if (const auto starting = phrases_by_first_word().constFind(lower[at]);
            starting != phrases_by_first_word().constEnd())
            for (const QualifierPhrase* phrase : *starting) {
                if (at + phrase->words.size() > lower.size()) continue;
                if (std::equal(phrase->words.cbegin(), phrase->words.cend(), lower.cbegin() + at)) {
                    found = phrase;
                    break;
                }
            }
        if (found != nullptr && (at == i || found->kind == QualifierKind::Method)) {
            const qsizetype end = at + found->words.size();
            if (found->kind == QualifierKind::Method)
                for (qsizetype k = i; k < end; ++k) spelling.append(words[k]);
            qualified = true;
            i = end;
            continue;
        }
        // The mass tells columns of one element apart, as a method does ("Ca_ppm_m43",
        // "Ca_ppm_m44" are two columns of calcium).
        if (is_mass_tag(lower[i].toStdU16String())) {
            spelling.append(words[i]);
            qualified = true;
            ++i;
            continue;
        }
        spelling.append(words[i]);
        if (std::optional<QString> unit = unit_word(lower[i])) units.append(*unit);
        else variable.append(words[i]);
        ++i;
    }
    if (variable.isEmpty() || (!qualified && units.isEmpty())) return std::nullopt;
    QString plain = variable.join(u' ');
    if (!units.isEmpty()) plain += u' ' + units.join(QString());
    // Only a chemistry variable is read so, never a modal mineral ("P (XRF)" is no
    // plagioclase).
    const QString key = normalize_column(plain);
    const QHash<QString, UnitForm>& forms = keys_with_units();
    const auto form = forms.constFind(key);
    const QString variable_key = form != forms.constEnd() ? form->key : key;
    const auto owner = chemistry_of_key().constFind(variable_key);
    if (owner == chemistry_of_key().constEnd() || is_modal_mineral(*owner)) return std::nullopt;
    if (form == forms.constEnd() && !alias_keys().contains(key)) return std::nullopt;
    return QualifiedForm{plain, spelling.join(u' ')};
}

}  // namespace

namespace {

// The key of a header that names its variable inside a description or with a phase.
QString key_of_other_forms(const QString& header, const QString& key)
{
    if (!may_name_in_other_form(header) || alias_keys().contains(key)) return key;
    if (std::optional<QString> named = named_in_description(header)) return recognition_key(*named);
    if (recognised_as_it_stands(header, key)) return key;
    if (const auto form = chemistry_phase_form(header)) return recognition_key(form->first.variable_header);
    if (const auto form = qualified_form(header)) return recognition_key(form->plain);
    return key;
}

}  // namespace

namespace {

// A header written with an operator of calculus ("∆S/R", "√Ti") names a quantity
// computed from others: the letters its key keeps ("sr") name no variable. Minus and
// plus signs, of an ion's charge too ("Cl⁻"), are no such mark; nor is the summation
// sign, which is read as the capital sigma of a total ("∑FeO" is ΣFeO, "∑REE" names
// no variable either way).
bool written_as_a_formula(const QString& header)
{
    for (QChar c : header) {
        const char16_t u = c.unicode();
        if (u == 0x2202 || u == 0x2206 || u == 0x220F || u == 0x221A || u == 0x222B) return true;
    }
    return false;
}

// A missing-value mark written with its signs ("n.d.", "(n_d)", "N/A", "<LOD") names
// no variable, whatever letters it spells. Letters alone ("NA", "ND") are left to the
// aliases: a header row in capitals names sodium and neodymium that way.
bool written_as_a_missing_mark(const QString& header)
{
    bool sign = false;
    for (QChar c : header) {
        const char16_t u = c.unicode();
        if (u == u'.' || u == u'/' || u == u'_' || u == u'-' || u == u'(' || u == u')' || u == u'<') {
            sign = true;
            break;
        }
    }
    return sign && reads_as_missing_value(header);
}

}  // namespace

namespace {

// A header written in lower case as one variable over another ("na2o/k2o", "la/yb"):
// a ratio, as its capitals would show ("mg/l" is a unit: no variable is "l").
bool divides_two_variables(const QString& header)
{
    const QStringList sides = header.split(u'/');
    if (sides.size() != 2) return false;
    return std::all_of(sides.begin(), sides.end(), [](const QString& side) {
        const QString key = normalize_column(side);
        return !key.isEmpty() && chemistry_of_key().contains(key);
    });
}

}  // namespace

QString recognition_key(const QString& header)
{
    // "La (pmol kg-1)" is "La (pmol/kg)", not a name ending in "kg1"; "La139_ppm" is
    // lanthanum in ppm.
    if (QString plain = in_plain_form(header); plain != header) return recognition_key(plain);
    if (written_as_a_formula(header)) return u'=' + normalize_column(header);
    if (written_as_a_missing_mark(header)) return {};
    if (header.contains(u'/') && divides_two_variables(header)) {
        QString key = normalize_column(header);
        if (!key.endsWith(u'/')) key += u'/';
        return key;
    }
    const QString name = without_method(header);
    if (!name.isEmpty() && name.back().isDigit() != name.front().isDigit())
        if (std::optional<QString> element = measured_element(name)) return *element;
    QString key = normalize_column(name);
    const QHash<QString, UnitForm>& units = keys_with_units();
    if (auto it = units.constFind(key); it != units.constEnd()) return it->key;
    return key_of_other_forms(header, key);
}

std::optional<QString> unit_of_unit_form(const QString& header)
{
    // A variable named inside a description or with a phase gives its unit as its short
    // form does ("Na mmol/L", "SiO2 (wt%)").
    QString text = in_plain_form(trimmed(header));
    if (may_name_in_other_form(text) && !recognised_as_it_stands(text, normalize_column(text))) {
        if (std::optional<QString> named = named_in_description(text)) text = *std::move(named);
        else if (const std::optional<PhaseForm> form = phase_form(text)) text = form->variable_header;
        else if (const std::optional<QualifiedForm> form = qualified_form(text)) text = form->plain;
    }
    const QString name = without_method(text);
    if (name.isEmpty()) return std::nullopt;
    const QString key = normalize_column(name);
    const QHash<QString, UnitForm>& units = keys_with_units();
    if (auto it = units.constFind(key); it != units.constEnd()) return it->unit;
    if (auto it = alias_units().constFind(key); it != alias_units().constEnd()) return *it;
    // A unit the key does not keep ("La %", "Ba [ppb]", "Ca [meq/L]"): the unit the
    // header text names, as the review reads it from the same text, so that one header
    // gives one unit on every road. Only a chemistry variable's header is read so.
    if (const auto owner = chemistry_of_key().constFind(recognition_key(trimmed(header)));
        owner != chemistry_of_key().constEnd() && !is_modal_mineral(*owner))
        return unit_of_header_text(trimmed(header));
    return std::nullopt;
}

QString detail::spelling_key(const QString& header)
{
    const QString text = in_plain_form(trimmed(header));
    const QString key = normalize_column(text);
    if (!may_name_in_other_form(text) || recognised_as_it_stands(text, key)) return key;
    if (const std::optional<QualifiedForm> form = qualified_form(text)) return normalize_column(form->spelling);
    return key;
}

const QSet<QString>& detail::unit_form_keys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> out;
        const QHash<QString, UnitForm>& units = keys_with_units();
        for (auto it = units.constBegin(); it != units.constEnd(); ++it) out.insert(it.key());
        return out;
    }();
    return keys;
}

QString canonical_unit(const QString& unit)
{
    const QString text = trimmed(unit);
    if (text == u"%") return text;
    const QString key = normalize_column(text);
    if (key.isEmpty()) return text;
    // Alone, "uM" is a unit: no variable's name comes before it; so is "pM", written so.
    if (key == u"um") return QString::fromUtf16(u"\u00b5mol/L");
    if (text == u"pM") return QStringLiteral("pmol/L");
    for (const auto& [ending, name] : unit_endings())
        if (key == ending) return name;
    return text;
}

namespace {

const QString kWtPercent = QStringLiteral("wt.%");
const QString kPpm = QStringLiteral("ppm");
const QString kMgPerLitre = QStringLiteral("mg/L");

// The ions of a water, read in mg/L, and the species the molar masses and charges
// know each by. Potassium is a trace element too.
std::optional<QString> water_species(const QString& variable)
{
    static const QHash<QString, QString> species{
        {QStringLiteral("Na"), QStringLiteral("Na")},     {QStringLiteral("K"), QStringLiteral("K")},
        {QStringLiteral("Ca"), QStringLiteral("Ca")},     {QStringLiteral("Mg"), QStringLiteral("Mg")},
        {QStringLiteral("Cl"), QStringLiteral("Cl")},     {QStringLiteral("SO4"), QStringLiteral("SO4")},
        {QStringLiteral("HCO3"), QStringLiteral("HCO3")}, {QStringLiteral("CO3"), QStringLiteral("CO3")},
        {QStringLiteral("F-"), QStringLiteral("F")}};
    if (auto it = species.constFind(variable); it != species.constEnd()) return *it;
    return std::nullopt;
}

// An oxide ("SiO2", "Fe2O3T", "Na2O + K2O") is read in wt.%.
bool is_oxide(const QString& variable)
{
    static const QRegularExpression oxide(QStringLiteral("^(?:[A-Z][a-z]?[0-9]*)+O[0-9]*T?$"));
    if (variable.contains(u'+')) {
        for (const QString& part : variable.split(u'+'))
            if (!oxide.match(trimmed(part)).hasMatch()) return false;
        return true;
    }
    return oxide.match(variable).hasMatch();
}

// Mass fractions in ppm, as (multiply, divide).
std::optional<std::pair<double, double>> mass_fraction_in_ppm(const QString& unit)
{
    static const QHash<QString, std::pair<double, double>> table{
        {QStringLiteral("wt.%"), {10000.0, 1.0}},
        {QStringLiteral("%"), {10000.0, 1.0}},
        {QStringLiteral("ppm"), {1.0, 1.0}},
        {QStringLiteral("mg/kg"), {1.0, 1.0}},
        {QString::fromUtf16(u"\u00b5g/g"), {1.0, 1.0}},
        {QStringLiteral("ppb"), {1.0, 1000.0}},
        {QString::fromUtf16(u"\u00b5g/kg"), {1.0, 1000.0}},
        {QStringLiteral("ng/g"), {1.0, 1000.0}},
        {QStringLiteral("ppt"), {1.0, 1000000.0}},
    };
    if (auto it = table.constFind(unit); it != table.constEnd()) return *it;
    return std::nullopt;
}

// Molar amounts per kilogram of an element in ppm (mg/kg), as (multiply, divide): the
// element's standard atomic weight in g/mol, then the powers of a thousand.
std::optional<std::pair<double, double>> molar_fraction_in_ppm(const QString& unit, const QString& element)
{
    static const QHash<QString, double> per_kilogram{
        {QStringLiteral("mmol/kg"), 1.0},
        {QString::fromUtf16(u"\u00b5mol/kg"), 1000.0},
        {QStringLiteral("nmol/kg"), 1000000.0},
        {QStringLiteral("pmol/kg"), 1000000000.0},
    };
    const auto divide = per_kilogram.constFind(unit);
    if (divide == per_kilogram.constEnd()) return std::nullopt;
    const OrderedMap<QString, double>& weights = atomic_weight_table();
    const auto weight = weights.find(element);
    if (weight == weights.end()) return std::nullopt;
    return std::pair{weight->second, *divide};
}

// Concentrations in a water in mg/L, as (multiply, divide); the molar units only for an ion.
std::optional<std::pair<double, double>> concentration_in_mg_per_litre(const QString& unit,
                                                                      const std::optional<QString>& species)
{
    static const QHash<QString, std::pair<double, double>> table{
        {QStringLiteral("mg/L"), {1.0, 1.0}},
        {QString::fromUtf16(u"\u00b5g/L"), {1.0, 1000.0}},
        {QStringLiteral("ng/L"), {1.0, 1000000.0}},
    };
    if (auto it = table.constFind(unit); it != table.constEnd()) return *it;
    if (!species) return std::nullopt;
    const double mass = molar_mass_table().at(*species);
    const double charge = static_cast<double>(ion_charge_table().at(*species));
    if (unit == u"meq/L") return std::pair{mass, charge};
    if (unit == u"mmol/L") return std::pair{mass, 1.0};
    if (unit == u"mol/L") return std::pair{mass * 1000.0, 1.0};
    if (unit == u"\u00b5eq/L") return std::pair{mass / charge, 1000.0};
    if (unit == u"\u00b5mol/L") return std::pair{mass, 1000.0};
    if (unit == u"nmol/L") return std::pair{mass, 1000000.0};
    if (unit == u"pmol/L") return std::pair{mass, 1000000000.0};
    return std::nullopt;
}

}  // namespace

ColumnUnit column_unit(const QString& variable, const QString& unit)
{
    ColumnUnit out;
    out.unit = canonical_unit(unit);
    const std::optional<QString> species = water_species(variable);
    const bool trace = !species || variable == u"K";
    const bool known = std::any_of(CHEMISTRY_ALIASES.begin(), CHEMISTRY_ALIASES.end(),
                                   [&](const auto& entry) { return entry.first == variable; });
    if (!known || mineral_variables().contains(variable)) {
        // No unit of its own: taken as it is.
        out.multiply = 1.0;
        out.divide = 1.0;
        return out;
    }
    // The ions of a water are no oxides, though "SO4" and "HCO3" are written alike.
    if (!species && is_oxide(variable)) {
        out.variable_unit = kWtPercent;
        if (const auto ppm = mass_fraction_in_ppm(out.unit)) {
            out.multiply = ppm->first;
            out.divide = ppm->second * 10000.0;
            if (*out.multiply == *out.divide) out.multiply = out.divide = 1.0;
        }
        return out;
    }
    if (species) {
        if (const auto mg_l = concentration_in_mg_per_litre(out.unit, species)) {
            out.variable_unit = kMgPerLitre;
            std::tie(out.multiply, out.divide) = *mg_l;
            return out;
        }
    }
    out.variable_unit = species && !trace ? kMgPerLitre : kPpm;
    if (trace) {
        if (const auto ppm = mass_fraction_in_ppm(out.unit)) std::tie(out.multiply, out.divide) = *ppm;
        else if (const auto molar = molar_fraction_in_ppm(out.unit, variable)) std::tie(out.multiply, out.divide) = *molar;
    }
    return out;
}

namespace {

QString plain_number(double value)
{
    QString text = repr_double(value);
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

}  // namespace

namespace {

bool known_unit(const QString& unit)
{
    if (unit == u"%") return true;
    return std::any_of(unit_endings().begin(), unit_endings().end(),
                       [&](const auto& ending) { return ending.second == unit; });
}

}  // namespace

QString converted_column_warning(const QString& header, const QString& variable, const ColumnUnit& unit)
{
    QString factor;
    if (*unit.divide == 1.0) factor = QStringLiteral("\u00d7 ") + plain_number(*unit.multiply);
    else if (*unit.multiply == 1.0) factor = QStringLiteral("\u00f7 ") + plain_number(*unit.divide);
    // A micro or nano form: its molar factor, then the thousands ("× 40.078 ÷ 1000").
    else if (*unit.divide >= 1000.0)
        factor = QStringLiteral("\u00d7 %1 \u00f7 %2").arg(plain_number(*unit.multiply), plain_number(*unit.divide));
    else factor = QStringLiteral("\u00d7 ") + plain_number(*unit.multiply / *unit.divide);
    return QStringLiteral("Column %1 gives %2 in %3: its values were converted to %4 (%5) and read as %2.")
        .arg(quoted_text(header), variable, unit.unit, unit.variable_unit, factor);
}

QString kept_apart_warning(const ColumnKeptApart& column)
{
    if (!column.variable_header.isEmpty())
        return QStringLiteral("%1 is given in two units: column %2 in %3 is read as %1; column %4 in %5 was kept "
                              "under its own name.")
            .arg(column.variable, quoted_text(column.variable_header), column.variable_header_unit,
                 quoted_text(column.header), column.unit.unit);
    if (!known_unit(column.unit.unit))
        return QStringLiteral("Column %1 gives %2 in %3, a unit the import does not convert: it was kept under its "
                              "own name and not read as %2.")
            .arg(quoted_text(column.header), column.variable, column.unit.unit);
    return QStringLiteral("Column %1 gives %2 in %3, which has no exact conversion to %4, the unit %2 is read in: it "
                          "was kept under its own name and not read as %2.")
        .arg(quoted_text(column.header), column.variable, column.unit.unit, column.unit.variable_unit);
}

namespace {

// Unit spellings a file's name may hold that name something else as often: "nm" and
// "um" (lengths), "vol" (a volume of a series), "ppt" (parts per thousand or a slide
// file).
bool unit_word_of_file_name(const QString& key)
{
    static const QSet<QString> others{QStringLiteral("nm"),  QStringLiteral("um"),
                                      QString::fromUtf16(u"\u03bcm"), QStringLiteral("vol"), QStringLiteral("ppt")};
    if (key.isEmpty() || others.contains(key)) return false;
    return std::any_of(unit_endings().begin(), unit_endings().end(),
                       [&](const auto& ending) { return ending.first == key; });
}

// The unit one token (or two neighbouring tokens: "mg_L", "pmol-kg") of a file name
// spells; none for a word that is no unit.
std::optional<QString> unit_of_file_name_token(const QString& token)
{
    if (token == u"%") return token;
    const QString key = normalize_column(token);
    if (!unit_word_of_file_name(key)) return std::nullopt;
    return canonical_unit(token);
}

// The units a variable is given in by a file that names one: an oxide in a mass
// percentage, a water's ion in an amount per litre, a trace element in a mass fraction
// below the percent, an amount per kilogram, or per litre (which keeps its columns
// apart, as in a header). Potassium is a trace element and an ion.
bool takes_file_name_unit(const QString& variable, const QString& unit)
{
    if (variable.contains(u'#') || mineral_variables().contains(variable)) return false;
    const bool known = std::any_of(CHEMISTRY_ALIASES.begin(), CHEMISTRY_ALIASES.end(),
                                   [&](const auto& entry) { return entry.first == variable; });
    if (!known) return false;
    const std::optional<QString> species = water_species(variable);
    const bool per_litre = unit.endsWith(QStringLiteral("/L"));
    if (!species && is_oxide(variable)) return unit == kWtPercent || unit == u"%";
    if (species && per_litre) return true;
    if (species && variable != u"K") return false;
    if (per_litre) return true;
    if (unit == kWtPercent || unit == u"%") return false;
    return mass_fraction_in_ppm(unit).has_value() || molar_fraction_in_ppm(unit, variable).has_value();
}

}  // namespace

namespace {

// The unit a bare amount of a file name ("pmol") is, by the headers of the same file:
// the one unit they write that amount in, when they write it per one thing only.
QString amount_by_headers(const QString& token, const QString& unit,
                          const std::function<QStringList()>& header_units)
{
    if (!header_units || !normalize_column(token).endsWith(QStringLiteral("mol"))) return unit;
    const qsizetype slash = unit.indexOf(u'/');
    if (slash <= 0) return unit;
    const QString amount = unit.left(slash + 1);
    QString found;
    for (const QString& given : header_units()) {
        const std::optional<QString> named = unit_of_header_text(given);
        if (!named) continue;
        const QString canonical = canonical_unit(*named);
        if (!canonical.startsWith(amount)) continue;
        if (!found.isEmpty() && found != canonical) return unit;
        found = canonical;
    }
    return found.isEmpty() ? unit : found;
}

}  // namespace

QStringList units_of_file_name(const QString& path, const std::function<QStringList()>& header_units)
{
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) name.truncate(dot);
    static const QRegularExpression separators(QStringLiteral("[_\\-.\\s()\\[\\]]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QStringList tokens = name.split(separators, Qt::SkipEmptyParts);
    QStringList units;
    const auto add = [&](const QString& unit) {
        if (!units.contains(unit)) units.append(unit);
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (i + 1 < tokens.size())
            if (std::optional<QString> unit = unit_of_file_name_token(tokens[i] + tokens[i + 1])) {
                add(*unit);
                ++i;
                continue;
            }
        if (std::optional<QString> unit = unit_of_file_name_token(tokens[i]))
            add(amount_by_headers(tokens[i], *unit, header_units));
    }
    return units;
}

std::optional<QString> file_name_unit_for(const QString& variable, const QStringList& file_units)
{
    std::optional<QString> taken;
    for (const QString& unit : file_units) {
        if (!takes_file_name_unit(variable, unit)) continue;
        if (taken) return std::nullopt;  // two units of the name fit: neither is sure
        taken = unit;
    }
    return taken;
}

QString file_name_unit_warning(const QString& file_name, const ColumnUnit& unit, const QStringList& headers)
{
    constexpr qsizetype kHeadersNamed = 20;
    QStringList named;
    for (qsizetype i = 0; i < headers.size() && i < kHeadersNamed; ++i) named.append(quoted_text(headers[i]));
    QString listed = named.join(QStringLiteral(", "));
    if (headers.size() > kHeadersNamed) listed += QStringLiteral(", \u2026");
    if (unit.converts())
        return QStringLiteral("The file name %1 gives the unit %2: column(s) %3, which give no unit of their own, were "
                              "read in %2 and converted to %4.")
            .arg(quoted_text(file_name), unit.unit, listed, unit.variable_unit);
    return QStringLiteral("The file name %1 gives the unit %2: column(s) %3, which give no unit of their own, have no "
                          "exact conversion from %2 to %4: they were kept under their names with the unit added, "
                          "not read as their variables.")
        .arg(quoted_text(file_name), unit.unit, listed, unit.variable_unit);
}

detail::UnitSplit detail::split_by_unit(const QString& variable, const std::vector<VariableHeader>& headers)
{
    UnitSplit split;
    std::vector<ColumnUnit> units;
    units.reserve(headers.size());
    for (const VariableHeader& h : headers) {
        units.push_back(h.unit ? column_unit(variable, *h.unit) : ColumnUnit{QString(), QString(), 1.0, 1.0});
    }
    // A header without a unit gives the variable's own, which is the unit the other
    // column would have been converted to (potassium's mg/L beside a column of meq/L).
    const auto shown_unit = [&](std::size_t chosen, std::size_t other) {
        if (!units[chosen].unit.isEmpty()) return units[chosen].unit;
        if (!units[other].variable_unit.isEmpty()) return units[other].variable_unit;
        return column_unit(variable, QString()).variable_unit;
    };
    // The variable is read from its columns in its own unit; failing those, from the
    // columns of the unit the first converting column (in header order) gives.
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (units[i].same_as_variable()) {
            chosen = i;
            break;
        }
    if (!chosen) {
        for (std::size_t i = 0; i < headers.size(); ++i)
            if (units[i].converts() && (!chosen || headers[i].position < headers[*chosen].position)) chosen = i;
    }
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const bool read = chosen && units[i].converts()
                          && (units[*chosen].same_as_variable() ? units[i].same_as_variable()
                                                                : units[i].unit == units[*chosen].unit);
        if (read) {
            split.read.push_back(i);
            continue;
        }
        ColumnKeptApart kept{headers[i].header, variable, units[i], QString(), QString()};
        if (units[i].converts() && chosen) {
            kept.variable_header = headers[*chosen].header;
            kept.variable_header_unit = shown_unit(*chosen, i);
        }
        split.kept_apart.emplace_back(i, std::move(kept));
    }
    return split;
}

bool names_a_column(const QString& header)
{
    const QString text = trimmed(header);
    if (text.isEmpty() || text == u"F") return false;
    return alias_keys().contains(recognition_key(text));
}

namespace {

ColumnMap detect_columns_except(const QStringList& columns, const QSet<QString>& excluded);

}  // namespace

bool is_water_table(const ColumnMap& map)
{
    int anions = 0, cations = 0;
    for (const char* name : {"Cl", "SO4", "HCO3", "CO3"})
        if (map.chemistry.find(QString::fromLatin1(name)) != map.chemistry.end()) ++anions;
    for (const char* name : {"Na", "Ca", "Mg", "K"})
        if (map.chemistry.find(QString::fromLatin1(name)) != map.chemistry.end()) ++cations;
    return anions >= 2 || (anions >= 1 && cations >= 3);
}

namespace {

// Short forms of alkalinity and carbonate that name something else elsewhere: in a
// rock's table "Alk" and "Alk_tot" are its total alkalis, and "C03" is a label (a
// sample's or a core's) in any table but a water's. By recognition key, so that their
// unit forms and qualified forms ("Alk (mg/L)", "Meas_Alk") go with them.
enum class WaterOnly { No, NotInARock, OnlyInAWater };

WaterOnly water_only_spelling(const QString& header)
{
    if (header.size() > 16) return WaterOnly::No;
    const bool alk = header.contains(QLatin1String("alk"), Qt::CaseInsensitive);
    if (!alk && !header.contains(QLatin1String("c03"), Qt::CaseInsensitive)) return WaterOnly::No;
    static const QSet<QString> alkalinity{QStringLiteral("alk"), QStringLiteral("alktot"), QStringLiteral("alktotal"),
                                          QStringLiteral("totalk")};
    const QString key = recognition_key(header);
    if (alkalinity.contains(key)) return WaterOnly::NotInARock;
    if (key == u"c03") return WaterOnly::OnlyInAWater;
    return WaterOnly::No;
}

// Whether the recognised variables are a rock's: two oxides at least, and no water's
// ions (a water may give its dissolved silica as SiO2).
bool gives_a_rocks_oxides(const ColumnMap& map)
{
    if (is_water_table(map)) return false;
    const auto oxides = std::count_if(map.chemistry.begin(), map.chemistry.end(), [](const auto& entry) {
        return !water_species(entry.first) && is_oxide(entry.first);
    });
    return oxides >= 2;
}

}  // namespace

ColumnMap detect_columns(const QStringList& columns)
{
    ColumnMap map = detect_columns_except(columns, {});
    // In a rock's table "Alk" is no alkalinity of a water, and "C03" is carbonate only
    // in a water's: elsewhere such headers name no variable and stay columns of their own.
    QSet<QString> named_elsewhere;
    if (map.chemistry.find(QStringLiteral("HCO3")) != map.chemistry.end()
        || map.chemistry.find(QStringLiteral("CO3")) != map.chemistry.end()) {
        QSet<QString> not_in_a_rock;
        QSet<QString> only_in_a_water;
        for (const QString& column : columns) {
            const QString header = trimmed(column);
            const WaterOnly kind = water_only_spelling(header);
            if (kind == WaterOnly::NotInARock) not_in_a_rock.insert(header);
            if (kind == WaterOnly::OnlyInAWater) only_in_a_water.insert(header);
        }
        if (!not_in_a_rock.isEmpty() || !only_in_a_water.isEmpty()) {
            const ColumnMap rest = detect_columns_except(columns, not_in_a_rock + only_in_a_water);
            if (gives_a_rocks_oxides(rest)) named_elsewhere += not_in_a_rock;
            // A header alone has no neighbours to tell: it is read as it spells.
            if (columns.size() > 1 && !is_water_table(rest)) named_elsewhere += only_in_a_water;
            if (!named_elsewhere.isEmpty()) map = detect_columns_except(columns, named_elsewhere);
        }
    }
    // What a header names can depend on its neighbours: a "Y" beside an "X" is the
    // northing of a projected position, and a water laboratory's "CE" and "TA" are the
    // conductivity and the total alkalinity, not cerium and tantalum.
    // Built once and never destroyed: an import a user cancelled may still be running
    // on its worker while the program ends.
    static const QSet<QString>& eastings = *new QSet<QString>{
        QStringLiteral("x"),      QStringLiteral("xutm"),    QStringLiteral("utmx"), QStringLiteral("coordx"),
        QStringLiteral("xcoord"), QStringLiteral("easting"), QStringLiteral("este")};
    // The ASCII key of a short header, built on the stack, as one of the eastings: no
    // text is made for the million headers that are none.
    const auto ascii_easting = [](const QString& header) {
        char key[9];
        int n = 0;
        for (const QChar c : header) {
            const char16_t u = c.unicode();
            if (u >= 0x80) return false;
            if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) key[n++] = static_cast<char>(u);
            else if (u >= u'A' && u <= u'Z') key[n++] = static_cast<char>(u + 32);
            if (n > 7) return false;
        }
        const std::string_view view(key, static_cast<std::size_t>(n));
        for (const char* name : {"x", "xutm", "utmx", "coordx", "xcoord", "easting", "este"})
            if (view == name) return true;
        return false;
    };
    // Only a short header can be an easting or one of the names read otherwise: a
    // table of a million headers is not keyed a second time.
    const auto short_header = [](const QString& column) { return column.size() <= 16; };
    const auto may_be_easting = [&](const QString& column) {
        if (!short_header(column)) return false;
        return ascii_easting(column) || (!column.isEmpty() && column.front().unicode() >= 0x80
                                         && eastings.contains(normalize_column(column)));
    };
    bool easting = false;
    for (const QString& column : columns)
        if (may_be_easting(column)) {
            easting = true;
            break;
        }
    const bool water = is_water_table(map);
    if (!easting && !water && named_elsewhere.isEmpty()) return map;
    QSet<QString> excluded = named_elsewhere;
    for (const QString& column : columns) {
        if (!short_header(column)) continue;
        const QString header = trimmed(column);
        const QString key = normalize_column(header);
        const bool capitals = header == header.toUpper();
        if ((easting && key == u"y") || (water && capitals && (key == u"ce" || key == u"ta"))) excluded.insert(header);
    }
    if (excluded.isEmpty()) return map;
    map = detect_columns_except(columns, excluded);
    // The easting goes with its northing: both stay the text of a projected position.
    QSet<QString> named;
    for (const QString& column : columns) {
        if (!short_header(column)) continue;
        const QString header = trimmed(column);
        if ((excluded.contains(header) || may_be_easting(header)) && !named.contains(header)) {
            named.insert(header);
            map.not_variables.append(header);
        }
    }
    return map;
}

namespace {

// Whether a header is written exactly as a name of the tables ("SiO2", "Ta", "Sample").
bool is_canonical_spelling(const QString& header)
{
    static const QSet<QString>& names = *[] {
        auto* out = new QSet<QString>;
        for (const AliasTable* table : {&CHEMISTRY_ALIASES, &TEXT_ALIASES, &COORDINATE_ALIASES})
            for (const auto& [canonical, aliases] : *table) out->insert(canonical);
        return out;
    }();
    return names.contains(header);
}

ColumnMap detect_columns_except(const QStringList& columns, const QSet<QString>& excluded)
{
    // Headers are grouped by the key they are recognised by. Of the headers that share
    // their whole key, the one spelled as the variable is named, else the first, stands
    // for it and the others are set aside;
    // headers that differ only in a bracketed method or a measured mass ("Ca-43",
    // "Ca-44") share the recognition key and are all kept, in header order.
    // Only keys that some alias has are kept, so a table of a million columns keeps a
    // handful.
    struct KeyedHeader {
        QString full_key;
        QString header;
    };
    const QSet<QString>& wanted = alias_keys();
    ColumnMap map;
    OrderedMap<QString, std::vector<KeyedHeader>> normalized;
    // The columns of a phase the samples are not read from keep their own headers.
    const PhaseReading phases = read_phases(columns);
    QHash<QString, qsizetype> position;  // of each kept header, in header order
    for (const QString& column : columns) {
        const QString header = trimmed(column);
        // A bare "F" names no column (it is neither fluoride nor foid); letting it take
        // the key "f" would hide a fluoride column headed "F-" in the same table.
        if (header.isEmpty() || header == u"F" || excluded.contains(header)) continue;
        if (!phases.set_aside.isEmpty() && phases.set_aside.contains(header)) continue;
        QString key = recognition_key(header);
        if (!wanted.contains(key)) continue;
        // The whole key tells apart headers that a method or a mass alone distinguishes.
        QString full_key = detail::spelling_key(header);
        std::vector<KeyedHeader>& headers = normalized[std::move(key)];
        auto same = std::find_if(headers.begin(), headers.end(),
                                 [&](const KeyedHeader& h) { return h.full_key == full_key; });
        if (same == headers.end()) {
            headers.push_back({std::move(full_key), header});
        } else if (same->header != header) {
            // The column written as the variable's own name gives it ("Ta" beside a
            // water laboratory's "TA", "FeOT" beside "FeO*"); otherwise the first does.
            if (is_canonical_spelling(header) && !is_canonical_spelling(same->header)) {
                for (auto& [later, first] : map.set_aside)
                    if (first == same->header) first = header;
                map.set_aside.emplace_back(same->header, header);
                same->header = header;
            } else {
                map.set_aside.emplace_back(header, same->header);
            }
        }
        position.insert(header, position.size());
    }
    OrderedMap<QString, QString> first_header;
    for (const auto& [key, headers] : normalized) first_header.insert_or_assign(key, headers.front().header);
    for (const QString& key : _normalized_alias_names(SAMPLE_COLUMN_ALIASES)) {
        auto it = first_header.find(key);
        if (it != first_header.end()) {
            map.sample = it->second;
            break;
        }
    }
    // Every header that gives a chemistry variable, in the order of its aliases: the
    // first is the variable's column, the others fill in where it holds no value. Of
    // headers in different units only those of one unit give the variable.
    std::vector<std::pair<qsizetype, ColumnKeptApart>> kept_apart;
    for (const auto& [canonical, names] : CHEMISTRY_ALIASES) {
        QStringList headers;
        QStringList keys_seen;
        for (const QString& key : _normalized_alias_names(names)) {
            if (keys_seen.contains(key)) continue;
            keys_seen.append(key);
            auto it = normalized.find(key);
            if (it == normalized.end()) continue;
            for (const KeyedHeader& h : it->second)
                if (!headers.contains(h.header)) headers.append(h.header);
        }
        if (headers.isEmpty()) continue;
        std::vector<detail::VariableHeader> given;
        bool any_unit = false;
        for (const QString& header : headers) {
            given.push_back({header, unit_of_unit_form(header), position.value(header)});
            any_unit = any_unit || given.back().unit.has_value();
        }
        if (any_unit) {
            const detail::UnitSplit split = detail::split_by_unit(canonical, given);
            QStringList read;
            for (std::size_t i : split.read) {
                read.append(headers[static_cast<qsizetype>(i)]);
                if (given[i].unit) {
                    ColumnUnit unit = column_unit(canonical, *given[i].unit);
                    if (unit.named_apart()) map.units.insert_or_assign(headers[static_cast<qsizetype>(i)], std::move(unit));
                }
            }
            for (const auto& [i, column] : split.kept_apart) kept_apart.emplace_back(given[i].position, column);
            headers = read;
        }
        if (headers.isEmpty()) continue;
        map.chemistry.insert_or_assign(canonical, headers.front());
        if (headers.size() > 1) map.chemistry_alternatives.insert_or_assign(canonical, headers.mid(1));
    }
    std::stable_sort(kept_apart.begin(), kept_apart.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, column] : kept_apart) map.kept_apart.push_back(std::move(column));
    auto fluoride = map.chemistry.find(QStringLiteral("F-"));
    if (fluoride != map.chemistry.end() && fluoride->second == u"F") {
        map.chemistry.erase(fluoride);
        map.chemistry_alternatives.erase(QStringLiteral("F-"));
    }
    map.text = detect_alias_columns(first_header, TEXT_ALIASES);
    map.coordinates = detect_alias_columns(first_header, COORDINATE_ALIASES);
    if (!phases.note.isEmpty()) map.notes.append(phases.note);
    return map;
}

}  // namespace
bool may_name_in_other_form(QStringView header)
{
    if (header.size() < 4) return false;
    if (header.contains(u':')) return true;
    const QChar last = header.back();
    if (last == u')' || last == u']') return true;
    for (QChar c : header)
        if (is_phase_separator(c)) return true;
    return false;
}

std::optional<PhaseForm> phase_form(const QString& header)
{
    if (!may_name_in_other_form(QStringView(header).trimmed())) return std::nullopt;
    const QString text = trimmed(header);
    if (!may_name_in_other_form(text) || recognised_as_it_stands(text, normalize_column(text))) return std::nullopt;
    if (named_in_description(text)) return std::nullopt;
    const auto form = chemistry_phase_form(text);
    if (!form) return std::nullopt;
    return PhaseForm{form->first.variable_header, form->first.phase};
}

PhaseReading read_phases(const QStringList& headers)
{
    struct Given {
        QString header;
        QString variable;
        QString phase;  // as first written
        PhaseKind kind;
    };
    std::vector<Given> given;
    QSet<QString> measured;  // variables a header gives without a phase
    // Phases in header order, by their key, with the first spelling of each.
    std::vector<std::pair<QString, QString>> phases;
    // Most tables name no phase, and cost one look at each header.
    const auto first = std::find_if(headers.begin(), headers.end(),
                                    [](const QString& column) { return phase_form(column).has_value(); });
    if (first == headers.end()) return {};
    for (const QString& column : headers) {
        const QString header = trimmed(column);
        if (header.isEmpty() || header == u"F") continue;
        const std::optional<PhaseForm> form = phase_form(header);
        if (!form) {
            // A number derived from an analysis ("Mg#") is none: beside it the one
            // mineral of a table still gives the variables.
            const auto owner = chemistry_of_key().constFind(recognition_key(header));
            if (owner != chemistry_of_key().constEnd() && !owner->contains(u'#')) measured.insert(*owner);
            continue;
        }
        // By its key, as the phase was found: "(norm.)" is the phase "norm".
        const QString phase_key = normalize_column(form->phase);
        const auto owner = chemistry_of_key().constFind(recognition_key(form->variable_header));
        if (owner == chemistry_of_key().constEnd()) continue;
        QString spelling = form->phase;
        const auto known = std::find_if(phases.begin(), phases.end(), [&](const auto& p) { return p.first == phase_key; });
        if (known == phases.end()) phases.emplace_back(phase_key, form->phase);
        else spelling = known->second;
        given.push_back({header, *owner, spelling, phase_words().value(phase_key)});
    }
    PhaseReading reading;
    if (given.empty()) return reading;
    // The phase the samples are read from: the first liquid or whole rock; else the one
    // mineral, or the one normalised copy, a table gives alone.
    std::optional<QString> taken;
    QStringList minerals;
    QStringList normalised;
    for (const auto& [key, spelling] : phases) {
        const PhaseKind kind = phase_words().value(key);
        if (kind == PhaseKind::Rock && !taken) taken = spelling;
        if (kind == PhaseKind::Mineral) minerals.append(spelling);
        if (kind == PhaseKind::Normalised) normalised.append(spelling);
    }
    // Beside a measured analysis (headers without a phase) a mineral's columns or the
    // normalised copies are never the rock's, not even for a variable the analysis lacks.
    if (!taken && measured.isEmpty() && minerals.size() == 1) taken = minerals.front();
    if (!taken && measured.isEmpty() && minerals.isEmpty() && normalised.size() == 1) taken = normalised.front();
    QStringList read_headers;
    QStringList kept_phases;
    bool measured_kept = false;
    for (const Given& g : given) {
        const bool read = taken && g.phase == *taken && !measured.contains(g.variable);
        if (read) {
            read_headers.append(g.header);
            continue;
        }
        reading.set_aside.append(g.header);
        if (taken && g.phase == *taken) measured_kept = true;
        if (!kept_phases.contains(g.phase) && !(taken && g.phase == *taken)) kept_phases.append(g.phase);
    }
    const auto listed = [](const QStringList& items) {
        QStringList quoted;
        for (const QString& item : items) quoted.append(quoted_text(item));
        return quoted.join(QStringLiteral(", "));
    };
    const auto first_headers = [&](const QStringList& items) {
        constexpr qsizetype kNamed = 3;
        QString text = listed(items.mid(0, kNamed));
        if (items.size() > kNamed) text += QStringLiteral(", \u2026");
        return text;
    };
    if (!taken && !measured.isEmpty()) {
        reading.note = QStringLiteral("The columns of %1 are kept under their own headers: the variables are read "
                                      "from the measured columns.")
                           .arg(listed(kept_phases));
    } else if (!taken) {
        reading.note = QStringLiteral("The columns give the phases %1, none of them a liquid, glass or whole rock: "
                                      "their columns are kept under their own headers and no variable is read "
                                      "from them.")
                           .arg(listed(kept_phases));
    } else if (read_headers.isEmpty()) {
        reading.note = QStringLiteral("The columns of phase %1 give variables that other columns give as measured: "
                                      "they are kept under their own headers.")
                           .arg(quoted_text(*taken));
    } else if (kept_phases.isEmpty() && !measured_kept) {
        reading.note = QStringLiteral("The variables were read from the columns of phase %1 (%2).")
                           .arg(quoted_text(*taken), first_headers(read_headers));
    } else {
        QStringList kept = kept_phases;
        if (measured_kept) kept.append(*taken);
        reading.note = QStringLiteral("The variables were read from the columns of phase %1 (%2); the columns of %3 "
                                      "are kept under their own headers.")
                           .arg(quoted_text(*taken), first_headers(read_headers), listed(kept));
    }
    return reading;
}

std::optional<QString> named_in_description(const QString& header)
{
    if (!header.contains(u':') || header.size() > 400) return std::nullopt;
    // "group::description::type": the description is the one part that is neither the
    // group the export files the column under nor the type of its values.
    QStringList parts = header.split(QStringLiteral("::"));
    QString description;
    if (parts.size() >= 2) {
        static const QSet<QString> types{QStringLiteral("number"), QStringLiteral("text"), QStringLiteral("integer"),
                                         QStringLiteral("float"),  QStringLiteral("string"), QStringLiteral("date")};
        if (types.contains(trimmed(parts.back()).toLower())) parts.removeLast();
        if (parts.size() < 2) return std::nullopt;
        description = trimmed(parts.back());
    } else {
        description = trimmed(header);
    }
    // "Na concentration: IC [mM]": the variable before the colon, the method after it,
    // the unit in the last brackets.
    const qsizetype colon = description.indexOf(u':');
    if (colon <= 0) return std::nullopt;
    QString name = trimmed(description.left(colon));
    const QString method = description.mid(colon + 1);
    QString unit;
    if (const qsizetype close = method.lastIndexOf(u']'); close > 0) {
        const qsizetype open = method.lastIndexOf(u'[', close);
        if (open >= 0) unit = trimmed(method.mid(open + 1, close - open - 1));
    }
    // A description without a double colon names its column only with a unit or a
    // word of amount ("Cl concentration: titration [mM]"), never as a label ("Note: ...").
    QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    bool amount = false;
    while (words.size() > 1 && amount_words().contains(words.back().toLower())) {
        words.removeLast();
        amount = true;
    }
    if (parts.size() < 2 && unit.isEmpty() && !amount) return std::nullopt;
    if (words.isEmpty()) return std::nullopt;
    name = described_name(words.join(u' '));
    const QString named = unit.isEmpty() ? name : name + u' ' + unit_as_suffix(unit);
    // Only a description whose variable the tables know is read so.
    const QString key = recognition_key(named);
    if (!chemistry_of_key().contains(key) || is_modal_mineral(chemistry_of_key().value(key))) return std::nullopt;
    return named;
}

namespace {

// The first header whose key is among `names`' keys.
std::optional<QString> header_named(const QStringList& header, std::initializer_list<const char16_t*> names)
{
    QSet<QString> keys;
    for (const char16_t* name : names) keys.insert(normalize_column(QString::fromUtf16(name)));
    for (const QString& column : header) {
        const QString text = trimmed(column);
        if (!text.isEmpty() && keys.contains(normalize_column(text))) return text;
    }
    return std::nullopt;
}

}  // namespace

std::optional<LongTableColumns> long_table_columns(const QStringList& header)
{
    // A laboratory's export of one result per line names what was measured in one
    // column and its figure in another; a table of analyses names its variables across.
    // Such an export has a handful of columns: a wide table is none, and is not read
    // through for it.
    constexpr qsizetype kLongTableColumns = 64;
    if (header.size() > kLongTableColumns) return std::nullopt;
    const std::optional<QString> analyte =
        header_named(header, {u"Analyte", u"Analyte name", u"Analito", u"Parameter", u"Parámetro", u"Determinand",
                              u"Determinando", u"Element", u"Elemento", u"Species", u"Especie", u"Component",
                              u"Componente", u"Compound", u"Compuesto", u"Characteristic"});
    const std::optional<QString> result =
        header_named(header, {u"Result", u"Results", u"Result value", u"Resultado", u"Value", u"Valor",
                              u"Concentration", u"Concentración", u"Reading", u"Measured value",
                              u"Valor medido"});
    if (!analyte || !result) return std::nullopt;
    const ColumnMap map = detect_columns(header);
    if (map.chemistry.size() >= 2) return std::nullopt;
    LongTableColumns columns{*analyte, *result, std::nullopt, std::nullopt};
    columns.unit = header_named(header, {u"Units", u"Unit", u"Unidad", u"Unidades", u"UOM", u"Result unit",
                                         u"Result units", u"Unit of measure"});
    columns.sample = map.sample;
    if (!columns.sample)
        columns.sample = header_named(header, {u"Sample code", u"Sample ID", u"Site", u"Station", u"Estación",
                                               u"Well", u"Pozo", u"Location", u"Sitio", u"Punto"});
    return columns;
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

namespace detail {

const QString kFeO = QStringLiteral("FeO");
const QString kFeOT = QStringLiteral("FeOT");
const QString kFe2O3 = QStringLiteral("Fe2O3");
const QString kFe2O3T = QStringLiteral("Fe2O3T");

void read_lone_iron_total_as_iron(ColumnMap& map)
{
    int iron_columns = 0;
    for (const QString* name : {&kFeO, &kFeOT, &kFe2O3, &kFe2O3T})
        if (map.chemistry.find(*name) != map.chemistry.end()) ++iron_columns;
    if (iron_columns != 1) return;
    for (const auto& [total, part] : {std::pair{&kFeOT, &kFeO}, std::pair{&kFe2O3T, &kFe2O3}}) {
        if (map.chemistry.find(*total) == map.chemistry.end()) continue;
        OrderedMap<QString, QString> chemistry;
        for (const auto& [name, header] : map.chemistry) chemistry.insert_or_assign(name == *total ? *part : name, header);
        map.chemistry = std::move(chemistry);
        if (auto alternatives = map.chemistry_alternatives.find(*total); alternatives != map.chemistry_alternatives.end()) {
            QStringList headers = alternatives->second;
            map.chemistry_alternatives.erase(alternatives);
            map.chemistry_alternatives.insert_or_assign(*part, std::move(headers));
        }
    }
}

}  // namespace detail

}  // namespace varonite
