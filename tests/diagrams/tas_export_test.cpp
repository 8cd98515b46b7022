/*
 * Checks the SVG and PDF writers of the TAS diagram, both as documents in memory and as files
 * written to temporary directories. A test either renders a diagram first and passes the result to
 * the document functions, or calls the file exports with a path, a style and samples. Several SVG
 * checks address lines by index, so they rely on the writer's layout: declaration, root element,
 * background, then content. The PDF checks also turn the page into an image and probe single
 * pixels.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "diagrams/tas_export.h"
#include "tests/diagrams/writer_checks.h"
#include "tests/support/gui_app.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using namespace varonite;

namespace {

// The angle brackets around the id put markup characters into each sample name, so output that
// carries the name has to escape them to stay well-formed.
SamplePtr tas_sample(const QString& id, double sio2, double na2o, double k2o, const QString& group)
{
    Sample s;
    s.sample_id = id;
    s.name = "Sample <" + id + ">";
    s.group = group;
    s.chemistry.insert_or_assign("SiO2", sio2);
    s.chemistry.insert_or_assign("Na2O", na2o);
    s.chemistry.insert_or_assign("K2O", k2o);
    return make_sample(std::move(s));
}

// Five points in three groups. Total alkalis (Na2O + K2O) run from 3.3 for a to 9.0 for c and e.
std::vector<SamplePtr> small_set()
{
    return {tas_sample("a", 48, 2.5, 0.8, "Lavas"), tas_sample("b", 56, 4.0, 2.0, "Lavas"),
            tas_sample("c", 62, 5.5, 3.5, "Dykes"), tas_sample("d", 73, 4.0, 4.5, "Dykes"),
            tas_sample("e", 45, 6.0, 3.0, "Tuffs")};
}

// A file that cannot be opened gives an empty array instead of a test failure; a check against
// known content is what shows that the file is there.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Splitting keeps empty pieces, so a newline at the end of the text would add an empty last item
// and upset checks on the last line or the line count.
QList<QByteArray> lines_of(const QByteArray& text)
{
    return text.split('\n');
}

}  // namespace

TEST(TasExport, ExportDiagramDocument)
{
    const auto made = export_diagram(nullptr, std::nullopt, std::nullopt);
    EXPECT_EQ(made->id, "tas-export");
    EXPECT_EQ(made->diagram_type, "TAS");
    EXPECT_EQ(made->figure_width, 12.0);
    // Requested sizes are clamped: a width of 50 comes back as 40 and a height of 2 as 3.
    EXPECT_EQ(export_diagram(nullptr, 50.0, 2.0)->figure_width, 40.0);
    EXPECT_EQ(export_diagram(nullptr, 50.0, 2.0)->figure_height, 3.0);
    // A width given without a height is ignored, so the default of 12 stays.
    EXPECT_EQ(export_diagram(nullptr, 20.0, std::nullopt)->figure_width, 12.0);

    const Diagram own(DiagramFields{.id = "mine", .diagram_type = "TAS", .figure_width = 10.0});
    const auto used = export_diagram(&own, 30.0, 20.0);
    // The pointer itself is compared: a supplied diagram is passed through, not copied, and the
    // requested 30 by 20 does not touch its stored size.
    EXPECT_EQ(used.get(), &own);
    EXPECT_EQ(own.figure_width, 10.0);
}

TEST(TasExport, SvgDocumentStructureAndLayers)
{
    Diagram diagram(DiagramFields{.id = "d", .diagram_type = "TAS"});
    diagram.diagram_style().show_legend = true;
    diagram.diagram_style().legend_white_background = true;
    const auto samples = small_set();
    RenderedTasDiagram rendered = render_tas_diagram(diagram, {.samples = samples});
    // A translucent grid line keeps its opacity; hostile kinds and colours from a
    // stored style are escaped or replaced, never written into the markup raw.
    rendered.lines.front().opacity = 0.5;
    rendered.lines[1].kind = "grid\" onload=\"x";
    rendered.lines[2].color = "red\"/><script>";
    rendered.background_color = "#fff\"><script>";

    const QByteArray svg = tas_svg_document(rendered, diagram);
    EXPECT_FALSE(svg.endsWith('\n'));
    const auto lines = lines_of(svg);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_TRUE(lines[1].startsWith("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\""));
    // The default figure is 12 by 9.2, and 12 / 9.2 = 1.30435 at six significant digits.
    EXPECT_TRUE(lines[1].contains("data-figure-width-cm=\"12\" data-figure-height-cm=\"9.2\" data-aspect-ratio=\"1.30435\""));
    EXPECT_TRUE(lines[2].startsWith("<rect class=\"bg\" x=\"0\" y=\"0\""));
    EXPECT_EQ(lines.back(), "</svg>");
    // Rendered lines start right after the background, so index 3 is the front line whose opacity
    // was set to 0.5 above.
    EXPECT_TRUE(lines[3].startsWith("<line class=\"grid\""));
    EXPECT_TRUE(lines[3].contains("opacity=\"0.5\""));
    EXPECT_FALSE(svg.contains("<script"));
    // The search includes the opening quote: escaped text may still hold the bare word, but must
    // not form an attribute.
    EXPECT_FALSE(svg.contains("onload=\""));

    // Legend layer last: background polygon, frame lines, markers, labels.
    qsizetype first_legend = -1;
    // The first legend index is kept while the last plot index is overwritten on each hit, so last
    // below first means no plot element follows the start of the legend. The bg rectangle counts
    // as plot.
    qsizetype last_plot = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains("class=\"legend")) {
            if (first_legend < 0) first_legend = i;
        } else if (lines[i].contains("class=\"")) {
            last_plot = i;
        }
    }
    ASSERT_GT(first_legend, 0);
    EXPECT_LT(last_plot, first_legend);
    EXPECT_TRUE(lines[first_legend].startsWith("<polygon class=\"legend_background\""));

    writer_checks::expect_valid_svg(svg, "tas_small_set");
}

TEST(TasExport, ViewBoxAndSizes)
{
    const Diagram diagram(DiagramFields{.id = "d", .diagram_type = "TAS"});
    const RenderedTasDiagram rendered = render_tas_diagram(diagram);
    const auto root = [&](const QByteArray& svg) { return lines_of(svg)[1]; };
    // A view box changes the viewBox attribute and the background rectangle, while the pixel size
    // stays at 12 * 72 = 864 by 9.2 * 72 = 662.4.
    const QByteArray boxed = tas_svg_document(rendered, diagram, std::array<double, 4>{10, 20, 300, 200});
    EXPECT_TRUE(root(boxed).contains("width=\"864px\" height=\"662.4px\" viewBox=\"10 20 300 200\""));
    EXPECT_TRUE(lines_of(boxed)[2].startsWith("<rect class=\"bg\" x=\"10\" y=\"20\" width=\"300\" height=\"200\""));
    // An explicit width replaces the width alone; the height is not rescaled to keep the
    // proportions.
    EXPECT_TRUE(root(tas_svg_document(rendered, diagram, std::nullopt, 500.0)).contains("width=\"500px\" height=\"662.4px\""));
    EXPECT_THROW(tas_svg_document(rendered, diagram, std::array<double, 4>{0, 0, NAN, 1}), InvalidValueError);

    RenderedTasDiagram empty;
    empty.width = 10;
    empty.height = 10;
    // With nothing to draw, four lines remain: declaration, root, background and closing tag.
    EXPECT_EQ(lines_of(tas_svg_document(empty, diagram)).size(), 4);
}

TEST(TasExport, SvgAndPdfFilesOfASmallSampleSet)
{
    // Qt's font and text classes need a QGuiApplication, so it has to exist before the exports
    // run.
    testing_support::ensure_gui_application();
    QTemporaryDir dir;
    const auto samples = small_set();
    TasStyle style;
    style.show_irvine_baragar_line = true;
    const QString svg_path = dir.filePath("tas.svg");
    const QString pdf_path = dir.filePath("tas.pdf");
    export_tas_svg(svg_path, {.style = style, .samples = samples});
    export_tas_pdf(pdf_path, {.style = style, .samples = samples});
    writer_checks::expect_valid_svg_file(svg_path);
    writer_checks::expect_valid_pdf_file(pdf_path);

    const QByteArray pdf = read_all(pdf_path);
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4"));
    // The page is as large as the canvas, one PDF point per canvas unit, so canvas coordinates can
    // be used as pixel positions in the page image.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 864 662.4]"));
    const QImage page = writer_checks::render_pdf_page(pdf);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), 864);
    // Drawn, not blank: the axis line at the bottom-left corner of the plot is dark.
    EXPECT_LT(qGray(page.pixel(90, 582)), 128);
}

TEST(TasExport, TwoExportsOfOneDiagramAreByteIdentical)
{
    testing_support::ensure_gui_application();
    QTemporaryDir dir;
    const auto samples = small_set();
    // Only the file name differs between the two rounds, so a path, a random id or a creation time
    // inside a document could make the bytes differ.
    for (const char* name : {"a", "b"}) {
        export_tas_svg(dir.filePath(QString::fromLatin1(name) + ".svg"), {.samples = samples});
        export_tas_pdf(dir.filePath(QString::fromLatin1(name) + ".pdf"), {.samples = samples});
    }
    EXPECT_EQ(read_all(dir.filePath("a.svg")), read_all(dir.filePath("b.svg")));
    EXPECT_EQ(read_all(dir.filePath("a.pdf")), read_all(dir.filePath("b.pdf")));
}

TEST(TasExport, BackgroundColourReachesBothDocuments)
{
    testing_support::ensure_gui_application();
    Diagram diagram(DiagramFields{.id = "d", .diagram_type = "TAS"});
    diagram.diagram_style().background_color = "#ffe0e0";
    const RenderedTasDiagram rendered = render_tas_diagram(diagram);
    EXPECT_TRUE(lines_of(tas_svg_document(rendered, diagram))[2].contains("fill=\"#ffe0e0\""));
    // The page is painted like the screen and the SVG document, not left white.
    const QImage page = writer_checks::render_pdf_page(tas_pdf_document(rendered));
    ASSERT_FALSE(page.isNull());
    // Pixel (3, 3) lies in the outer margin. The colour #ffe0e0 has green 224, below the limit of
    // 240, where a white page would give 255.
    const QColor corner = page.pixelColor(3, 3);
    EXPECT_EQ(corner.red(), 255);
    EXPECT_LT(corner.green(), 240);
}

TEST(TasExport, FailuresLeaveTheOldFileIntact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.svg");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // The non-finite view box has to be rejected before the target is opened for writing,
    // otherwise "old" would already be gone.
    EXPECT_THROW(export_tas_svg(path, {.view_box = std::array<double, 4>{0, 0, INFINITY, 1}}), InvalidValueError);
    EXPECT_EQ(read_all(path), "old");
    TasStyle style;
    style.boundary_color = "not a colour";
    EXPECT_THROW(export_tas_pdf(path, {.style = style}), InvalidValueError);
    EXPECT_EQ(read_all(path), "old");
    EXPECT_THROW(export_tas_svg(dir.filePath("missing/x.svg")), OsError);
    // The listing also shows that none of the three failed exports left a temporary or partial
    // file beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.svg"});
}
