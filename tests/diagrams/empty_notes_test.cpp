// A panel or a diagram that can show no sample says why, on the canvas and in the
// interface language; the note never reaches an exported file, and a legend with
// nothing to list draws no frame.

#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/interface_text.h"
#include "core/sample.h"
#include "custom_templates/template_file.h"
#include "diagrams/custom_template_rendering.h"
#include "diagrams/empty_notes.h"
#include "diagrams/hydro_vector_export.h"
#include "diagrams/label_placement.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/matrix_xy_vector_export.h"
#include "diagrams/piper_rendering.h"
#include "diagrams/stiff_rendering.h"
#include "tests/support/gui_app.h"
#include "support/sample_builders.h"

#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

using namespace varonite;

namespace {

SamplePtr sample(const QString& name, std::initializer_list<std::pair<const char*, double>> chemistry)
{
    return testing_support::chemistry_sample(name, chemistry);
}

Diagram diagram_of(const QString& type)
{
    return Diagram(DiagramFields{.id = "d", .diagram_type = type, .figure_width = 12.0, .figure_height = 9.2});
}

// The interface language for one test, put back afterwards.
class Language {
public:
    explicit Language(QStringView language) : _before(active_ui_language()) { set_active_ui_language(language); }
    ~Language() { set_active_ui_language(_before); }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

private:
    QString _before;
};

std::vector<const RenderText*> notes_of(const RenderedDiagram& rendered)
{
    std::vector<const RenderText*> out;
    for (const RenderText& t : rendered.texts)
        if (t.kind == EMPTY_NOTE_KIND) out.push_back(&t);
    return out;
}

bool inside(const Rect& r, Point p) { return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom; }

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Granites with majors and Zr, Nb, Ce, Y but no Ga: the Ga/Al panels of Whalen's
// matrix and the Ta panels of Pearce's stay empty.
std::vector<SamplePtr> granites_without_ga()
{
    return {sample("g1", {{"SiO2", 70.0}, {"Al2O3", 14.0}, {"FeO", 2.0}, {"MgO", 0.6}, {"CaO", 1.5}, {"Na2O", 3.5},
                          {"K2O", 4.5}, {"Zr", 200.0}, {"Nb", 15.0}, {"Ce", 60.0}, {"Y", 30.0}, {"Rb", 150.0}}),
            sample("g2", {{"SiO2", 74.0}, {"Al2O3", 13.0}, {"FeO", 1.2}, {"MgO", 0.3}, {"CaO", 0.8}, {"Na2O", 3.8},
                          {"K2O", 4.9}, {"Zr", 150.0}, {"Nb", 20.0}, {"Ce", 70.0}, {"Y", 40.0}, {"Rb", 220.0}})};
}

}  // namespace

TEST(EmptyNotes, EmptyMatrixPanelsNameTheColumnsTheyNeedAndTheSamplesThatLackThem)
{
    const Language english(u"en");
    const std::vector<SamplePtr> samples = granites_without_ga();
    struct Case {
        QString type;
        const char* panel;     // an empty panel
        const char* needs;     // what its note names
        const char* full;      // a panel with samples: no note
    };
    const Case cases[] = {
        {WHALEN_1987_MATRIX_TYPE, "whalen_ga_al_zr", "Needs Ga, Al2O3 and Zr: 2 of 2 samples lack them.",
         "whalen_sum_feot_mgo"},
        {PEARCE_1984_GRANITE_MATRIX_TYPE, "pearce1984_ta_yb", "Needs Yb and Ta: 2 of 2 samples lack them.",
         "pearce1984_nb_y"},
        {FROST_FROST_2008_MATRIX_TYPE, "frost2008_fssi_ai",
         "Needs Q, Lc, Ne, Kp, Al2O3, Na2O and K2O: 2 of 2 samples lack them.", "frost2008_mali"},
    };
    for (const Case& c : cases) {
        const RenderedMatrixXYDiagram r = render_matrix_xy_diagram(diagram_of(c.type), {.samples = samples});
        const std::vector<const RenderText*> notes = notes_of(r);
        const RenderedMatrixPanel* empty = nullptr;
        const RenderedMatrixPanel* full = nullptr;
        for (const RenderedMatrixPanel& p : r.panels) {
            if (p.panel.id == QLatin1String(c.panel)) empty = &p;
            if (p.panel.id == QLatin1String(c.full)) full = &p;
        }
        ASSERT_TRUE(empty && full) << c.type.toStdString();
        const auto in = [&](const RenderedMatrixPanel& p) {
            return std::ranges::count_if(notes, [&](const RenderText* t) { return inside(p.plot_area, t->position); });
        };
        ASSERT_EQ(in(*empty), 1) << c.type.toStdString();
        EXPECT_EQ(in(*full), 0) << c.type.toStdString();
        for (const RenderText* t : notes) {
            if (inside(empty->plot_area, t->position)) {
                EXPECT_EQ(QString(t->text).replace(u'\n', u' '), QString::fromUtf8(c.needs));
            }
        }
    }

    // In Spanish; and with no sample at all, no note.
    {
        const Language spanish(u"es");
        const RenderedMatrixXYDiagram r =
            render_matrix_xy_diagram(diagram_of(WHALEN_1987_MATRIX_TYPE), {.samples = samples});
        ASSERT_FALSE(notes_of(r).empty());
        EXPECT_TRUE(notes_of(r).front()->text.startsWith(QStringLiteral("Necesita")));
        // With no sample at all the page's banner says so once, not every panel.
        const RenderedMatrixXYDiagram none = render_matrix_xy_diagram(diagram_of(WHALEN_1987_MATRIX_TYPE), {});
        EXPECT_TRUE(notes_of(none).empty());
    }
}

