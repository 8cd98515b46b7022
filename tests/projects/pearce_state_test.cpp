#include <gtest/gtest.h>

#include "core/diagram/diagram.h"
#include "core/errors.h"
#include "diagrams/pearce_geometry.h"
#include "projects/diagram_state.h"
#include "projects/pearce_state.h"
#include "tests/support/gui_app.h"

#include <limits>
#include <string>

namespace varonite {
namespace {

Diagram pearce_page_diagram()
{
    Diagram diagram(DiagramFields{.id = QStringLiteral("pearce-main"), .diagram_type = PEARCE_NB_YB_TH_YB_TYPE});
    diagram.diagram_style().axis_title_font_size = 17.0;
    return diagram;
}

Record state_with(const char* pearce_style)
{
    return Record::parse(std::string(R"({"pearce_style": )") + pearce_style + "}");
}

TEST(PearceStyleFromState, EntryKindsOlderKeysAndTheDiagramsStyle)
{
    const Diagram diagram = pearce_page_diagram();
    // Missing, null and list entries give the defaults, sharing the page diagram's style.
    for (const Record& state : {Record::parse("{}"), state_with("null"), state_with("[1, 2]")}) {
        const PearceStyle style = pearce_style_from_state(state, diagram);
        EXPECT_EQ(style.diagram_style, diagram.text_style);
        EXPECT_EQ(style.template_labels, default_pearce_template_labels());
        EXPECT_TRUE(style.show_reference_labels);
    }
    // A stored common style never replaces the diagram's own.
    Record state = state_with(R"({"diagram_style": {"axis_title_font_size": 30}, "show_morb_oib": false,
                       "show_volcanic_arc": false, "show_volcanic_arc_array": true, "array_line_width": 2.5,
                       "reference_marker_size": "big"})");
    // Non-finite numbers keep their defaults, so the restored style can be saved again.
    state["pearce_style"]["array_fill_opacity"] = std::numeric_limits<double>::infinity();
    const PearceStyle stored = pearce_style_from_state(state, diagram);
    EXPECT_EQ(stored.diagram_style->axis_title_font_size, 17.0);
    EXPECT_FALSE(stored.show_morb_oib_array);
    EXPECT_TRUE(stored.show_volcanic_arc_array);
    EXPECT_EQ(stored.field_boundary_line_width, 2.5);
    EXPECT_EQ(stored.array_fill_opacity, 0.55);
    EXPECT_EQ(stored.reference_marker_size, 3.0);
    EXPECT_THROW(pearce_style_from_state(Record::parse("[]"), diagram), VaroniteError);
    // The shared state reader gives the same style.
    EXPECT_EQ(style_from_state<PearceStyle>(state, u"pearce_style", &diagram), stored);
}

TEST(PearceStyleFromState, LabelsMergeOverDefaultsAndAlwaysRender)
{
    testing_support::ensure_gui_application();
    const Diagram diagram = pearce_page_diagram();
    const PearceStyle style = pearce_style_from_state(
        state_with(R"({"template_labels": [{"key": "oib", "x": 30, "rotation": null},
                                            {"key": "oib", "text": "Second"},
                                            {"key": "n_morb", "x": 0, "y": -3, "text": "Edge"}]})"),
        diagram);
    // Stored order first (the repeated key stays), then the missing defaults in default order.
    const QStringList keys = [&] {
        QStringList out;
        for (const auto& label : style.template_labels) out << label.key;
        return out;
    }();
    EXPECT_EQ(keys, (QStringList{"oib", "oib", "n_morb", "volcanic_arc_array", "morb_oib_array", "e_morb"}));
    const PearceTemplateLabelStyle& oib = style.template_labels[0];
    EXPECT_EQ(oib.x, 30.0);
    EXPECT_EQ(oib.y, default_pearce_template_labels()[4].y);
    EXPECT_EQ(oib.text, QStringLiteral("OIB"));
    EXPECT_FALSE(oib.rotation.has_value());
    // A label stored at 0 or below is clamped into the domain, its text kept.
    EXPECT_EQ(style.template_labels[2].text, QStringLiteral("Edge"));
    EXPECT_EQ(std::make_pair(style.template_labels[2].x, style.template_labels[2].y), std::make_pair(0.1, 0.01));

    // Rendering draws each of the five keys once; the first "oib" item wins.
    const RenderedPearceDiagram rendered =
        render_pearce_diagram(diagram, {.style = style});
    QStringList drawn;
    for (const RenderText& text : rendered.texts)
        if (text.kind == KIND_PEARCE_TEMPLATE_LABEL) drawn << text.annotation_id + QLatin1Char('=') + text.text;
    drawn.sort();
    EXPECT_EQ(drawn, (QStringList{"e_morb=E-MORB", "morb_oib_array=MORB-OIB array", "n_morb=Edge", "oib=OIB",
                                  "volcanic_arc_array=Volcanic arc array"}));

    // Written and read back, the style is the same.
    Record state = Record::object();
    state["pearce_style"] = style.to_dict();
    EXPECT_EQ(pearce_style_from_state(state, diagram), style);
}

}  // namespace
}  // namespace varonite
