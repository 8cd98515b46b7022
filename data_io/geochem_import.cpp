#include "data_io/geochem_import.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/measurements.h"
#include "data_io/csv_grid.h"
#include "data_io/geochem_import_detail.h"
#include "data_io/quick_sheet_table.h"
#include "data_io/workbook_grid.h"
#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"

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
#include <unordered_map>
#include <utility>

namespace varonite {

using detail::CsvGrid;
using detail::check_censoring_options;
using detail::fast_plain_number_ascii;
using detail::parse_number_with_checked_censoring;
using detail::trimmed;
using detail::read_csv_grid;
using detail::read_csv_header_keys;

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
                   u"FeOT", u"FeOtot", u"FeO(t)", u"FeO wt%", u"FeO %", u"FeOT wt%", u"FeOT(wt%)"})},
    {QStringLiteral("Fe2O3"), L({u"Fe2O3", u"FE2O3", u"Fe\u2082O\u2083", u"Fe2O3 total", u"Fe2O3T", u"Fe2O3(t)", u"Fe2O3 wt%",
                     u"Fe2O3 %", u"Fe2O3T wt%", u"Fe2O3T(wt%)"})},
    {QStringLiteral("Na2O + K2O"), L({u"Na2O + K2O", u"Na2O+K2O", u"Total alkalis", u"Alkalis total", u"Na2O + K2O wt%",
                          u"Na2O+K2O(wt%)", u"Na2O + K2O %"})},
    {QStringLiteral("SiO2"), L({u"SiO2", u"SiO\u2082", u"SIO2", u"SiO2 wt%", u"SiO2(wt%)", u"SiO2 %", u"sio2"})},
    {QStringLiteral("Na2O"), L({u"Na2O", u"Na\u2082O", u"NA2O", u"Na2O wt%", u"Na2O(wt%)", u"Na2O %", u"na2o"})},
    {QStringLiteral("K2O"), L({u"K2O", u"K\u2082O", u"K2O wt%", u"K2O(wt%)", u"K2O %", u"k2o"})},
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

namespace detail {

// Trimming that hands back the same (shared) text when there is nothing to trim, so
// reading a clean cell allocates nothing.
QString trimmed(const QString& text)
{
    if (text.isEmpty()) return text;
    if (!is_white_space(text.front().unicode()) && !is_white_space(text.back().unicode())) return text;
    return trim_text(text);
}

}  // namespace detail

namespace {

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

}  // namespace

namespace detail {

std::optional<double> short_decimal(std::string_view text)
{
    // Powers of ten that a double holds exactly.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* at = text.data();
    const char* const end = at + text.size();
    const bool negative = at != end && *at == '-';
    if (negative) ++at;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool separator = false;
    for (; at != end; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9') {
            if (++digits > 19) return std::nullopt;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            if (separator) ++decimals;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || mantissa > (std::uint64_t(1) << 53)) return std::nullopt;
    // Both operands are exact, so the one rounding of the division is the correctly
    // rounded value of the decimal, as from_chars gives it.
    const double magnitude = static_cast<double>(mantissa) / kPowers[decimals];
    return negative ? -magnitude : magnitude;
}

// Plain ASCII decimals ("12.5", "-3", "48,5", "1e-3") read without making a text. None
// for anything else, which the general road then reads.
std::optional<double> fast_plain_number_ascii(std::string_view text)
{
    if (const std::optional<double> value = short_decimal(text)) return value;
    const std::size_t n = text.size();
    if (n == 0 || n > 40) return std::nullopt;
    // The text is read in place unless a decimal comma has to become a point.
    bool comma = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+') continue;
        if (c != ',') return std::nullopt;
        comma = true;
    }
    if (text[0] == '+') return std::nullopt;  // the general road handles signs and grammar
    char buffer[48];
    const char* first = text.data();
    if (comma) {
        std::replace_copy(text.begin(), text.end(), buffer, ',', '.');
        first = buffer;
    }
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(first, first + n, value, std::chars_format::general);
    if (ec != std::errc() || ptr != first + n) return std::nullopt;
    // from_chars accepts "1." and ".5" as the general grammar does; "." alone fails above.
    return value;
}

}  // namespace detail

namespace {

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
    // As the same rows header-keyed: a table of no rows has no columns either.
    explicit CellTable(const TextTable& table) : _texts(&table), _row_count(table.rows)
    {
        if (table.rows == 0) return;
        _keys = table.columns;
        index_keys();
    }

    // The cell's bytes where the table keeps them (the CSV text, or a worksheet cell
    // whose value is stored as bytes); none when they are not kept as such.
    std::optional<std::string_view> raw_bytes(std::size_t row, int column) const
    {
        if (_csv != nullptr) return _csv->view(row, static_cast<std::size_t>(column));
        if (_sheet != nullptr) return _sheet->value_bytes(_sheet->at(row, static_cast<std::size_t>(column)));
        return std::nullopt;
    }

    // The cell as a finite plain ASCII number when it is one (white space around it
    // allowed), read from the file's bytes; none sends the caller to the text.
    std::optional<double> plain_number(std::size_t row, int column) const
    {
        if (column < 0) return std::nullopt;
        const std::optional<std::string_view> bytes = raw_bytes(row, column);
        if (!bytes) return std::nullopt;
        std::string_view v = *bytes;
        while (!v.empty() && is_ascii_space(v.front())) v.remove_prefix(1);
        while (!v.empty() && is_ascii_space(v.back())) v.remove_suffix(1);
        const std::optional<double> value = fast_plain_number_ascii(v);
        if (!value || !std::isfinite(*value)) return std::nullopt;
        return value;
    }

    // The cell's bytes trimmed of ASCII white space, read in place, when they are the
    // cell's whole text as cell() reads it; none sends the caller to the text.
    std::optional<std::string_view> trimmed_bytes(std::size_t row, int column) const
    {
        if (column < 0) return std::string_view();
        const std::optional<std::string_view> bytes = raw_bytes(row, column);
        if (!bytes) return std::nullopt;
        std::string_view v = *bytes;
        const auto space = [](char c) { return static_cast<unsigned char>(c) < 0x80 && is_white_space(static_cast<char32_t>(c)); };
        while (!v.empty() && space(v.front())) v.remove_prefix(1);
        while (!v.empty() && space(v.back())) v.remove_suffix(1);
        // White space beyond ASCII at either end is trimmed from the text only.
        if (!v.empty() && (static_cast<unsigned char>(v.front()) >= 0x80 || static_cast<unsigned char>(v.back()) >= 0x80))
            return std::nullopt;
        return v;
    }

    std::size_t size() const { return _row_count; }
    const QStringList& keys() const { return _keys; }
    // Whether plain_number reads cells in place (and may answer at all).
    bool reads_in_place() const { return _csv != nullptr || _sheet != nullptr; }

    // -1 when the first row has no such header.
    int column(const std::optional<QString>& header) const { return header ? _index.value(*header, -1) : -1; }

