#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "diagrams/hydro_vector_export.h"
#include "diagrams/label_placement.h"
#include "tests/support/generated_analyses.h"
#include "tests/diagrams/writer_checks.h"
#include "tests/support/gui_app.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using namespace varonite;

namespace {

SamplePtr water(const QString& id, double sodium, double chloride)
{
    Sample s;
    s.sample_id = id;
    s.name = "Well <" + id + ">";
    s.chemistry = {{"Na", sodium}, {"Ca", 40.078}, {"Mg", 24.305}, {"Cl", chloride}, {"SO4", 96.06}, {"HCO3", 61.0168}};
    return make_sample(std::move(s));
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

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
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool da = qGray(a.pixel(x, y)) < 200;
            const bool db = qGray(b.pixel(x, y)) < 200;
            dark += da || db;
            differing += da != db;
        }
    return dark == 0 ? 1.0 : static_cast<double>(differing) / dark;
}

// Writes both files and checks them with real readers and against each other.
void expect_same_picture(const QString& svg_path, const QString& pdf_path)
{
    writer_checks::expect_valid_svg_file(svg_path);
    writer_checks::expect_valid_pdf_file(pdf_path);
    const QImage page = writer_checks::render_pdf_page(read_all(pdf_path)).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(page.isNull());
    const QImage picture = svg_picture(svg_path, page.width());
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.size(), page.size());
    EXPECT_LT(mismatch(page, picture), 0.2);
    QImage blank(page.size(), QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    EXPECT_GT(mismatch(page, blank), 0.9);
}

}  // namespace

TEST(HydroExport, FallbackDiagrams)
{
    const auto piper = hydro_export_diagram(nullptr, "piper-export", PIPER_DIAGRAM_TYPE);
    EXPECT_EQ(piper->id, "piper-export");
    EXPECT_EQ(piper->diagram_type, "PIPER_HYDROCHEMISTRY");
    EXPECT_EQ(piper->figure_width, 12.0);
    Diagram own(DiagramFields{.id = "own", .diagram_type = STIFF_DIAGRAM_TYPE, .figure_width = 16.0,
                              .figure_height = 13.5});
    EXPECT_EQ(hydro_export_diagram(&own, "x", STIFF_DIAGRAM_TYPE).get(), &own);
}

TEST(HydroExport, PiperSvgAndPdfMatchAsPictures)
{
    testing_support::ensure_gui_application();
    QTemporaryDir dir;
    const std::vector<SamplePtr> samples{water("a", 22.99, 35.45), water("b", 80.0, 120.0), water("c", 5.0, 10.0)};
    PiperConfig config;
    config.show_projection_lines = true;
    const QString svg = dir.filePath("piper.svg");
    const QString pdf = dir.filePath("piper.pdf");
    export_piper_svg(svg, {.config = &config, .samples = samples});
    export_piper_pdf(pdf, {.config = &config, .samples = samples});
    expect_same_picture(svg, pdf);
    const QByteArray text = read_all(svg);
    EXPECT_TRUE(text.contains("width=\"864px\""));
    EXPECT_TRUE(text.contains("CATIONS"));
    EXPECT_FALSE(text.contains("Well <a>"));  // names never leak as markup
    EXPECT_TRUE(read_all(pdf).contains("/MediaBox [0 0 864 662.4]"));

    // The path alone gives the empty default diagram; a grid switched off leaves no grid.
    const QString bare = dir.filePath("bare.svg");
    PiperConfig no_grid;
    no_grid.show_grid = false;
    export_piper_svg(bare, {.config = &no_grid});
    writer_checks::expect_valid_svg_file(bare);
    EXPECT_TRUE(read_all(bare).contains("CATIONS"));  // the frame, without the on-screen note
    EXPECT_FALSE(read_all(bare).contains("#d7dce2"));
    EXPECT_TRUE(read_all(svg).contains("#d7dce2"));
}

TEST(HydroExport, StiffSvgAndPdfMatchAsPictures)
{
    testing_support::ensure_gui_application();
    QTemporaryDir dir;
    const std::vector<SamplePtr> samples{water("a", 22.99, 35.45), water("b", 80.0, 120.0), water("c", 5.0, 10.0)};
    const QString svg = dir.filePath("stiff.svg");
    const QString pdf = dir.filePath("stiff.pdf");
    export_stiff_svg(svg, {.samples = samples});
    export_stiff_pdf(pdf, {.samples = samples});
    expect_same_picture(svg, pdf);
    EXPECT_TRUE(read_all(svg).contains("Cations"));

    const QString empty_pdf = dir.filePath("empty.pdf");
    export_stiff_pdf(empty_pdf);
    writer_checks::expect_valid_pdf_file(empty_pdf);
    EXPECT_TRUE(read_all(empty_pdf).contains("/MediaBox [0 0 864 662.4]"));
}

