/*
 * Encodes text for PDF either as an escaped Windows-1252 string body or as filled vector outlines,
 * and works out where a text's box goes. The string route is pure computation and gives up at the
 * first character it can't encode. The outline route asks a process-wide cache first. On a miss it
 * makes sure Qt has fonts, rejects text with missing glyphs, converts Qt's painter path into path
 * operators and stores the result. The cache is the only state kept between calls, and its own
 * mutex guards it.
 */
#include "diagrams/pdf_text.h"

#include "core/errors.h"
#include "platform/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPainterPath>
#include <QTextLayout>

#include <charconv>
#include <list>
#include <unordered_map>

namespace varonite {

namespace {

// The characters Windows-1252 places at 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::optional<unsigned char> cp1252_byte(char32_t c)
{
    // ASCII and 0xA0..0xFF have the same value in Unicode and Windows-1252, so U+00E9 passes
    // through as 0xE9. ASCII control characters pass too and are escaped later by winansi_text.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    if (c < 0xA0) return std::nullopt;  // C1 controls have no byte of their own
    // Values that reach the loop are above 0xFF, and the byte is the table index plus 0x80: U+20AC
    // is entry 0 and gives 0x80, U+2019 is entry 18 and gives 0x92.
    for (int i = 0; i < 32; ++i)
        if (CP1252_HIGH[i] != 0 && CP1252_HIGH[i] == c) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

constexpr int OUTLINE_CACHE_SIZE = 512;
// Outlines are built at this size and divided by it, so 1 px of the Qt path is 0.001 em.
constexpr double OUTLINE_PIXEL_SIZE = 1000.0;

// Weight is part of the key because bold and regular glyphs of one text have different outlines
// and advances.
struct CacheKey {
    QString value;
    bool bold = false;
    bool operator==(const CacheKey&) const = default;
};
struct CacheKeyHash {
    size_t operator()(const CacheKey& key) const noexcept { return qHash(key.value) ^ (key.bold ? 0x9e3779b9u : 0u); }
};

// The list holds the entries from most to least recently used, and the map finds a list node by
// key. Both must change together under the lock: a map entry without its node would be a dangling
// iterator.
class OutlineCache {
public:
    std::optional<GlyphOutline> find(const CacheKey& key)
    {
        QMutexLocker lock(&_mutex);
        auto it = _index.find(key);
        if (it == _index.end()) return std::nullopt;
        // Splicing relinks the node at the front without copying it, so the iterator held in the
        // map stays valid.
        _order.splice(_order.begin(), _order, it->second);
        // Returns a copy made while the lock is held, so a later eviction can't touch what the
        // caller got.
        return it->second->second;
    }
    void store(const CacheKey& key, const GlyphOutline& outline)
    {
        QMutexLocker lock(&_mutex);
        auto it = _index.find(key);
        // Two threads can both miss the same key and both build the outline. The second one to
        // store lands here and replaces the value instead of adding a second node.
        if (it != _index.end()) {
            it->second->second = outline;
            _order.splice(_order.begin(), _order, it->second);
            return;
        }
        _order.emplace_front(key, outline);
        _index.emplace(key, _order.begin());
        if (static_cast<int>(_order.size()) > OUTLINE_CACHE_SIZE) {
            // The map entry goes first because its key is read from the node that pop_back
            // destroys.
            _index.erase(_order.back().first);
            _order.pop_back();
        }
    }

private:
    QMutex _mutex;
    std::list<std::pair<CacheKey, GlyphOutline>> _order;
    std::unordered_map<CacheKey, std::list<std::pair<CacheKey, GlyphOutline>>::iterator, CacheKeyHash> _index;
};

OutlineCache& outline_cache()
{
    static OutlineCache cache;
    return cache;
}

// Font files are loaded only when Qt reports no families. The family list is then read again, so a
// failed load shows up there as an error.
void ensure_font_services()
{
    // The program (or a test's main) owns the application object; a library that made
    // one would change the whole process's platform behind its back.
    if (QCoreApplication::instance() == nullptr)
        throw InvalidValueError(QStringLiteral(
            "PDF Unicode export requires fonts available to Qt: no application object exists, so no font "
            "services are running. Create a QGuiApplication before exporting."));
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw InvalidValueError(QStringLiteral("PDF Unicode export requires fonts available to Qt."));
    if (QFontDatabase::families().isEmpty()) {
        for (const QString& path : sans_font_files()) QFontDatabase::addApplicationFont(path);
    }
    if (QFontDatabase::families().isEmpty())
        throw InvalidValueError(QStringLiteral("PDF Unicode export requires fonts available to Qt."));
}

void append_coordinate(std::string& out, double value)
{
    char buf[64];
    // to_chars ignores the locale, so the decimal mark is a point as PDF requires. A value of 0.5
    // is written as 0.500000.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    out.append(buf, res.ptr);
}

void append_element(std::string& out, const QPainterPath::Element& element)
{
    append_coordinate(out, element.x / OUTLINE_PIXEL_SIZE);
    out += ' ';
    // Qt's y grows downwards and PDF's upwards, hence the sign change: a path point (500, -700)
    // becomes 0.500000 0.700000.
    append_coordinate(out, -element.y / OUTLINE_PIXEL_SIZE);
}

}  // namespace

std::optional<std::string> winansi_text(QStringView value)
{
    std::string out;
    out.reserve(static_cast<size_t>(value.size()));
    const auto ucs4 = value.toUcs4();
    for (char32_t c : ucs4) {
        const auto byte = cp1252_byte(c);
        if (!byte) return std::nullopt;
        const unsigned char b = *byte;
        // These are the two parentheses and the backslash, which have a meaning of their own
        // inside a PDF literal string.
        if (b == 40 || b == 41 || b == 92) {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b >= 32 && b <= 126) {
            out += static_cast<char>(b);
        } else {
            // Other bytes become three octal digits, two low bits from the top and three from each
            // of the rest: 0xE9 is written as \351. Three digits keep a following digit from being
            // read as part of the escape.
            out += '\\';
            out += static_cast<char>('0' + ((b >> 6) & 7));
            out += static_cast<char>('0' + ((b >> 3) & 7));
            out += static_cast<char>('0' + (b & 7));
        }
    }
    return out;
}

GlyphOutline unicode_outline(const QString& value, bool bold)
{
    const CacheKey key{value, bold};
    if (auto cached = outline_cache().find(key)) return *cached;

    ensure_font_services();
    QFont font(sans_font_family());
    font.setPixelSize(static_cast<int>(OUTLINE_PIXEL_SIZE));
    font.setBold(bold);

    // This layout is used only to learn which glyphs the text resolves to. Glyph index 0 is the
    // font's missing-glyph shape, and without the check it would be drawn in place of the
    // character.
    QTextLayout layout(value, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.glyphIndexes().contains(0u))
            throw InvalidValueError(
                QStringLiteral("A PDF label contains characters unsupported by the available fonts."));
    }