    QString cell(std::size_t row, int column, const std::optional<QString>& header) const
    {
        if (_csv != nullptr) {
            if (column < 0) return {};
            return trimmed(_csv->text(row, static_cast<std::size_t>(column)));
        }
        if (_sheet != nullptr) {
            if (column < 0) return {};
            return trimmed(_sheet->text(_sheet->at(row, static_cast<std::size_t>(column))));
        }
        if (_texts != nullptr) {
            if (column < 0) return {};
            return trimmed(_texts->cells[row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column)]);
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

    // The cell as cell() reads it; a text read from the file's bytes before in this
    // column comes back as the same shared text. Columns such as groups and units
    // repeat a few values down 100,000 rows, which then cost neither a decoding nor
    // a copy each. Past `kInternedLimit` distinct values a column stops remembering.
    // Threads reading one column side by side each keep a cache of their own in front
    // of one they share, so that all of them hand out the same text for a value.
    using TextCache = std::unordered_map<std::string, QString>;
    struct SharedTextCache {
        std::mutex lock;
        TextCache texts;
    };
    QString cell_shared(std::size_t row, int column, const std::optional<QString>& header, TextCache& cache,
                        SharedTextCache& shared) const
    {
        if (_csv == nullptr || column < 0) return cell(row, column, header);
        const std::string_view bytes = _csv->view(row, static_cast<std::size_t>(column));
        if (bytes.empty() || bytes.size() > kInternedBytes) return cell(row, column, header);
        std::string key(bytes);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
        QString text;
        {
            const std::lock_guard<std::mutex> guard(shared.lock);
            if (auto it = shared.texts.find(key); it != shared.texts.end()) {
                text = it->second;
            } else {
                text = cell(row, column, header);
                if (shared.texts.size() < kInternedLimit) shared.texts.emplace(key, text);
            }
        }
        if (cache.size() < kInternedLimit) cache.emplace(std::move(key), text);
        return text;
    }

    // False when no cell can hold "km": a CSV file whose text, all ASCII, has no "k"
    // followed by "m" in any case (cells are runs of the text, or of its unescaped
    // copy, so a cell's pair would be a pair of one of them).
    bool may_mention_km() const
    {
        if (_csv == nullptr) return true;
        const auto has_pair = [](std::string_view text) {
            if (any_non_ascii(text)) return true;
            for (const char letter : {'k', 'K'}) {
                const char* at = text.data();
                const char* end = text.data() + text.size();
                while ((at = static_cast<const char*>(std::memchr(at, letter, static_cast<std::size_t>(end - at))))) {
                    ++at;
                    if (at < end && (*at | 0x20) == 'm') return true;
                }
            }
            return false;
        };
        return has_pair(std::string_view(_csv->bytes.constData(), static_cast<std::size_t>(_csv->bytes.size())))
               || has_pair(_csv->unescaped);
    }

    // Whether "km" stands in the cell, read in place. Trimming cannot change the answer:
    // it removes only white space from the ends.
    bool cell_mentions_km(std::size_t row, int column, const std::optional<QString>& header) const
    {
        if (column >= 0 && _csv != nullptr) return bytes_mention_km(_csv->view(row, static_cast<std::size_t>(column)));
        if (column >= 0 && _sheet != nullptr) {
            const QuickSheetTable::Cell& cell = _sheet->at(row, static_cast<std::size_t>(column));
            if (const std::optional<std::string_view> bytes = _sheet->value_bytes(cell)) return bytes_mention_km(*bytes);
            return mentions_km(_sheet->text(cell));
        }
        if (column >= 0 && _texts != nullptr)
            return mentions_km(_texts->cells[row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column)]);
        if (column >= 0 && _aligned[row]) {
            const std::optional<QString>* value = _cells[row * static_cast<std::size_t>(_width) + static_cast<std::size_t>(column)];
            return *value && mentions_km(**value);
        }
        return mentions_km(cell(row, column, header));
    }

private:
    static constexpr std::size_t kInternedLimit = 4096;
    static constexpr std::size_t kInternedBytes = 64;
    static QString row_value(const HeaderKeyedRow& row, const std::optional<QString>& column);
    // A flat grid's columns are its keys, in order.
    void index_keys()
    {
        for (qsizetype k = 0; k < _keys.size(); ++k) _index.insert(_keys[k], static_cast<int>(k));
        _width = static_cast<int>(_keys.size());
    }
    static bool any_non_ascii(std::string_view text)
    {
        std::size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if (word & 0x8080808080808080ull) return true;
        }
        for (; i < text.size(); ++i)
            if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
        return false;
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
    const TextTable* _texts = nullptr;         // outlives the table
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
        for (const char* symbol : {"La", "Sm", "Ba", "Ta", "Gd", "Tb", "Ce", "Pr", "Nd", "Eu", "Dy", "Ho", "Er",
                                   "Tm", "Lu", "Rb", "Cs", "U",  "Pb", "Sr", "Zr", "Hf", "Y",  "K",  "Na", "Ca",
                                   "Mg", "Cl", "Ti", "Nb", "Th", "Yb"})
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

QString recognition_key(const QString& header)
{
    const QString name = header.endsWith(u']') ? without_bracketed_method(header) : header;
    if (!name.isEmpty() && name.back().isDigit() != name.front().isDigit())
        if (std::optional<QString> element = measured_element(name)) return *element;
    return normalize_column(name);
}

ColumnMap detect_columns(const QStringList& columns)
{
    // Headers are grouped by the key they are recognised by. Of the headers that share
    // their whole key, the last one stands for it; headers that differ only in a
    // bracketed method or a measured mass ("Ca-43", "Ca-44") share the recognition key
    // and are all kept, in header order.
    // Only keys that some alias has are kept, so a table of a million columns keeps a
    // handful.
    struct KeyedHeader {
        QString full_key;
        QString header;
    };
    const QSet<QString>& wanted = alias_keys();
    OrderedMap<QString, std::vector<KeyedHeader>> normalized;
    for (const QString& column : columns) {
        const QString header = trimmed(column);
        // A bare "F" names no column (it is neither fluoride nor foid); letting it take
        // the key "f" would hide a fluoride column headed "F-" in the same table.
        if (header.isEmpty() || header == u"F") continue;
        QString key = recognition_key(header);
        if (!wanted.contains(key)) continue;
        // The whole key tells apart headers that a method or a mass alone distinguishes.
        QString full_key = normalize_column(header);
        std::vector<KeyedHeader>& headers = normalized[std::move(key)];
        auto same = std::find_if(headers.begin(), headers.end(),
                                 [&](const KeyedHeader& h) { return h.full_key == full_key; });
        if (same != headers.end()) same->header = header;
        else headers.push_back({std::move(full_key), header});
    }
    OrderedMap<QString, QString> first_header;
    for (const auto& [key, headers] : normalized) first_header.insert_or_assign(key, headers.front().header);
    ColumnMap map;
    for (const QString& key : _normalized_alias_names(SAMPLE_COLUMN_ALIASES)) {
        auto it = first_header.find(key);
        if (it != first_header.end()) {
            map.sample = it->second;
            break;
        }
    }
    // Every header that gives a chemistry variable, in the order of its aliases: the
    // first is the variable's column, the others fill in where it holds no value.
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
        map.chemistry.insert_or_assign(canonical, headers.front());
        if (headers.size() > 1) map.chemistry_alternatives.insert_or_assign(canonical, headers.mid(1));
    }
    auto fluoride = map.chemistry.find(QStringLiteral("F-"));
    if (fluoride != map.chemistry.end() && fluoride->second == u"F") {
        map.chemistry.erase(fluoride);
        map.chemistry_alternatives.erase(QStringLiteral("F-"));
    }
    map.text = detect_alias_columns(first_header, TEXT_ALIASES);
    map.coordinates = detect_alias_columns(first_header, COORDINATE_ALIASES);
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

namespace {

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

// Whether a text names a summary statistic an instrument's export writes under its
// analyses ("Minimum", "Average", "Sigma", "Std").
bool reads_as_statistics(const QString& text)
{
    static const QSet<QString> labels{QStringLiteral("minimum"), QStringLiteral("maximum"), QStringLiteral("average"),
                                      QStringLiteral("sigma"),   QStringLiteral("avg"),     QStringLiteral("min"),
                                      QStringLiteral("max"),     QStringLiteral("std"),     QStringLiteral("sd")};
    QString key = text.trimmed().toLower();
    if (key.endsWith(u'.')) key.chop(1);
    return labels.contains(key);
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

// What one column would make of the samples' names, read in one pass over its cells:
// how many hold a value, whether those values all differ, and whether they read as
// numbers. Uniqueness is told by an open table of the rows' hashes (8 bytes a slot,
// reused for every column), so no text and no map is made per cell of a file of a
// million rows.
class ColumnSurvey {
public:
    struct Result {
        std::int64_t count = 0;
        bool unique = true;
        std::int64_t distinct = 0;  // values that differ
        std::int64_t sampled = 0;  // values tested for being numbers
        std::int64_t numbers = 0;
    };

    explicit ColumnSurvey(std::size_t rows)
    {
        std::size_t slots = 16;
        while (slots < 2 * rows) slots *= 2;
        _slots.resize(slots);
    }

    // Of the table's first `rows` rows.
    Result survey(const CellTable& table, int column, const QString& header, std::size_t rows)
    {
        Result result;
        std::fill(_slots.begin(), _slots.end(), 0);
        const std::size_t mask = _slots.size() - 1;
        QByteArray own;
        QByteArray other;
        for (std::size_t row = 0; row < rows; ++row) {
            const std::string_view bytes = cell_bytes(table, row, column, header, own);
            if (bytes.empty()) continue;
            ++result.count;
            if (result.sampled < kSampledValues) {
                ++result.sampled;
                std::optional<double> number = detail::fast_plain_number_ascii(bytes);
                if (!number) {
                    const double parsed = parse_number(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
                    if (!std::isnan(parsed)) number = parsed;
                }
                if (number) ++result.numbers;
            }
            const std::uint32_t hash = static_cast<std::uint32_t>(qHash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))));
            std::size_t slot = (static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull >> 20) & mask;
            for (;; slot = (slot + 1) & mask) {
                const std::uint64_t entry = _slots[slot];
                if (entry == 0) {
                    _slots[slot] = (static_cast<std::uint64_t>(hash) << 32) | static_cast<std::uint64_t>(row + 1);
                    ++result.distinct;
                    break;
                }
                if (static_cast<std::uint32_t>(entry >> 32) != hash) continue;
                const std::size_t earlier = static_cast<std::size_t>(entry & 0xFFFFFFFFu) - 1;
                if (cell_bytes(table, earlier, column, header, other) == bytes) {
                    result.unique = false;
                    break;
                }
            }
        }
        return result;
    }

private:
    // Whether a column holds numbers is judged on its first values.
    static constexpr std::int64_t kSampledValues = 10000;

    // The cell's text as UTF-8, in place where it can be; `own` holds it otherwise.
    static std::string_view cell_bytes(const CellTable& table, std::size_t row, int column, const QString& header,
                                       QByteArray& own)
    {
        if (const std::optional<std::string_view> bytes = table.trimmed_bytes(row, column)) return *bytes;
        own = table.cell(row, column, header).toUtf8();
        return std::string_view(own.constData(), static_cast<std::size_t>(own.size()));
    }

    std::vector<std::uint64_t> _slots;
};

struct IdentifierCandidates {
    QStringList columns;
    // No column names every sample apart with a text: generated names are the better
    // proposal.
    bool generated_names_first = true;
};

// Columns that could name the samples, best first: those whose values are distinct
// texts, then texts that repeat, then numbers (a conductivity of 4061 or an Al of
// -0.0197 names no sample; a column of sample numbers is still offered). Within each,
// the columns of more distinct values come first, then the fuller ones, then by
// case-folded name.
IdentifierCandidates identifier_candidates_of(const CellTable& table, const ColumnMap& column_map)
{
    IdentifierCandidates out;
    QSet<QString> known;
    for (const auto& [name, header] : column_map.chemistry) known.insert(header);
    for (const auto& [name, headers] : column_map.chemistry_alternatives)
        for (const QString& header : headers) known.insert(header);
    for (const auto& [name, header] : column_map.text) known.insert(header);
    if (column_map.sample) known.insert(*column_map.sample);
    struct Candidate {
        QString name;
        int group;
        bool unique;
        std::int64_t distinct;
        std::int64_t count;
        QString folded;
    };
    std::vector<Candidate> candidates;
    if (table.size() == 0) return out;
    ColumnSurvey survey(table.size());
    // Statistics under the analyses name no sample: "Minimum" and "Sigma" would make a
    // column of sample numbers read as distinct texts.
    const std::size_t rows = rows_above_statistics(table);
    const QStringList& keys = table.keys();
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QString column = trim_text(keys[k]);
        if (column.isEmpty() || known.contains(column)) continue;
        const int index = column.size() == keys[k].size() ? static_cast<int>(k) : table.column(column);
        const ColumnSurvey::Result read = survey.survey(table, index, column, rows);
        if (read.count == 0) continue;
        const bool numbers = read.numbers * 2 > read.sampled;
        const int group = numbers ? 2 : read.unique ? 0 : 1;
        candidates.push_back({column, group, read.unique, read.distinct, read.count, casefold(column)});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.unique != b.unique) return a.unique;
        if (a.distinct != b.distinct) return a.distinct > b.distinct;
        if (a.count != b.count) return a.count > b.count;
        return code_point_less(a.folded, b.folded);
    });
    for (const Candidate& c : candidates) {
        out.columns.append(c.name);
        if (c.group == 0) out.generated_names_first = false;
    }
    return out;
}

}  // namespace

QStringList identifier_candidate_columns(const HeaderKeyedRows& rows, const ColumnMap& column_map)
{
    if (rows.empty()) return {};
    const CellTable table(rows);
    return identifier_candidates_of(table, column_map).columns;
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
};

// The chemistry map of the rows that hold values for the same steps: its keys in
// order, and where each step's value lands in it (-1: overruled by another step).
struct PresencePattern {
    std::vector<char> present;
    SmallOrderedMap<QString, double> map;
    std::vector<int> slots;
    std::uint32_t prepaid = 0;  // copies of `map` whose key references are taken
};

// A text field or coordinate column of the samples and where it is read.
struct FieldColumn {
    QString field;
    QString header;
    int index = -1;
    QString Sample::*text = nullptr;
    std::optional<double> Sample::*coordinate = nullptr;
};

// A further column that gives a recognised chemistry variable, and where it is read.
struct ChemistrySource {
    QString column;
    int index;
    int extra_slot;  // -1 when the header is the canonical name itself
};