TEST(HydroExport, CurrentViewAndFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("view.svg");
    export_stiff_svg(path, {.view = {.view_box = std::array<double, 4>{100.0, 50.0, 200.0, 150.0},
                                     .svg_width = 400.0,
                                     .svg_height = 300.0,
                                     .view_scale = 2.0,
                                     .scale_text_for_view = true}});
    const QByteArray svg = read_all(path);
    EXPECT_TRUE(svg.contains("viewBox=\"100 50 200 150\""));
    EXPECT_TRUE(svg.contains("width=\"400px\""));
    writer_checks::expect_valid_svg_file(path);

    EXPECT_ANY_THROW(export_piper_svg(dir.filePath("missing/folder/p.svg")));
    EXPECT_ANY_THROW(export_piper_pdf(dir.filePath("missing/folder/p.pdf")));
    EXPECT_ANY_THROW(export_stiff_svg(dir.filePath("missing/folder/s.svg")));
    EXPECT_ANY_THROW(export_stiff_pdf(dir.filePath("missing/folder/s.pdf")));
}

// A file that draws fewer waters than were given says how many of how many, as the
// window's warnings do; one that draws them all says nothing of it.
TEST(HydroExport, StiffFilesSayHowManyWatersTheyDraw)
{
    testing_support::ensure_gui_application();
    QTemporaryDir dir;
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 12; ++i) samples.push_back(water(QStringLiteral("w%1").arg(i), 20.0 + i, 30.0 + i));
    const QString svg = dir.filePath("stiff.svg");
    const QString pdf = dir.filePath("stiff.pdf");
    export_stiff_svg(svg, {.samples = samples});
    export_stiff_pdf(pdf, {.samples = samples});
    EXPECT_TRUE(read_all(svg).contains("Stiff displays 9 of 12 valid samples"));
    expect_same_picture(svg, pdf);
    const std::vector<SamplePtr> few(samples.begin(), samples.begin() + 3);
    export_stiff_svg(svg, {.samples = few});
    EXPECT_FALSE(read_all(svg).contains("Stiff displays"));
}

// The note a Stiff file carries stands on a line of its own: over the nine panels of
// twelve waters or of ten thousand analyses, at the default size and at a small one, in
// the whole figure and in a view of all or part of it, its box meets none of the
// figure's texts and lies inside what the file shows.
TEST(HydroExport, TheStiffNoteHasALineOfItsOwn)
{
    testing_support::ensure_gui_application();
    std::vector<SamplePtr> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(water(QStringLiteral("w%1").arg(i), 20.0 + i, 30.0 + i));
    const std::vector<SamplePtr> many = testing_support::generated_analyses(10000);
    for (const std::vector<SamplePtr>* samples : {&std::as_const(twelve), &many})
        for (const auto& [width, height] : {std::pair{DEFAULT_FIGURE_WIDTH_CM, DEFAULT_FIGURE_HEIGHT_CM},
                                            std::pair{MIN_FIGURE_WIDTH_CM, MIN_FIGURE_HEIGHT_CM}}) {
            SCOPED_TRACE(std::to_string(samples->size()) + " samples at " + std::to_string(width) + " cm");
            Diagram diagram(DiagramFields{.id = "d", .diagram_type = STIFF_DIAGRAM_TYPE});
            diagram.resize(width, height);
            const RenderedStiffDiagram rendered = render_stiff_diagram(diagram, {.samples = *samples});
            auto check = [&](const RenderedStiffDiagram& figure, Rect shown) {
                const auto note = std::ranges::find(figure.texts, QStringLiteral("stiff_panel_limit_note"),
                                                    &RenderText::kind);
                ASSERT_NE(note, figure.texts.end());
                EXPECT_TRUE(note->text.startsWith(QStringLiteral("Stiff displays 9 of ")));
                const LabelBox box = label_box(*note);
                for (const RenderText& text : figure.texts) {
                    if (&text == &*note || text.text.trimmed().isEmpty()) continue;
                    EXPECT_FALSE(label_boxes_overlap(box, label_box(text)))
                        << "the note meets \"" << text.text.toStdString() << "\"";
                }
                for (const Point& corner : box) {
                    EXPECT_GE(corner.x, shown.left);
                    EXPECT_LE(corner.x, shown.right);
                    EXPECT_GE(corner.y, shown.top);
                    EXPECT_LE(corner.y, shown.bottom);
                }
            };
            const RenderedStiffDiagram whole = stiff_export_figure(rendered);
            EXPECT_GE(whole.height, rendered.height);
            check(whole, {0.0, 0.0, whole.width, whole.height});
            // A view of all of it grows by the note's line, its document height with it;
            // a view of the top left panel finds the note a free line inside it.
            const std::array<double, 4> all{0.0, 0.0, rendered.width, rendered.height};
            const std::array<double, 4> corner{0.0, 0.0, rendered.width / 2.0, rendered.height / 2.0};
            for (const std::array<double, 4>& asked : {all, corner}) {
                HydroSvgView view{.view_box = asked, .svg_width = asked[2], .svg_height = asked[3]};
                const RenderedStiffDiagram figure = stiff_export_figure(rendered, &view);
                const std::array<double, 4> box = *view.view_box;
                EXPECT_GE(box[3], asked[3]);
                EXPECT_DOUBLE_EQ(*view.svg_height / *view.svg_width, box[3] / box[2]);
                check(figure, {box[0], box[1], box[0] + box[2], box[1] + box[3]});
            }
        }
    // The files say it where it stands.
    QTemporaryDir dir;
    const QString svg = dir.filePath("stiff.svg");
    const QString pdf = dir.filePath("stiff.pdf");
    export_stiff_svg(svg, {.samples = twelve});
    export_stiff_pdf(pdf, {.samples = twelve});
    expect_same_picture(svg, pdf);
}
