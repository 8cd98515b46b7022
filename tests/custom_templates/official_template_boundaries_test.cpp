// The boundaries of the official template files, vertex by vertex, against the
// published coordinates kept in tests/fixtures/reference: every field polygon of a file
// is one published field (any starting vertex, either direction), and every boundary
// line is one published boundary or a run of consecutive vertices of one. Where only
// the lines are published, each field is closed by those lines, their straight
// continuations to the frame and the frame itself, and the fields cover the plot.

#include "core/diagram/annotations.h"
#include "core/json_io.h"
#include "core/record.h"
#include "custom_templates/model.h"
#include "custom_templates/template_file.h"
#include "support/number_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace varonite;

namespace {

const QString kTemplates = QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates");
const QString kPublished = QStringLiteral(VARONITE_FIXTURES_DIR "/reference/official_template_boundaries.json");

struct Vertex {
    double a;
    double b;
};
using Sequence = std::vector<Vertex>;

bool same(const Vertex& p, const Vertex& q)
{
    const auto near = [](double x, double y) { return std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(y)); };
    return near(p.a, q.a) && near(p.b, q.b);
}

bool same_run(const Sequence& got, const Sequence& want, std::size_t from, bool reversed)
{
    for (std::size_t i = 0; i < got.size(); ++i) {
        const std::size_t k = reversed ? from + got.size() - 1 - i : from + i;
        if (!same(got[i], want[k % want.size()])) return false;
    }
    return true;
}

// A ternary composition as the template files store it: (top, left) percentages of
// the three-part total.
Vertex stored_form(const Record& published)
{
    if (published.size() == 3) {
        const double left = published[0].get<double>(), top = published[1].get<double>(),
                     right = published[2].get<double>();
        const double total = left + top + right;
        return {100.0 * top / total, 100.0 * left / total};
    }
    return {published[0].get<double>(), published[1].get<double>()};
}

Sequence vertices_of(const std::vector<AnnotationPoint>& points)
{
    Sequence out;
    for (const AnnotationPoint& p : points) out.push_back({annotation_number(p, 0), annotation_number(p, 1)});
    return out;
}

// A closed published field: the same vertices from any start, in either direction
// (a closing vertex that repeats the first counts once).
bool is_published_field(Sequence got, std::vector<Sequence> published)
{
    for (Sequence& want : published) {
        if (want.size() > 2 && same(want.front(), want.back())) want.pop_back();
        if (want.size() != got.size()) continue;
        for (std::size_t start = 0; start < want.size(); ++start)
            if (same_run(got, want, start, false) || same_run(got, want, start, true)) return true;
    }
    return false;
}

// A boundary: consecutive vertices of one published sequence, in either direction; a
// line that closes on itself is a published field drawn as a line.
bool is_published_boundary(Sequence got, const std::vector<Sequence>& published)
{
    if (got.size() > 2 && same(got.front(), got.back())) {
        got.pop_back();
        return is_published_field(got, published);
    }
    for (const Sequence& want : published) {
        if (want.size() < got.size()) continue;
        for (std::size_t start = 0; start + got.size() <= want.size(); ++start)
            if (same_run(got, want, start, false) || same_run(got, want, start, true)) return true;
    }
    return false;
}

std::string text_of(const Sequence& s)
{
    std::string out;
    for (const Vertex& v : s) out += "(" + testing_support::text_of(v.a) + ", " + testing_support::text_of(v.b) + ") ";
    return out;
}


// ---------------------------------------------------------------------------
// Fields closed by published lines and the frame

constexpr double kTolerance = 1e-5;

struct FrameClosed {
    std::vector<Sequence> boundaries;
    std::vector<Sequence> extrapolated;
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
};

std::vector<Sequence> sequences_of(const Record& rows)
{
    std::vector<Sequence> out;
    for (const Record& row : rows) {
        Sequence s;
        for (const Record& vertex : row) s.push_back(stored_form(vertex));
        out.push_back(std::move(s));
    }
    return out;
}

FrameClosed frame_closed_of(const Record& listing)
{
    FrameClosed out;
    out.boundaries = sequences_of(listing.at("boundaries"));
    if (const Record* extrapolated = record_find(listing, "extrapolated")) out.extrapolated = sequences_of(*extrapolated);
    const Record& frame = listing.at("frame");
    out.left = frame.at(0).get<double>();
    out.right = frame.at(1).get<double>();
    out.bottom = frame.at(2).get<double>();
    out.top = frame.at(3).get<double>();
    return out;
}

bool near_point(const Vertex& p, const Vertex& q, double tolerance = kTolerance)
{
    return std::hypot(p.a - q.a, p.b - q.b) <= tolerance;
}

// On the straight continuation of the segment from `inner` to `end`, at or beyond `end`.
bool on_ray(const Vertex& p, const Vertex& inner, const Vertex& end, double tolerance = kTolerance)
{
    const double dx = end.a - inner.a, dy = end.b - inner.b;
    const double length = std::hypot(dx, dy);
    const double off_line = std::abs(dx * (p.b - inner.b) - dy * (p.a - inner.a)) / length;
    const double beyond = (dx * (p.a - end.a) + dy * (p.b - end.b)) / length;
    return off_line <= tolerance && beyond >= -tolerance;
}