// A recognised chemistry column and where it is read.
struct ChemistryColumn {
    QString canonical;
    QString column;
    int index;
    int extra_slot;  // -1 when the header is the canonical name itself
    // Columns that fill in where this one holds no value, in order; and the first of
    // the counts, per thread, of the samples each of the variable's columns supplied.
    std::vector<ChemistrySource> alternatives = {};
    std::size_t supplied_slot = 0;
};

bool censored_key_less(const QString& a, const QString& b) { return code_point_less(a, b); }
using CensoredCounts = std::map<QString, std::int64_t, bool (*)(const QString&, const QString&)>;

// A row warning as a block of rows gives it, with its kind: the first warnings of each
// kind in row order are named, the rest counted.
struct RowWarning {
    std::size_t row;
    std::size_t kind;
    QString text;
};

// The kind of a row warning that is named whatever the count: one already counted.
constexpr std::size_t kNamedWarning = std::numeric_limits<std::size_t>::max();

// Rows are built in blocks on several threads, and only the first warnings of a kind in
// row order are named: a block still writes out its warnings of a kind until the blocks
// before it, once all done, hold enough of them. The texts of a million doubtful rows
// are then never made.
class RowWarningBudget {
public:
    RowWarningBudget(std::size_t blocks, std::size_t kinds)
        : _done(blocks, 0), _kinds_of_block(blocks), _written(kinds, 0), _full_from(kinds)
    {
        for (std::atomic<std::size_t>& block : _full_from)
            block.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
    }

    bool writes(std::size_t block, std::size_t kind) const
    {
        return block < _full_from[kind].load(std::memory_order_relaxed);
    }

    // `warnings`: what the block wrote out.
    void block_done(std::size_t block, const std::vector<RowWarning>& warnings)
    {
        std::vector<std::size_t> kinds;
        for (const RowWarning& warning : warnings)
            if (warning.kind != kNamedWarning) kinds.push_back(warning.kind);
        const std::lock_guard lock(_mutex);
        _kinds_of_block[block] = std::move(kinds);
        _done[block] = 1;
        for (; _done_before < _done.size() && _done[_done_before]; ++_done_before) {
            for (const std::size_t kind : _kinds_of_block[_done_before])
                if (++_written[kind] == ROW_WARNINGS_NAMED_PER_KIND)
                    _full_from[kind].store(_done_before + 1, std::memory_order_relaxed);
            std::vector<std::size_t>().swap(_kinds_of_block[_done_before]);
        }
    }

private:
    std::mutex _mutex;
    std::vector<char> _done;
    std::vector<std::vector<std::size_t>> _kinds_of_block;  // until the blocks before are done
    std::size_t _done_before = 0;                           // every block below it is done
    std::vector<std::int64_t> _written;                     // by kind, over those blocks
    std::vector<std::atomic<std::size_t>> _full_from;       // by kind: the first block that need not write
};

// The row warnings of each kind counted in row order: the first are named, the rest
// counted with the last row among them.
class RowWarningTally {
public:
    explicit RowWarningTally(std::size_t kinds) : _named(kinds, 0), _more(kinds, 0), _last_row(kinds, 0) {}

    // Whether the warning is named; one that is not is counted.
    bool names(std::size_t kind, std::size_t row)
    {
        if (kind == kNamedWarning) return true;
        if (_named[kind] < ROW_WARNINGS_NAMED_PER_KIND) {
            ++_named[kind];
            return true;
        }
        count(kind, 1, row);
        return false;
    }

    void count(std::size_t kind, std::int64_t rows, std::size_t last_row)
    {
        _more[kind] += rows;
        _last_row[kind] = std::max(_last_row[kind], last_row);
    }

    std::size_t kinds() const { return _more.size(); }
    std::int64_t more(std::size_t kind) const { return _more[kind]; }
    std::size_t last_row(std::size_t kind) const { return _last_row[kind]; }

private:
    std::vector<std::int64_t> _named;
    std::vector<std::int64_t> _more;
    std::vector<std::size_t> _last_row;
};

// What one thread keeps while it builds the samples of its blocks of rows: the values
// of the row at hand, the patterns it has met, its own pool, text caches and counts,
// and the warnings of the block being built.
struct RowWork {
    RowWork(std::size_t steps, std::size_t text_fields, std::size_t chemistry_columns, std::size_t other_columns,
            std::size_t warning_kinds)
        : step_values(steps, 0.0),
          step_present(steps, 0),
          step_keys(steps),
          text_caches(text_fields),
          chemistry_populated(chemistry_columns, 0),
          other_populated(other_columns, 0),
          censored_counts(censored_key_less),
          unwritten_warnings(warning_kinds, 0),
          last_unwritten_row(warning_kinds, 0)
    {
    }
    RowWork(const RowWork&) = delete;
    RowWork& operator=(const RowWork&) = delete;
    // What the patterns took for copies never made goes back, however the rows end.
    ~RowWork()
    {
        for (PresencePattern& pattern : patterns) pattern.map.give_back_key_references(std::exchange(pattern.prepaid, 0));
    }

    std::vector<double> step_values;
    std::vector<char> step_present;
    // Taken from the shared names when a row first holds a value for the step: a
    // table of a million columns with few values takes few.
    std::vector<SharedKey> step_keys;
    std::vector<PresencePattern> patterns;          // the most recently used first
    std::vector<CellTable::TextCache> text_caches;  // per text field
    std::vector<std::int64_t> chemistry_populated;
    std::vector<std::int64_t> other_populated;
    // The last text kept among a row's other columns: a wide table whose cells repeat
    // one value across its columns keeps one copy of it, not one a cell.
    QString last_other_text;
    CensoredCounts censored_counts;
    std::optional<detail::BlockPool> pool;
    // The current block's warnings, and whether it writes out each kind.
    std::vector<RowWarning>* warnings = nullptr;
    std::size_t block = 0;
    const RowWarningBudget* budget = nullptr;
    // By kind: the warnings not written out, and the last row of those.
    std::vector<std::int64_t> unwritten_warnings;
    std::vector<std::size_t> last_unwritten_row;
    // Rows that hold no value at all, left out.
    std::int64_t blank_rows = 0;
    // Per column of a variable given by several columns: the samples it supplied.
    std::vector<std::int64_t> supplied;
};

// Whether the non-empty names differ from each other; `hashes` are their qHash values.
bool names_are_distinct(const std::vector<QString>& names, const std::vector<std::size_t>& hashes)
{
    std::size_t slots = 16;
    while (slots < 2 * names.size()) slots *= 2;
    const std::size_t mask = slots - 1;
    std::vector<std::uint32_t> table(slots, 0);  // row + 1; 0 is free
    for (std::size_t row = 0; row < names.size(); ++row) {
        if (names[row].isEmpty()) continue;
        std::size_t slot = hashes[row] & mask;
        for (; table[slot] != 0; slot = (slot + 1) & mask) {
            const std::size_t other = table[slot] - 1;
            if (hashes[other] == hashes[row] && names[other] == names[row]) return false;
        }
        table[slot] = static_cast<std::uint32_t>(row + 1);
    }
    return true;
}

// Builds one dataset from a table in named steps: the dataset's own fields, the
// below-detection rule, the identifier, the distance columns, the plan of the values
// every sample stores, one sample per row, then the below-detection summary.
class DatasetBuilder {
public:
    DatasetBuilder(CellTable& table, const DatasetFromRowsArguments& arguments);

    Dataset build();

private:
    void warn(const QString& message);
    // A warning as the dataset lists it.
    QString warning_text(const QString& message) const;

    void read_censoring_options();

    // The column that names the samples, or generated names; false when the sheet has
    // neither and gives no samples.
    bool choose_identifier();

    // A distance column needs "km" in its header or in one of its values; without it
    // the full test cannot answer yes, so it is skipped for speed. The values are
    // scanned row by row, in the order they lie in memory.
    QSet<QString> distance_columns();

    // The columns kept as extra values, with their positions, found once for all rows.
    void plan_other_columns(const QSet<QString>& distance_columns);

    int extra_slot(const QString& key);

    void add_step(const QString& key, bool assign);

    // Every sample stores the same keys in the same order: the recognised chemistry,
    // then the identifier, then the other columns. Rows that hold values for the same
    // steps get the same map, so it is built once per such pattern with its keys,
    // copied per sample and filled in by position, which spares hashing each key of
    // each row.
    void plan_stored_values();

    // The text fields and coordinates with the positions they are read at.
    void plan_fields();

    // The names in row order, as each is unique among those of the rows before it;
    // then the samples, blocks of rows at a time on a few threads, each block's
    // warnings kept apart and given out in the order of the rows.
    void build_samples();

    // The number a user sees for the row of a data index: the table's own row number.
    std::int64_t row_number_of(std::int64_t data_index) const
    {
        const std::vector<std::int64_t>& numbers = _arguments.row_numbers;
        if (data_index >= 1 && static_cast<std::size_t>(data_index) <= numbers.size())
            return numbers[static_cast<std::size_t>(data_index - 1)];
        return data_index - 1 + _arguments.first_row_number;
    }
    QString row_number(std::int64_t data_index) const { return QString::number(row_number_of(data_index)); }

    // Rows below the last analysis that hold nothing but one text are notes; the first
    // of them (the table's size when there are none) and what they say.
    void find_notes();
    // The label of a row of summary statistics under the table ("Average", "Sigma"):
    // its first text, when that is such a label and the column naming the samples holds
    // it or nothing. Empty for any other row.
    QString statistics_label(std::size_t row) const;
    // Whether a row holds no value in any imported column.
    bool row_is_blank(std::size_t row) const;
    // Whether a row holds a value in an imported column other than `except`.
    bool row_holds_value_besides(std::size_t row, int except) const;
    bool cell_is_empty(std::size_t row, int column) const;
    // The lines that count the rows left out: blank rows and notes.
    void warn_left_out_rows(std::int64_t blank_rows);
    // Which columns supplied the variables that several columns give.
    void warn_supplying_columns();

    // The row's sample name before it is made unique; none for a row without one.
    // `identifier_text`: the identifier cell when the name is read from it.
    std::optional<QString> row_name(RowWork& work, std::size_t row, std::int64_t data_index, QString& identifier_text);

    // The kinds of row warnings: three about names, then one for each chemistry column
    // and one for each coordinate field.
    static constexpr std::size_t kMissingNameWarning = 0;
    static constexpr std::size_t kReplacedIdentifierWarning = 1;
    static constexpr std::size_t kDuplicateIdentifierWarning = 2;
    static constexpr std::size_t kNoValuesWarning = 3;
    static constexpr std::size_t kNameWarningKinds = 4;
    std::size_t chemistry_warning(std::size_t column) const { return kNameWarningKinds + column; }
    std::size_t coordinate_warning(std::size_t field) const
    {
        return kNameWarningKinds + _chemistry_columns.size() + field;
    }
    std::size_t warning_kinds() const { return kNameWarningKinds + _chemistry_columns.size() + _coordinate_fields.size(); }

    // Whether the block at hand writes out a warning of `kind` about `row`; one it does
    // not write is counted.
    static bool writes_warning(RowWork& work, std::size_t kind, std::size_t row);

