// Both vector writers carry every attribute of a sample marker: one marker of each
// shape, each with its own fill, edge colour, edge width, opacity and size, is written
// to an SVG file and a PDF file; the files are read back (the SVG as XML, the PDF page
// stream inflated and walked operator by operator) and each attribute is looked up.

#include "core/symbols.h"
#include "diagrams/markers.h"
#include "diagrams/render_primitives.h"
#include "diagrams/vector_export.h"
#include "support/gui_app.h"
#include "tests/diagrams/writer_checks.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;

namespace {

constexpr double kWidth = 600.0;
constexpr double kHeight = 640.0;

// A bounding box that grows point by point. It starts inside out, with left at +infinity and right
// at -infinity, so the first point sets all four sides and an untouched box can be told by left >
// right.
struct Box {
    double left = std::numeric_limits<double>::infinity();
    double top = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();
    void add(double x, double y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    void add(const Box& other)
    {
        // Adding the corners of an empty box would stretch this one to infinity.
        if (other.empty()) return;
        add(other.left, other.top);
        add(other.right, other.bottom);
    }
    bool empty() const { return left > right; }
    // Defined only for a box with at least one point: for an empty one the infinities cancel to
    // NaN.
    Point center() const { return {(left + right) / 2.0, (top + bottom) / 2.0}; }
};

// Gives lower-case digits, so colours read from a file must be lower case before they are
// compared. Each channel must lie in 0 to 255 to keep the two-digit form.
QString hex_color(int r, int g, int b) { return QString::asprintf("#%02x%02x%02x", r, g, b); }

// One marker per shape, on a grid, every attribute its own.
std::vector<RenderPoint> one_marker_per_shape()
{
    std::vector<RenderPoint> points;
    const QStringList& shapes = marker_shapes();
    for (int i = 0; i < shapes.size(); ++i) {
        RenderPoint point;
        point.kind = QStringLiteral("sample");
        point.sample_id = QStringLiteral("s%1").arg(i);
        point.shape = shapes[i];
        // Eight markers to a row, 70 apart across and 80 apart down. Shape 9 sits at (120, 130)
        // with radius 10.5, edge width 1.4 and opacity 0.525. This spacing is what allows
        // nearest_marker to tell markers apart by position alone.
        point.position = {50.0 + 70.0 * (i % 8), 50.0 + 80.0 * (i / 8)};
        point.radius = 6.0 + 0.5 * i;
        // The factors keep each channel within 0 to 255 and the opacity below 1 for the indices in
        // use. At index 24 the fill is (226, 32, 160), the edge (28, 174, 192) and the opacity
        // 0.9.
        point.fill_color = hex_color(10 + 9 * i, 200 - 7 * i, 40 + 5 * i);
        point.edge_color = hex_color(220 - 8 * i, 30 + 6 * i, 120 + 3 * i);
        point.edge_width = 0.5 + 0.1 * i;
        point.opacity = 0.3 + 0.025 * i;
        points.push_back(point);
    }
    return points;
}

// Where the marker's ink lies: its outline, its two strokes or its circle.
Box expected_box(const RenderPoint& point)
{
    Box box;
    const PointList outline = marker_polygon(point.shape, point.position, point.radius);
    for (const Point& p : outline) box.add(p.x, p.y);
    for (const auto& [a, b] : marker_segments(point.shape, point.position, point.radius)) {
        box.add(a.x, a.y);
        box.add(b.x, b.y);
    }
    // Neither an outline nor strokes means that the shape is a circle, whose box follows from
    // centre and radius.
    if (box.empty()) {
        box.add(point.position.x - point.radius, point.position.y - point.radius);
        box.add(point.position.x + point.radius, point.position.y + point.radius);
    }
    return box;
}

// What a reader finds for one marker.
struct Found {
    Box box;
    std::optional<QString> fill;  // none: nothing filled
    QString stroke;
    std::optional<double> stroke_width;
    std::optional<double> fill_opacity;
    std::optional<double> stroke_opacity;
    int parts = 0;
};

// Returns the index of the closest marker, or -1 when none is within 30 units. Markers are at
// least 70 apart, so two can never both be that close. A NaN position fails each comparison and
// also gives -1.
int nearest_marker(const std::vector<RenderPoint>& points, Point at)
{
    int best = -1;
    double best_distance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        const double d = std::hypot(points[i].position.x - at.x, points[i].position.y - at.y);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best_distance < 30.0 ? best : -1;
}

// ---- SVG ------------------------------------------------------------------------

std::vector<double> numbers_in(const QString& text)
{
    std::vector<double> out;
    // Splits on the numbers themselves, not on separators, because path data may run them
    // together: "M1.5-2e1L.5 3" yields 1.5, -20, 0.5 and 3.
    static const QRegularExpression number(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    for (auto it = number.globalMatch(text); it.hasNext();) out.push_back(it.next().captured().toDouble());
    return out;
}

// One drawn element of a marker: where its ink lies and how it is painted.
struct SvgPart {
    Box box;
    std::optional<QString> fill;
    std::optional<QString> stroke;
    std::optional<double> stroke_width;
    std::optional<double> opacity;
    std::optional<double> fill_opacity;
    std::optional<double> stroke_opacity;
};

std::optional<SvgPart> svg_part(const QXmlStreamReader& xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QString name = xml.name().toString();
    // A missing attribute reads as 0 here; optional_num is for those where absence has to be told
    // from zero.
    auto num = [&](const char* key) { return a.value(QLatin1String(key)).toDouble(); };
    auto optional_num = [&](const char* key) {
        return a.hasAttribute(QLatin1String(key)) ? std::optional<double>(num(key)) : std::nullopt;
    };
    SvgPart part;
    if (name == QStringLiteral("circle")) {
        part.box.add(num("cx") - num("r"), num("cy") - num("r"));
        part.box.add(num("cx") + num("r"), num("cy") + num("r"));
    } else if (name == QStringLiteral("line")) {
        part.box.add(num("x1"), num("y1"));
        part.box.add(num("x2"), num("y2"));
    } else if (name == QStringLiteral("polygon") || name == QStringLiteral("polyline") || name == QStringLiteral("path")) {
        const QString key = name == QStringLiteral("path") ? QStringLiteral("d") : QStringLiteral("points");
        const std::vector<double> n = numbers_in(a.value(key).toString());
        // Takes the numbers two by two as x and y. This holds for point lists and for absolute
        // path commands made of coordinate pairs, such as M, L and C, but not for arcs or relative
        // commands. A leftover odd number is ignored.
        for (std::size_t k = 0; k + 1 < n.size(); k += 2) part.box.add(n[k], n[k + 1]);
    } else {
        return std::nullopt;  // a group: its parts carry the paint
    }
    const QString fill = a.value(QStringLiteral("fill")).toString().toLower();
    // An absent fill and "none" both leave the field empty, which is how a shape without a filled
    // area is expected to look.
    if (!fill.isEmpty() && fill != QStringLiteral("none")) part.fill = fill;
    if (a.hasAttribute(QStringLiteral("stroke"))) part.stroke = a.value(QStringLiteral("stroke")).toString().toLower();
    part.stroke_width = optional_num("stroke-width");
    part.opacity = optional_num("opacity");
    part.fill_opacity = optional_num("fill-opacity");
    part.stroke_opacity = optional_num("stroke-opacity");
    return part;
}

// Shifts a part to where it is placed and files it under the marker found there. The part is taken
// by value because a definition may be placed several times and must stay unshifted. For parts
// drawn in full the shift is zero.
void add_svg_part(std::map<int, Found>& found, const std::vector<RenderPoint>& points, SvgPart part, double dx,
                  double dy)
{
    part.box.left += dx;
    part.box.right += dx;
    part.box.top += dy;
    part.box.bottom += dy;
    const int index = nearest_marker(points, part.box.center());
    if (index < 0) return;
    Found& f = found[index];
    // A marker may consist of several elements, such as two crossing lines, so the boxes are
    // united while the paint of a later part replaces that of an earlier one.
    f.box.add(part.box);
    ++f.parts;
    if (part.fill) f.fill = part.fill;
    if (part.stroke) f.stroke = *part.stroke;
    if (part.stroke_width) f.stroke_width = part.stroke_width;
    // The general opacity goes to both fill and stroke first; the specific attributes come
    // afterwards so that they can replace it.
    if (part.opacity) f.fill_opacity = f.stroke_opacity = part.opacity;
    if (part.fill_opacity) f.fill_opacity = part.fill_opacity;
    if (part.stroke_opacity) f.stroke_opacity = part.stroke_opacity;
}

// Reads the sample markers of an SVG document, those drawn in full and those placed
// with <use> from a definition.
std::map<int, Found> read_svg_markers(const QByteArray& bytes, const std::vector<RenderPoint>& points)
{
    std::map<int, Found> found;
    std::map<QString, std::vector<SvgPart>> definitions;
    QXmlStreamReader xml(bytes);
    int defs_depth = 0;
    QString definition;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QStringLiteral("defs")) {
            --defs_depth;
            definition.clear();
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QStringLiteral("defs")) {
            ++defs_depth;
            continue;
        }
        if (xml.name() == QStringLiteral("use")) {
            QString href = a.value(QStringLiteral("href")).toString();
            if (href.isEmpty()) href = a.value(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("href")).toString();
            // mid(1) removes the leading '#' of the reference. A reference to something that was
            // not collected as a sample definition is passed over.
            const auto def = definitions.find(href.mid(1));
            if (def == definitions.end()) continue;
            for (const SvgPart& part : def->second)
                add_svg_part(found, points, part, a.value(QStringLiteral("x")).toDouble(),
                             a.value(QStringLiteral("y")).toDouble());
            continue;
        }
        if (a.value(QStringLiteral("class")) != QStringLiteral("sample")) continue;
        // The id is noted before svg_part is asked, because a group yields no part of its own: the
        // elements inside it, which need no id, are then filed under the group's id.
        if (defs_depth > 0 && a.hasAttribute(QStringLiteral("id"))) definition = a.value(QStringLiteral("id")).toString();
        const std::optional<SvgPart> part = svg_part(xml);
        if (!part) continue;
        if (defs_depth > 0) definitions[definition].push_back(*part);
        else add_svg_part(found, points, *part, 0.0, 0.0);
    }
    // The loop also ends on malformed XML, since atEnd turns true after an error. Without this
    // check a broken file would look like one with fewer markers.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return found;
}

// ---- PDF ------------------------------------------------------------------------

QString rgb_hex(const std::array<double, 3>& c)
{
    return hex_color(static_cast<int>(std::lround(c[0] * 255.0)), static_cast<int>(std::lround(c[1] * 255.0)),
                     static_cast<int>(std::lround(c[2] * 255.0)));
}

// The /GSn names of the page and the fill and stroke alpha of each.
std::map<QString, std::pair<double, double>> pdf_alpha_states(const QByteArray& pdf)
{
    std::map<int, std::pair<double, double>> by_object;
    static const QRegularExpression object(
        QStringLiteral(R"((\d+) 0 obj\s*<< /Type /ExtGState /ca ([-+.\deE]+) /CA ([-+.\deE]+) >>)"));
    const QString text = QString::fromLatin1(pdf);
    for (auto it = object.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        by_object[m.captured(1).toInt()] = {m.captured(2).toDouble(), m.captured(3).toDouble()};
    }
    std::map<QString, std::pair<double, double>> out;
    static const QRegularExpression ref(QStringLiteral(R"(/(GS\d+) (\d+) 0 R)"));
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const auto found = by_object.find(m.captured(2).toInt());
        if (found != by_object.end()) out[m.captured(1)] = found->second;
    }
    return out;
}