TEST(EmptyNotes, PiperAndStiffKeepTheirFrameAndSayWhatTheWatersLack)
{
    const Language english(u"en");
    const std::vector<SamplePtr> rocks = granites_without_ga();
    const char* needs = "Needs Ca, Mg, Na, HCO3, SO4 and Cl: 2 of 2 samples lack them.";

    const RenderedPiperDiagram piper = render_piper_diagram(diagram_of(QStringLiteral("PIPER")), {.samples = rocks});
    ASSERT_EQ(notes_of(piper).size(), 1u);
    EXPECT_EQ(QString(notes_of(piper).front()->text).replace(u'\n', u' '), QString::fromUtf8(needs));
    EXPECT_GE(notes_of(piper).front()->font_size, 12.0);
    EXPECT_FALSE(piper.lines.empty());  // the triangles and the diamond stay
    EXPECT_FALSE(piper.legend_bounds.has_value());

    const RenderedStiffDiagram stiff = render_stiff_diagram(diagram_of(QStringLiteral("STIFF")), {.samples = rocks});
    ASSERT_EQ(notes_of(stiff).size(), 1u);
    EXPECT_EQ(QString(notes_of(stiff).front()->text).replace(u'\n', u' '), QString::fromUtf8(needs));
    int axes = 0;
    int scale_labels = 0;
    for (const RenderLine& l : stiff.lines) axes += l.kind == QLatin1String("stiff_center_axis") ? 1 : 0;
    for (const RenderText& t : stiff.texts) scale_labels += t.kind == QLatin1String("stiff_scale_label") ? 1 : 0;
    EXPECT_EQ(axes, 1);
    EXPECT_GE(scale_labels, 3);
    EXPECT_TRUE(stiff.panel_bounds.empty());  // no sample's panel to select or drag
    EXPECT_FALSE(stiff.legend_bounds.has_value());
}