// The ends of a line, each as (end vertex, the vertex before it).
std::vector<std::pair<Vertex, Vertex>> ends_of(const Sequence& line)
{
    return {{line.front(), line[1]}, {line.back(), line[line.size() - 2]}};
}

bool on_frame_side(const Vertex& p, const Vertex& q, const FrameClosed& f)
{
    const auto at = [](double v, double w) { return std::abs(v - w) <= kTolerance; };
    const auto within = [](double v, double lo, double hi) { return v >= lo - kTolerance && v <= hi + kTolerance; };
    if (!within(p.a, f.left, f.right) || !within(q.a, f.left, f.right) || !within(p.b, f.bottom, f.top) ||
        !within(q.b, f.bottom, f.top))
        return false;
    return (at(p.a, f.left) && at(q.a, f.left)) || (at(p.a, f.right) && at(q.a, f.right)) ||
           (at(p.b, f.bottom) && at(q.b, f.bottom)) || (at(p.b, f.top) && at(q.b, f.top));
}

bool on_frame(const Vertex& p, const FrameClosed& f) { return on_frame_side(p, p, f); }

bool published_vertex(const Vertex& p, const FrameClosed& f)
{
    for (const Sequence& line : f.boundaries)
        for (const Vertex& v : line)
            if (near_point(p, v)) return true;
    return false;
}

bool on_continuation(const Vertex& p, const FrameClosed& f)
{
    for (const Sequence& line : f.boundaries)
        for (const auto& [end, inner] : ends_of(line))
            if (on_ray(p, inner, end)) return true;
    return false;
}

// An edge no one invented: two consecutive vertices of one published line, a stretch of
// one line's straight continuation beyond its end, or a stretch of one side of the frame.
bool published_edge(const Vertex& p, const Vertex& q, const FrameClosed& f)
{
    for (const Sequence& line : f.boundaries) {
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            if ((near_point(p, line[i]) && near_point(q, line[i + 1])) ||
                (near_point(q, line[i]) && near_point(p, line[i + 1])))
                return true;
        for (const auto& [end, inner] : ends_of(line))
            if (on_ray(p, inner, end) && on_ray(q, inner, end)) return true;
    }
    return on_frame_side(p, q, f);
}

bool inside(const Vertex& p, const Sequence& polygon)
{
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vertex& u = polygon[i];
        const Vertex& v = polygon[j];
        if ((u.b > p.b) != (v.b > p.b) && p.a < (v.a - u.a) * (p.b - u.b) / (v.b - u.b) + u.a) in = !in;
    }
    return in;
}

double distance_to_outline(const Vertex& p, const Sequence& polygon)
{
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vertex& u = polygon[j];
        const Vertex& v = polygon[i];
        const double dx = v.a - u.a, dy = v.b - u.b;
        const double t = std::clamp(((p.a - u.a) * dx + (p.b - u.b) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(p.a - u.a - t * dx, p.b - u.b - t * dy));
    }
    return best;
}

void expect_closed_by_published_lines(const FrameClosed& f, const CustomDiagramTemplate& diagram_template)
{
    // The frame is the plot: the template's axes run over exactly that range.
    ASSERT_TRUE(diagram_template.x_axis && diagram_template.y_axis);
    EXPECT_DOUBLE_EQ(diagram_template.x_axis->min_value, f.left);
    EXPECT_DOUBLE_EQ(diagram_template.x_axis->max_value, f.right);
    EXPECT_DOUBLE_EQ(diagram_template.y_axis->min_value, f.bottom);
    EXPECT_DOUBLE_EQ(diagram_template.y_axis->max_value, f.top);
    // The continuation is the one the extrapolated set publishes.
    for (const Sequence& published : f.extrapolated) {
        bool continues = false;
        for (const Sequence& line : f.boundaries)
            for (const auto& [end, inner] : ends_of(line))
                continues = continues || (near_point(published.front(), end) && on_ray(published.back(), inner, end, 0.005));
        EXPECT_TRUE(continues) << "extrapolated " << text_of(published);
    }

    const CustomTemplateGeometry& geometry = diagram_template.geometry();
    std::vector<Sequence> fields;
    for (const PolygonAnnotation& polygon : geometry.polygons) {
        const Sequence got = vertices_of(polygon.vertices);
        SCOPED_TRACE("field " + polygon.id.toStdString() + ": " + text_of(got));
        for (const Vertex& v : got)
            EXPECT_TRUE(published_vertex(v, f) || on_continuation(v, f) || on_frame(v, f))
                << "vertex (" << v.a << ", " << v.b << ")";
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Vertex& p = got[i];
            const Vertex& q = got[(i + 1) % got.size()];
            EXPECT_TRUE(published_edge(p, q, f)) << "edge (" << p.a << ", " << p.b << ") to (" << q.a << ", " << q.b << ")";
        }
        fields.push_back(got);
    }
    for (const LineAnnotation& line : geometry.lines) {
        const Sequence got = vertices_of(line.points);
        bool published = is_published_boundary(got, f.boundaries);
        // A drawn continuation: its points on one line's continuation past one end.
        for (const Sequence& boundary : f.boundaries)
            for (const auto& [end, inner] : ends_of(boundary))
                published = published || std::all_of(got.begin(), got.end(), [&](const Vertex& v) {
                                return on_ray(v, inner, end);
                            });
        EXPECT_TRUE(published) << "line " << line.id.toStdString() << ": " << text_of(got);
    }

    // Every point of the plot lies in one field: no white space reads as unclassified
    // and no two fields overlap.
    constexpr int steps = 120;
    int counted = 0;
    int misplaced = 0;
    std::string first;
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j) {
            const Vertex p{f.left + (f.right - f.left) * i / steps, f.bottom + (f.top - f.bottom) * j / steps};
            int holding = 0;
            bool on_edge = false;
            for (const Sequence& field : fields) {
                on_edge = on_edge || distance_to_outline(p, field) <= kTolerance;
                holding += inside(p, field);
            }
            if (on_edge) continue;
            ++counted;
            if (holding == 1) continue;
            if (misplaced++ == 0)
                first = "(" + testing_support::text_of(p.a) + ", " + testing_support::text_of(p.b) + ") in " + std::to_string(holding) + " fields";
        }
    EXPECT_EQ(misplaced, 0) << "of " << counted << " points of the plot, first " << first;
    EXPECT_GT(counted, steps * steps / 2);
}

}  // namespace