// The inflated stream of object `number` of a document whose streams are inflated.
QByteArray object_stream(const QByteArray& plain, int number)
{
    // The leading line break keeps object 2 from matching inside "12 0 obj".
    const QByteArray head = "\n" + QByteArray::number(number) + " 0 obj\n";
    const qsizetype at = plain.indexOf(head);
    if (at < 0) return {};
    // The 7 is the length of "stream\n". The search is not limited to this object, so the number
    // must belong to an object that has a stream.
    const qsizetype begin = plain.indexOf("stream\n", at) + 7;
    const qsizetype end = plain.indexOf("\nendstream", begin);
    return plain.mid(begin, end - begin);
}

struct PdfStreams {
    QByteArray page;
    std::map<QString, QByteArray> forms;  // by resource name
};

// Inflates the streams first, then finds the first page's content and the forms by their resource
// names. Latin-1 gives one character per byte, so binary data in the file cannot upset the text
// search.
PdfStreams pdf_streams(const QByteArray& pdf)
{
    const QByteArray plain = writer_checks::pdf_with_plain_streams(pdf);
    const QString text = QString::fromLatin1(plain);
    PdfStreams out;
    static const QRegularExpression contents(QStringLiteral(R"(/Contents (\d+) 0 R)"));
    const auto m = contents.match(text);
    if (m.hasMatch()) out.page = object_stream(plain, m.captured(1).toInt());
    static const QRegularExpression form(QStringLiteral(R"(/(Mk\d+) (\d+) 0 R)"));
    for (auto it = form.globalMatch(text); it.hasNext();) {
        const auto f = it.next();
        out.forms[f.captured(1)] = object_stream(plain, f.captured(2).toInt());
    }
    return out;
}