// A note leaves the figure readable: it crosses no boundary or axis and covers no name
// where its panel has room, in narrower lines if it must, without an opaque patch;
// where none has room it keeps its place with a light halo instead.
TEST(EmptyNotes, NotesStandClearOfBoundariesAndNames)
{
    const Language english(u"en");
    const std::vector<SamplePtr> rocks = granites_without_ga();
    std::vector<std::unique_ptr<RenderedDiagram>> renders;
    for (const QString& type : {WHALEN_1987_MATRIX_TYPE, PEARCE_1984_GRANITE_MATRIX_TYPE, FROST_FROST_2008_MATRIX_TYPE})
        renders.push_back(std::make_unique<RenderedMatrixXYDiagram>(
            render_matrix_xy_diagram(diagram_of(type), {.samples = rocks})));
    renders.push_back(std::make_unique<RenderedPiperDiagram>(
        render_piper_diagram(diagram_of(QStringLiteral("PIPER")), {.samples = rocks})));
    renders.push_back(std::make_unique<RenderedStiffDiagram>(
        render_stiff_diagram(diagram_of(QStringLiteral("STIFF")), {.samples = rocks})));
    int clear = 0;
    int notes = 0;
    for (const auto& r : renders) {
        const std::vector<LabelSegment> lines = label_segments(*r, [](const QString& kind) {
            return !kind.startsWith(QLatin1String("legend")) && !kind.contains(QLatin1String("grid")) &&
                   !kind.contains(QLatin1String("tick"));
        });
        for (const RenderText* note : notes_of(*r)) {
            ++notes;
            SCOPED_TRACE(QString(note->text).replace(u'\n', u' ').toStdString());
            EXPECT_FALSE(note->background_color.has_value());
            const LabelBox box = label_box(*note);
            const bool crosses = std::ranges::any_of(lines, [&](const LabelSegment& l) { return label_box_crosses(box, l); });
            bool covers = false;
            for (const RenderText& other : r->texts)
                if (&other != note && !other.text.trimmed().isEmpty() && label_boxes_overlap(box, label_box(other)))
                    covers = true;
            if (crosses || covers) {
                EXPECT_TRUE(note->halo);
                EXPECT_LT(note->halo_opacity, 1.0);
            } else {
                ++clear;
            }
        }
    }
    // Every panel here has room beside its lines, for a narrower note where its
    // boundaries cut it into small fields (the Ga/Al panels, the FSSI quadrants).
    EXPECT_EQ(clear, notes);
}

TEST(EmptyNotes, NoExportCarriesTheNote)
{
    testing_support::ensure_gui_application();
    const Language english(u"en");
    QTemporaryDir dir;
    const std::vector<SamplePtr> rocks = granites_without_ga();
    const Diagram whalen = diagram_of(WHALEN_1987_MATRIX_TYPE);
    const QString matrix_svg = dir.filePath("whalen.svg");
    const QString matrix_pdf = dir.filePath("whalen.pdf");
    export_matrix_xy_svg(matrix_svg, {.diagram = &whalen, .diagram_type = WHALEN_1987_MATRIX_TYPE, .samples = rocks});
    export_matrix_xy_pdf(matrix_pdf, {.diagram = &whalen, .diagram_type = WHALEN_1987_MATRIX_TYPE, .samples = rocks});
    const QString piper_svg = dir.filePath("piper.svg");
    const QString stiff_svg = dir.filePath("stiff.svg");
    const QString stiff_pdf = dir.filePath("stiff.pdf");
    export_piper_svg(piper_svg, {.samples = rocks});
    export_stiff_svg(stiff_svg, {.samples = rocks});
    export_stiff_pdf(stiff_pdf, {.samples = rocks});
    for (const QString& path : {matrix_svg, matrix_pdf, piper_svg, stiff_svg, stiff_pdf}) {
        const QByteArray bytes = read_all(path);
        ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
        EXPECT_FALSE(bytes.contains("Needs")) << path.toStdString();
        EXPECT_FALSE(bytes.contains("empty_note")) << path.toStdString();
    }
    EXPECT_TRUE(read_all(stiff_svg).contains("Cations"));  // the frame is exported
}

TEST(EmptyNotes, AnEmptyLegendDrawsNoFrame)
{
    // A Ti-based template and samples without Ti: nothing is plotted and no legend
    // box stands beside the figure; with a plotted sample the legend is back.
    const CustomDiagramTemplate pearce_cann = load_template(QStringLiteral(
        VARONITE_FIXTURES_DIR "/../../custom_templates/official_templates/pearce_cann_1973_ti_zr_y_v1.varonite_template"));
    Diagram with_legend = diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE);
    with_legend.diagram_style().show_legend = true;
    const std::vector<SamplePtr> without_ti{sample("a", {{"Zr", 100.0}, {"Y", 30.0}})};
    const RenderedCustomTemplateDiagram empty =
        render_custom_template_diagram(with_legend, pearce_cann, {.samples = without_ti});
    EXPECT_FALSE(empty.legend_bounds.has_value());
    for (const RenderLine& l : empty.lines) EXPECT_NE(l.kind, QStringLiteral("legend_frame"));
    const std::vector<SamplePtr> with_ti{sample("b", {{"Zr", 100.0}, {"Y", 30.0}, {"TiO2", 1.2}, {"Ti", 7200.0}})};
    const RenderedCustomTemplateDiagram drawn =
        render_custom_template_diagram(with_legend, pearce_cann, {.samples = with_ti});
    ASSERT_TRUE(drawn.draws_samples());
    EXPECT_TRUE(drawn.legend_bounds.has_value());
}