    // The line that counts the warnings of a kind past the named ones.
    QString row_warning_summary(std::size_t kind, std::int64_t more, std::size_t last_row) const;

    SamplePtr build_sample(RowWork& work, std::size_t row, std::int64_t data_index, const QString& name,
                           const QString& identifier_text);

    QString& extra_at(Sample& sample, int slot) { return (sample.extra_values.begin() + slot)->second; }

    void count_censored(RowWork& work, Sample& sample, const QString& key, const ParsedCensoredValue& record,
                        const QString& column);

    void read_chemistry(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample);
    // A variable that several columns give.
    void read_chemistry_of_columns(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample,
                                   std::size_t column);

    // The text fields and the coordinates.
    void read_fields(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample);

    void read_other_columns(RowWork& work, std::size_t row, Sample& sample);

    // The pattern of the steps present in the row at hand, learnt when new.
    PresencePattern& presence_pattern(RowWork& work);

    void store_chemistry(RowWork& work, Sample& sample);

    void summarize_censored_values();

    CellTable& _table;
    const DatasetFromRowsArguments& _arguments;
    const QString& _sheet_name;
    const QString _sheet_key;
    const QString _path_text;
    const QString _file_name;
    const ImportOptions _options;
    CensoringOptions _censoring;
    Dataset _dataset;

    ColumnMap _column_map;
    std::optional<QString> _identifier_column;
    bool _generated_names = false;
    bool _identifier_is_override = false;

    QSet<QString> _chemistry_headers;
    std::vector<std::pair<QString, int>> _other_columns;
    std::vector<bool> _other_distance;
    std::vector<std::int64_t> _other_populated;  // summed over the threads
    std::vector<char> _other_takes;
    std::vector<int> _imported_positions;  // of each imported column in the table

    SmallOrderedMap<QString, QString> _extra_template;
    std::vector<ChemistryStep> _steps;
    int _identifier_index = -1;
    std::vector<FieldColumn> _text_fields;
    std::vector<std::unique_ptr<CellTable::SharedTextCache>> _shared_texts;  // per text field
    std::vector<FieldColumn> _coordinate_fields;
    std::vector<std::int64_t> _chemistry_populated;  // summed over the threads
    std::vector<ChemistryColumn> _chemistry_columns;
    bool _identifier_number_stored = false;
    std::size_t _identifier_step = 0;
    std::size_t _other_step = 0;
    std::vector<int> _other_extra_slots;

    std::size_t _supplied_slots = 0;
    std::vector<std::int64_t> _supplied;  // summed over the threads
    std::size_t _notes_from = 0;
    std::int64_t _note_count = 0;
    QString _first_note;
    std::int64_t _statistics_count = 0;
    QString _first_statistics;

    UsedSampleNames _used;
    OrderedMap<QString, std::int64_t> _populated;
    CensoredCounts _censored_counts;  // summed over the threads
};

DatasetBuilder::DatasetBuilder(CellTable& table, const DatasetFromRowsArguments& arguments)
    : _table(table),
      _arguments(arguments),
      _sheet_name(arguments.sheet_name),
      _sheet_key(arguments.sheet_name.isEmpty() ? arguments.dataset_name : arguments.sheet_name),
      _path_text(arguments.path ? *arguments.path : QString()),
      _file_name(arguments.path ? last_component(*arguments.path) : QString()),
      _options(arguments.options.value_or(ImportOptions{})),
      _censored_counts(censored_key_less)
{
}

Dataset DatasetBuilder::build()
{
    _dataset.warnings = _arguments.leading_warnings;
    _dataset.name = _arguments.dataset_name;
    _dataset.id = _arguments.dataset_name;
    _dataset.complete_id();
    _dataset.source_path = _path_text;
    _dataset.source_file_name = _file_name;
    _dataset.source_sheet_name = _sheet_name;
    if (_table.size() == 0) {
        warn(QStringLiteral("No rows found in imported file."));
        return std::move(_dataset);
    }
    // Keys are unique, so a key that trimming leaves as it is stands at its own position;
    // only a trimmed one is looked up by its text.
    const QStringList& keys = _table.keys();
    _dataset.imported_columns.reserve(keys.size());
    _imported_positions.reserve(static_cast<std::size_t>(keys.size()));
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QString column = trimmed(keys[k]);
        if (column.isEmpty()) continue;
        _dataset.imported_columns.append(column);
        _imported_positions.push_back(column.size() == keys[k].size() ? static_cast<int>(k) : _table.column(column));
    }
    read_censoring_options();
    if (_options.skip_sheets.contains(_sheet_key)) {
        warn(QStringLiteral("Sheet skipped by user."));
        return std::move(_dataset);
    }
    if (!choose_identifier()) return std::move(_dataset);
    plan_other_columns(distance_columns());
    plan_stored_values();
    plan_fields();
    build_samples();
    summarize_censored_values();
    return std::move(_dataset);
}

void DatasetBuilder::warn(const QString& message) { _dataset.warnings.append(warning_text(message)); }

QString DatasetBuilder::warning_text(const QString& message) const
{
    // Built to its exact size: a table of a million doubtful rows keeps a warning or two
    // per row, and the slack that growing by appends leaves would double their cost.
    QString text;
    text.reserve(_sheet_name.isEmpty() ? message.size() : _sheet_name.size() + 3 + message.size());
    if (!_sheet_name.isEmpty()) {
        text += u'[';
        text += _sheet_name;
        text += QLatin1StringView("] ");
    }
    text += message;
    return text;
}

void DatasetBuilder::read_censoring_options()
{
    if (auto it = _options.censored_value_handling_by_sheet.find(_sheet_key);
        it != _options.censored_value_handling_by_sheet.end())
        _censoring.handling = it->second;
    if (auto it = _options.censored_custom_fraction_by_sheet.find(_sheet_key);
        it != _options.censored_custom_fraction_by_sheet.end())
        _censoring.custom_fraction = it->second;
    check_censoring_options(_censoring);
}

bool DatasetBuilder::choose_identifier()
{
    _column_map = detect_columns(_table.keys());
    const bool always_generate = _options.always_generate_names_by_sheet.contains(_sheet_key);
    const std::optional<QString> displaced_identifier = always_generate ? _column_map.sample : std::nullopt;
    if (always_generate) _column_map.sample.reset();
    if (_column_map.sample) warn(QStringLiteral("Detected sample column: ") + *_column_map.sample);
    for (const QString& name : REQUIRED_CHEMISTRY)
        if (_column_map.chemistry.find(name) == _column_map.chemistry.end())
            warn(QStringLiteral("Missing ") + name + QStringLiteral(" column."));

    _identifier_column = _column_map.sample;
    if (displaced_identifier) {
        _generated_names = true;
        warn(QStringLiteral("Generated automatic row names as requested; identifier column ")
             + quoted_text(*displaced_identifier) + QStringLiteral(" kept as a field."));
    } else if (always_generate) {
        _generated_names = true;
        warn(QStringLiteral("No identifier column detected; generated automatic row names."));
    } else if (!_identifier_column) {
        auto override_it = _options.sample_identifier_column_override_by_sheet.find(_sheet_key);
        if (override_it != _options.sample_identifier_column_override_by_sheet.end()
            && !override_it->second.isEmpty()) {
            _identifier_column = override_it->second;
            _identifier_is_override = true;
            warn(QStringLiteral("No identifier column detected; user selected ") + quoted_text(override_it->second)
                 + QStringLiteral(" as row identifier."));
        } else if (_options.generate_automatic_names_by_sheet.contains(_sheet_key)) {
            _generated_names = true;
            warn(QStringLiteral("No identifier column detected; generated automatic row names."));
        } else {
            warn(QStringLiteral("Missing sample name column."));
            return false;
        }
    }
    return true;
}

QSet<QString> DatasetBuilder::distance_columns()
{
    const std::size_t row_count = _table.size();
    const qsizetype imported_count = _dataset.imported_columns.size();
    std::vector<char> km(static_cast<std::size_t>(imported_count), 0);
    std::vector<int> km_index(static_cast<std::size_t>(imported_count), -1);
    std::vector<std::size_t> unseen;
    for (qsizetype c = 0; c < imported_count; ++c) {
        const QString& column = _dataset.imported_columns[c];
        km_index[static_cast<std::size_t>(c)] = _imported_positions[static_cast<std::size_t>(c)];
        km[static_cast<std::size_t>(c)] = mentions_km(column);
        if (!km[static_cast<std::size_t>(c)]) unseen.push_back(static_cast<std::size_t>(c));
    }
    if (!_table.may_mention_km()) unseen.clear();
    for (std::size_t r = 0; r < row_count && !unseen.empty(); ++r) {
        for (std::size_t u = 0; u < unseen.size();) {
            const std::size_t c = unseen[u];
            if (_table.cell_mentions_km(r, km_index[c], _dataset.imported_columns[static_cast<qsizetype>(c)])) {
                km[c] = 1;
                // Order plays no part here: the last entry takes the found one's place.
                unseen[u] = unseen.back();
                unseen.pop_back();
            } else {
                ++u;
            }
        }
    }
    QSet<QString> distance;
    for (qsizetype c = 0; c < imported_count; ++c) {
        if (!km[static_cast<std::size_t>(c)]) continue;
        const QString& column = _dataset.imported_columns[c];
        const int index = km_index[static_cast<std::size_t>(c)];
        QStringList values;
        values.reserve(static_cast<qsizetype>(row_count));
        for (std::size_t r = 0; r < row_count; ++r) values.append(_table.cell(r, index, column));
        if (is_km_distance_column(column, values)) distance.insert(column);
    }
    return distance;
}

void DatasetBuilder::plan_other_columns(const QSet<QString>& distance_columns)
{
    QSet<QString> represented;
    if (_column_map.sample) represented.insert(*_column_map.sample);
    if (_identifier_column) represented.insert(*_identifier_column);
    for (const auto& [name, h] : _column_map.text) represented.insert(h);
    for (const auto& [name, h] : _column_map.chemistry) {
        represented.insert(h);
        _chemistry_headers.insert(h);
    }
    for (const auto& [name, headers] : _column_map.chemistry_alternatives)
        for (const QString& h : headers) {
            represented.insert(h);
            _chemistry_headers.insert(h);
        }
    for (const auto& [name, h] : _column_map.coordinates) represented.insert(h);

    for (qsizetype c = 0; c < _dataset.imported_columns.size(); ++c) {
        const QString& column = _dataset.imported_columns[c];
        if (column.isEmpty() || represented.contains(column)) continue;
        _other_columns.emplace_back(column, _imported_positions[static_cast<std::size_t>(c)]);
        _other_distance.push_back(distance_columns.contains(column));
    }
    _other_populated.assign(_other_columns.size(), 0);
    // A cell may move on into the sample only when no other kept column reads it too
    // (two headers that differ only in surrounding spaces name the same position).
    // Positions are counted in one pass, so a table of many columns costs no pairwise comparison.
    _other_takes.assign(_other_columns.size(), 1);
    // Counted by position + 1: a header the table cannot find (-1) counts too.
    std::vector<std::uint32_t> readers(static_cast<std::size_t>(_table.keys().size()) + 1, 0);
    for (const auto& [column, position] : _other_columns) ++readers[static_cast<std::size_t>(position + 1)];
    for (std::size_t k = 0; k < _other_columns.size(); ++k)
        if (readers[static_cast<std::size_t>(_other_columns[k].second + 1)] > 1) _other_takes[k] = 0;
}