// The initial values are those with which PDF starts a page: identity matrix, black paint, line
// width 1 and full opacity. The matrix is stored as a, b, c, d, e, f in the order of the cm
// operands.
struct GraphicsState {
    std::array<double, 6> ctm{1, 0, 0, 1, 0, 0};
    std::array<double, 3> fill{0, 0, 0};
    std::array<double, 3> stroke{0, 0, 0};
    double line_width = 1.0;
    double fill_alpha = 1.0;
    double stroke_alpha = 1.0;
};

// Walks the page's operators (and those of every form it places), keeping the graphics
// state, and files each painted path under the marker it lies on.
class PdfMarkerReader {
public:
    // Keeps a reference to points, so the vector must outlive the reader.
    PdfMarkerReader(const QByteArray& pdf, const std::vector<RenderPoint>& points, double page_height)
        : _alphas(pdf_alpha_states(pdf)), _streams(pdf_streams(pdf)), _points(points), _page_height(page_height)
    {
    }

    // Meant to be called once per reader: the graphics state and the markers found are not reset
    // between calls.
    std::map<int, Found> read()
    {
        EXPECT_FALSE(_streams.page.isEmpty());
        _walk(_streams.page, 0);
        return _found;
    }

private:
    // Applies the current matrix: x' = a*x + c*y + e and y' = b*x + d*y + f.
    Point _device(double x, double y) const
    {
        const auto& m = _stack.back().ctm;
        return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
    }

