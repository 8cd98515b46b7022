#include "data_io/geochem_import.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/measurements.h"
#include "data_io/quick_sheet_table.h"
#include "platform/memory_allocator.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <map>
#include <charconv>
#include <deque>
#include <cmath>
#include <functional>
#include <limits>

namespace varonite {

namespace {
QStringList L(std::initializer_list<const char16_t*> items)
{
    QStringList out;
    for (const char16_t* item : items) out.append(QString::fromUtf16(item));
    return out;
}
}  // namespace

const QStringList SAMPLE_COLUMN_ALIASES = L({u"muestra", u"sample", u"sample_id", u"sampleid", u"codigo",
                                             u"codigo_muestra", u"codigo muestra", u"sample name", u"name"});

namespace {
QStringList trace(const char16_t* symbol, const char16_t* upper, const char16_t* english, const char16_t* spanish)
{
    const QString s = QString::fromUtf16(symbol);
    QStringList out{s};
    if (upper != nullptr) out.append(QString::fromUtf16(upper));
    out << s + QStringLiteral(" ppm") << s + QStringLiteral("(ppm)") << QString::fromUtf16(english)
        << QString::fromUtf16(spanish);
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
    {QStringLiteral("La"), trace(u"La", u"LA", u"Lanthanum", u"Lantano")},
    {QStringLiteral("Sm"), trace(u"Sm", u"SM", u"Samarium", u"Samario")},
    {QStringLiteral("Ba"), trace(u"Ba", u"BA", u"Barium", u"Bario")},
    {QStringLiteral("Ta"), trace(u"Ta", u"TA", u"Tantalum", u"Tantalio")},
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
    {QStringLiteral("Cs"), trace(u"Cs", u"CS", u"Cesium", u"Cesio")},
    {QStringLiteral("U"), trace(u"U", nullptr, u"Uranium", u"Uranio")},
    {QStringLiteral("Pb"), trace(u"Pb", u"PB", u"Lead", u"Plomo")},
    {QStringLiteral("Sr"), trace(u"Sr", u"SR", u"Strontium", u"Estroncio")},
    {QStringLiteral("Zr"), trace(u"Zr", u"ZR", u"Zirconium", u"Circonio")},
    {QStringLiteral("Hf"), trace(u"Hf", u"HF", u"Hafnium", u"Hafnio")},
    {QStringLiteral("Y"), trace(u"Y", nullptr, u"Yttrium", u"Itrio")},
    {QStringLiteral("K"), trace(u"K", nullptr, u"Potassium", u"Potasio")},
    {QStringLiteral("Na"), L({u"Na", u"Na+", u"Na (mg/L)", u"Na mg/L", u"Sodium", u"Sodium dissolved", u"Sodio", u"Sodio disuelto"})},
    {QStringLiteral("Ca"), L({u"Ca", u"Ca2+", u"Ca (mg/L)", u"Ca mg/L", u"Calcium", u"Calcium dissolved", u"Calcio",
                  u"Calcio disuelto"})},
    {QStringLiteral("Mg"), L({u"Mg", u"Mg2+", u"Mg (mg/L)", u"Mg mg/L", u"Magnesium", u"Magnesium dissolved", u"Magnesio",
                  u"Magnesio disuelto"})},
    {QStringLiteral("Cl"), L({u"Cl", u"Cl-", u"Cl (mg/L)", u"Cl mg/L", u"Chloride", u"Chloride dissolved", u"Cloruro",
                  u"Cloruro disuelto"})},
    {QStringLiteral("SO4"), L({u"SO4", u"SO4--", u"SO4 2-", u"SO4 (mg/L)", u"SO4 mg/L", u"Sulfate", u"Sulfate dissolved",
                   u"Sulfato", u"Sulfato disuelto"})},
    {QStringLiteral("HCO3"), L({u"HCO3", u"HCO3-", u"HCO3 (mg/L)", u"HCO3 mg/L", u"Bicarbonate", u"Bicarbonato", u"Alkalinity",
                    u"Alkalinity as CaCO3", u"Alkalinity (mg/L as CaCO3)", u"Alcalinidad", u"Alcalinidad como CaCO3"})},
    {QStringLiteral("CO3"), L({u"CO3", u"CO3--", u"CO3 2-", u"CO3 (mg/L)", u"CO3 mg/L", u"Carbonate", u"Carbonato"})},
    {QStringLiteral("F-"), L({u"F-", u"Fluoride", u"Fluoride dissolved", u"Fluoruro", u"Fluoruro disuelto", u"F (mg/L)"})},
    {QStringLiteral("Ti"), trace(u"Ti", nullptr, u"Titanium", u"Titanio")},
    {QStringLiteral("Nb"), trace(u"Nb", u"NB", u"Niobium", u"Niobio")},
    {QStringLiteral("Th"), trace(u"Th", u"TH", u"Thorium", u"Torio")},
    {QStringLiteral("Yb"), trace(u"Yb", u"YB", u"Ytterbium", u"Iterbio")},
    {QStringLiteral("MgO"), L({u"MgO", u"MGO", u"MgO wt%", u"MgO(wt%)", u"MgO %", u"mgo"})},
    {QStringLiteral("Al2O3"), L({u"Al2O3", u"AL2O3", u"Al2O3 wt%", u"Al2O3 %", u"al2o3"})},
    {QStringLiteral("TiO2"), L({u"TiO2", u"TIO2", u"TiO2 wt%", u"TiO2 %", u"tio2"})},
    {QStringLiteral("FeO"), L({u"FeO", u"FEO", u"FeO*", u"FeO total", u"FeO(total)", u"FeO(total%)", u"FeO_tot", u"FeOt",
                   u"FeOT", u"FeOtot", u"FeO(t)", u"FeO wt%", u"FeO %"})},
    {QStringLiteral("Fe2O3"), L({u"Fe2O3", u"FE2O3", u"Fe\u2082O\u2083", u"Fe2O3 total", u"Fe2O3T", u"Fe2O3(t)", u"Fe2O3 wt%",
                     u"Fe2O3 %"})},
    {QStringLiteral("Na2O + K2O"), L({u"Na2O + K2O", u"Na2O+K2O", u"Total alkalis", u"Alkalis total"})},
    {QStringLiteral("SiO2"), L({u"SiO2", u"SiO\u2082", u"sio2"})},
    {QStringLiteral("Na2O"), L({u"Na2O", u"Na\u2082O", u"na2o"})},
    {QStringLiteral("K2O"), L({u"K2O", u"K\u2082O", u"k2o"})},
    {QStringLiteral("MnO"), L({u"MnO", u"MNO", u"MnO wt%", u"MnO %", u"mno"})},
    {QStringLiteral("CaO"), L({u"CaO", u"CAO", u"CaO wt%", u"CaO %", u"cao"})},
    {QStringLiteral("P2O5"), L({u"P2O5", u"P2O5 wt%", u"P2O5 %", u"p2o5"})},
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

// ---------------------------------------------------------------------------------
// Column recognition

namespace {

// Trimming that hands back the same (shared) text when there is nothing to trim, so
// reading a clean cell allocates nothing.
QString trimmed(const QString& text)
{
    if (text.isEmpty()) return text;
    if (!is_white_space(text.front().unicode()) && !is_white_space(text.back().unicode())) return text;
    return trim_text(text);
}

// Whether the text holds "km" in any case. Plain ASCII text is scanned directly; any
// other text takes Qt's case folding, which also folds the Kelvin sign to "k".
bool mentions_km(const QString& text)
{
    const qsizetype n = text.size();
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i)
        if (data[i] >= 0x80) return text.contains(QStringLiteral("km"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i + 1 < n; ++i)
        if ((data[i] | 0x20) == u'k' && (data[i + 1] | 0x20) == u'm') return true;
    return false;
}

// A CSV file as one flat grid of the cells under the named columns, row after row.
// A cell is a span of the file's UTF-8 bytes (or of `unescaped`, for a quoted cell
// whose text is not one run of the file); no text is made until a reader asks for it,
// so a number is read straight from the bytes.
struct CsvGrid {
    struct Cell {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;  // the top bit marks a span of `unescaped`
    };
    static constexpr std::uint32_t kUnescaped = 0x80000000u;
    static constexpr std::uint32_t kMissing = 0xFFFFFFFFu;  // offset of a cell past a short record

    QStringList keys;
    QByteArray bytes;  // the file without its byte order mark
    std::string unescaped;
    std::vector<Cell> cells;
    std::size_t rows = 0;
    QStringList warnings;

    std::string_view view(const Cell& cell) const
    {
        if (cell.offset == kMissing) return {};
        if (cell.size & kUnescaped) return std::string_view(unescaped).substr(cell.offset, cell.size & ~kUnescaped);
        return std::string_view(bytes.constData() + cell.offset, cell.size);
    }
    std::string_view view(std::size_t index) const { return view(cells[index]); }
    QString text(std::size_t index) const
    {
        const std::string_view v = view(index);
        return v.empty() ? QString() : QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
    }
};

// Plain ASCII decimals ("12.5", "-3", "48,5", "1e-3") read without making a text. None
// for anything else, which the general road then reads.
std::optional<double> fast_plain_number_ascii(std::string_view text)
{
    const std::size_t n = text.size();
    if (n == 0 || n > 40) return std::nullopt;
    char buffer[48];
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')
            buffer[i] = c;
        else if (c == ',')
            buffer[i] = '.';
        else
            return std::nullopt;
    }
    if (buffer[0] == '+') return std::nullopt;  // the general road handles signs and grammar
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(buffer, buffer + n, value, std::chars_format::general);
    if (ec != std::errc() || ptr != buffer + n) return std::nullopt;
    // from_chars accepts "1." and ".5" as the general grammar does; "." alone fails above.
    return value;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The cells of a table by row and column position, read once: looking a cell up by
// header text then costs one index instead of one hash per cell. Rows whose keys
// differ from the first row's fall back to the map lookup of row_value. A table read
// straight from text (CSV) comes as one flat grid of cells and needs no maps at all.
class CellTable {
public:
    explicit CellTable(const HeaderKeyedRows& rows) : _rows(&rows), _row_count(rows.size())
    {
        if (rows.empty()) return;
        for (const auto& [key, value] : rows.front()) {
            _index.insert(key, static_cast<int>(_keys.size()));
            _keys.append(key);
        }
        _width = static_cast<int>(_keys.size());
        const std::size_t width = static_cast<std::size_t>(_width);
        _cells.resize(rows.size() * width, nullptr);
        _aligned.reserve(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const HeaderKeyedRow& row = rows[r];
            bool aligned = row.size() == width;
            const std::optional<QString>** cells = _cells.data() + r * width;
            std::size_t position = 0;
            for (const auto& [key, value] : row) {
                if (!aligned) break;
                // The keys of a row are unique, so the key sits at this position of the
                // first row exactly when it equals the first row's key there.
                const QString& expected = _keys[static_cast<qsizetype>(position)];
                const bool same_text = (key.constData() == expected.constData() && key.size() == expected.size())
                                       || key == expected;
                if (!same_text) {
                    aligned = false;
                    break;
                }
                cells[position] = &value;
                ++position;
            }
            _aligned.push_back(aligned);
        }
    }

    explicit CellTable(const CsvGrid& grid) : _keys(grid.keys), _csv(&grid), _row_count(grid.rows) { index_keys(); }
    explicit CellTable(const QuickSheetTable& sheet) : _keys(sheet.keys), _sheet(&sheet), _row_count(sheet.rows)
    {
        index_keys();
    }

    // The cell as a finite plain ASCII number when it is one (white space around it
    // allowed), read from the file's bytes; none sends the caller to the text.
    std::optional<double> plain_number(std::size_t row, int column) const
    {
        if (column < 0) return std::nullopt;
        std::string_view v;
        if (_csv != nullptr) {
            v = _csv->view(flat(row, column));
        } else if (_sheet != nullptr) {
            const std::optional<std::string_view> bytes =
                _sheet->value_bytes(_sheet->at(row, static_cast<std::size_t>(column)));
            if (!bytes) return std::nullopt;
            v = *bytes;
        } else {
            return std::nullopt;
        }
        while (!v.empty() && is_ascii_space(v.front())) v.remove_prefix(1);
        while (!v.empty() && is_ascii_space(v.back())) v.remove_suffix(1);
        const std::optional<double> value = fast_plain_number_ascii(v);
        if (!value || !std::isfinite(*value)) return std::nullopt;
        return value;
    }

    std::size_t size() const { return _row_count; }
    const QStringList& keys() const { return _keys; }

    // -1 when the first row has no such header.
    int column(const std::optional<QString>& header) const { return header ? _index.value(*header, -1) : -1; }

    QString cell(std::size_t row, int column, const std::optional<QString>& header) const
    {
        if (_csv != nullptr) {
            if (column < 0) return {};
            return trimmed(_csv->text(flat(row, column)));
        }
        if (_sheet != nullptr) {
            if (column < 0) return {};
            return trimmed(_sheet->text(_sheet->at(row, static_cast<std::size_t>(column))));
        }
        if (_aligned[row]) {
            if (column < 0) return {};
            const std::optional<QString>* value = _cells[row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column)];
            return *value ? trimmed(**value) : QString();
        }
        return row_value((*_rows)[row], header);
    }

    // The cell as cell() reads it, for the last reading.
    QString take(std::size_t row, int column, const std::optional<QString>& header) { return cell(row, column, header); }

    // Whether "km" stands in the cell, read in place. Trimming cannot change the answer:
    // it removes only white space from the ends.
    bool cell_mentions_km(std::size_t row, int column, const std::optional<QString>& header) const
    {
        if (column >= 0 && _csv != nullptr) return bytes_mention_km(_csv->view(flat(row, column)));
        if (column >= 0 && _sheet != nullptr) {
            const QuickSheetTable::Cell& cell = _sheet->at(row, static_cast<std::size_t>(column));
            if (const std::optional<std::string_view> bytes = _sheet->value_bytes(cell)) return bytes_mention_km(*bytes);
            return mentions_km(_sheet->text(cell));
        }
        if (column >= 0 && _aligned[row]) {
            const std::optional<QString>* value = _cells[row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column)];
            return *value && mentions_km(**value);
        }
        return mentions_km(cell(row, column, header));
    }

private:
    static QString row_value(const HeaderKeyedRow& row, const std::optional<QString>& column);
    // A flat grid's columns are its keys, in order.
    void index_keys()
    {
        for (qsizetype k = 0; k < _keys.size(); ++k) _index.insert(_keys[k], static_cast<int>(k));
        _width = static_cast<int>(_keys.size());
    }
    std::size_t flat(std::size_t row, int column) const
    {
        return row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column);
    }
    // UTF-8 bytes: ASCII is scanned in place; other text takes the full case folding.
    static bool bytes_mention_km(std::string_view v)
    {
        if (std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return mentions_km(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            if ((v[i] | 0x20) == 'k' && (v[i + 1] | 0x20) == 'm') return true;
        return false;
    }
    const HeaderKeyedRows* _rows = nullptr;
    QStringList _keys;
    const CsvGrid* _csv = nullptr;             // outlives the table
    const QuickSheetTable* _sheet = nullptr;  // outlives the table
    std::size_t _row_count = 0;
    QHash<QString, int> _index;
    int _width = 0;
    std::vector<const std::optional<QString>*> _cells;  // into the rows, which outlive the table
    std::vector<bool> _aligned;
};

}  // namespace

QString CellTable::row_value(const HeaderKeyedRow& row, const std::optional<QString>& column)
{
    return varonite::row_value(row, column);
}

QString row_value(const HeaderKeyedRow& row, const std::optional<QString>& column)
{
    if (!column) return {};
    auto it = row.find(*column);
    if (it == row.end() || !it->second) return {};
    return trimmed(*it->second);
}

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

QString compute_matching_key(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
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

QString normalize_column(const QString& text)
{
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

ColumnMap detect_columns(const QStringList& columns)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& column : columns) {
        const QString trimmed = trim_text(column);
        if (trimmed.isEmpty() || seen.contains(trimmed)) continue;
        seen.insert(trimmed);
        distinct.append(trimmed);
    }
    OrderedMap<QString, QString> normalized;
    for (const QString& header : distinct) {
        // A bare "F" names no column (it is neither fluoride nor foid); letting it take
        // the key "f" would hide a fluoride column headed "F-" in the same table.
        if (header == u"F") continue;
        normalized.insert_or_assign(normalize_column(header), header);
    }
    ColumnMap map;
    for (const QString& key : _normalized_alias_names(SAMPLE_COLUMN_ALIASES)) {
        auto it = normalized.find(key);
        if (it != normalized.end()) {
            map.sample = it->second;
            break;
        }
    }
    map.chemistry = detect_alias_columns(normalized, CHEMISTRY_ALIASES);
    auto fluoride = map.chemistry.find(QStringLiteral("F-"));
    if (fluoride != map.chemistry.end() && fluoride->second == u"F") map.chemistry.erase(fluoride);
    map.text = detect_alias_columns(normalized, TEXT_ALIASES);
    map.coordinates = detect_alias_columns(normalized, COORDINATE_ALIASES);
    return map;
}

bool column_values_are_unique(const HeaderKeyedRows& rows, const QString& column)
{
    QSet<QString> seen;
    for (const HeaderKeyedRow& row : rows) {
        const QString value = row_value(row, column);
        if (value.isEmpty()) continue;
        if (seen.contains(value)) return false;
        seen.insert(value);
    }
    return true;
}

std::int64_t non_empty_value_count(const HeaderKeyedRows& rows, const QString& column)
{
    std::int64_t count = 0;
    for (const HeaderKeyedRow& row : rows)
        if (!row_value(row, column).isEmpty()) ++count;
    return count;
}

QStringList identifier_candidate_columns(const HeaderKeyedRows& rows, const ColumnMap& column_map)
{
    QSet<QString> known;
    for (const auto& [name, header] : column_map.chemistry) known.insert(header);
    for (const auto& [name, header] : column_map.text) known.insert(header);
    if (column_map.sample) known.insert(*column_map.sample);
    struct Candidate {
        QString name;
        bool unique;
        std::int64_t count;
        QString folded;
    };
    std::vector<Candidate> candidates;
    if (rows.empty()) return {};
    for (const auto& [key, value] : rows.front()) {
        const QString column = trim_text(key);
        if (column.isEmpty() || known.contains(column)) continue;
        const std::int64_t count = non_empty_value_count(rows, column);
        if (count == 0) continue;
        candidates.push_back({column, column_values_are_unique(rows, column), count, casefold(column)});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.unique != b.unique) return a.unique;
        if (a.count != b.count) return a.count > b.count;
        return code_point_less(a.folded, b.folded);
    });
    QStringList out;
    for (const Candidate& c : candidates) out.append(c.name);
    return out;
}

