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
#include "diagrams/generic_xy_rendering.h"
#include "diagrams/hydro_vector_export.h"
#include "diagrams/label_placement.h"
#include "diagrams/matrix_xy_rendering.h"
#include "diagrams/matrix_xy_vector_export.h"
#include "diagrams/pearce_rendering.h"
#include "diagrams/piper_rendering.h"
#include "diagrams/stiff_rendering.h"
#include "diagrams/tas_export.h"
#include "diagrams/tas_rendering.h"
#include "tests/support/gui_app.h"
#include "support/sample_builders.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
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

// Waters that hold all but an ion or two (their alkalinity unread) are told which they
// lack, each counted, on the Piper page and the Stiff page, in either language.
TEST(EmptyNotes, WatersAreToldWhichIonTheyLack)
{
    const std::vector<SamplePtr> waters{
        sample("w1", {{"Ca", 40.0}, {"Mg", 10.0}, {"Na", 20.0}, {"K", 2.0}, {"SO4", 30.0}, {"Cl", 25.0}}),
        sample("w2", {{"Ca", 42.0}, {"Mg", 11.0}, {"Na", 21.0}, {"K", 2.0}, {"SO4", 31.0}, {"Cl", 26.0}}),
        sample("w3", {{"Ca", 44.0}, {"Mg", 12.0}, {"Na", 22.0}, {"K", 2.0}, {"Cl", 27.0}})};
    const std::pair<QStringView, const char*> cases[] = {
        {u"en", "Needs Ca, Mg, Na, HCO3, SO4 and Cl; the samples that lack each, of 3: HCO3 3, SO4 1."},
        {u"es", "Necesita Ca, Mg, Na, HCO3, SO4 y Cl; las muestras a las que les falta cada uno, de 3: HCO3 3, SO4 1."},
    };
    for (const auto& [language, words] : cases) {
        const Language shown(language);
        SCOPED_TRACE(words);
        const RenderedPiperDiagram piper = render_piper_diagram(diagram_of(QStringLiteral("PIPER")), {.samples = waters});
        ASSERT_EQ(notes_of(piper).size(), 1u);
        EXPECT_EQ(QString(notes_of(piper).front()->text).replace(u'\n', u' '), QString::fromUtf8(words));
        const RenderedStiffDiagram stiff = render_stiff_diagram(diagram_of(QStringLiteral("STIFF")), {.samples = waters});
        ASSERT_EQ(notes_of(stiff).size(), 1u);
        EXPECT_EQ(QString(notes_of(stiff).front()->text).replace(u'\n', u' '), QString::fromUtf8(words));
    }
}