    // Points are transformed as they are added, because the matrix that counts is the one in force
    // while the path is built. With a page 640 high, a PDF y of 590 becomes 50 on the canvas.
    void _add_path_point(double x, double y)
    {
        const Point p = _device(x, y);
        _path.add(p.x, _page_height - p.y);  // back to the canvas's downward y
    }

    // Called by each painting operator. The path is dropped afterwards even when it lies near no
    // marker, so that it cannot run into the next one.
    void _paint(bool fills, bool strokes)
    {
        if (_path.empty()) return;
        const int index = nearest_marker(_points, _path.center());
        if (index >= 0) {
            const GraphicsState& g = _stack.back();
            Found& f = _found[index];
            f.box.add(_path);
            ++f.parts;
            if (fills) {
                f.fill = rgb_hex(g.fill);
                f.fill_opacity = g.fill_alpha;
            }
            if (strokes) {
                f.stroke = rgb_hex(g.stroke);
                // The line width is given in user units, so it is scaled by the length of the
                // transformed unit x vector. A width of 0.5 under a matrix that doubles sizes
                // gives 1.0. This supposes equal scaling in both directions.
                f.stroke_width = g.line_width * std::hypot(g.ctm[0], g.ctm[1]);
                f.stroke_opacity = g.stroke_alpha;
            }
        }
        _path = Box{};
    }

