/*
 * Exports REE and spider diagrams to SVG and PDF files, then reads the results back from disk as
 * text and as pixels. SVG pages are drawn by the external rsvg-convert program and PDF pages by
 * the shared writer checks, so the two formats can be compared pixel by pixel. A separate render
 * of the same diagram supplies the scene coordinates at which both pictures are sampled. The last
 * test covers exports that throw, which must leave the target and its folder as they were.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "diagrams/multielement_export.h"
#include "tests/diagrams/writer_checks.h"
#include "tests/support/gui_app.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace varonite {
namespace {

using testing_support::ensure_gui_application;

QByteArray read_all(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, just like an empty file, so a missing
    // export shows up below as a failed text search.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The SVG file as rsvg-convert draws it at its own size; a null image on failure.
QImage render_svg_file(const QString& path)
{
    QTemporaryDir out;
    QProcess process;
    process.start(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), out.filePath(QStringLiteral("page.png")), path});
    // waitForFinished returns false when the program cannot start or still runs after 60 seconds.
    // On success the image is loaded before the temporary folder is removed on return.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return QImage(out.filePath(QStringLiteral("page.png")));
}

std::vector<SamplePtr> ree_samples()
{
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 6; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("s%1").arg(i);
        s.name = s.sample_id;
        s.group = i % 2 ? QStringLiteral("Basalt") : QStringLiteral("Andesite");
        // Starts at 30 for the first sample and 180 for the sixth, then drops by a fifth per
        // element: 30, 24, 19.2. Using i + 1 keeps the values above zero, as the log axis needs.
        double value = 30.0 * (i + 1);
        for (const QString& element : REE_ELEMENTS) {
            s.chemistry.insert_or_assign(element, value);
            value *= 0.8;
        }
        samples.push_back(make_sample(std::move(s)));
    }
    return samples;
}

TEST(MultielementExport, DefaultDocumentsOfBothKinds)
{
    ensure_gui_application();
    QTemporaryDir dir;
    const QString svg = dir.filePath("ree.svg");
    const QString pdf = dir.filePath("spider.pdf");
    export_ree_svg(svg);
    export_spider_pdf(pdf);
    writer_checks::expect_valid_svg_file(svg);
    writer_checks::expect_valid_pdf_file(pdf);
    const QByteArray text = read_all(svg);
    EXPECT_TRUE(text.contains("data-figure-width-cm=\"12\""));
    EXPECT_TRUE(text.contains("data-figure-height-cm=\"9.2\""));
    EXPECT_TRUE(text.contains("Sample / C1 chondrite"));
    // The page is the figure size times 72: 12 x 72 = 864 and 9.2 x 72 = 662.4.
    EXPECT_TRUE(read_all(pdf).contains("/MediaBox [0 0 864 662.4]"));

    // The spider's selection reaches the renderer: two slots, Nb then La.
    const QString chosen = dir.filePath("chosen.svg");
    export_spider_svg(chosen, {.config = std::make_shared<SpiderConfig>(SPIDER_DEFAULT_ELEMENT_ORDER,
                                                                         QStringList{"La", "Nb"})});
    const QByteArray chosen_text = read_all(chosen);
    // The angle brackets match a complete label, not letters inside other text. indexOf gives -1
    // when nothing is found, so nb is checked against 0 before la is compared with it.
    const auto nb = chosen_text.indexOf(">Nb<");
    const auto la = chosen_text.indexOf(">La<");
    EXPECT_GE(nb, 0);
    EXPECT_GT(la, nb);
    EXPECT_FALSE(chosen_text.contains(">Rb<"));
}

TEST(MultielementExport, CurrentViewSvgIsSizedByTheVisibleRectangle)
{
    ensure_gui_application();
    QTemporaryDir dir;
    const QString svg = dir.filePath("view.svg");
    export_ree_svg(svg, {.view_box = std::array<double, 4>{100, 50, 400, 300},
                         .svg_width = 400.0,
                         .svg_height = 300.0,
                         .view_scale = 2.0,
                         .scale_text_for_view = true});
    writer_checks::expect_valid_svg_file(svg);
    const QByteArray text = read_all(svg);
    EXPECT_TRUE(text.contains("viewBox=\"100 50 400 300\""));
    EXPECT_TRUE(text.contains("width=\"400px\""));
    EXPECT_TRUE(text.contains("height=\"300px\""));
    const QImage image = render_svg_file(svg);
    EXPECT_EQ(image.size(), QSize(400, 300));
}

TEST(MultielementExport, SvgAndPdfDrawTheSamePicture)
{
    ensure_gui_application();
    QTemporaryDir dir;
    const auto samples = ree_samples();
    Diagram diagram(DiagramFields{.id = "ree-main", .diagram_type = REE_CHONDRITE_TYPE});
    diagram.diagram_style().show_legend = true;
    const QString svg = dir.filePath("ree.svg");
    const QString pdf = dir.filePath("ree.pdf");
    export_ree_svg(svg, {.diagram = &diagram, .samples = samples});
    export_ree_pdf(pdf, {.diagram = &diagram, .samples = samples});
    const QImage from_svg = render_svg_file(svg).convertToFormat(QImage::Format_RGB32);
    const QImage from_pdf = writer_checks::render_pdf_page(read_all(pdf)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(from_svg.isNull());
    ASSERT_FALSE(from_pdf.isNull());
    ASSERT_EQ(from_svg.size(), from_pdf.size());
    // Scene coordinates serve as pixel coordinates below, which relies on both pictures having one
    // pixel per scene unit.
    const RenderedMultielementDiagram rendered = render_ree_diagram(diagram, {.samples = samples});
    // The bottom-left corner of the frame is drawn dark in both.
    const QPoint corner(static_cast<int>(rendered.plot_area.left), static_cast<int>(rendered.plot_area.bottom));
    EXPECT_LT(qGray(from_svg.pixel(corner)), 128);
    EXPECT_LT(qGray(from_pdf.pixel(corner)), 128);
    // Apart from anti-aliasing and glyph shapes the two pictures agree.
    int differing = 0;
    for (int y = 0; y < from_svg.height(); ++y)
        for (int x = 0; x < from_svg.width(); ++x) {
            const QColor a = from_svg.pixelColor(x, y);
            const QColor b = from_pdf.pixelColor(x, y);
            // The three channel differences add up to at most 765. A shift of 60 in each gives 180
            // and passes, while black against white gives 765 and counts.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 192)
                ++differing;
        }
    EXPECT_LT(differing, from_svg.width() * from_svg.height() / 50);
    // Every sample's first marker is painted in both.
    int painted = 0;
    for (std::size_t i = 0; i < rendered.sample_markers.size(); ++i) {
        const Point position = rendered.sample_markers.position(i);
        const QPoint at(qRound(position.x), qRound(position.y));
        if (qGray(from_svg.pixel(at)) < 230 && qGray(from_pdf.pixel(at)) < 230) ++painted;
    }
    // The loop above visits every marker: six samples with 14 elements make 84.
    EXPECT_EQ(painted, 6 * 14);
}

TEST(MultielementExport, FailuresLeaveTheOldFileIntact)
{
    ensure_gui_application();
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.svg");
    {
        // The inner block closes the file, which flushes the text to disk before the exports run.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    MultielementStyle style;
    style.auto_y_range = false;
    style.y_min = 10;
    style.y_max = 1;
    EXPECT_THROW(export_ree_svg(path, {.style = style}), InvalidValueError);
    EXPECT_THROW(export_spider_pdf(path, {.style = style}), InvalidValueError);
    EXPECT_EQ(read_all(path), "old");
    EXPECT_ANY_THROW(export_ree_pdf(dir.filePath("missing/x.pdf")));
    // A partly written or temporary file left by one of the failed exports would be listed here
    // beside keep.svg.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.svg"});
}

}  // namespace
}  // namespace varonite