TEST(OfficialTemplateBoundaries, EveryFieldAndLineIsAPublishedBoundary)
{
    QFile file(kPublished);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Record published = parse_json(file.readAll());

    const QStringList files = QDir(kTemplates).entryList({QStringLiteral("*.varonite_template")}, QDir::Files);
    ASSERT_EQ(files.size(), 13);
    int checked = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const Record* listing = record_find(published, name);
        ASSERT_NE(listing, nullptr) << "no published listing for the file";
        const CustomDiagramTemplate diagram_template = load_template(QDir(kTemplates).filePath(name));
        if (listing->is_object()) {
            expect_closed_by_published_lines(frame_closed_of(*listing), diagram_template);
            checked += static_cast<int>(diagram_template.geometry().polygons.size());
            continue;
        }
        const std::vector<Sequence> sequences = sequences_of(*listing);
        const CustomTemplateGeometry& geometry = diagram_template.geometry();
        for (const PolygonAnnotation& polygon : geometry.polygons) {
            const Sequence got = vertices_of(polygon.vertices);
            EXPECT_TRUE(is_published_field(got, sequences)) << "field " << polygon.id.toStdString() << ": " << text_of(got);
            ++checked;
        }
        for (const LineAnnotation& line : geometry.lines) {
            const Sequence got = vertices_of(line.points);
            EXPECT_TRUE(is_published_boundary(got, sequences)) << "line " << line.id.toStdString() << ": " << text_of(got);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// Analyses a geologist plots, in the series the diagram gives them: the rhyolites at
// 73-75 % SiO2 and 4.3 % K2O beyond the lines' published ends among them.
TEST(OfficialTemplateBoundaries, PeccerilloTaylorPutsEveryAnalysisInASeries)
{
    const CustomDiagramTemplate diagram_template =
        load_template(QDir(kTemplates).filePath(QStringLiteral("peccerillo_taylor_1976_sio2_k2o_v1.varonite_template")));
    struct Case {
        Vertex analysis;
        const char* field;
    };
    const Case cases[] = {
        {{74.0, 4.3}, "field-high-k-calc-alkaline-series"}, {{73.0, 4.3}, "field-high-k-calc-alkaline-series"},
        {{75.0, 4.3}, "field-high-k-calc-alkaline-series"}, {{77.0, 2.5}, "field-calc-alkaline-series"},
        {{76.0, 1.0}, "field-tholeiite-series"},            {{72.0, 6.0}, "field-shoshonite-series"},
        {{66.0, 4.8}, "field-shoshonite-series"},            {{46.0, 0.5}, "field-calc-alkaline-series"},
        {{46.0, 0.1}, "field-tholeiite-series"},            {{45.5, 3.0}, "field-shoshonite-series"},
        {{50.0, 1.0}, "field-calc-alkaline-series"},        {{60.0, 2.5}, "field-high-k-calc-alkaline-series"},
    };
    for (const Case& c : cases) {
        QStringList holding;
        for (const PolygonAnnotation& polygon : diagram_template.geometry().polygons)
            if (inside(c.analysis, vertices_of(polygon.vertices))) holding << polygon.id;
        EXPECT_EQ(holding.join(' ').toStdString(), c.field) << c.analysis.a << ", " << c.analysis.b;
    }
}