    // PDF operators follow their operands, so numbers are collected until an operator token
    // arrives. The last name seen is kept for gs and Do. Forms are walked by calling this method
    // again, with depth counting the nesting.
    void _walk(const QByteArray& content, int depth)
    {
        std::vector<double> operands;
        QString name;
        bool in_text = false;
        for (const QByteArray& token : content.simplified().split(' ')) {
            if (token.isEmpty()) continue;
            bool is_number = false;
            const double value = token.toDouble(&is_number);
            if (is_number) {
                operands.push_back(value);
                continue;
            }
            if (token.startsWith('/')) {
                name = QString::fromLatin1(token.mid(1));
                continue;
            }
            // Points at the last n operands. Each caller first checks that there are at least n.
            const auto last = [&](std::size_t n) { return operands.data() + operands.size() - n; };
            // Everything between BT and ET is skipped: text strings are cut apart at their spaces,
            // and the pieces could pass for operators.
            if (token == "BT") {
                in_text = true;
            } else if (token == "ET") {
                in_text = false;
            } else if (in_text) {
            } else if (token == "q") {
                _stack.push_back(_stack.back());
            } else if (token == "Q") {
                // The bottom state is never popped, so _stack.back() stays valid even after a
                // surplus Q.
                if (_stack.size() > 1) _stack.pop_back();
            } else if (token == "cm" && operands.size() >= 6) {
                GraphicsState& g = _stack.back();
                // A copy, because the new matrix is computed from the old one while g.ctm is being
                // replaced. The new operands apply before the old matrix: under a scale of 2, "1 0
                // 0 1 10 5 cm" moves the origin to (20, 10).
                const auto m = g.ctm;
                const double* n = last(6);
                g.ctm = {n[0] * m[0] + n[1] * m[2], n[0] * m[1] + n[1] * m[3],        n[2] * m[0] + n[3] * m[2],
                         n[2] * m[1] + n[3] * m[3], n[4] * m[0] + n[5] * m[2] + m[4], n[4] * m[1] + n[5] * m[3] + m[5]};
            } else if (token == "rg" && operands.size() >= 3) {
                _stack.back().fill = {last(3)[0], last(3)[1], last(3)[2]};
            } else if (token == "RG" && operands.size() >= 3) {
                _stack.back().stroke = {last(3)[0], last(3)[1], last(3)[2]};
            } else if (token == "w" && !operands.empty()) {
                _stack.back().line_width = operands.back();
            } else if (token == "gs") {
                // An unknown name fails the test and leaves the alphas as they were, so the walk
                // can continue.
                const auto state = _alphas.find(name);
                EXPECT_NE(state, _alphas.end()) << name.toStdString();
                if (state != _alphas.end()) {
                    _stack.back().fill_alpha = state->second.first;
                    _stack.back().stroke_alpha = state->second.second;
                }
            } else if (token == "Do") {
                const auto form = _streams.forms.find(name);
                EXPECT_NE(form, _streams.forms.end()) << name.toStdString();
                // A form starts from the state of its caller and must not change it, hence the
                // push and pop. The depth limit ends the recursion if forms refer to each other.
                if (form != _streams.forms.end() && depth < 4) {
                    _stack.push_back(_stack.back());
                    _walk(form->second, depth + 1);
                    _stack.pop_back();
                }
            } else if ((token == "m" || token == "l") && operands.size() >= 2) {
                _add_path_point(last(2)[0], last(2)[1]);
            } else if (token == "c" && operands.size() >= 6) {
                // The control points are counted as if they were on the path. A curve stays within
                // the hull of its control points, so the box can turn out too large but never too
                // small.
                for (int k = 0; k < 6; k += 2) _add_path_point(last(6)[k], last(6)[k + 1]);
            } else if (token == "re" && operands.size() >= 4) {
                const double* r = last(4);
                // Two opposite corners suffice as long as the matrix does not rotate; negative
                // widths or heights are sorted out by the box.
                _add_path_point(r[0], r[1]);
                _add_path_point(r[0] + r[2], r[1] + r[3]);
            } else if (token == "f" || token == "f*" || token == "F") {
                _paint(true, false);
            } else if (token == "S" || token == "s") {
                _paint(false, true);
            } else if (token == "B" || token == "B*" || token == "b" || token == "b*") {
                _paint(true, true);
            } else if (token == "n") {
                // Ends a path without painting it, as is done after setting a clip, so its points
                // must not count as ink.
                _path = Box{};
            }
            // Runs after unknown operators as well, so operands never carry over to the next one.
            operands.clear();
        }
    }

    std::map<QString, std::pair<double, double>> _alphas;
    PdfStreams _streams;
    const std::vector<RenderPoint>& _points;
    double _page_height;
    std::vector<GraphicsState> _stack{GraphicsState{}};
    Box _path;
    std::map<int, Found> _found;
};

// ---- checks -----------------------------------------------------------------------

