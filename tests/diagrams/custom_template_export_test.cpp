// Every official template and two user templates (logarithmic axes; skewed axes
// over a guide image) render with samples and export to SVG and PDF files that real
// readers accept and that draw the same picture.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "custom_templates/template_file.h"
#include "diagrams/custom_template_vector_export.h"
#include "tests/diagrams/custom_template_test_support.h"
#include "tests/diagrams/writer_checks.h"
#include "tests/support/gui_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using namespace varonite;
using namespace varonite::custom_template_testing;

namespace {

// The macro must expand to a string literal, since it is joined to the path at compile time; the
// templates are read from the source tree, not from a build folder.
const QString kOfficialTemplates = QStringLiteral(VARONITE_SOURCE_DIR "/custom_templates/official_templates");

// The sample named "empty" holds no values, so no template can plot it. The tests below rely on
// the total of four and on three samples having Zr and Y.
std::vector<SamplePtr> rock_samples()
{
    return {
        sample("basalt", {{"SiO2", 49}, {"K2O", 0.6}, {"Na2O", 2.8}, {"Ta", 0.8}, {"Yb", 2.5}, {"Th", 1.5},
                          {"La", 12}, {"Nb", 12}, {"Y", 28}, {"Sr", 320}, {"Zr", 110}, {"Ti", 9000}, {"Hf", 2.8}},
               "Lavas"),
        sample("andesite", {{"SiO2", 60}, {"K2O", 2.2}, {"Na2O", 3.6}, {"Ta", 0.5}, {"Yb", 1.8}, {"Th", 6},
                            {"La", 25}, {"Nb", 6}, {"Y", 20}, {"Sr", 500}, {"Zr", 160}, {"Ti", 4500}, {"Hf", 4}},
               "Dykes"),
        sample("rhyolite", {{"SiO2", 74}, {"K2O", 4.5}, {"Na2O", 3.9}, {"Ta", 1.5}, {"Yb", 3.5}, {"Th", 15},
                            {"La", 35}, {"Nb", 15}, {"Y", 35}, {"Sr", 80}, {"Zr", 220}, {"Ti", 1200}, {"Hf", 6}},
               "Lavas"),
        sample("empty", {}),
    };
}

// Rasterises through the external rsvg-convert program and leaves the PNG beside the SVG. A
// missing program, a timeout of 30 seconds or a non-zero exit gives a null image, which the caller
// must test for.
QImage svg_picture(const QString& path, int width)
{
    const QString png = path + ".png";
    QProcess process;
    process.start("rsvg-convert", {"-w", QString::number(width), "-b", "white", "-o", png, path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QImage(png).convertToFormat(QImage::Format_Grayscale8);
}

// A file that cannot be opened reads as empty, so callers that expect content fail on a missing
// file too.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Share of the inked pixels that are inked in one picture only, at a quarter of the
// size, a pixel counting as matched when the other picture has ink next to it: thin
// line work then shows no difference for antialiasing or a half-pixel shift.
double mismatch(const QImage& full_a, const QImage& full_b)
{
    // The loops below walk the size of the first picture and read the second at the same
    // coordinates, so both must have the same size. Null pictures leave nothing to walk and end in
    // the result 1.0.
    const QImage a = full_a.scaled(full_a.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b = full_b.scaled(full_b.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Pale fills do not count as ink: the limit is a grey value of 200 out of 255.
    auto inked = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 200; };
    // Looks at the pixel itself and its eight neighbours; the bounds test keeps pixel() inside the
    // picture along the edges.
    auto inked_near = [&](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = x + dx;
                const int py = y + dy;
                if (px >= 0 && py >= 0 && px < image.width() && py < image.height() && inked(image, px, py)) return true;
            }
        return false;
    };
    int differing = 0;
    int dark = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool da = inked(a, x, y);
            const bool db = inked(b, x, y);
            // A pixel inked in either picture counts once here. One inked in both is its own match
            // and never differs, so the share stays between 0 and 1.
            dark += da || db;
            differing += (da && !inked_near(b, x, y)) || (db && !inked_near(a, x, y));
        }
    // Two blank pictures count as a complete mismatch, which avoids a division by zero and keeps
    // an export that draws nothing from passing. With 1000 inked pixels and 150 unmatched the
    // result is 0.15.
    return dark == 0 ? 1.0 : static_cast<double>(differing) / dark;
}

// The mismatch starts at its worst value and keeps it when the pictures cannot be compared, so a
// failed rasterisation also fails the callers' upper limit.
struct Exported {
    RenderedCustomTemplateDiagram rendered;
    double mismatch = 1.0;
};

Exported export_and_compare(const QString& folder, const QString& name, const CustomDiagramTemplate& t,
                            const CustomTemplateStyle& style, const std::vector<SamplePtr>& samples,
                            const std::optional<CustomTemplateConfig>& config = std::nullopt)
{
    const Diagram diagram = template_diagram();
    const QString svg_path = folder + "/" + name + ".svg";
    const QString pdf_path = folder + "/" + name + ".pdf";
    // The options point to the local diagram and the caller's template, so both must outlive the
    // two export calls.
    const CustomTemplateExportOptions options{
        .diagram = &diagram, .diagram_template = &t, .style = style, .config = config, .samples = samples};
    export_custom_template_svg(svg_path, options);
    export_custom_template_pdf(pdf_path, options);
    writer_checks::expect_valid_svg_file(svg_path);
    writer_checks::expect_valid_pdf_file(pdf_path);
    // Rendered in memory from the same inputs as the files, so that callers can count items
    // without parsing SVG or PDF.
    Exported out{render_custom_template_diagram(diagram, t, {.style = style, .samples = samples, .config = config})};
    const QImage page = writer_checks::render_pdf_page(read_all(pdf_path)).convertToFormat(QImage::Format_Grayscale8);
    // Only the width is taken from the PDF page. The size comparison that follows therefore also
    // requires the height of the SVG picture to agree.
    const QImage picture = svg_picture(svg_path, page.width());
    if (!page.isNull() && !picture.isNull() && page.size() == picture.size()) out.mismatch = mismatch(page, picture);
    return out;
}

TEST(CustomTemplateExport, EveryOfficialTemplateRendersAndExports)
{
    testing_support::ensure_gui_application();
    QTemporaryDir dir;
    const QStringList files = QDir(kOfficialTemplates).entryList({"*.varonite_template"}, QDir::Files, QDir::Name);
    // A missing folder gives an empty list, which would skip the loop without a failure inside it.
    // Adding or removing an official template means changing this number.
    ASSERT_EQ(files.size(), 13);
    const auto samples = rock_samples();
    int plotted = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const CustomDiagramTemplate t = load_template(kOfficialTemplates + "/" + file);
        const Exported result = export_and_compare(dir.path(), QFileInfo(file).baseName(), t, {}, samples);
        EXPECT_LT(result.mismatch, 0.2);
        const auto& r = result.rendered;
        plotted += static_cast<int>(of_kind(r.points, "sample").size());
        // A sample is either plotted or counted once as omitted, however many reasons it has:
        // three markers and the one empty sample make 4.
        EXPECT_EQ(r.omission_summary.total_omitted + static_cast<int>(of_kind(r.points, "sample").size()), 4);
        // A polygon with a vertex outside the frame is dropped whole, so this also demands that at
        // least one polygon of a template that has some survives.
        EXPECT_EQ(r.polygons.empty(), t.geometry().polygons.empty());
        if (file.startsWith("wilson")) {
            EXPECT_EQ(of_kind(r.polylines, "custom_template_scientific_overlay").size(), 4u);
            EXPECT_EQ(of_kind(r.texts, "custom_template_schematic_text").size(), 6u);
        }
    }
    // The sum checked in the loop would hold with nothing plotted (0 + 4), so this asks for more
    // than one marker per template on average.
    EXPECT_GT(plotted, 13);
}

TEST(CustomTemplateExport, UserTemplatesWithLogAndSkewedAxes)
{
    testing_support::ensure_gui_application();
    QTemporaryDir dir;
    const auto samples = rock_samples();

    auto log = CustomDiagramTemplate::create({.name = QStringLiteral("log")});
    // On the log scale Zr 100 lies halfway between 10 and 1000, at x 480 in the template's own
    // scene. The y axis runs from 700 up to 60 because scene y grows downwards.
    log.x_axis = axis("Zr", 10, 1000, {80, 700}, {880, 700}, CustomAxisScale::LOG);
    log.y_axis = axis("Zr/Y", 1, 20, {80, 700}, {80, 60}, CustomAxisScale::LOG);
    log.template_geometry->polygons.emplace_back(PolygonAnnotationFields{.vertices = pts({{20, 2}, {500, 2}, {500, 15}})});
    // The two middle points are the control points of the curve. Its end at Zr 2000 lies beyond
    // the axis maximum of 1000, so the curve has to be cut at the frame.
    log.template_geometry->lines.emplace_back(LineAnnotationFields{
        .points = pts({{10, 1}, {30, 5}, {200, 8}, {2000, 19}}), .path_kind = "cubic_bezier"});
    log.template_geometry->texts.emplace_back(TextAnnotationFields{.text = "MORB", .x = 100, .y = 3});
    const Exported log_result = export_and_compare(dir.path(), "log", log, {}, samples);
    EXPECT_LT(log_result.mismatch, 0.2);
    // Zr/Y is about 3.9, 8 and 6.3 for the three rocks, all within 1 to 20; the empty sample has
    // no ratio.
    EXPECT_EQ(of_kind(log_result.rendered.points, "sample").size(), 3u);

    // A guide raster under skewed axes: the image is drawn in both files.
    QImage guide(400, 300, QImage::Format_RGB32);
    // This colour has a grey value of about 218, above the ink limit of 200 in mismatch(). The
    // comparison is therefore blind to the raster, and the image checks below have to prove that
    // it is there.
    guide.fill(QColor(200, 220, 255));
    const QString guide_path = dir.filePath("guide.png");
    ASSERT_TRUE(guide.save(guide_path));
    auto skewed = CustomDiagramTemplate::create({.name = QStringLiteral("skewed"), .source_image_path = guide_path,
                                                 .source_image_size = ImagePixelSize{400, 300}});
    // The x axis sinks 20 pixels over 320 and the y axis leans 20 to the right over 230, so
    // neither is parallel to an edge of the image. Both start at the same point.
    skewed.x_axis = axis("SiO2", 40, 80, {40, 260}, {360, 280});
    skewed.y_axis = axis("K2O", 0, 6, {40, 260}, {60, 30});
    // The last point, SiO2 90, lies past the axis maximum of 80, so the line is cut before its
    // tip.
    skewed.template_geometry->lines.emplace_back(
        LineAnnotationFields{.points = pts({{45, 1}, {75, 5}, {90, 5}}), .arrow_head_size = 8.0});
    const Exported skewed_result = export_and_compare(dir.path(), "skewed", skewed, {}, samples);
    EXPECT_LT(skewed_result.mismatch, 0.2);
    ASSERT_EQ(skewed_result.rendered.images.size(), 1u);
    EXPECT_EQ(skewed_result.rendered.images[0].bounds, skewed_result.rendered.plot_area);
    // The raw bytes are searched, so this works only while the PDF keeps its image dictionary
    // uncompressed.
    EXPECT_TRUE(read_all(dir.filePath("skewed.pdf")).contains("/Image"));

    // The measure tells different pictures apart: the log diagram is far from the skewed one.
    const QImage log_page = writer_checks::render_pdf_page(read_all(dir.filePath("log.pdf")));
    const QImage skewed_page = writer_checks::render_pdf_page(read_all(dir.filePath("skewed.pdf")));
    // Reads the files written by the two exports above, so it must stay after them. The 0.3 lies
    // above the 0.2 allowed for matching pictures, which shows that the limit can separate right
    // from wrong.
    EXPECT_GT(mismatch(log_page.convertToFormat(QImage::Format_Grayscale8),
                       skewed_page.convertToFormat(QImage::Format_Grayscale8)),
              0.3);
}

TEST(CustomTemplateExport, RenderFailureLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.svg");
    {
        // The inner scope closes the file, so the old bytes are on disk before the exporters run.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    auto broken = square_template();
    // Without a y axis the rendering step throws, before there is a picture to write.
    broken.y_axis.reset();
    const Diagram diagram = template_diagram();
    EXPECT_THROW(export_custom_template_svg(path, {.diagram = &diagram, .diagram_template = &broken}),
                 CustomTemplateError);
    EXPECT_THROW(export_custom_template_pdf(path, {.diagram = &diagram, .diagram_template = &broken}),
                 CustomTemplateError);
    // Both exporters were given this path, so one check covers both. Opening the file for writing
    // before rendering would have emptied it.
    EXPECT_EQ(read_all(path), "old");
}

}  // namespace