// A water that lacks an ion the balance of its charges needs (its chloride and sulphate
// never measured) is no point on a triangle's edge: the Piper page leaves it out and its
// note counts it beside the waters drawn; with every water whole no note stands.
TEST(EmptyNotes, PiperCountsTheWatersLeftOutForAnIonTheyLack)
{
    const Language english(u"en");
    const auto water = [](const QString& name, double cl, double so4) {
        return sample(name, {{"Ca", 161.0}, {"Mg", 117.0}, {"Na", 605.0}, {"K", 26.0}, {"HCO3", 799.0}, {"Cl", cl},
                             {"SO4", so4}});
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    const std::vector<SamplePtr> waters{water(QStringLiteral("S1"), 957.0, 140.0), water(QStringLiteral("S2"), none, none),
                                        water(QStringLiteral("S3"), 720.0, 98.0)};
    const RenderedPiperDiagram piper = render_piper_diagram(diagram_of(QStringLiteral("PIPER")), {.samples = waters});
    ASSERT_EQ(notes_of(piper).size(), 1u);
    EXPECT_EQ(QString(notes_of(piper).front()->text).replace(u'\n', u' '),
              QStringLiteral("Needs Ca, Mg, Na, HCO3, SO4 and Cl; the samples that lack each, of 3: SO4 1, Cl 1."));
    QStringList drawn;
    for (const PiperAnalysis& analysis : piper.sample_analyses) drawn.append(analysis.sample_name);
    EXPECT_EQ(drawn, (QStringList{QStringLiteral("S1"), QStringLiteral("S3")}));
    {
        const Language spanish(u"es");
        const RenderedPiperDiagram es = render_piper_diagram(diagram_of(QStringLiteral("PIPER")), {.samples = waters});
        ASSERT_EQ(notes_of(es).size(), 1u);
        EXPECT_TRUE(notes_of(es).front()->text.startsWith(QStringLiteral("Necesita")));
    }
    const std::vector<SamplePtr> whole{waters[0], waters[2]};
    EXPECT_TRUE(notes_of(render_piper_diagram(diagram_of(QStringLiteral("PIPER")), {.samples = whole})).empty());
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

// ---- samples beyond a fixed range ----------------------------------------------------

namespace {

// Basalts inside the TAS range and two alkaline ones above it (Na2O + K2O of 17.8 and
// 19.0 wt %), as a compilation holds them.
std::vector<SamplePtr> basalts_with_two_above_tas()
{
    return {sample("b1", {{"SiO2", 49.0}, {"Na2O", 2.8}, {"K2O", 0.4}, {"Al2O3", 15.0}, {"MgO", 7.0}}),
            sample("b2", {{"SiO2", 51.0}, {"Na2O", 3.1}, {"K2O", 0.9}, {"Al2O3", 16.0}, {"MgO", 6.0}}),
            sample("b3", {{"SiO2", 47.5}, {"Na2O", 4.0}, {"K2O", 2.0}, {"Al2O3", 17.0}, {"MgO", 5.0}}),
            sample("p1", {{"SiO2", 55.0}, {"Na2O", 11.8}, {"K2O", 6.0}, {"Al2O3", 19.0}, {"MgO", 0.5}}),
            sample("p2", {{"SiO2", 56.0}, {"Na2O", 12.5}, {"K2O", 6.5}, {"Al2O3", 20.0}, {"MgO", 0.4}})};
}

std::size_t sample_points(const RenderedDiagram& r)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < r.points.size(); ++i) n += r.points.sample_id(i).isEmpty() ? 0 : 1;
    return n;
}

}  // namespace