int DatasetBuilder::extra_slot(const QString& key)
{
    auto [it, inserted] = _extra_template.insert_or_assign(key, QString());
    return static_cast<int>(it - _extra_template.begin());
}

void DatasetBuilder::add_step(const QString& key, bool assign)
{
    _steps.push_back({key, assign});
}

void DatasetBuilder::plan_stored_values()
{
    _extra_template.reserve(static_cast<std::size_t>(_dataset.imported_columns.size()));
    for (const auto& [canonical, column] : _column_map.chemistry) {
        add_step(canonical, true);
        _chemistry_columns.push_back(
            {canonical, column, _table.column(column), column != canonical ? extra_slot(column) : -1});
        auto alternatives = _column_map.chemistry_alternatives.find(canonical);
        if (alternatives == _column_map.chemistry_alternatives.end()) continue;
        ChemistryColumn& chemistry = _chemistry_columns.back();
        for (const QString& header : alternatives->second)
            chemistry.alternatives.push_back({header, _table.column(header), header != canonical ? extra_slot(header) : -1});
        chemistry.supplied_slot = _supplied_slots;
        _supplied_slots += 1 + chemistry.alternatives.size();
    }
    _chemistry_populated.assign(_chemistry_columns.size(), 0);
    const bool identifier_number = _identifier_column && !_identifier_column->isEmpty()
                                   && !_chemistry_headers.contains(*_identifier_column);
    // The identifier's number is stored only under a key the chemistry does not hold yet.
    _identifier_number_stored = identifier_number && _column_map.chemistry.find(*_identifier_column) == _column_map.chemistry.end();
    _identifier_step = _steps.size();
    if (_identifier_number_stored) add_step(*_identifier_column, false);
    _other_step = _steps.size();
    for (std::size_t k = 0; k < _other_columns.size(); ++k) {
        _other_extra_slots.push_back(extra_slot(_other_columns[k].first));
        add_step(_other_columns[k].first, false);
    }
}

// Where each recognised field of a sample is stored.
const std::pair<const char16_t*, QString Sample::*> TEXT_FIELD_TARGETS[] = {
    {u"Unit", &Sample::unit}, {u"Lithology", &Sample::lithology}, {u"Group", &Sample::group}, {u"Reference", &Sample::reference}};
const std::pair<const char16_t*, std::optional<double> Sample::*> COORDINATE_TARGETS[] = {
    {u"latitude", &Sample::latitude}, {u"longitude", &Sample::longitude}, {u"elevation", &Sample::elevation}};

template <typename Member, std::size_t N>
Member field_target(const QString& field, const std::pair<const char16_t*, Member> (&targets)[N])
{
    for (const auto& [name, member] : targets)
        if (field == name) return member;
    return nullptr;
}

void DatasetBuilder::plan_fields()
{
    _identifier_index = _table.column(_identifier_column);
    for (const auto& [field, column] : _column_map.text) {
        _text_fields.push_back({field, column, _table.column(column), field_target(field, TEXT_FIELD_TARGETS), nullptr});
        _shared_texts.push_back(std::make_unique<CellTable::SharedTextCache>());
    }
    for (const auto& [field, column] : _column_map.coordinates)
        _coordinate_fields.push_back(
            {field, column, _table.column(column), nullptr, field_target(field, COORDINATE_TARGETS)});
}

// Rows are built a block at a time: a block's samples and warnings are one thread's.
constexpr std::size_t kRowsPerBlock = 512;
// The threads' pools each leave their last chunk partly filled: small chunks keep
// that room small.
constexpr std::size_t kThreadPoolChunk = std::size_t(2) << 20;

void DatasetBuilder::build_samples()
{
    const std::size_t row_count = _table.size();
    const std::size_t blocks = (row_count + kRowsPerBlock - 1) / kRowsPerBlock;
    const std::size_t workers =
        std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, std::max<std::size_t>(blocks, 1)});
    // The samples and their maps are made together and kept together: they come from
    // pools of large chunks faulted in at once (in large pages where those pay off),
    // rather than from the heap a page at a time as they are filled. A sample with
    // its maps takes about 450 bytes plus 16 per value and 48 per kept text; the texts
    // themselves (name, id, kept texts) come from each thread's heap, which is one
    // large growth when it is the main one.
    const std::size_t pool_bytes = row_count * (450 + 16 * _steps.size() + 48 * _extra_template.size());
    std::vector<std::unique_ptr<RowWork>> works;
    works.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        works.push_back(std::make_unique<RowWork>(_steps.size(), _text_fields.size(), _chemistry_columns.size(),
                                                  _other_columns.size(), warning_kinds()));
        works.back()->pool.emplace(pool_bytes / workers, workers > 1 ? kThreadPoolChunk : detail::BlockPool::kLargestChunk);
        works.back()->supplied.assign(_supplied_slots, 0);
    }
    _supplied.assign(_supplied_slots, 0);
    find_notes();
    advise_large_pages_for_heap_growth(row_count * (200 + 48 * _extra_template.size()) / workers, true);
    // Each block of rows goes to the next thread free, and writes its warnings into its
    // own list of `lists`; the first failure is raised here once every thread has stopped.
    const auto in_blocks = [&](std::vector<std::vector<RowWarning>>& lists, const auto& work_on) {
        RowWarningBudget budget(blocks, warning_kinds());
        std::atomic<std::size_t> next_block{0};
        std::atomic<bool> failed{false};
        std::vector<std::exception_ptr> failures(workers);
        run_parts_on_threads(workers, [&](std::size_t w) {
            RowWork& work = *works[w];
            work.budget = &budget;
            try {
                for (std::size_t block = next_block++; block < blocks && !failed.load(std::memory_order_relaxed);
                     block = next_block++) {
                    work.block = block;
                    work.warnings = &lists[block];
                    work_on(work, block * kRowsPerBlock, std::min(row_count, (block + 1) * kRowsPerBlock));
                    budget.block_done(block, lists[block]);
                }
            } catch (...) {
                failures[w] = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
            work.budget = nullptr;
            work.warnings = nullptr;
        });
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
    };
    RowWarningTally tally(warning_kinds());

    // The rows' names, read side by side.
    std::vector<QString> names(row_count);  // empty for a row that gives no sample
    std::vector<QString> identifier_texts(_identifier_number_stored ? row_count : 0);
    std::vector<std::size_t> hashes(row_count);
    std::vector<std::vector<RowWarning>> block_warnings(blocks);
    in_blocks(block_warnings, [&](RowWork& work, std::size_t first, std::size_t last) {
        for (std::size_t row = first; row < last; ++row) {
            QString identifier_text;
            std::optional<QString> name = row_name(work, row, static_cast<std::int64_t>(row) + 1, identifier_text);
            if (!name) continue;
            hashes[row] = qHash(*name);
            names[row] = *std::move(name);
            if (_identifier_number_stored) identifier_texts[row] = std::move(identifier_text);
        }
    });
    // The names' warnings in row order, each kind's first named.
    std::vector<RowWarning> name_warnings;
    for (std::vector<RowWarning>& warnings : block_warnings) {
        for (RowWarning& warning : warnings)
            if (tally.names(warning.kind, warning.row))
                name_warnings.push_back({warning.row, kNamedWarning, std::move(warning.text)});
        std::vector<RowWarning>().swap(warnings);
    }
    // Then made unique, in row order. Nearly always every name differs, which one pass
    // over their hashes shows; otherwise each name is made unique among those of the
    // rows before it.
    if (!names_are_distinct(names, hashes)) {
        _used.taken.reserve(static_cast<qsizetype>(row_count));
        std::vector<RowWarning> duplicates;
        for (std::size_t row = 0; row < row_count; ++row) {
            if (names[row].isEmpty()) continue;
            const std::int64_t data_index = static_cast<std::int64_t>(row) + 1;
            // The suffix names the row as the warning does.
            QString unique = unique_sample_name(names[row], row_number_of(data_index), _used);
            if (unique != names[row] && tally.names(kDuplicateIdentifierWarning, row))
                duplicates.push_back({row, kNamedWarning,
                                      warning_text(QStringLiteral("Row ") + row_number(data_index)
                                                   + QStringLiteral(": duplicate identifier ") + quoted_text(names[row])
                                                   + QStringLiteral(" resolved as ") + unique + u'.')});
            names[row] = std::move(unique);
        }
        // The names handed out are needed no further: a million of them are let go
        // before the samples are made.
        _used = UsedSampleNames{};
        // A row's own warnings about its name come before the duplicate's.
        std::vector<RowWarning> merged;
        merged.reserve(name_warnings.size() + duplicates.size());
        std::merge(std::make_move_iterator(name_warnings.begin()), std::make_move_iterator(name_warnings.end()),
                   std::make_move_iterator(duplicates.begin()), std::make_move_iterator(duplicates.end()),
                   std::back_inserter(merged), [](const RowWarning& a, const RowWarning& b) { return a.row < b.row; });
        name_warnings = std::move(merged);
    }
    hashes = {};

    // Then the samples.
    std::vector<SamplePtr> built(row_count);
    in_blocks(block_warnings, [&](RowWork& work, std::size_t first, std::size_t last) {
        auto said = std::lower_bound(name_warnings.begin(), name_warnings.end(), first,
                                     [](const RowWarning& warning, std::size_t row) { return warning.row < row; });
        for (std::size_t row = first; row < last; ++row) {
            for (; said != name_warnings.end() && said->row == row; ++said) work.warnings->push_back(*said);
            if (names[row].isEmpty()) continue;
            built[row] = build_sample(work, row, static_cast<std::int64_t>(row) + 1, names[row],
                                      _identifier_number_stored ? identifier_texts[row] : QString());
        }
    });

    // The rows' names and name warnings now live in the samples and the block lists.
    std::vector<QString>().swap(names);
    std::vector<QString>().swap(identifier_texts);
    std::vector<RowWarning>().swap(name_warnings);
    _dataset.samples.reserve(row_count);
    for (SamplePtr& sample : built)
        if (sample) _dataset.samples.push_back(std::move(sample));
    std::vector<SamplePtr>().swap(built);
    qsizetype warning_count = _dataset.warnings.size();
    for (const std::vector<RowWarning>& warnings : block_warnings) warning_count += static_cast<qsizetype>(warnings.size());
    _dataset.warnings.reserve(warning_count);
    // Each block's list is let go once its warnings are moved on, so that the texts'
    // handles are not held twice over.
    for (std::vector<RowWarning>& warnings : block_warnings) {
        for (RowWarning& warning : warnings)
            if (tally.names(warning.kind, warning.row)) _dataset.warnings.append(std::move(warning.text));
        std::vector<RowWarning>().swap(warnings);
    }
    for (const std::unique_ptr<RowWork>& work : works)
        for (std::size_t kind = 0; kind < tally.kinds(); ++kind)
            if (work->unwritten_warnings[kind] > 0)
                tally.count(kind, work->unwritten_warnings[kind], work->last_unwritten_row[kind]);
    for (std::size_t kind = 0; kind < tally.kinds(); ++kind)
        if (tally.more(kind) > 0) _dataset.warnings.append(row_warning_summary(kind, tally.more(kind), tally.last_row(kind)));
    std::int64_t blank_rows = 0;
    for (const std::unique_ptr<RowWork>& work : works) blank_rows += work->blank_rows;
    warn_left_out_rows(blank_rows);
    for (const std::unique_ptr<RowWork>& work : works)
        for (std::size_t slot = 0; slot < _supplied.size(); ++slot) _supplied[slot] += work->supplied[slot];
    warn_supplying_columns();
    for (const std::unique_ptr<RowWork>& work : works) {
        for (std::size_t c = 0; c < _chemistry_columns.size(); ++c) _chemistry_populated[c] += work->chemistry_populated[c];
        for (std::size_t k = 0; k < _other_columns.size(); ++k) _other_populated[k] += work->other_populated[k];
        for (const auto& [key, count] : work->censored_counts) _censored_counts[key] += count;
    }
}