// ---------------------------------------------------------------------------------
// Below-detection values

const QString DEFAULT_CENSORED_VALUE_HANDLING = QStringLiteral("half_limit");

const QStringList& _censored_value_handlings()
{
    static const QStringList names{QStringLiteral("half_limit"), QStringLiteral("sqrt2"), QStringLiteral("missing"),
                                   QStringLiteral("custom_fraction"), QStringLiteral("legacy_offset")};
    return names;
}

QString _censored_handling_label(const CensoredValueHandling& handling)
{
    if (handling == u"half_limit") return QStringLiteral("half the detection limit (L/2)");
    if (handling == u"sqrt2") return QString::fromUtf16(u"the detection limit divided by \u221a2 (L/\u221a2)");
    if (handling == u"missing") return QStringLiteral("missing values");
    if (handling == u"custom_fraction") return QStringLiteral("a custom fraction of the detection limit");
    if (handling == u"legacy_offset") return QString::fromUtf16(u"the legacy L \u2212 0.01 rule");
    return handling;
}

namespace {

void check_censoring_options(const CensoringOptions& options)
{
    if (!_censored_value_handlings().contains(options.handling))
        throw InvalidValueError(QStringLiteral("Unknown censored-value handling ") + quoted_text(options.handling)
                                + u'.');
    if (!(options.custom_fraction > 0.0 && options.custom_fraction <= 1.0))
        throw InvalidValueError(QStringLiteral("Censored-value custom fraction must be within (0, 1]."));
}

// Matches "<" limit in full: digits with at most one "." or "," followed by digits,
// or a separator and digits; any script's decimal digits. Gives the limit as ASCII
// decimal text ("0.5").
std::optional<std::string> below_detection_limit(const QString& text)
{
    CodePointReader reader(text);
    if (!reader.has_next() || reader.next() != U'<') return std::nullopt;
    std::u32string rest;
    while (reader.has_next()) rest.push_back(reader.next());
    std::size_t i = 0;
    while (i < rest.size() && is_white_space(rest[i])) ++i;
    std::string limit;
    auto digit = [](char32_t c) -> int { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(static_cast<UChar32>(c)) : -1; };
    std::size_t integer_digits = 0;
    while (i < rest.size() && digit(rest[i]) >= 0) {
        limit.push_back(static_cast<char>('0' + digit(rest[i])));
        ++i;
        ++integer_digits;
    }
    if (i < rest.size() && (rest[i] == U'.' || rest[i] == U',')) {
        ++i;
        std::size_t fraction_digits = 0;
        std::string fraction;
        while (i < rest.size() && digit(rest[i]) >= 0) {
            fraction.push_back(static_cast<char>('0' + digit(rest[i])));
            ++i;
            ++fraction_digits;
        }
        if (fraction_digits == 0) return std::nullopt;
        if (integer_digits == 0) limit = "0";
        limit += "." + fraction;
    } else if (integer_digits == 0) {
        return std::nullopt;
    }
    if (i != rest.size()) return std::nullopt;
    return limit;
}

double decimal_to_double(const std::string& text)
{
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range leaves the value untouched; a limit too large for a double is infinite.
    if (ec == std::errc::result_out_of_range) {
        const auto digit = text.find_first_not_of("0.");
        return digit == std::string::npos ? 0.0 : (text.find('.') < digit ? 0.0 : HUGE_VAL);
    }
    return value;
}

// limit - 0.01 in exact decimal arithmetic, rounded to 28 significant digits with
// ties to even, as decimal text; none when the difference is not above zero.
std::optional<std::string> subtract_offset(const std::string& limit)
{
    std::string integer = limit;
    std::string fraction;
    if (const auto dot = limit.find('.'); dot != std::string::npos) {
        integer = limit.substr(0, dot);
        fraction = limit.substr(dot + 1);
    }
    if (fraction.size() < 2) fraction.append(2 - fraction.size(), '0');
    std::string digits = integer + fraction;  // the limit scaled by 10^scale
    const std::size_t scale = fraction.size();
    // Subtract 10^(scale - 2): one unit at position (scale - 2) from the right.
    std::string offset(digits.size(), '0');
    offset[digits.size() - 1 - (scale - 2)] = '1';
    // Compare digits >= offset (same length).
    if (digits <= offset) return std::nullopt;
    int borrow = 0;
    for (std::size_t k = digits.size(); k-- > 0;) {
        int d = (digits[k] - '0') - (offset[k] - '0') - borrow;
        borrow = d < 0 ? 1 : 0;
        if (d < 0) d += 10;
        digits[k] = static_cast<char>('0' + d);
    }
    // Significant digits and rounding to 28 of them.
    std::size_t first = digits.find_first_not_of('0');
    std::string significant = digits.substr(first);
    std::ptrdiff_t exponent_shift = 0;  // digits dropped on the right
    if (significant.size() > 28) {
        const std::string dropped = significant.substr(28);
        significant.resize(28);
        exponent_shift = static_cast<std::ptrdiff_t>(dropped.size());
        const bool above_half = dropped[0] > '5' || (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
        const bool tie = dropped[0] == '5' && dropped.find_first_not_of('0', 1) == std::string::npos;
        const bool round_up = above_half || (tie && (significant.back() - '0') % 2 == 1);
        if (round_up) {
            std::size_t k = significant.size();
            while (k-- > 0) {
                if (significant[k] == '9') {
                    significant[k] = '0';
                } else {
                    ++significant[k];
                    break;
                }
            }
            if (significant.front() == '0') significant.insert(significant.begin(), '1');
        }
    }
    // value = significant * 10^(exponent_shift - scale)
    return significant + "e" + std::to_string(exponent_shift - static_cast<std::ptrdiff_t>(scale));
}

}  // namespace

namespace {

// The parsing proper, for callers that checked the options once for a whole table.
std::pair<double, std::optional<ParsedCensoredValue>> parse_number_with_checked_censoring(
    const QString& value, const CensoringOptions& options)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString text = trimmed(value);
    if (text.isEmpty()) return {nan, std::nullopt};
    if (std::optional<std::string> limit_text = below_detection_limit(text);
        limit_text && std::isfinite(decimal_to_double(*limit_text))) {
        const double limit = decimal_to_double(*limit_text);
        double substituted = nan;
        if (options.handling == u"half_limit") {
            substituted = limit * 0.5;
        } else if (options.handling == u"sqrt2") {
            substituted = limit / std::sqrt(2.0);
        } else if (options.handling == u"custom_fraction") {
            substituted = limit * options.custom_fraction;
        } else if (options.handling == u"legacy_offset") {
            if (std::optional<std::string> difference = subtract_offset(*limit_text))
                substituted = decimal_to_double(*difference);
        }
        ParsedCensoredValue record{text, QStringLiteral("<"), limit, options.handling,
                                   std::isnan(substituted) ? std::nullopt : std::optional<double>(substituted)};
        return {substituted, std::move(record)};
    }
    return {parse_plain_number(text), std::nullopt};
}

}  // namespace

