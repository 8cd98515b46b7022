// The boundaries of the official template files, vertex by vertex, against the
// published coordinates kept in tests/fixtures/reference: every field polygon of a file
// is one published field (any starting vertex, either direction), and every boundary
// line is one published boundary or a run of consecutive vertices of one.

#include "core/diagram/annotations.h"
#include "core/json_io.h"
#include "core/record.h"
#include "custom_templates/model.h"
#include "custom_templates/template_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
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
    for (const Vertex& v : s) out += "(" + std::to_string(v.a) + ", " + std::to_string(v.b) + ") ";
    return out;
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
        std::vector<Sequence> sequences;
        for (const Record& row : *listing) {
            Sequence s;
            for (const Record& vertex : row) s.push_back(stored_form(vertex));
            sequences.push_back(std::move(s));
        }

        const CustomDiagramTemplate diagram_template = load_template(QDir(kTemplates).filePath(name));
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