std::optional<QString> DatasetBuilder::row_name(RowWork& work, std::size_t row, std::int64_t data_index,
                                                QString& identifier_text)
{
    // Notes under the table and rows of nothing but separators give no sample, and are
    // counted rather than warned about one by one.
    if (row >= _notes_from) return std::nullopt;
    if (_generated_names) {
        if (row_is_blank(row)) {
            ++work.blank_rows;
            return std::nullopt;
        }
        return generated_sample_name(_sheet_key, data_index);
    }
    identifier_text = _table.cell(row, _identifier_index, _identifier_column);
    if (!identifier_text.isEmpty()) {
        if (!row_holds_value_besides(row, _identifier_index) && writes_warning(work, kNoValuesWarning, row))
            work.warnings->push_back({row, kNoValuesWarning,
                                      warning_text(QStringLiteral("Row ") + row_number(data_index)
                                                   + QStringLiteral(": sample ") + quoted_text(identifier_text)
                                                   + QStringLiteral(" holds no values."))});
        return identifier_text;
    }
    if (row_is_blank(row)) {
        ++work.blank_rows;
        return std::nullopt;
    }
    if (!_identifier_is_override) {
        if (writes_warning(work, kMissingNameWarning, row))
            work.warnings->push_back({row, kMissingNameWarning,
                                      warning_text(QStringLiteral("Row ") + row_number(data_index)
                                                   + QStringLiteral(": missing sample name."))});
        return std::nullopt;
    }
    QString name = generated_sample_name(_sheet_key, data_index);
    if (writes_warning(work, kReplacedIdentifierWarning, row))
        work.warnings->push_back({row, kReplacedIdentifierWarning,
                                  warning_text(QStringLiteral("Row ") + row_number(data_index)
                                               + QStringLiteral(": empty row identifier replaced with ") + name + u'.')});
    return name;
}

bool DatasetBuilder::writes_warning(RowWork& work, std::size_t kind, std::size_t row)
{
    if (work.budget->writes(work.block, kind)) return true;
    ++work.unwritten_warnings[kind];
    work.last_unwritten_row[kind] = std::max(work.last_unwritten_row[kind], row);
    return false;
}

QString DatasetBuilder::row_warning_summary(std::size_t kind, std::int64_t more, std::size_t last_row) const
{
    const QString rows = grouped_digits(more);
    const QString last = row_number(static_cast<std::int64_t>(last_row) + 1);
    QString message;
    if (kind == kMissingNameWarning)
        message = QStringLiteral("… and %1 more rows missing a sample name, up to row %2.").arg(rows, last);
    else if (kind == kReplacedIdentifierWarning)
        message = QStringLiteral("… and %1 more empty row identifiers replaced, up to row %2.").arg(rows, last);
    else if (kind == kDuplicateIdentifierWarning)
        message = QStringLiteral("… and %1 more duplicate identifiers resolved, up to row %2.").arg(rows, last);
    else if (kind == kNoValuesWarning)
        message = QStringLiteral("… and %1 more samples without values, up to row %2.").arg(rows, last);
    else {
        const std::size_t column = kind - chemistry_warning(0);
        const QString& name = column < _chemistry_columns.size()
                                  ? _chemistry_columns[column].canonical
                                  : _coordinate_fields[column - _chemistry_columns.size()].field;
        message = QStringLiteral("… and %1 more rows with invalid %2 values, up to row %3.").arg(rows, name, last);
    }
    return warning_text(message);
}

bool DatasetBuilder::cell_is_empty(std::size_t row, int column) const
{
    if (column < 0) return true;
    if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, column)) return bytes->empty();
    return _table.cell(row, column, _table.keys()[column]).isEmpty();
}

bool DatasetBuilder::row_is_blank(std::size_t row) const { return !row_holds_value_besides(row, -1); }

bool DatasetBuilder::row_holds_value_besides(std::size_t row, int except) const
{
    for (const int position : _imported_positions)
        if (position != except && !cell_is_empty(row, position)) return true;
    return false;
}

QString DatasetBuilder::statistics_label(std::size_t row) const
{
    for (const int position : _imported_positions) {
        if (cell_is_empty(row, position)) continue;
        const QString text = _table.cell(row, position, _table.keys()[position]);
        if (!reads_as_statistics(text)) return {};
        if (!_generated_names && _identifier_index >= 0 && position != _identifier_index
            && !cell_is_empty(row, _identifier_index))
            return {};
        return text.trimmed();
    }
    return {};
}

void DatasetBuilder::find_notes()
{
    // From the last row up: rows that hold nothing, or one text that reads as no number,
    // until a row that holds more (the last analysis). A lone text in the column that
    // names the samples is a note only when it reads as one: a name without values is a
    // sample still. Rows of summary statistics ("Average", "Sigma") among them are
    // passed over too, and counted apart.
    const std::size_t row_count = _table.size();
    _notes_from = row_count;
    std::size_t row = row_count;
    std::size_t first_note = row_count;
    std::vector<std::size_t> statistics_rows;
    for (; row > 0; --row) {
        int values = 0;
        int only = -1;
        for (const int position : _imported_positions) {
            if (cell_is_empty(row - 1, position)) continue;
            only = position;
            if (++values > 1) break;
        }
        if (values == 0) continue;
        if (values > 1) {
            if (statistics_label(row - 1).isEmpty()) break;
            statistics_rows.push_back(row - 1);
            continue;
        }
        const QString text = _table.cell(row - 1, only, _table.keys()[only]);
        if (!std::isnan(parse_number(text))) break;
        if (!_generated_names && only == _identifier_index && !reads_as_note(text)) break;
        first_note = row - 1;
    }
    // A table of single texts holds no analysis: its rows are samples, notes none.
    if (row == 0) return;
    _notes_from = row;
    _statistics_count = static_cast<std::int64_t>(statistics_rows.size());
    if (!statistics_rows.empty()) _first_statistics = statistics_label(statistics_rows.back());
    for (std::size_t r = row; r < row_count; ++r) {
        if (row_is_blank(r)) continue;
        // Gathered from the bottom up, so in falling order.
        if (std::binary_search(statistics_rows.begin(), statistics_rows.end(), r, std::greater<>())) continue;
        ++_note_count;
        if (r == first_note) {
            for (const int position : _imported_positions)
                if (!cell_is_empty(r, position)) _first_note = _table.cell(r, position, _table.keys()[position]);
        }
    }
}

void DatasetBuilder::warn_left_out_rows(std::int64_t blank_rows)
{
    // Blank rows among the notes are blank rows too.
    const std::size_t row_count = _table.size();
    for (std::size_t r = _notes_from; r < row_count; ++r)
        if (row_is_blank(r)) ++blank_rows;
    if (blank_rows == 1)
        warn(QStringLiteral("1 row without any value was skipped."));
    else if (blank_rows > 1)
        warn(QStringLiteral("%1 rows without any value were skipped.").arg(grouped_digits(blank_rows)));
    if (_note_count == 1)
        warn(QStringLiteral("1 row below the last analysis holds a single text and was read as a note, not a sample: %1.")
                 .arg(quoted_text(_first_note)));
    else if (_note_count > 1)
        warn(QStringLiteral("%1 rows below the last analysis hold a single text and were read as notes, not samples; the "
                            "first: %2.")
                 .arg(grouped_digits(_note_count), quoted_text(_first_note)));
    if (_statistics_count == 1)
        warn(QStringLiteral("1 row below the last analysis gives a summary statistic and was skipped: %1.")
                 .arg(quoted_text(_first_statistics)));
    else if (_statistics_count > 1)
        warn(QStringLiteral("%1 rows below the last analysis give summary statistics and were skipped; the first: %2.")
                 .arg(grouped_digits(_statistics_count), quoted_text(_first_statistics)));
}

void DatasetBuilder::warn_supplying_columns()
{
    for (const ChemistryColumn& chemistry : _chemistry_columns) {
        if (chemistry.alternatives.empty()) continue;
        QStringList supplied;
        for (std::size_t s = 0; s <= chemistry.alternatives.size(); ++s) {
            const QString& column = s == 0 ? chemistry.column : chemistry.alternatives[s - 1].column;
            supplied.append(quoted_text(column) + QStringLiteral(" (")
                            + grouped_digits(_supplied[chemistry.supplied_slot + s]) + u')');
        }
        warn(chemistry.canonical
             + QStringLiteral(" is given by more than one column; each sample takes the first of them that holds a "
                              "value: ")
             + supplied.join(QStringLiteral(", ")) + u'.');
    }
}

