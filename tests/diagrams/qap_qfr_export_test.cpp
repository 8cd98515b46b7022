/*
 * Writes QAP and QFR diagrams as SVG and PDF into temporary folders, then reads the files back.
 * Validity helpers check each format, byte searches check details of the SVG text, and a picture
 * comparison checks that the two formats show the same drawing. For that comparison the PDF page
 * is rendered first, because its pixel width sets the width at which the SVG is drawn. The SVG
 * side runs the external program rsvg-convert, so the picture test fails where that program cannot
 * be started.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "diagrams/qap_vector_export.h"
#include "diagrams/qfr_vector_export.h"
#include "tests/diagrams/writer_checks.h"
#include "tests/support/gui_app.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using namespace varonite;

namespace {

SamplePtr mineral_sample(const QString& id, std::initializer_list<std::pair<const char*, double>> values)
{
    Sample s;
    s.sample_id = id;
    s.name = "Sample <" + id + ">";
    // A key listed twice keeps its last value.
    for (const auto& kv : values) s.chemistry.insert_or_assign(QString::fromLatin1(kv.first), kv.second);
    return make_sample(std::move(s));
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    // An unreadable file gives the same empty array as an empty one, so the searches for expected
    // text fail on it.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QImage svg_picture(const QString& path, int width)
{
    const QString png = path + ".png";
    QProcess process;
    process.start("rsvg-convert", {"-w", QString::number(width), "-b", "white", "-o", png, path});
    // A program that does not start, runs past 30 seconds or exits with an error gives a null
    // image, which the caller tests for.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QImage(png).convertToFormat(QImage::Format_Grayscale8);
}

// Share of inked pixels inked in one picture only, at a quarter of the size so that
// antialiasing and glyph hinting do not count.
double mismatch(const QImage& full_a, const QImage& full_b)
{
    const QImage a = full_a.scaled(full_a.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b = full_b.scaled(full_b.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    int dark = 0;
    // Both pictures are walked with the bounds of the first, so callers must pass pictures of
    // equal size.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool da = qGray(a.pixel(x, y)) < 200;
            const bool db = qGray(b.pixel(x, y)) < 200;
            dark += da || db;
            differing += da != db;
        }
    // With 200 pixels dark in either picture and 50 of them dark in only one, the result is 0.25.
    // Two blank pictures give 1.0, so a pair of empty exports cannot pass as a match.
    return dark == 0 ? 1.0 : static_cast<double>(differing) / dark;
}

void expect_svg_matches_pdf(const QString& svg_path, const QString& pdf_path)
{
    const QImage page = writer_checks::render_pdf_page(read_all(pdf_path)).convertToFormat(QImage::Format_Grayscale8);
    // A fatal assertion leaves only this helper; the calling test carries on with its next
    // statement.
    ASSERT_FALSE(page.isNull());
    const QImage picture = svg_picture(svg_path, page.width());
    ASSERT_FALSE(picture.isNull());
    // Only the width was requested, so this also checks that both files have the same proportions.
    ASSERT_EQ(picture.size(), page.size());
    // These diagrams are dense with multi-line labels, which the two writers align
    // slightly differently; the outlines, boundaries and markers coincide.
    EXPECT_LT(mismatch(page, picture), 0.4);
    QImage blank(page.size(), QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    // Against white every dark pixel differs, giving 1.0; this shows that the measure does reject
    // a missing drawing.
    EXPECT_GT(mismatch(page, blank), 0.9);
}

}  // namespace

TEST(QapQfrExport, FallbackDiagrams)
{
    const auto qap = qap_export_diagram(nullptr);
    EXPECT_EQ(qap->id, "qap-export");
    EXPECT_EQ(qap->diagram_type, QAP_DIAGRAM_TYPE);
    EXPECT_EQ(qap->diagram_style().axis_title_font_size, 16.0);
    const auto qfr = qfr_export_diagram(nullptr);
    EXPECT_EQ(qfr->id, "qfr-export");
    EXPECT_EQ(qfr->diagram_type, QFR_DIAGRAM_TYPE);
    EXPECT_EQ(qfr->diagram_style().axis_title_font_size, 12.0);
    Diagram own(DiagramFields{.id = "own", .diagram_type = QAP_DIAGRAM_TYPE});
    own.diagram_style().axis_title_font_size = 22.0;
    // The returned handle ends with this statement, yet the diagram lives on the stack and is read
    // next, so the handle must not delete it.
    EXPECT_EQ(qap_export_diagram(&own).get(), &own);
    EXPECT_EQ(own.diagram_style().axis_title_font_size, 22.0);
}

TEST(QapQfrExport, SvgAndPdfPassRealReadersAndMatchAsPictures)
{
    testing_support::ensure_gui_application();
    QTemporaryDir dir;
    const std::vector<SamplePtr> qap_samples{mineral_sample("a", {{"Q", 30}, {"A", 30}, {"P", 40}}),
                                             mineral_sample("b", {{"Q", 0}, {"A", 50}, {"P", 20}, {"F", 30}})};
    export_qap_svg(dir.filePath("qap.svg"), {.samples = qap_samples});
    export_qap_pdf(dir.filePath("qap.pdf"), {.samples = qap_samples});
    writer_checks::expect_valid_svg_file(dir.filePath("qap.svg"));
    writer_checks::expect_valid_pdf_file(dir.filePath("qap.pdf"));
    const QByteArray qap_svg = read_all(dir.filePath("qap.svg"));
    EXPECT_TRUE(qap_svg.contains("Monzogranite"));
    // The angle brackets in the sample names would break the XML if written unescaped.
    EXPECT_FALSE(qap_svg.contains("Sample <a>"));
    // The key keeps the double blank after each field number when the SVG is read.
    const qsizetype key = qap_svg.indexOf("1  Alkali-feldspar");
    ASSERT_GE(key, 0);
    // Searching backwards from the key finds the text element that opens nearest before it; the
    // slice between the two holds its attributes.
    const qsizetype tag = qap_svg.lastIndexOf("<text", key);
    EXPECT_TRUE(qap_svg.mid(tag, key - tag).contains("xml:space=\"preserve\""));
    expect_svg_matches_pdf(dir.filePath("qap.svg"), dir.filePath("qap.pdf"));

    const QfrConfig automatic{PETTIJOHN_1975, PETTIJOHN_AUTO};
    const std::vector<SamplePtr> qfr_samples{
        mineral_sample("s", {{"Q", 60}, {"Fsp", 30}, {"R", 10}, {"Matrix", 5}}),
        mineral_sample("w", {{"Q", 40}, {"Fsp", 20}, {"R", 40}, {"Matrix", 30}})};
    export_qfr_svg(dir.filePath("qfr.svg"), {.config = &automatic, .samples = qfr_samples});
    export_qfr_pdf(dir.filePath("qfr.pdf"), {.config = &automatic, .samples = qfr_samples});
    writer_checks::expect_valid_svg_file(dir.filePath("qfr.svg"));
    writer_checks::expect_valid_pdf_file(dir.filePath("qfr.pdf"));
    EXPECT_TRUE(read_all(dir.filePath("qfr.svg")).contains("Wackes"));
    expect_svg_matches_pdf(dir.filePath("qfr.svg"), dir.filePath("qfr.pdf"));
}

TEST(QapQfrExport, CurrentViewAndFailedWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("view.svg");
    // A 300 by 200 view shown at 600 by 400 is magnified twice, in step with the view scale of 2.
    export_qfr_svg(path, {.view_box = std::array<double, 4>{100.0, 50.0, 300.0, 200.0},
                          .svg_width = 600.0,
                          .svg_height = 400.0,
                          .view_scale = 2.0,
                          .scale_text_for_view = true});
    const QByteArray svg = read_all(path);
    EXPECT_TRUE(svg.contains("viewBox=\"100 50 300 200\""));
    EXPECT_TRUE(svg.contains("width=\"600px\""));
    writer_checks::expect_valid_svg_file(path);
    // The parent folders do not exist, so the file cannot be created, and each exporter has to
    // report that by throwing.
    EXPECT_ANY_THROW(export_qap_svg(dir.filePath("missing/folder/qap.svg")));
    EXPECT_ANY_THROW(export_qap_pdf(dir.filePath("missing/folder/qap.pdf")));
    EXPECT_ANY_THROW(export_qfr_svg(dir.filePath("missing/folder/qfr.svg")));
    EXPECT_ANY_THROW(export_qfr_pdf(dir.filePath("missing/folder/qfr.pdf")));
}