    QPainterPath path;
    path.addText(0.0, 0.0, font, value);
    std::string operators;
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo()) {
            append_element(operators, element);
            operators += " m\n";
        } else if (element.isLineTo()) {
            append_element(operators, element);
            operators += " l\n";
        } else if (element.isCurveTo()) {
            // Qt stores a cubic curve as three elements, first control point, second control point
            // and end point, which is the operand order of the PDF operator.
            if (i + 2 >= count) break;  // a curve always brings its two data elements
            append_element(operators, element);
            operators += ' ';
            append_element(operators, path.elementAt(i + 1));
            operators += ' ';
            append_element(operators, path.elementAt(i + 2));
            operators += " c\n";
            // Steps over the two data elements just written; the loop's own increment passes the
            // curve element itself.
            i += 2;
        }
    }
    // The fill rule decides whether counters such as the hole of an "o" stay open, so it is taken
    // from the finished path.
    operators += (path.fillRule() == Qt::OddEvenFill) ? "f*" : "f";

    GlyphOutline result;
    result.advance = QFontMetricsF(font).horizontalAdvance(value) / OUTLINE_PIXEL_SIZE;
    result.operators = std::move(operators);
    outline_cache().store(key, result);
    return result;
}

// For a 40 by 10 box at (100, 50), "center" gives (80, 45), "right" gives (60, 45) and "top" gives
// (80, 50).
std::pair<double, double> anchored_text_box_origin(std::pair<double, double> position, double width,
                                                   double height, QStringView anchor)
{
    const auto [x, y] = position;
    if (anchor == u"center") return {x - width / 2.0, y - height / 2.0};
    if (anchor == u"left") return {x, y - height / 2.0};
    if (anchor == u"right") return {x - width, y - height / 2.0};
    if (anchor == u"top") return {x - width / 2.0, y};
    if (anchor == u"top_left") return {x, y};
    // "start" and unknown anchors centre their lines on the anchor like "left";
    // the box follows the text.
    return {x, y - height / 2.0};
}

}  // namespace varonite