SamplePtr DatasetBuilder::build_sample(RowWork& work, std::size_t row, std::int64_t data_index, const QString& name,
                                       const QString& identifier_text)
{
    // Default-initialised: every member of a sample has its own initialiser, and the
    // zeroing that value-initialisation adds first is a second write of each new sample.
    auto sample = std::allocate_shared_for_overwrite<Sample>(detail::PoolAllocator<Sample>(*work.pool));
    sample->name = name;
    // Copy-constructed: assigning into the empty map would grow it one entry at a time.
    sample->extra_values = SmallOrderedMap<QString, QString>(_extra_template, &*work.pool);
    read_chemistry(work, row, data_index, *sample);
    if (_identifier_number_stored) {
        // Identifiers are mostly names: a text that starts with a letter is no finite
        // number ("nan" and "inf" read as unusable too), so it skips the general road.
        // Stored identifiers come from a column, never generated: row_name read it.
        const double number = identifier_text.isEmpty() || identifier_text.front().isLetter()
                                  ? std::numeric_limits<double>::quiet_NaN()
                                  : parse_number(identifier_text);
        work.step_values[_identifier_step] = number;
        work.step_present[_identifier_step] = !std::isnan(number);
    }
    read_fields(work, row, data_index, *sample);
    read_other_columns(work, row, *sample);
    store_chemistry(work, *sample);
    sample->dataset_id = _dataset.id;
    sample->source_sheet_name = _sheet_name;
    sample->source_file_path = _path_text;
    sample->source_file_name = _file_name;
    sample->coordinate_source = _column_map.coordinates.empty() ? QString() : QStringLiteral("imported");
    return sample;
}

void DatasetBuilder::count_censored(RowWork& work, Sample& sample, const QString& key,
                                    const ParsedCensoredValue& record, const QString& column)
{
    ++work.censored_counts[key];
    sample.censored_values.insert_or_assign(
        key, CensoredMeasurement{record.raw_text, record.qualifier, record.limit, record.handling,
                                 record.effective_value, column});
}

void DatasetBuilder::read_chemistry(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample)
{
    for (std::size_t c = 0; c < _chemistry_columns.size(); ++c) {
        const ChemistryColumn& chemistry = _chemistry_columns[c];
        if (!chemistry.alternatives.empty()) {
            read_chemistry_of_columns(work, row, data_index, sample, c);
            continue;
        }
        // A plain number under its canonical name keeps no text: read it in place.
        if (chemistry.extra_slot < 0) {
            const double number =
                _table.plain_number(row, chemistry.index).value_or(std::numeric_limits<double>::quiet_NaN());
            if (!std::isnan(number)) {
                ++work.chemistry_populated[c];
                work.step_values[c] = number;
                work.step_present[c] = 1;
                continue;
            }
        }
        const QString raw = _table.cell(row, chemistry.index, chemistry.column);
        if (!raw.isEmpty()) ++work.chemistry_populated[c];
        auto [value, record] = parse_number_with_checked_censoring(raw, _censoring);
        work.step_values[c] = value;
        work.step_present[c] = 1;
        if (chemistry.extra_slot >= 0) extra_at(sample, chemistry.extra_slot) = raw;
        if (record) {
            count_censored(work, sample, chemistry.canonical, *record, chemistry.column);
        } else if (!raw.isEmpty() && std::isnan(value) && writes_warning(work, chemistry_warning(c), row)) {
            work.warnings->push_back({row, chemistry_warning(c),
                                      warning_text(QStringLiteral("Row ") + row_number(data_index)
                                                   + QStringLiteral(": invalid ") + chemistry.canonical
                                                   + QStringLiteral(" value ") + quoted_text(raw)
                                                   + QStringLiteral(" for sample ") + sample.name + u'.')});
        }
    }
}

void DatasetBuilder::read_chemistry_of_columns(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample,
                                               std::size_t c)
{
    // The first column, in the order of the aliases, that holds a number or a
    // below-detection value supplies the sample's value; failing that, the first that
    // holds any text, which is then warned about as invalid.
    const ChemistryColumn& chemistry = _chemistry_columns[c];
    const std::size_t sources = 1 + chemistry.alternatives.size();
    std::optional<std::size_t> chosen;
    std::optional<std::size_t> first_text;
    QString chosen_raw;
    QString first_raw;
    double value = std::numeric_limits<double>::quiet_NaN();
    std::optional<ParsedCensoredValue> record;
    for (std::size_t s = 0; s < sources; ++s) {
        const QString& column = s == 0 ? chemistry.column : chemistry.alternatives[s - 1].column;
        const int index = s == 0 ? chemistry.index : chemistry.alternatives[s - 1].index;
        const int slot = s == 0 ? chemistry.extra_slot : chemistry.alternatives[s - 1].extra_slot;
        QString raw = _table.cell(row, index, column);
        if (slot >= 0) extra_at(sample, slot) = raw;
        if (raw.isEmpty() || chosen) continue;
        auto [number, parsed] = parse_number_with_checked_censoring(raw, _censoring);
        if (!std::isnan(number) || parsed) {
            chosen = s;
            value = number;
            record = std::move(parsed);
            chosen_raw = std::move(raw);
        } else if (!first_text) {
            first_text = s;
            first_raw = std::move(raw);
        }
    }
    if (!chosen && first_text) {
        chosen = first_text;
        chosen_raw = std::move(first_raw);
    }
    work.step_values[c] = value;
    work.step_present[c] = 1;
    if (!chosen) return;
    ++work.chemistry_populated[c];
    ++work.supplied[chemistry.supplied_slot + *chosen];
    const QString& column = *chosen == 0 ? chemistry.column : chemistry.alternatives[*chosen - 1].column;
    if (record) {
        count_censored(work, sample, chemistry.canonical, *record, column);
    } else if (std::isnan(value) && writes_warning(work, chemistry_warning(c), row)) {
        work.warnings->push_back({row, chemistry_warning(c),
                                  warning_text(QStringLiteral("Row ") + row_number(data_index)
                                               + QStringLiteral(": invalid ") + chemistry.canonical
                                               + QStringLiteral(" value ") + quoted_text(chosen_raw)
                                               + QStringLiteral(" for sample ") + sample.name + u'.')});
    }
}

void DatasetBuilder::read_fields(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample)
{
    for (std::size_t f = 0; f < _text_fields.size(); ++f) {
        const FieldColumn& text = _text_fields[f];
        QString value = _table.cell_shared(row, text.index, text.header, work.text_caches[f], *_shared_texts[f]);
        if (text.text) sample.*text.text = std::move(value);
    }
    for (std::size_t f = 0; f < _coordinate_fields.size(); ++f) {
        const FieldColumn& coordinate_column = _coordinate_fields[f];
        const QString& field = coordinate_column.field;
        const QString raw = _table.cell(row, coordinate_column.index, coordinate_column.header);
        // Coordinates are plain numbers: a below-detection text is no position.
        const double number = parse_plain_number(raw);
        const std::optional<double> coordinate = std::isnan(number) ? std::nullopt : std::optional<double>(number);
        if (!raw.isEmpty() && std::isnan(number) && writes_warning(work, coordinate_warning(f), row))
            work.warnings->push_back({row, coordinate_warning(f),
                                      warning_text(QStringLiteral("Row ") + row_number(data_index)
                                                   + QStringLiteral(": invalid ") + field + QStringLiteral(" value ")
                                                   + quoted_text(raw) + QStringLiteral(" for sample ") + sample.name
                                                   + u'.')});
        if (coordinate_column.coordinate) sample.*coordinate_column.coordinate = coordinate;
    }
}

void DatasetBuilder::read_other_columns(RowWork& work, std::size_t row, Sample& sample)
{
    for (std::size_t k = 0; k < _other_columns.size(); ++k) {
        const QString& column = _other_columns[k].first;
        // The last reading of this cell: it moves on into the sample's extra values.
        QString raw = _other_takes[k] ? _table.take(row, _other_columns[k].second, column)
                                      : _table.cell(row, _other_columns[k].second, column);
        if (!raw.isEmpty()) ++work.other_populated[k];
        // A plain number read in place is what the text reads as, and no below-detection
        // record.
        double value = _table.plain_number(row, _other_columns[k].second).value_or(std::numeric_limits<double>::quiet_NaN());
        if (std::isnan(value)) {
            auto [number, record] = parse_number_with_checked_censoring(raw, _censoring);
            value = number;
            if (record) count_censored(work, sample, column, *record, column);
        }
        work.step_values[_other_step + k] = value;
        work.step_present[_other_step + k] = !raw.isEmpty() && !std::isnan(value) && !_other_distance[k];
        if (!raw.isEmpty() && raw.size() <= 32 && raw == work.last_other_text) raw = work.last_other_text;
        else if (!raw.isEmpty() && raw.size() <= 32) work.last_other_text = raw;
        extra_at(sample, _other_extra_slots[k]) = std::move(raw);
    }
}

PresencePattern& DatasetBuilder::presence_pattern(RowWork& work)
{
    std::vector<PresencePattern>& patterns = work.patterns;
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        if (patterns[p].present != work.step_present) continue;
        if (p != 0) std::rotate(patterns.begin(), patterns.begin() + static_cast<std::ptrdiff_t>(p),
                                patterns.begin() + static_cast<std::ptrdiff_t>(p) + 1);
        return patterns.front();
    }
    // The stores of the present steps replayed once: an assigning step replaces the
    // value, any other keeps an earlier one (a recognised canonical name is never
    // overwritten), so each key's value comes from its last assigning step, or else
    // from its first.
    PresencePattern pattern;
    pattern.present = work.step_present;
    pattern.slots.assign(_steps.size(), -1);
    SmallOrderedMap<QString, double> map;
    map.reserve(static_cast<std::size_t>(std::count(work.step_present.begin(), work.step_present.end(), char(1))));
    std::vector<std::size_t> deciding_step;
    for (std::size_t s = 0; s < _steps.size(); ++s) {
        if (!work.step_present[s]) continue;
        if (work.step_keys[s].is_null()) work.step_keys[s] = SharedKey(_steps[s].key);
        const auto [it, inserted] = map.try_emplace(work.step_keys[s], 0.0);
        const auto position = static_cast<std::size_t>(it - map.begin());
        if (inserted) deciding_step.push_back(s);
        else if (_steps[s].assign) deciding_step[position] = s;
    }
    for (std::size_t position = 0; position < deciding_step.size(); ++position)
        pattern.slots[deciding_step[position]] = static_cast<int>(position);
    // Copied to the exact size: every sample of the pattern copies this block.
    pattern.map = SmallOrderedMap<QString, double>(map);
    // A few patterns are kept: files mostly repeat one or two.
    constexpr std::size_t kKeptPatterns = 8;
    if (patterns.size() == kKeptPatterns) {
        PresencePattern& oldest = patterns.back();
        oldest.map.give_back_key_references(std::exchange(oldest.prepaid, 0));
        patterns.pop_back();
    }
    patterns.insert(patterns.begin(), std::move(pattern));
    return patterns.front();
}

void DatasetBuilder::store_chemistry(RowWork& work, Sample& sample)
{
    PresencePattern& pattern = presence_pattern(work);
    // The key references of a sample's copy are taken a few thousand copies at a time:
    // one shared count per key per copy would be most of the copying.
    constexpr std::uint32_t kPrepaidCopies = 4096;
    if (pattern.prepaid == 0) {
        pattern.map.take_key_references(kPrepaidCopies);
        pattern.prepaid = kPrepaidCopies;
    }
    sample.chemistry =
        SmallOrderedMap<QString, double>(pattern.map, &*work.pool, SmallOrderedMap<QString, double>::Prepaid{});
    --pattern.prepaid;
    if (sample.chemistry.empty()) return;
    const auto first = sample.chemistry.begin();
    for (std::size_t s = 0; s < _steps.size(); ++s)
        if (pattern.slots[s] >= 0) (first + pattern.slots[s])->second = work.step_values[s];
}

