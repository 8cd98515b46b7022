/*
 * Checks the AFM exports by the files they leave on disk, not by their return values. A test
 * writes into its own temporary folder, reads the bytes back and looks for fixed strings; the
 * picture test also turns the SVG and the PDF into grayscale images and compares them pixel by
 * pixel. That comparison needs both images at the same size, so the steps run in order: write,
 * validate, render the PDF page, then render the SVG at the page's width. The last two tests cover
 * refused writes, where the message and the untouched folder matter.
 */
#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "core/interface_text.h"
#include "diagrams/afm_vector_export.h"
#include "tests/diagrams/writer_checks.h"
#include "tests/support/gui_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

using namespace varonite;

namespace {

// The alkali share is split 60 to 40, so Na2O + K2O adds up to a again: a = 3 gives 1.8 and 1.2.
// The angle brackets in the name are there for the markup check on the SVG.
SamplePtr afm_sample(const QString& id, double a, double f, double m, const QString& group)
{
    Sample s;
    s.sample_id = id;
    s.name = "Sample <" + id + ">";
    s.group = group;
    s.chemistry.insert_or_assign("Na2O", a * 0.6);
    s.chemistry.insert_or_assign("K2O", a * 0.4);
    s.chemistry.insert_or_assign("FeO", f);
    s.chemistry.insert_or_assign("MgO", m);
    return make_sample(std::move(s));
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Needs rsvg-convert on the path. A program that does not start, runs past 30 seconds or exits
// with an error gives a null image, which the caller must test for. The PNG is put beside the SVG,
// so it goes away with the temporary folder.
QImage svg_picture(const QString& path, int width)
{
    const QString png = path + ".png";
    QProcess process;
    process.start("rsvg-convert", {"-w", QString::number(width), "-b", "white", "-o", png, path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QImage(png).convertToFormat(QImage::Format_Grayscale8);
}

// Share of the inked pixels that are inked in one picture only, compared at a quarter
// of the size so that antialiasing and glyph hinting do not count.
double mismatch(const QImage& full_a, const QImage& full_b)
{
    const QImage a = full_a.scaled(full_a.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b = full_b.scaled(full_b.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    int dark = 0;
    // The loop runs over the size of the first picture and reads the second at the same
    // coordinates, so the two must be equally large.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool da = qGray(a.pixel(x, y)) < 200;
            const bool db = qGray(b.pixel(x, y)) < 200;
            dark += da || db;
            differing += da != db;
        }
    // With 100 pixels inked in either picture and 15 of them in one only, the result is 0.15. Two
    // pictures without ink give 1.0, so a blank rendering cannot pass as a match, and nothing is
    // divided by zero.
    return dark == 0 ? 1.0 : static_cast<double>(differing) / dark;
}

}  // namespace

TEST(AfmExport, FallbackDiagramAndGivenDiagram)
{
    const auto made = afm_export_diagram(nullptr);
    EXPECT_EQ(made->id, "afm-export");
    EXPECT_EQ(made->diagram_type, "AFM");
    EXPECT_EQ(made->diagram_style().axis_title_font_size, 16.0);
    Diagram own(DiagramFields{.id = "own", .diagram_type = "AFM"});
    own.diagram_style().axis_title_font_size = 22.0;
    // The address is compared, so a copy would fail. The returned pointer is gone after this
    // statement while own, a local object, is still read below; the pointer must therefore not
    // delete it.
    EXPECT_EQ(afm_export_diagram(&own).get(), &own);
    EXPECT_EQ(own.diagram_style().axis_title_font_size, 22.0);
}

TEST(AfmExport, SvgAndPdfPassRealReadersAndMatchAsPictures)
{
    testing_support::ensure_gui_application();
    QTemporaryDir dir;
    const std::vector<SamplePtr> samples{afm_sample("a", 3, 10, 5, "Lavas"), afm_sample("b", 6, 4, 2, "Dykes"),
                                         afm_sample("c", 1, 6, 8, "Lavas")};
    const QString svg_path = dir.filePath("afm.svg");
    const QString pdf_path = dir.filePath("afm.pdf");
    export_afm_svg(svg_path, {.samples = samples});
    export_afm_pdf(pdf_path, {.samples = samples});
    writer_checks::expect_valid_svg_file(svg_path);
    writer_checks::expect_valid_pdf_file(pdf_path);

    const QByteArray svg = read_all(svg_path);
    EXPECT_TRUE(svg.contains("width=\"864px\""));
    EXPECT_TRUE(svg.contains("Tholeiitic"));
    EXPECT_FALSE(svg.contains("Sample <a>"));  // names never leak as markup
    const QByteArray pdf = read_all(pdf_path);
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 864 662.4]"));

    const QImage page = writer_checks::render_pdf_page(pdf).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(page.isNull());
    // Rendering at the page's width brings both pictures to one scale, which the size check below
    // confirms before any pixel is compared.
    const QImage picture = svg_picture(svg_path, page.width());
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.size(), page.size());
    // The triangle's lower-left corner is drawn in both.
    EXPECT_LT(qGray(page.pixel(113, 608)), 128);
    // The corner lies at (112.32, 609.408) in figure units, so this pixel is right beside it when
    // one unit is one pixel.
    EXPECT_LT(qGray(picture.pixel(113, 608)), 128);
    // Same picture apart from antialiasing and glyph rendering.
    EXPECT_LT(mismatch(page, picture), 0.2);
    // The measure does tell pictures apart: an empty triangle is far from this one.
    QImage blank(page.size(), QImage::Format_Grayscale8);
    // A QImage made from a size alone holds uninitialized pixels. Once it is white, each dark
    // pixel of the page counts as differing, which makes the share 1.
    blank.fill(Qt::white);
    EXPECT_GT(mismatch(page, blank), 0.9);
}

TEST(AfmExport, CurrentViewBoxAndSizeAndNoSelection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("view.svg");
    // The box keeps its own units while the size sets the pixels: 300 by 200 units shown at 600 by
    // 400 is a factor of two.
    export_afm_svg(path, {.view_box = std::array<double, 4>{100.0, 50.0, 300.0, 200.0},
                          .svg_width = 600.0,
                          .svg_height = 400.0,
                          .view_scale = 2.0,
                          .scale_text_for_view = true});
    const QByteArray svg = read_all(path);
    EXPECT_TRUE(svg.contains("viewBox=\"100 50 300 200\""));
    EXPECT_TRUE(svg.contains("width=\"600px\""));
    EXPECT_TRUE(svg.contains("height=\"400px\""));
    writer_checks::expect_valid_svg_file(path);
}

TEST(AfmExport, FailedWriteRaises)
{
    QTemporaryDir dir;
    EXPECT_ANY_THROW(export_afm_svg(dir.filePath("missing/folder/afm.svg")));
    EXPECT_ANY_THROW(export_afm_pdf(dir.filePath("missing/folder/afm.pdf")));
}

// An export goes only into a folder that is there. The refusal names the file that
// stands where a folder of the path should be, or the folder that is missing, and
// says what to do, in either language; no folder is made and no file is left.
TEST(AfmExport, RefusalNamesWhatStandsInTheWayAndWhatToDo)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("b1"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Only OsError is turned into text. Any other exception escapes and fails the test, and a
    // write that goes through yields a string that matches neither expected message.
    const auto refusal = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const OsError& error) {
            return error.message();
        }
        return QStringLiteral("no refusal");
    };
    const QString file = QDir::toNativeSeparators(dir.filePath("b1"));
    // The message has to name b1, the part of the path that is a file, and not b2 below it.
    const QString under_file = refusal([&] { export_afm_svg(dir.filePath("b1/b2/afm.svg")); });
    EXPECT_EQ(under_file, "Nothing can be saved in " + file + ": it is a file, not a folder. Save to another folder.");
    EXPECT_EQ(translate_text(under_file, u"es"),
              QString::fromUtf8("No se puede guardar nada en ") + file +
                  QString::fromUtf8(": es un archivo, no una carpeta. Guarde en otra carpeta."));
    // Neither gone nor deeper exists; the message gives the whole folder the file was meant for,
    // not the first missing part.
    const QString folder = QDir::toNativeSeparators(dir.filePath("gone/deeper"));
    const QString missing = refusal([&] { export_afm_pdf(dir.filePath("gone/deeper/afm.pdf")); });
    EXPECT_EQ(missing, "The folder " + folder + " is not there (was it moved or deleted?). Save to another folder.");
    EXPECT_EQ(translate_text(missing, u"es"),
              QString::fromUtf8("La carpeta ") + folder +
                  QString::fromUtf8(" no existe (¿se movió o se eliminó?). Guarde en otra carpeta."));
    // Translating back must restore the English text exactly, with the path inside it unchanged.
    EXPECT_EQ(translate_text(translate_text(missing, u"es"), u"en"), missing);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone")));
    // Hidden entries are listed too, so a leftover temporary file with a dot name would also show
    // up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"b1"});
}