// Each page whose range is fixed counts the samples it leaves out for lying beyond it,
// in the same pass that sorts what it draws; the count is what the page's note shows.
TEST(OutsideRangeNotes, FixedRangePagesCountTheSamplesBeyondTheirRange)
{
    const Language english(u"en");
    const CustomDiagramTemplate peccerillo = load_template(QStringLiteral(
        VARONITE_FIXTURES_DIR
        "/../../custom_templates/official_templates/peccerillo_taylor_1976_sio2_k2o_v1.varonite_template"));
    struct Case {
        const char* page;
        std::function<std::pair<int, std::size_t>()> outside_and_drawn;  // the count, the markers drawn
        int outside;
        std::size_t drawn;
    };
    const std::vector<SamplePtr> basalts = basalts_with_two_above_tas();
    const Case cases[] = {
        {"TAS",
         [&] {
             const RenderedTasDiagram r = render_tas_diagram(diagram_of("TAS"), {.samples = basalts});
             return std::pair{r.outside_range, sample_points(r)};
         },
         2, 3},
        {"TAS without K2O for one",
         [&] {
             std::vector<SamplePtr> some = basalts;
             some.push_back(sample("no-k", {{"SiO2", 50.0}, {"Na2O", 3.0}}));
             const RenderedTasDiagram r = render_tas_diagram(diagram_of("TAS"), {.samples = some});
             EXPECT_EQ(r.lacking_values, 1);
             return std::pair{r.outside_range, sample_points(r)};
         },
         2, 3},
        {"Pearce Nb/Yb vs Th/Yb",
         [] {
             const std::vector<SamplePtr> ratios{sample("a", {{"Nb", 10.0}, {"Th", 1.0}, {"Yb", 2.0}}),
                                                 sample("b", {{"Nb", 4.0}, {"Th", 0.4}, {"Yb", 2.0}}),
                                                 sample("c", {{"Nb", 500.0}, {"Th", 1.0}, {"Yb", 1.0}}),
                                                 sample("no-th", {{"Nb", 10.0}, {"Yb", 2.0}})};
             const RenderedPearceDiagram r = render_pearce_diagram(diagram_of("PEARCE_NB_YB_TH_YB"), {.samples = ratios});
             EXPECT_EQ(r.omission_summary.total_omitted, 1);  // the missing Th, not the one beyond the range
             return std::pair{r.outside_range, sample_points(r)};
         },
         1, 2},
        {"Harker with a fixed SiO2 range",
         [] {
             MatrixXYConfig config;
             config.auto_x_range = false;
             config.x_min = 40.0;
             config.x_max = 60.0;
             // SiO2 and Al2O3 only: each sample reaches the Al2O3 panel alone.
             const std::vector<SamplePtr> rocks{sample("a", {{"SiO2", 45.0}, {"Al2O3", 15.0}}),
                                                sample("b", {{"SiO2", 55.0}, {"Al2O3", 16.0}}),
                                                sample("c", {{"SiO2", 72.0}, {"Al2O3", 13.0}}),
                                                sample("d", {{"SiO2", 75.0}, {"Al2O3", 12.0}})};
             const RenderedMatrixXYDiagram r =
                 render_matrix_xy_diagram(diagram_of(HARKER_MATRIX_TYPE), {.config = &config, .samples = rocks});
             EXPECT_EQ(r.omission_summary.plotted_points, 2);
             int in_panels = 0;
             for (const RenderedMatrixPanel& p : r.panels) in_panels += p.outside_range;
             EXPECT_EQ(in_panels, r.outside_range);
             return std::pair{r.outside_range, sample_points(r)};
         },
         2, 2},
        {"Generic XY with a manual range",
         [] {
             GenericXYConfig config;
             config.auto_x_range = false;
             config.auto_y_range = false;
             config.x_min = 40.0;
             config.x_max = 70.0;
             config.y_min = 0.0;
             config.y_max = 10.0;
             const std::vector<SamplePtr> rocks{sample("a", {{"SiO2", 50.0}, {"MgO", 5.0}}),
                                                sample("b", {{"SiO2", 60.0}, {"MgO", 3.0}}),
                                                sample("c", {{"SiO2", 75.0}, {"MgO", 2.0}}),
                                                sample("d", {{"SiO2", 55.0}, {"MgO", 12.0}})};
             const RenderedGenericXYDiagram r =
                 render_generic_xy_diagram(diagram_of("GENERIC_XY"), config, {.samples = rocks});
             EXPECT_EQ(r.omission_summary.total_omitted, 0);
             return std::pair{r.outside_range, sample_points(r)};
         },
         2, 2},
        {"Generic XY on automatic ranges",
         [] {
             const std::vector<SamplePtr> rocks{sample("a", {{"SiO2", 50.0}, {"MgO", 5.0}}),
                                                sample("c", {{"SiO2", 95.0}, {"MgO", 40.0}})};
             const RenderedGenericXYDiagram r =
                 render_generic_xy_diagram(diagram_of("GENERIC_XY"), GenericXYConfig{}, {.samples = rocks});
             return std::pair{r.outside_range, sample_points(r)};
         },
         0, 2},
        {"Peccerillo & Taylor template",
         [&] {
             const std::vector<SamplePtr> rocks{sample("a", {{"SiO2", 50.0}, {"K2O", 1.0}}),
                                                sample("b", {{"SiO2", 60.0}, {"K2O", 2.0}}),
                                                sample("c", {{"SiO2", 60.0}, {"K2O", 9.0}})};
             const RenderedCustomTemplateDiagram r =
                 render_custom_template_diagram(diagram_of(CUSTOM_TEMPLATE_DIAGRAM_TYPE), peccerillo, {.samples = rocks});
             return std::pair{r.omission_summary.outside_domain, sample_points(r)};
         },
         1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const auto [outside, drawn] = c.outside_and_drawn();
        EXPECT_EQ(outside, c.outside);
        EXPECT_EQ(drawn, c.drawn);
    }
}

// A TAS page given samples that draws none of them says why on its canvas, in the
// interface language: the oxides it needs and how many samples lack them, or how many
// lie beyond the range. The note stays off the exported figure.
TEST(OutsideRangeNotes, AnEmptyTasPageNamesTheOxidesItNeedsOrTheSamplesBeyondItsRange)
{
    testing_support::ensure_gui_application();
    const std::vector<SamplePtr> without_alkalis{sample("a", {{"SiO2", 50.0}, {"MgO", 7.0}}),
                                                 sample("b", {{"SiO2", 70.0}, {"Al2O3", 14.0}})};
    const std::vector<SamplePtr> above{sample("p1", {{"SiO2", 55.0}, {"Na2O", 11.8}, {"K2O", 6.0}}),
                                       sample("p2", {{"SiO2", 56.0}, {"Na2O", 12.5}, {"K2O", 6.5}})};
    const std::vector<SamplePtr> one_of_each{without_alkalis[0], above[0]};
    struct Case {
        const char* language;
        const std::vector<SamplePtr>* samples;
        const char* note;  // none: no note
    };
    const Case cases[] = {
        {"en", &without_alkalis, "Needs SiO2, Na2O and K2O: 2 of 2 samples lack them."},
        {"es", &without_alkalis, "Necesita SiO2, Na2O y K2O: a 2 de 2 muestras les faltan."},
        {"en", &above, "2 of 2 samples lie outside the range shown."},
        {"es", &above, "2 de 2 muestras quedan fuera del rango mostrado."},
        {"en", &one_of_each,
         "Needs SiO2, Na2O and K2O: 1 of 2 samples lack them. 1 of 2 samples lie outside the range shown."},
        {"en", nullptr, nullptr},  // no sample at all: the page's banner speaks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.note ? c.note : " no samples"));
        const Language language(QString::fromLatin1(c.language));
        const std::vector<SamplePtr> none;
        const RenderedTasDiagram r = render_tas_diagram(diagram_of("TAS"), {.samples = c.samples ? *c.samples : none});
        const std::vector<const RenderText*> notes = notes_of(r);
        if (!c.note) {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(QString(notes.front()->text).replace(u'\n', u' '), QString::fromUtf8(c.note));
        EXPECT_TRUE(inside(r.plot_area, notes.front()->position));
    }
    // A page that draws its samples needs no note.
    EXPECT_TRUE(notes_of(render_tas_diagram(diagram_of("TAS"), {.samples = basalts_with_two_above_tas()})).empty());

    const Language english(u"en");
    QTemporaryDir dir;
    const QString svg = dir.filePath("tas.svg");
    const QString pdf = dir.filePath("tas.pdf");
    export_tas_svg(svg, {.samples = without_alkalis});
    export_tas_pdf(pdf, {.samples = above});
    for (const QString& path : {svg, pdf}) {
        const QByteArray bytes = read_all(path);
        ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
        EXPECT_FALSE(bytes.contains("Needs")) << path.toStdString();
        EXPECT_FALSE(bytes.contains("outside the range")) << path.toStdString();
    }
}

// A Harker panel whose fixed range holds none of the samples it could place says so.
TEST(OutsideRangeNotes, APanelWhoseSamplesAllLieBeyondItsRangeSaysSo)
{
    const Language english(u"en");
    MatrixXYConfig config;
    config.auto_x_range = false;
    config.x_min = 40.0;
    config.x_max = 60.0;
    const std::vector<SamplePtr> rocks{sample("a", {{"SiO2", 72.0}, {"Al2O3", 13.0}, {"MgO", 0.5}}),
                                       sample("b", {{"SiO2", 50.0}, {"MgO", 7.0}})};
    const RenderedMatrixXYDiagram r =
        render_matrix_xy_diagram(diagram_of(HARKER_MATRIX_TYPE), {.config = &config, .samples = rocks});
    const RenderedMatrixPanel* al2o3 = nullptr;
    const RenderedMatrixPanel* mgo = nullptr;
    for (const RenderedMatrixPanel& p : r.panels) {
        if (p.panel.y_variable == QLatin1String("Al2O3")) al2o3 = &p;
        if (p.panel.y_variable == QLatin1String("MgO")) mgo = &p;
    }
    ASSERT_TRUE(al2o3 && mgo);
    EXPECT_EQ(al2o3->outside_range, 1);
    EXPECT_EQ(mgo->outside_range, 1);  // b is drawn there, so no note
    std::vector<QString> in_al2o3, in_mgo;
    for (const RenderText* t : notes_of(r)) {
        if (inside(al2o3->plot_area, t->position)) in_al2o3.push_back(QString(t->text).replace(u'\n', u' '));
        if (inside(mgo->plot_area, t->position)) in_mgo.push_back(t->text);
    }
    EXPECT_EQ(in_al2o3, std::vector<QString>{QStringLiteral("1 of 2 samples lie outside the range shown.")});
    EXPECT_TRUE(in_mgo.empty());
}