void DatasetBuilder::summarize_censored_values()
{
    for (std::size_t c = 0; c < _chemistry_columns.size(); ++c)
        if (_chemistry_populated[c] > 0) _populated.insert_or_assign(_chemistry_columns[c].canonical, _chemistry_populated[c]);
    for (std::size_t k = 0; k < _other_columns.size(); ++k)
        if (_other_populated[k] > 0) _populated.insert_or_assign(_other_columns[k].first, _other_populated[k]);
    const QString label = _censored_handling_label(_censoring.handling);
    for (const auto& [key, count] : _censored_counts) {
        auto p = _populated.find(key);
        const std::int64_t populated_count = std::max<std::int64_t>(1, p == _populated.end() ? count : p->second);
        const double percentage = static_cast<double>(count) / static_cast<double>(populated_count) * 100.0;
        warn(key + QStringLiteral(": ") + QString::number(count) + QStringLiteral(" of ")
             + QString::number(populated_count) + QStringLiteral(" populated value(s) (")
             + format_fixed(percentage, 1)
             + QStringLiteral("%) were reported below detection limits and handled as ") + label
             + QStringLiteral("; original qualifiers and limits were preserved."));
        if (percentage > 15.0)
            warn(key + QStringLiteral(
                           ": censored values exceed 15% of populated results; simple substitution can bias "
                           "statistics and ratios."));
    }
}

Dataset dataset_from_table(CellTable& table, const DatasetFromRowsArguments& arguments)
{
    return DatasetBuilder(table, arguments).build();
}

}  // namespace

Dataset dataset_from_rows(const HeaderKeyedRows& rows, const DatasetFromRowsArguments& arguments)
{
    CellTable table(rows);
    return dataset_from_table(table, arguments);
}

Dataset dataset_from_text_table(const TextTable& table, const DatasetFromRowsArguments& arguments)
{
    CellTable cells(table);
    return dataset_from_table(cells, arguments);
}

std::optional<std::int64_t> rows_counted_by_warning_summary(const QString& warning)
{
    // A worksheet's name holds no "]", so the prefix ends at the first one.
    static const QRegularExpression summary(QStringLiteral("^(?:\\[[^\\]]*\\] )?… and ([0-9,]+) more [^\\n]*, up to row [0-9]+\\.$"));
    if (!warning.contains(QStringLiteral("… and "))) return std::nullopt;
    const QRegularExpressionMatch match = summary.match(warning);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).remove(u',').toLongLong();
}

std::int64_t warnings_given(const QStringList& warnings)
{
    std::int64_t given = 0;
    for (const QString& warning : warnings) given += rows_counted_by_warning_summary(warning).value_or(1);
    return given;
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

// A reader's warnings as a dataset of the sheet opens its list with them.
QStringList sheet_warnings(const QStringList& warnings, const QString& sheet_prefix)
{
    QStringList prefixed;
    for (const QString& w : warnings) prefixed.append(sheet_prefix.isEmpty() ? w : u'[' + sheet_prefix + QStringLiteral("] ") + w);
    return prefixed;
}

}  // namespace

namespace {

// Whether a non-empty name stands twice in the list: one pass over the names' hashes in
// an open table, comparing texts only when their hashes meet.
bool has_repeated_name(const QStringList& names)
{
    int bits = 4;
    while ((std::size_t{1} << bits) < static_cast<std::size_t>(names.size()) * 2) ++bits;
    const std::size_t slots = std::size_t{1} << bits;
    struct Slot {
        std::size_t hash = 0;
        qsizetype index = -1;
    };
    std::vector<Slot> table(slots);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (name.isEmpty()) continue;
        const std::size_t hash = qHash(name);
        // A multiplicative mix spreads the slots over the whole table, so that names
        // alike do not crowd one run of it.
        const std::size_t start = static_cast<std::size_t>((std::uint64_t{hash} * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        for (std::size_t at = start;; at = (at + 1) & (slots - 1)) {
            Slot& slot = table[at];
            if (slot.index < 0) {
                slot = {hash, i};
                break;
            }
            if (slot.hash == hash && names[slot.index] == name) return true;
        }
    }
    return false;
}

}  // namespace

QStringList unique_header_names(const QStringList& trimmed_headers, QStringList& warnings)
{
    // Most headers name each column once: one pass tells, and the names come back as
    // they are.
    if (!has_repeated_name(trimmed_headers)) return trimmed_headers;
    QSet<QString> taken;
    taken.reserve(trimmed_headers.size());
    for (const QString& h : trimmed_headers)
        if (!h.isEmpty()) taken.insert(h);
    QSet<QString> seen;
    seen.reserve(taken.size());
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

// The datasets of one CSV grid: one dataset named after the file.
std::vector<Dataset> datasets_of_grid(const QString& path, const CsvGrid& grid, const std::optional<ImportOptions>& options)
{
    CellTable cells(grid);
    Dataset dataset = dataset_from_table(cells, {.path = path,
                                                 .dataset_name = path_stem(path),
                                                 .sheet_name = QString(),
                                                 .options = options,
                                                 .leading_warnings = grid.warnings,
                                                 .first_row_number = grid.header_line + 1});
    std::vector<Dataset> out;
    out.push_back(std::move(dataset));
    return out;
}

}  // namespace

std::vector<Dataset> import_geochem_datasets(const QString& path, const std::optional<ImportOptions>& options)
{
    const QString suffix = path_suffix(path);
    const QString lower = suffix.toLower();
    if (lower == u".csv") return datasets_of_grid(path, read_csv_grid(path), options);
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
                                                         .options = options,
                                                         .leading_warnings = sheet_warnings(table.warnings, table.sheet_name),
                                                         .row_numbers = table.row_numbers});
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
                                                         .options = options,
                                                         .leading_warnings = sheet_warnings(table.warnings, table.sheet_name),
                                                         .row_numbers = table.row_numbers});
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
        const QString column = trimmed(key);
        if (!column.isEmpty()) columns.append(column);
    }
    return columns;
}

// Whether a table with these header keys asks which column names its samples.
bool needs_identifier(const ColumnMap& column_map) { return !column_map.sample && column_map.chemistry.size() >= 2; }
bool may_need_identifier(const QStringList& keys) { return needs_identifier(detect_columns(trimmed_columns(keys))); }

}  // namespace

namespace {

// The question for one table, read through its cells: the rows are never made into maps.
std::optional<IdentifierFallbackRequest> identifier_request_of(const CellTable& table, const QString& sheet_name)
{
    if (table.size() == 0) return std::nullopt;
    const QStringList columns = trimmed_columns(table.keys());
    const ColumnMap column_map = detect_columns(columns);
    if (!needs_identifier(column_map)) return std::nullopt;
    IdentifierFallbackRequest request;
    request.sheet_name = sheet_name;
    request.columns = columns;
    for (const auto& [name, header] : column_map.chemistry) request.chemistry_columns.append(header);
    IdentifierCandidates candidates = identifier_candidates_of(table, column_map);
    request.candidate_columns = std::move(candidates.columns);
    request.generated_names_first = candidates.generated_names_first;
    for (const QString& candidate : request.candidate_columns) {
        QStringList preview;
        const int index = table.column(candidate);
        for (std::size_t i = 0; i < table.size() && i < 5; ++i) preview.append(table.cell(i, index, candidate));
        request.candidate_preview.insert_or_assign(candidate, preview);
    }
    return request;
}

}  // namespace

std::optional<IdentifierFallbackRequest> identifier_fallback_request_for_rows(const HeaderKeyedRows& rows,
                                                                               const QString& sheet_name)
{
    if (rows.empty()) return std::nullopt;
    const CellTable table(rows);
    return identifier_request_of(table, sheet_name);
}

namespace {

// The request of a CSV file whose header keys are known; `grid` is the file as read,
// when it was read whole.
std::vector<IdentifierFallbackRequest> csv_identifier_requests(const QString& path, const QStringList& keys,
                                                               const CsvGrid* grid)
{
    std::vector<IdentifierFallbackRequest> out;
    // Most files name their samples in a column the header shows: their cells are read
    // only when the header leaves the question open.
    if (!may_need_identifier(keys)) return out;
    std::optional<CsvGrid> read;
    if (grid == nullptr) {
        read = read_csv_grid(path);
        grid = &*read;
    }
    const CellTable table(*grid);
    if (auto request = identifier_request_of(table, path_stem(path))) out.push_back(std::move(*request));
    return out;
}

bool is_csv_path(const QString& path) { return path_suffix(path).toLower() == u".csv"; }

}  // namespace

QuickImportSource::QuickImportSource(const QString& path) : _path(path)
{
    if (is_csv_path(path)) _csv = std::make_unique<detail::CsvReading>(detail::read_csv_once(path));
}

QuickImportSource::~QuickImportSource() = default;
QuickImportSource::QuickImportSource(QuickImportSource&&) noexcept = default;
QuickImportSource& QuickImportSource::operator=(QuickImportSource&&) noexcept = default;

std::vector<IdentifierFallbackRequest> QuickImportSource::identifier_fallback_requests() const
{
    if (!_csv) return varonite::identifier_fallback_requests(_path);
    // A file whose cells could not be read whole raises its fault here, as a second
    // reading would.
    if (!_csv->grid) return csv_identifier_requests(_path, _csv->keys, nullptr);
    return csv_identifier_requests(_path, _csv->keys, &*_csv->grid);
}

std::vector<Dataset> QuickImportSource::datasets(const std::optional<ImportOptions>& options)
{
    if (!_csv) return import_geochem_datasets(_path, options);
    const std::unique_ptr<detail::CsvReading> reading = std::move(_csv);
    if (reading->grid_error) std::rethrow_exception(reading->grid_error);
    return datasets_of_grid(_path, *reading->grid, options);
}

std::vector<IdentifierFallbackRequest> identifier_fallback_requests(const QString& path)
{
    const QString lower = path_suffix(path).toLower();
    std::vector<IdentifierFallbackRequest> out;
    if (lower == u".csv") {
        return csv_identifier_requests(path, read_csv_header_keys(path), nullptr);
    } else if (lower == u".xlsx" || lower == u".xlsm") {
        for (const QuickSheetTable& table : read_quick_sheet_tables(path)) {
            // Most sheets name their samples: their rows are made only when one does not.
            if (table.rows == 0 || !may_need_identifier(table.keys)) continue;
            const CellTable cells(table);
            if (auto request = identifier_request_of(cells, table.sheet_name)) out.push_back(std::move(*request));
        }
    }
    return out;
}

}  // namespace varonite