void expect_marker(const RenderPoint& point, const std::map<int, Found>& found, int index, const char* writer)
{
    SCOPED_TRACE(std::string(writer) + " marker " + point.shape.toStdString());
    const auto it = found.find(index);
    ASSERT_NE(it, found.end()) << "marker not written";
    const Found& f = it->second;

    // Empty for a shape that has no filled area, and then the file must not show a fill either;
    // its fill opacity is skipped below for the same reason.
    const std::optional<QString> fill = marker_fill_color(point.shape, point.fill_color);
    EXPECT_EQ(f.fill, fill) << "fill";
    EXPECT_EQ(f.stroke, marker_stroke_color(point.shape, point.fill_color, point.edge_color)) << "edge colour";
    ASSERT_TRUE(f.stroke_width.has_value()) << "edge width";
    EXPECT_NEAR(*f.stroke_width, point.edge_width, 1e-4) << "edge width";
    ASSERT_TRUE(f.stroke_opacity.has_value()) << "opacity";
    EXPECT_NEAR(*f.stroke_opacity, point.opacity, 1e-4) << "stroke opacity";
    if (fill) {
        ASSERT_TRUE(f.fill_opacity.has_value()) << "opacity";
        EXPECT_NEAR(*f.fill_opacity, point.opacity, 1e-4) << "fill opacity";
    }
    // Size: the ink covers the marker's own extent (a circle drawn with curves keeps its
    // control points within a few per cent of its box).
    const Box want = expected_box(point);
    // Grows with the marker: 0.121 for radius 6 and 0.361 for radius 18.
    const double tolerance = 0.02 * point.radius + 1e-3;
    EXPECT_NEAR(f.box.right - f.box.left, want.right - want.left, tolerance) << "size (width)";
    EXPECT_NEAR(f.box.bottom - f.box.top, want.bottom - want.top, tolerance) << "size (height)";
    EXPECT_NEAR(f.box.center().x, want.center().x, tolerance) << "position";
    EXPECT_NEAR(f.box.center().y, want.center().y, tolerance) << "position";
}

// The height set here has to match the page height given to PdfMarkerReader, or flipping y would
// move all the markers.
RenderedDiagram record_with(const std::vector<RenderPoint>& points)
{
    RenderedDiagram rendered;
    rendered.width = kWidth;
    rendered.height = kHeight;
    rendered.extended_canvas_bounds = {0, 0, kWidth, kHeight};
    for (const RenderPoint& point : points) rendered.points.push_back(point);
    return rendered;
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. If the file
    // does not open, the empty result makes the later checks fail too.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

}  // namespace

// Drawn once, each marker is written in full; drawn twice, it is written once as a
// definition (SVG <defs>, a PDF form) and placed twice. Both roads carry everything.
TEST(MarkerAttributesExport, EveryShapeKeepsItsFillEdgeWidthOpacityAndSizeInBothWriters)
{
    testing_support::ensure_gui_application();
    const std::vector<RenderPoint> once = one_marker_per_shape();
    // Indices 0 to 24 fill four rows, at y = 50 to 290, which leaves the lower half of the canvas
    // free for the copies.
    ASSERT_EQ(once.size(), 25u);
    std::vector<RenderPoint> twice = once;
    for (RenderPoint point : once) {
        // Moves the copies down by 320, to rows at y = 370 to 610. They are appended in the same
        // order, so the copy of marker i has index i + 25.
        point.position.y += kHeight / 2.0;
        twice.push_back(point);
    }

    for (const auto& [road, points] : {std::pair{"drawn in full", once}, std::pair{"shared definitions", twice}}) {
        SCOPED_TRACE(road);
        const RenderedDiagram rendered = record_with(points);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString svg_path = dir.filePath(QStringLiteral("markers.svg"));
        const QString pdf_path = dir.filePath(QStringLiteral("markers.pdf"));
        // Converts the canvas size from units of 1/72 inch to centimetres: 600 becomes about 21.17
        // and 640 about 22.58.
        export_rendered_svg(svg_path, rendered, SvgFigure{kWidth / 72.0 * 2.54, kHeight / 72.0 * 2.54});
        export_rendered_pdf(pdf_path, rendered);

        const QByteArray svg = read_file(svg_path);
        const QByteArray pdf = read_file(pdf_path);
        ASSERT_TRUE(pdf.contains("/FlateDecode"));  // the streams are read back inflated
        // Confirms that the doubled set really takes the shared road. Otherwise the attribute
        // checks could pass with each marker written in full and leave definitions untested.
        if (points.size() > once.size()) {
            EXPECT_TRUE(svg.contains("<use href=\"#mk"));
            EXPECT_TRUE(pdf.contains("/Subtype /Form"));
        }

        const std::map<int, Found> in_svg = read_svg_markers(svg, points);
        const std::map<int, Found> in_pdf = PdfMarkerReader(pdf, points, kHeight).read();
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            expect_marker(points[i], in_svg, i, "SVG");
            expect_marker(points[i], in_pdf, i, "PDF");
        }
    }
}