std::pair<double, std::optional<ParsedCensoredValue>> parse_number_with_censoring(const QString& value,
                                                                                  const CensoringOptions& options)
{
    if (trimmed(value).isEmpty()) return {std::numeric_limits<double>::quiet_NaN(), std::nullopt};
    check_censoring_options(options);
    return parse_number_with_checked_censoring(value, options);
}

namespace {

// Plain ASCII decimals ("12.5", "-3", "48,5", "1e-3") without the general road's copies.
std::optional<double> fast_plain_number(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 40) return std::nullopt;
    char buffer[48];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80) return std::nullopt;
        buffer[i] = static_cast<char>(u);
    }
    return fast_plain_number_ascii(std::string_view(buffer, static_cast<std::size_t>(n)));
}

}  // namespace

double parse_plain_number(const QString& value)
{
    // Every reading that is no finite number ("nan", "inf", "-inf", "1e999") is one
    // unusable value: not-a-number, which the dataset builder reports as invalid.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::optional<double> fast = fast_plain_number(value)) return std::isfinite(*fast) ? *fast : nan;
    QString text = trim_text(value);
    text.replace(u',', u'.');
    const std::optional<double> number = parse_number_text(text);
    return number && std::isfinite(*number) ? *number : nan;
}

double parse_number(const QString& value, const CensoringOptions& options)
{
    return parse_number_with_censoring(value, options).first;
}

std::pair<double, bool> parse_number_with_detection_status(const QString& value, const CensoringOptions& options)
{
    auto [number, record] = parse_number_with_censoring(value, options);
    return {number, record.has_value()};
}

// ---------------------------------------------------------------------------------
// Dataset builder

QString generated_sample_name(const QString& sheet_name, std::int64_t row_index)
{
    const QString trimmed = trim_text(sheet_name);
    QString collapsed;
    bool in_run = false;
    CodePointReader reader(trimmed);
    while (reader.has_next()) {
        const char32_t c = reader.next();
        const bool word = c == U'_' || QChar::isLetterOrNumber(c);
        if (word) {
            if (QChar::requiresSurrogates(c)) {
                collapsed.append(QChar(QChar::highSurrogate(c)));
                collapsed.append(QChar(QChar::lowSurrogate(c)));
            } else {
                collapsed.append(QChar(static_cast<char16_t>(c)));
            }
            in_run = false;
        } else if (!in_run) {
            collapsed.append(u'_');
            in_run = true;
        }
    }
    qsizetype start = 0, end = collapsed.size();
    while (start < end && collapsed[start] == u'_') ++start;
    while (end > start && collapsed[end - 1] == u'_') --end;
    QString base = collapsed.mid(start, end - start);
    if (base.isEmpty()) base = QStringLiteral("Sheet");
    return base + u'_' + QString::number(row_index).rightJustified(3, u'0');
}

QString unique_sample_name(const QString& name, std::int64_t row_index, UsedSampleNames& used)
{
    QString base = trimmed(name);
    if (base.isEmpty()) base = generated_sample_name(QStringLiteral("Sheet"), row_index);
    // The usual case, a name not seen before: one insertion tells whether it is free.
    // A base asked for before was taken then, by itself or by an earlier name.
    const qsizetype before = used.taken.size();
    used.taken.insert(base);
    if (used.taken.size() != before) return base;
    // A later row may literally carry a name handed out before; a further suffix keeps
    // every sample name of the table distinct.
    const QString suffixed = base + QStringLiteral("__row_") + QString::number(row_index).rightJustified(3, u'0');
    QString resolved = suffixed;
    for (int n = 2; used.taken.contains(resolved); ++n) resolved = suffixed + u'_' + QString::number(n);
    used.taken.insert(resolved);
    return resolved;
}

namespace {

QString last_component(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

namespace {

// A number stored in a sample's chemistry: under `key`, replacing (`assign`) or keeping
// an earlier value.
struct ChemistryStep {
    QString key;
    bool assign = false;
    int slot = -1;  // position in the full map of a row that has every value; -1: never stored
};

Dataset dataset_from_table(CellTable& table, const DatasetFromRowsArguments& arguments)
{
    Dataset dataset;
    dataset.name = arguments.dataset_name;
    dataset.id = arguments.dataset_name;
    dataset.complete_id();
    const QString path_text = arguments.path ? *arguments.path : QString();
    const QString file_name = arguments.path ? last_component(*arguments.path) : QString();
    dataset.source_path = path_text;
    dataset.source_file_name = file_name;
    dataset.source_sheet_name = arguments.sheet_name;
    const QString& sheet_name = arguments.sheet_name;
    auto warn = [&](const QString& message) {
        dataset.warnings.append(sheet_name.isEmpty() ? message : u'[' + sheet_name + QStringLiteral("] ") + message);
    };
    const std::size_t row_count = table.size();
    if (row_count == 0) {
        warn(QStringLiteral("No rows found in imported file."));
        return dataset;
    }
    for (const QString& key : table.keys()) {
        const QString trimmed = trim_text(key);
        if (!trimmed.isEmpty()) dataset.imported_columns.append(trimmed);
    }

    const ImportOptions options = arguments.options.value_or(ImportOptions{});
    const QString sheet_key = sheet_name.isEmpty() ? arguments.dataset_name : sheet_name;
    CensoringOptions censoring;
    if (auto it = options.censored_value_handling_by_sheet.find(sheet_key);
        it != options.censored_value_handling_by_sheet.end())
        censoring.handling = it->second;
    if (auto it = options.censored_custom_fraction_by_sheet.find(sheet_key);
        it != options.censored_custom_fraction_by_sheet.end())
        censoring.custom_fraction = it->second;
    check_censoring_options(censoring);

    if (options.skip_sheets.contains(sheet_key)) {
        warn(QStringLiteral("Sheet skipped by user."));
        return dataset;
    }

    const QStringList& header = table.keys();
    ColumnMap column_map = detect_columns(header);
    const bool always_generate = options.always_generate_names_by_sheet.contains(sheet_key);
    const std::optional<QString> displaced_identifier = always_generate ? column_map.sample : std::nullopt;
    if (always_generate) column_map.sample.reset();
    if (column_map.sample) warn(QStringLiteral("Detected sample column: ") + *column_map.sample);
    for (const QString& name : REQUIRED_CHEMISTRY)
        if (column_map.chemistry.find(name) == column_map.chemistry.end())
            warn(QStringLiteral("Missing ") + name + QStringLiteral(" column."));

    std::optional<QString> identifier_column = column_map.sample;
    bool generated_names = false;
    bool identifier_is_override = false;
    if (displaced_identifier) {
        generated_names = true;
        warn(QStringLiteral("Generated automatic row names as requested; identifier column ")
             + quoted_text(*displaced_identifier) + QStringLiteral(" kept as a field."));
    } else if (always_generate) {
        generated_names = true;
        warn(QStringLiteral("No identifier column detected; generated automatic row names."));
    } else if (!identifier_column) {
        auto override_it = options.sample_identifier_column_override_by_sheet.find(sheet_key);
        if (override_it != options.sample_identifier_column_override_by_sheet.end() && !override_it->second.isEmpty()) {
            identifier_column = override_it->second;
            identifier_is_override = true;
            warn(QStringLiteral("No identifier column detected; user selected ") + quoted_text(override_it->second)
                 + QStringLiteral(" as row identifier."));
        } else if (options.generate_automatic_names_by_sheet.contains(sheet_key)) {
            generated_names = true;
            warn(QStringLiteral("No identifier column detected; generated automatic row names."));
        } else {
            warn(QStringLiteral("Missing sample name column."));
            return dataset;
        }
    }

    auto cell = [&](std::size_t r, const std::optional<QString>& header) {
        return table.cell(r, table.column(header), header);
    };
    QSet<QString> distance_columns;
    // A distance column needs "km" in its header or in one of its values; without it
    // the full test cannot answer yes, so it is skipped for speed. The values are
    // scanned row by row, in the order they lie in memory.
    const qsizetype imported_count = dataset.imported_columns.size();
    std::vector<char> km(static_cast<std::size_t>(imported_count), 0);
    std::vector<int> km_index(static_cast<std::size_t>(imported_count), -1);
    std::vector<std::size_t> unseen;
    for (qsizetype c = 0; c < imported_count; ++c) {
        const QString& column = dataset.imported_columns[c];
        km_index[static_cast<std::size_t>(c)] = table.column(column);
        km[static_cast<std::size_t>(c)] = mentions_km(column);
        if (!km[static_cast<std::size_t>(c)]) unseen.push_back(static_cast<std::size_t>(c));
    }
    for (std::size_t r = 0; r < row_count && !unseen.empty(); ++r) {
        for (std::size_t u = 0; u < unseen.size();) {
            const std::size_t c = unseen[u];
            if (table.cell_mentions_km(r, km_index[c], dataset.imported_columns[static_cast<qsizetype>(c)])) {
                km[c] = 1;
                // Order plays no part here: the last entry takes the found one's place.
                unseen[u] = unseen.back();
                unseen.pop_back();
            } else {
                ++u;
            }
        }
    }
    for (qsizetype c = 0; c < imported_count; ++c) {
        if (!km[static_cast<std::size_t>(c)]) continue;
        const QString& column = dataset.imported_columns[c];
        const int index = km_index[static_cast<std::size_t>(c)];
        QStringList values;
        values.reserve(static_cast<qsizetype>(row_count));
        for (std::size_t r = 0; r < row_count; ++r) values.append(table.cell(r, index, column));
        if (is_km_distance_column(column, values)) distance_columns.insert(column);
    }

    QSet<QString> represented;
    if (column_map.sample) represented.insert(*column_map.sample);
    if (identifier_column) represented.insert(*identifier_column);
    QSet<QString> chemistry_headers;
    for (const auto& [name, h] : column_map.text) represented.insert(h);
    for (const auto& [name, h] : column_map.chemistry) {
        represented.insert(h);
        chemistry_headers.insert(h);
    }
    for (const auto& [name, h] : column_map.coordinates) represented.insert(h);

    OrderedMap<QString, std::int64_t> populated;
    std::map<QString, std::int64_t, bool (*)(const QString&, const QString&)> censored_counts(
        [](const QString& a, const QString& b) { return code_point_less(a, b); });
    auto bump = [](OrderedMap<QString, std::int64_t>& counts, const QString& key) {
        auto it = counts.find(key);
        if (it == counts.end())
            counts.insert({key, 1});
        else
            it.value() += 1;
    };

    // The columns kept as extra values, with their positions, found once for all rows.
    std::vector<std::pair<QString, int>> other_columns;
    std::vector<bool> other_distance;
    for (const QString& column : dataset.imported_columns) {
        if (column.isEmpty() || represented.contains(column)) continue;
        other_columns.emplace_back(column, table.column(column));
        other_distance.push_back(distance_columns.contains(column));
    }
    std::vector<std::int64_t> other_populated(other_columns.size(), 0);
    // A cell may move on into the sample only when no other kept column reads it too
    // (two headers that differ only in surrounding spaces name the same position).
    // Positions are counted in one pass, so a table of many columns costs no pairwise comparison.
    std::vector<char> other_takes(other_columns.size(), 1);
    {
        QHash<int, std::size_t> readers;
        for (const auto& [column, position] : other_columns) ++readers[position];
        for (std::size_t k = 0; k < other_columns.size(); ++k)
            if (readers.value(other_columns[k].second) > 1) other_takes[k] = 0;
    }

    // Every sample stores the same keys in the same order: the recognised chemistry,
    // then the identifier, then the other columns. The maps of a row with every value
    // present are therefore built once with their keys, copied per sample and filled in
    // by position, which spares hashing each key of each row. A row missing some values
    // replays the same stores one by one.
    struct ChemistryColumn {
        QString canonical;
        QString column;
        int index;
        int extra_slot;  // -1 when the header is the canonical name itself
    };
    const std::size_t chemistry_reserve = static_cast<std::size_t>(dataset.imported_columns.size()) + 1;
    const std::size_t extra_reserve = static_cast<std::size_t>(dataset.imported_columns.size());
    SmallOrderedMap<QString, QString> extra_template;
    extra_template.reserve(extra_reserve);
    auto extra_slot = [&](const QString& key) {
        auto [it, inserted] = extra_template.insert_or_assign(key, QString());
        return static_cast<int>(it - extra_template.begin());
    };
    SmallOrderedMap<QString, double> chemistry_template;
    chemistry_template.reserve(chemistry_reserve);
    std::vector<ChemistryStep> steps;
    auto add_step = [&](const QString& key, bool assign) {
        ChemistryStep step{key, assign, -1};
        if (assign) {
            auto [it, inserted] = chemistry_template.insert_or_assign(key, 0.0);
            step.slot = static_cast<int>(it - chemistry_template.begin());
        } else if (auto [it, inserted] = chemistry_template.insert({key, 0.0}); inserted) {
            step.slot = static_cast<int>(it - chemistry_template.begin());
        }
        steps.push_back(std::move(step));
    };
    std::vector<ChemistryColumn> chemistry_columns;
    for (const auto& [canonical, column] : column_map.chemistry) {
        add_step(canonical, true);
        chemistry_columns.push_back(
            {canonical, column, table.column(column), column != canonical ? extra_slot(column) : -1});
    }
    const bool identifier_number = identifier_column && !identifier_column->isEmpty()
                                   && !chemistry_headers.contains(*identifier_column);
    // The identifier's number is stored only under a key the chemistry does not hold yet.
    const bool identifier_number_stored
        = identifier_number && chemistry_template.find(*identifier_column) == chemistry_template.end();
    const std::size_t identifier_step = steps.size();
    if (identifier_number_stored) add_step(*identifier_column, false);
    const std::size_t other_step = steps.size();
    std::vector<int> other_extra_slots;
    for (std::size_t k = 0; k < other_columns.size(); ++k) {
        other_extra_slots.push_back(extra_slot(other_columns[k].first));
        add_step(other_columns[k].first, false);
    }
    std::vector<double> step_values(steps.size(), 0.0);
    std::vector<char> step_present(steps.size(), 0);

    UsedSampleNames used;
    // Every row usually brings a name of its own: room for all of them at once spares
    // rehashing the set as it grows.
    used.taken.reserve(static_cast<qsizetype>(row_count));
    // The samples about to be made are one large growth of the heap: faulted in large
    // pages rather than 4 KB at a time. A sample with its id, name and maps takes about
    // 600 bytes plus 16 per value.
    advise_large_pages_for_heap_growth(row_count * (600 + 16 * (steps.size() + extra_template.size())));
    const bool has_coordinates = !column_map.coordinates.empty();
    const QString coordinate_source = has_coordinates ? QStringLiteral("imported") : QString();
    std::int64_t data_index = 0;
    for (std::size_t row = 0; row < row_count; ++row) {
        ++data_index;
        auto row_number = [&]() { return QString::number(data_index + 1); };
        const QString identifier_cell = generated_names ? QString() : cell(row, identifier_column);
        QString name;
        if (generated_names) {
            name = generated_sample_name(sheet_key, data_index);
        } else if (!identifier_cell.isEmpty()) {
            name = identifier_cell;
        } else if (!identifier_is_override) {
            warn(QStringLiteral("Row ") + row_number() + QStringLiteral(": missing sample name."));
            continue;
        } else {
            name = generated_sample_name(sheet_key, data_index);
            warn(QStringLiteral("Row ") + row_number() + QStringLiteral(": empty row identifier replaced with ") + name
                 + u'.');
        }
        const QString unique = unique_sample_name(name, data_index, used);
        if (unique != name)
            warn(QStringLiteral("Row ") + row_number() + QStringLiteral(": duplicate identifier ") + quoted_text(name)
                 + QStringLiteral(" resolved as ") + unique + u'.');

        auto sample = std::make_shared<Sample>();
        sample->name = unique;
        // Copy-constructed: assigning into the empty map would grow it one entry at a time.
        sample->extra_values = SmallOrderedMap<QString, QString>(extra_template);
        auto extra_at = [&](int slot) -> QString& { return (sample->extra_values.begin() + slot)->second; };
        for (std::size_t c = 0; c < chemistry_columns.size(); ++c) {
            const ChemistryColumn& chemistry = chemistry_columns[c];
            // A plain number under its canonical name keeps no text: read it in place.
            if (chemistry.extra_slot < 0) {
                if (const std::optional<double> number = table.plain_number(row, chemistry.index)) {
                    bump(populated, chemistry.canonical);
                    step_values[c] = *number;
                    step_present[c] = 1;
                    continue;
                }
            }
            const QString raw = table.cell(row, chemistry.index, chemistry.column);
            if (!raw.isEmpty()) bump(populated, chemistry.canonical);
            auto [value, record] = parse_number_with_checked_censoring(raw, censoring);
            step_values[c] = value;
            step_present[c] = 1;
            if (chemistry.extra_slot >= 0) extra_at(chemistry.extra_slot) = raw;
            if (record) {
                ++censored_counts[chemistry.canonical];
                sample->censored_values.insert_or_assign(
                    chemistry.canonical, CensoredMeasurement{record->raw_text, record->qualifier, record->limit,
                                                             record->handling, record->effective_value,
                                                             chemistry.column});
            } else if (!raw.isEmpty() && std::isnan(value)) {
                warn(QStringLiteral("Row ") + row_number() + QStringLiteral(": invalid ") + chemistry.canonical
                     + QStringLiteral(" value ") + quoted_text(raw) + QStringLiteral(" for sample ") + unique + u'.');
            }
        }
        if (identifier_number_stored) {
            // Identifiers are mostly names: a text that starts with a letter is no finite
            // number ("nan" and "inf" read as unusable too), so it skips the general road.
            const QString identifier_text = cell(row, identifier_column);
            const double number = identifier_text.isEmpty() || identifier_text.front().isLetter()
                                      ? std::numeric_limits<double>::quiet_NaN()
                                      : parse_number(identifier_text);
            step_values[identifier_step] = number;
            step_present[identifier_step] = !std::isnan(number);
        }
        for (const auto& [field, column] : column_map.text) {
            const QString text = cell(row, column);
            if (field == u"Unit") sample->unit = text;
            else if (field == u"Lithology") sample->lithology = text;
            else if (field == u"Group") sample->group = text;
            else if (field == u"Reference") sample->reference = text;
        }
        for (const auto& [field, column] : column_map.coordinates) {
            const QString raw = cell(row, column);
            // Coordinates are plain numbers: a below-detection text is no position.
            const double number = parse_plain_number(raw);
            const std::optional<double> coordinate = std::isnan(number) ? std::nullopt : std::optional<double>(number);
            if (!raw.isEmpty() && std::isnan(number))
                warn(QStringLiteral("Row ") + row_number() + QStringLiteral(": invalid ") + field
                     + QStringLiteral(" value ") + quoted_text(raw) + QStringLiteral(" for sample ") + unique + u'.');
            if (field == u"latitude") sample->latitude = coordinate;
            else if (field == u"longitude") sample->longitude = coordinate;
            else if (field == u"elevation") sample->elevation = coordinate;
        }
        for (std::size_t k = 0; k < other_columns.size(); ++k) {
            const QString& column = other_columns[k].first;
            // The last reading of this cell: it moves on into the sample's extra values.
            QString raw = other_takes[k] ? table.take(row, other_columns[k].second, column)
                                         : table.cell(row, other_columns[k].second, column);
            if (!raw.isEmpty()) ++other_populated[k];
            auto [value, record] = parse_number_with_checked_censoring(raw, censoring);
            if (record) {
                ++censored_counts[column];
                sample->censored_values.insert_or_assign(
                    column, CensoredMeasurement{record->raw_text, record->qualifier, record->limit, record->handling,
                                                record->effective_value, column});
            }
            step_values[other_step + k] = value;
            step_present[other_step + k] = !raw.isEmpty() && !std::isnan(value) && !other_distance[k];
            extra_at(other_extra_slots[k]) = std::move(raw);
        }
        const bool complete = std::all_of(step_present.begin(), step_present.end(), [](char p) { return p != 0; });
        if (complete) {
            sample->chemistry = SmallOrderedMap<QString, double>(chemistry_template);
            for (std::size_t s = 0; s < steps.size(); ++s)
                if (steps[s].slot >= 0) (sample->chemistry.begin() + steps[s].slot)->second = step_values[s];
        } else {
            // Room for the values this row has, not for every column: sparse rows are common
            // and the sample keeps its block for the life of the project.
            sample->chemistry.reserve(static_cast<std::size_t>(
                std::count_if(step_present.begin(), step_present.end(), [](char present) { return present != 0; })));
            for (std::size_t s = 0; s < steps.size(); ++s) {
                if (!step_present[s]) continue;
                // insert keeps an existing entry: a recognised canonical name is never overwritten.
                if (steps[s].assign)
                    sample->chemistry.insert_or_assign(steps[s].key, step_values[s]);
                else
                    sample->chemistry.insert({steps[s].key, step_values[s]});
            }
        }
        sample->dataset_id = dataset.id;
        sample->source_sheet_name = sheet_name;
        sample->source_file_path = path_text;
        sample->source_file_name = file_name;
        sample->coordinate_source = coordinate_source;
        dataset.samples.push_back(std::move(sample));
    }

    for (std::size_t k = 0; k < other_columns.size(); ++k)
        if (other_populated[k] > 0) populated.insert_or_assign(other_columns[k].first, other_populated[k]);
    const QString label = _censored_handling_label(censoring.handling);
    for (const auto& [key, count] : censored_counts) {
        auto p = populated.find(key);
        const std::int64_t populated_count = std::max<std::int64_t>(1, p == populated.end() ? count : p->second);
        const double percentage = static_cast<double>(count) / static_cast<double>(populated_count) * 100.0;
        warn(key + QStringLiteral(": ") + QString::number(count) + QStringLiteral(" of ")
             + QString::number(populated_count) + QStringLiteral(" populated value(s) (") + format_fixed(percentage, 1)
             + QStringLiteral("%) were reported below detection limits and handled as ") + label
             + QStringLiteral("; original qualifiers and limits were preserved."));
        if (percentage > 15.0)
            warn(key + QStringLiteral(
                           ": censored values exceed 15% of populated results; simple substitution can bias "
                           "statistics and ratios."));
    }
    return dataset;
}

}  // namespace

Dataset dataset_from_rows(const HeaderKeyedRows& rows, const DatasetFromRowsArguments& arguments)
{
    CellTable table(rows);
    return dataset_from_table(table, arguments);
}

// ---------------------------------------------------------------------------------
// Entry points

namespace {

// Python-like suffix: from the last dot of the last component, unless that dot leads.
QString path_suffix(const QString& path)
{
    const QString name = last_component(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) return {};
    return name.mid(dot);
}

QString path_stem(const QString& path)
{
    const QString name = last_component(path);
    const QString suffix = path_suffix(path);
    return suffix.isEmpty() ? name : name.left(name.size() - suffix.size());
}

void prepend_warnings(Dataset& dataset, const QStringList& warnings, const QString& sheet_prefix)
{
    QStringList prefixed;
    for (const QString& w : warnings) prefixed.append(sheet_prefix.isEmpty() ? w : u'[' + sheet_prefix + QStringLiteral("] ") + w);
    dataset.warnings = prefixed + dataset.warnings;
}

}  // namespace

QStringList unique_header_names(const QStringList& trimmed_headers, QStringList& warnings)
{
    QSet<QString> taken;
    for (const QString& h : trimmed_headers)
        if (!h.isEmpty()) taken.insert(h);
    QSet<QString> seen;
    QHash<QString, qsizetype> next_number;
    QStringList out;
    for (const QString& header : trimmed_headers) {
        if (header.isEmpty()) {
            out.append(header);
            continue;
        }
        if (!seen.contains(header)) {
            seen.insert(header);
            out.append(header);
            continue;
        }
        // The search for a free number goes on from where it stopped for this header,
        // so many repeats of one header cost one step each, not a fresh search.
        QString renamed;
        qsizetype& n = next_number[header];
        if (n < 2) n = 2;
        for (;; ++n) {
            renamed = header + QStringLiteral(" (") + QString::number(n) + u')';
            if (!taken.contains(renamed)) break;
        }
        taken.insert(renamed);
        seen.insert(renamed);
        out.append(renamed);
        warnings.append(QStringLiteral("Column ") + quoted_text(header)
                        + QStringLiteral(" appears more than once; the later column was imported as ")
                        + quoted_text(renamed) + u'.');
    }
    return out;
}

namespace {

CsvGrid read_csv_grid(const QString& path);

}  // namespace

std::vector<Dataset> import_geochem_datasets(const QString& path, const std::optional<ImportOptions>& options)
{
    const QString suffix = path_suffix(path);
    const QString lower = suffix.toLower();
    if (lower == u".csv") {
        const CsvGrid grid = read_csv_grid(path);
        CellTable cells(grid);
        Dataset dataset = dataset_from_table(
            cells,
            {.path = path, .dataset_name = path_stem(path), .sheet_name = QString(), .options = options});
        prepend_warnings(dataset, grid.warnings, QString());
        std::vector<Dataset> out;
        out.push_back(std::move(dataset));
        return out;
    }
    if (lower == u".xlsx" || lower == u".xlsm") return datasets_from_xlsx(path, options);
    throw InvalidValueError(QStringLiteral("Unsupported geochemical data format: ") + suffix);
}

Dataset import_geochem_file(const QString& path, const std::optional<ImportOptions>& options)
{
    std::vector<Dataset> datasets = import_geochem_datasets(path, options);
    if (datasets.empty()) {
        Dataset empty;
        empty.name = path_stem(path);
        empty.complete_id();
        empty.source_path = path;
        empty.source_file_name = last_component(path);
        return empty;
    }
    return std::move(datasets.front());
}

namespace {

Dataset empty_sheet_dataset(const QString& path, const QString& sheet_name)
{
    Dataset empty;
    empty.name = sheet_name;
    empty.complete_id();
    empty.source_path = path;
    empty.source_file_name = last_component(path);
    empty.source_sheet_name = sheet_name;
    empty.warnings.append(u'[' + sheet_name + QStringLiteral("] Empty sheet skipped."));
    return empty;
}

}  // namespace

std::vector<Dataset> datasets_from_xlsx(const QString& path, const std::optional<ImportOptions>& options)
{
    // Every sheet is read before any dataset is built, so a damaged sheet anywhere
    // refuses the file before a table's own settings are judged.
    std::vector<QuickSheetTable> tables = read_quick_sheet_tables(path);
    std::vector<Dataset> out;
    for (QuickSheetTable& table : tables) {
        if (table.rows == 0) {
            out.push_back(empty_sheet_dataset(path, table.sheet_name));
        } else {
            CellTable cells(table);
            Dataset dataset = dataset_from_table(cells, {.path = path,
                                                         .dataset_name = table.sheet_name,
                                                         .sheet_name = table.sheet_name,
                                                         .options = options});
            prepend_warnings(dataset, table.warnings, table.sheet_name);
            out.push_back(std::move(dataset));
        }
        table = QuickSheetTable{};  // its cells are no longer needed
    }
    return out;
}

std::vector<Dataset> detail::datasets_from_xlsx_rows(const QString& path, const std::optional<ImportOptions>& options)
{
    std::vector<Dataset> out;
    for (const ReadTable& table : read_xlsx_tables(path)) {
        if (table.rows.empty()) {
            out.push_back(empty_sheet_dataset(path, table.sheet_name));
            continue;
        }
        Dataset dataset = dataset_from_rows(table.rows, {.path = path,
                                                         .dataset_name = table.sheet_name,
                                                         .sheet_name = table.sheet_name,
                                                         .options = options});
        prepend_warnings(dataset, table.warnings, table.sheet_name);
        out.push_back(std::move(dataset));
    }
    return out;
}

std::vector<Dataset> parse_selected_excel_sheets(const QString& path, const QStringList& selected_sheet_names,
                                                 const std::optional<ImportOptions>& options)
{
    const QSet<QString> selected(selected_sheet_names.begin(), selected_sheet_names.end());
    std::vector<Dataset> out;
    for (Dataset& dataset : import_geochem_datasets(path, options))
        if (selected.contains(dataset.source_sheet_name)) out.push_back(std::move(dataset));
    return out;
}

namespace {

QStringList trimmed_columns(const QStringList& keys)
{
    QStringList columns;
    for (const QString& key : keys) {
        const QString trimmed = trim_text(key);
        if (!trimmed.isEmpty()) columns.append(trimmed);
    }
    return columns;
}

// Whether a table with these header keys asks which column names its samples.
bool needs_identifier(const ColumnMap& column_map) { return !column_map.sample && column_map.chemistry.size() >= 2; }
bool may_need_identifier(const QStringList& keys) { return needs_identifier(detect_columns(trimmed_columns(keys))); }

}  // namespace

std::optional<IdentifierFallbackRequest> identifier_fallback_request_for_rows(const HeaderKeyedRows& rows,
                                                                               const QString& sheet_name)
{
    if (rows.empty()) return std::nullopt;
    QStringList keys;
    for (const auto& [key, value] : rows.front()) keys.append(key);
    const QStringList columns = trimmed_columns(keys);
    const ColumnMap column_map = detect_columns(columns);
    if (!needs_identifier(column_map)) return std::nullopt;
    IdentifierFallbackRequest request;
    request.sheet_name = sheet_name;
    request.columns = columns;
    for (const auto& [name, header] : column_map.chemistry) request.chemistry_columns.append(header);
    request.candidate_columns = identifier_candidate_columns(rows, column_map);
    for (const QString& candidate : request.candidate_columns) {
        QStringList preview;
        for (std::size_t i = 0; i < rows.size() && i < 5; ++i) preview.append(row_value(rows[i], candidate));
        request.candidate_preview.insert_or_assign(candidate, preview);
    }
    return request;
}

namespace {

QStringList read_csv_header_keys(const QString& path);

}  // namespace

std::vector<IdentifierFallbackRequest> identifier_fallback_requests(const QString& path)
{
    const QString lower = path_suffix(path).toLower();
    std::vector<IdentifierFallbackRequest> out;
    if (lower == u".csv") {
        // Most files name their samples in a column the header shows: their rows are
        // read into maps only when the header leaves the question open.
        if (!may_need_identifier(read_csv_header_keys(path))) return out;
        if (auto request = identifier_fallback_request_for_rows(read_csv_rows(path), path_stem(path)))
            out.push_back(std::move(*request));
    } else if (lower == u".xlsx" || lower == u".xlsm") {
        for (const QuickSheetTable& table : read_quick_sheet_tables(path)) {
            // Most sheets name their samples: their rows are made only when one does not.
            if (table.rows == 0 || !may_need_identifier(table.keys)) continue;
            if (auto request = identifier_fallback_request_for_rows(quick_table_rows(table), table.sheet_name))
                out.push_back(std::move(*request));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------
// CSV reader

namespace {

struct CsvDialect {
    QChar delimiter = u',';
    QChar quote = u'"';
};

// Counts the candidate delimiters outside double quotes on each of the first lines of
// the sample and picks the one whose count is the same, and not zero, on most lines.
std::optional<QChar> detect_delimiter(const QString& sample)
{
    const QChar candidates[] = {u',', u';', u'\t', u'|'};
    std::vector<std::vector<int>> counts(4);
    int lines = 0;
    bool quoted = false;
    std::array<int, 4> current{};
    bool line_has_content = false;
    auto end_line = [&]() {
        if (line_has_content) {
            for (int k = 0; k < 4; ++k) counts[k].push_back(current[k]);
            ++lines;
        }
        current.fill(0);
        line_has_content = false;
    };
    for (qsizetype i = 0; i < sample.size() && lines < 50; ++i) {
        const QChar c = sample[i];
        if (c == u'"') {
            quoted = !quoted;
            line_has_content = true;
            continue;
        }
        if (!quoted && (c == u'\n' || c == u'\r')) {
            end_line();
            continue;
        }
        line_has_content = true;
        if (quoted) continue;
        for (int k = 0; k < 4; ++k)
            if (c == candidates[k]) ++current[k];
    }
    end_line();
    if (lines == 0) return std::nullopt;
    int best = -1;
    double best_score = 0.0;
    for (int k = 0; k < 4; ++k) {
        // The most frequent non-zero count and how many lines share it.
        std::map<int, int> frequency;
        for (int n : counts[k])
            if (n > 0) ++frequency[n];
        int mode_lines = 0;
        int mode_count = 0;
        for (const auto& [n, f] : frequency)
            if (f > mode_lines || (f == mode_lines && n > mode_count)) {
                mode_lines = f;
                mode_count = n;
            }
        if (mode_lines == 0) continue;
        const double score = static_cast<double>(mode_lines) / lines + mode_count * 1e-6;
        if (score > best_score) {
            best_score = score;
            best = k;
        }
    }
    if (best < 0) return std::nullopt;
    return candidates[best];
}

// Hands each record to `on_record` as soon as it is read, so the table is never held
// twice. Records end at LF, CR LF or CR outside quotes; a quoted field may hold them
// and writes its quote character twice. A blank line gives an empty record. The text
// is UTF-8: delimiters, quotes and line ends are ASCII, which no byte of a multi-byte
// character can be, so the bytes are split as they are. A field is a span of `bytes`,
// or of `unescaped` when its text is not one run of the file.
template <class OnRecord>
void parse_csv(const QByteArray& bytes, const CsvDialect& dialect, std::string& unescaped, OnRecord&& on_record)
{
    using Cell = CsvGrid::Cell;
    const std::size_t n = static_cast<std::size_t>(bytes.size());
    const char* data = bytes.constData();
    const char delimiter = static_cast<char>(dialect.delimiter.unicode());
    const char quote = static_cast<char>(dialect.quote.unicode());
    std::size_t i = 0;
    std::vector<Cell> record;  // one list for all records: clearing keeps its room
    auto run_end = [&](std::size_t from) {
        while (from < n && data[from] != delimiter && data[from] != '\n' && data[from] != '\r') ++from;
        return from;
    };
    while (i < n) {
        record.clear();
        if (data[i] == '\n' || data[i] == '\r') {  // blank line
            i += (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1;
            on_record(std::as_const(record));
            continue;
        }
        for (;;) {
            Cell field;
            if (i < n && data[i] == quote) {
                ++i;
                const std::size_t first = i;
                while (i < n && data[i] != quote) ++i;
                const bool closed_plainly = i < n && !(i + 1 < n && data[i + 1] == quote);
                if (i >= n || (closed_plainly && (i + 1 >= n || data[i + 1] == delimiter || data[i + 1] == '\n'
                                                  || data[i + 1] == '\r'))) {
                    // One run between the quotes: the field is that span of the file.
                    field = Cell{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(i - first)};
                    if (i < n) ++i;  // closing quote
                } else {
                    const std::size_t start = unescaped.size();
                    unescaped.append(data + first, i - first);
                    for (;;) {
                        if (i >= n) break;
                        if (i + 1 < n && data[i + 1] == quote) {
                            unescaped.push_back(quote);
                            i += 2;
                            const std::size_t from = i;
                            while (i < n && data[i] != quote) ++i;
                            unescaped.append(data + from, i - from);
                            continue;
                        }
                        ++i;  // closing quote
                        break;
                    }
                    // Text after the closing quote belongs to the same field.
                    const std::size_t from = i;
                    i = run_end(i);
                    unescaped.append(data + from, i - from);
                    field = Cell{static_cast<std::uint32_t>(start),
                                 static_cast<std::uint32_t>(unescaped.size() - start) | CsvGrid::kUnescaped};
                }
            } else {
                const std::size_t start = i;
                i = run_end(i);
                field = Cell{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i - start)};
            }
            record.push_back(field);
            if (i < n && data[i] == delimiter) {
                ++i;
                continue;
            }
            break;
        }
        if (i < n) i += (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1;
        on_record(std::as_const(record));
    }
}

}  // namespace

namespace {

// The empty cells that may pad the short lines of one CSV file.
constexpr std::int64_t CSV_MIN_CELL_LIMIT = 2000000;

QString grouped_count(std::int64_t value)
{
    QString digits = QString::number(value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits;
}

// What the bytes of a text that is no UTF-8 most likely are, for the message.
QString encoding_hint(const QByteArray& bytes)
{
    const bool utf16_mark = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
    qsizetype zeros = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(bytes.size(), 4096); ++i)
        if (bytes[i] == '\0') ++zeros;
    if (utf16_mark || zeros > 0)
        return QStringLiteral(" It looks like UTF-16 (\"Unicode\") text. Save it again as \"CSV UTF-8\" and import that file.");
    return QStringLiteral(" It looks like text in an older encoding (such as Latin-1 or Windows-1252). Save it again as "
                          "\"CSV UTF-8\" and import that file.");
}

// A CSV file may not be larger than this: cells keep 31-bit offsets into it.
constexpr qint64 CSV_MAX_BYTES = (qint64(1) << 31) - 1;

// The file's bytes, checked to be UTF-8, without a leading byte order mark, and its
// delimiter.
std::pair<QByteArray, CsvDialect> read_csv_bytes(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw OsError(QStringLiteral("Cannot open ") + quoted_text(path)
                      + QStringLiteral(": it is a folder, not a file. Choose the CSV file itself."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OsError(QStringLiteral("Cannot open ") + quoted_text(path) + QStringLiteral(": ") + file.errorString());
    if (file.size() > CSV_MAX_BYTES)
        throw InvalidValueError(QStringLiteral("File ") + quoted_text(last_component(path))
                                + QStringLiteral(" is larger than 2 GB; split it into smaller files and import those."));
    QByteArray bytes = file.readAll();
    file.close();
    if (bytes.size() > CSV_MAX_BYTES)
        throw InvalidValueError(QStringLiteral("File ") + quoted_text(last_component(path))
                                + QStringLiteral(" is larger than 2 GB; split it into smaller files and import those."));
    // ASCII needs no decoding; any other text is run through the decoder piece by
    // piece, only to learn whether it is valid UTF-8.
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype first_wide = 0;
    while (first_wide < size && static_cast<unsigned char>(data[first_wide]) < 0x80) ++first_wide;
    if (first_wide < size) {
        // Pieces end where a character starts, so each is decoded on its own and only
        // the last can end in a cut sequence.
        std::vector<char16_t> scratch;
        constexpr qsizetype kPiece = 1 << 16;
        bool valid = true;
        for (qsizetype at = 0; at < size && valid;) {
            qsizetype end = std::min(at + kPiece, size);
            for (int back = 0; back < 3 && end < size && end > at + 1
                               && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80;
                 ++back)
                --end;
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QByteArrayView piece(data + at, end - at);
            scratch.resize(static_cast<std::size_t>(decoder.requiredSpace(piece.size())));
            decoder.appendToBuffer(reinterpret_cast<QChar*>(scratch.data()), piece);
            valid = !decoder.hasError();
            at = end;
        }
        if (!valid)
            throw InvalidValueError(QStringLiteral("File ") + quoted_text(last_component(path))
                                    + QStringLiteral(" is not valid UTF-8 text.") + encoding_hint(bytes));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

    CsvDialect dialect;
    // The delimiter is judged on the first 65,536 characters, as read from the text.
    const QString sample = QString::fromUtf8(bytes.left(65536 * 4)).left(65536);
    if (std::optional<QChar> delimiter = detect_delimiter(sample)) dialect.delimiter = *delimiter;
    return {std::move(bytes), dialect};
}

[[noreturn]] void throw_too_many_cells(const QString& path, std::int64_t cell_limit, std::int64_t columns)
{
    throw InvalidValueError(QStringLiteral("File ") + quoted_text(last_component(path))
                            + QStringLiteral(" would make more than %1 table cells (%2 columns in its header); "
                                             "split it into smaller files and import those.")
                                  .arg(grouped_count(cell_limit))
                                  .arg(grouped_count(columns)));
}

QString cell_text(const QByteArray& bytes, const std::string& unescaped, const CsvGrid::Cell& cell)
{
    std::string_view v = (cell.size & CsvGrid::kUnescaped)
                             ? std::string_view(unescaped).substr(cell.offset, cell.size & ~CsvGrid::kUnescaped)
                             : std::string_view(bytes.constData() + cell.offset, cell.size);
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

CsvGrid read_csv_grid(const QString& path)
{
    CsvGrid grid;
    auto [bytes, dialect] = read_csv_bytes(path);
    grid.bytes = std::move(bytes);
    // Stored cells cost at least their delimiter each, so the text bounds them; the
    // empty cells that pad short lines cost nothing in the text and have a budget.
    const std::int64_t cell_limit = CSV_MIN_CELL_LIMIT;
    std::int64_t cells_left = cell_limit;
    bool have_header = false;
    std::vector<qsizetype> positions;  // record position of each key
    parse_csv(grid.bytes, dialect, grid.unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
        const qsizetype record_size = static_cast<qsizetype>(record.size());
        if (!have_header) {
            have_header = true;
            QStringList trimmed_header;
            for (const CsvGrid::Cell& h : record) trimmed_header.append(trim_text(cell_text(grid.bytes, grid.unescaped, h)));
            const QStringList header = unique_header_names(trimmed_header, grid.warnings);
            for (qsizetype k = 0; k < header.size(); ++k) {
                if (header[k].isEmpty()) continue;
                grid.keys.append(header[k]);
                positions.push_back(k);
            }
            return;
        }
        if (record.empty()) return;  // blank line
        // Short records are padded to the header's width; the padding is what a
        // hostile file multiplies, so the cells held are bounded before they are made.
        cells_left -= static_cast<std::int64_t>(positions.end()
                                                - std::lower_bound(positions.begin(), positions.end(), record_size));
        if (cells_left < 0) throw_too_many_cells(path, cell_limit, static_cast<std::int64_t>(positions.size()));
        for (qsizetype k : positions)
            grid.cells.push_back(k < record_size ? record[static_cast<std::size_t>(k)]
                                                 : CsvGrid::Cell{CsvGrid::kMissing, 0});
        ++grid.rows;
    });
    return grid;
}

// The header's keys as read_csv_table names them. The whole file is still read and
// checked (size, encoding), but only its first record is parsed: the start of the text
// up to a line end past 64 KiB, or all of it when the header runs on beyond that.
QStringList read_csv_header_keys(const QString& path)
{
    const auto read = read_csv_bytes(path);
    const QByteArray& bytes = read.first;
    const CsvDialect& dialect = read.second;
    constexpr qsizetype kPrefix = 1 << 16;
    qsizetype end = bytes.size();
    if (end > kPrefix) {
        const qsizetype line_end = bytes.indexOf('\n', kPrefix);
        if (line_end >= 0) end = line_end + 1;
    }
    const auto header_of = [&dialect](const QByteArray& text, bool* complete) {
        std::string unescaped;
        QStringList header;
        int records = 0;
        parse_csv(text, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
            if (records++ != 0) return;
            QStringList trimmed;
            for (const CsvGrid::Cell& cell : record) trimmed.append(trim_text(cell_text(text, unescaped, cell)));
            QStringList warnings;
            for (const QString& key : unique_header_names(trimmed, warnings))
                if (!key.isEmpty()) header.append(key);
        });
        *complete = records > 1;
        return header;
    };
    bool complete = false;
    if (end < bytes.size()) {
        QStringList header = header_of(bytes.left(end), &complete);
        if (complete) return header;
    }
    return header_of(bytes, &complete);
}

}  // namespace

ReadTable read_csv_table(const QString& path)
{
    // Named members rather than a structured binding: the lambda below uses them, and
    // some compilers still refuse to capture bindings.
    auto read = read_csv_bytes(path);
    const auto& bytes = read.first;
    const auto& dialect = read.second;
    std::string unescaped;
    ReadTable table;
    // Rows are maps that a growing vector would copy, not move: they are gathered in
    // a deque and moved once into a vector of the exact size (reserving by the line
    // count would ask for room for every blank line too).
    std::deque<HeaderKeyedRow> gathered;
    const std::int64_t cell_limit = CSV_MIN_CELL_LIMIT;  // empty cells that pad short lines
    std::int64_t cells_left = cell_limit;
    bool have_header = false;
    QStringList header;
    parse_csv(bytes, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
        const qsizetype record_size = static_cast<qsizetype>(record.size());
        if (!have_header) {
            have_header = true;
            QStringList trimmed_header;
            for (const CsvGrid::Cell& h : record) trimmed_header.append(trim_text(cell_text(bytes, unescaped, h)));
            header = unique_header_names(trimmed_header, table.warnings);
            return;
        }
        if (record.empty()) return;  // blank line
        cells_left -= std::max<qsizetype>(header.size() - record_size, 0);
        if (cells_left < 0) throw_too_many_cells(path, cell_limit, header.size());
        HeaderKeyedRow row;
        row.reserve(static_cast<std::size_t>(header.size()));
        for (qsizetype k = 0; k < header.size(); ++k) {
            if (header[k].isEmpty()) continue;
            row.insert_or_assign(header[k], k < record_size ? std::optional<QString>(cell_text(
                                                                  bytes, unescaped, record[static_cast<std::size_t>(k)]))
                                                            : std::nullopt);
        }
        gathered.push_back(std::move(row));
    });
    table.rows.reserve(gathered.size());
    for (HeaderKeyedRow& row : gathered) table.rows.push_back(std::move(row));
    return table;
}

HeaderKeyedRows read_csv_rows(const QString& path) { return std::move(read_csv_table(path).rows); }

}  // namespace varonite
