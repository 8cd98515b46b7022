/*
 * Exercises the design presets for diagrams from lookup to restore. A preset holds a map of common
 * style values plus field metrics; resolving it for a diagram type lays variant values over the
 * map, and applying it writes the result into a DiagramStyle in place while handing back a
 * separate specific style. Matching repeats the resolution and compares, so it needs the same
 * diagram type and specific style that were used when applying. Restoring writes supplied defaults
 * back. The tests share the catalogue itself, which is why some of them check that it is left
 * unchanged.
 */
#include <gtest/gtest.h>

#include "core/diagram_style_presets.h"
#include "core/errors.h"
#include "style_test_families.h"

using namespace varonite;
using varonite_test::FieldDiagramStyle;
using varonite_test::MultielementStyle;

namespace {

// Keeps the order in which the map iterates, so comparing two of these lists checks key order as
// well as key content.
QStringList keys_of(const StyleValues& values)
{
    QStringList keys;
    for (const auto& [key, value] : values) keys.append(key);
    return keys;
}

double real(const StyleValues& values, const char* name) { return values.at(QString::fromLatin1(name)).get<double>(); }

}  // namespace

TEST(DesignPresetCatalogue, SixPresetsWithTheEighteenOwnedFields)
{
    QStringList ids;
    for (const auto& preset : diagram_design_presets()) ids.append(preset.id);
    EXPECT_EQ(ids, QStringList({"varonite_default", "borrador_v3", "editorial_balanced", "minimal_clean", "presentation",
                                "technical_dense"}));
    // The default values serve as the reference: a preset that lacks a field, adds one or orders
    // them differently fails the comparison in the loop below.
    const QStringList owned = keys_of(_default_common_values());
    EXPECT_EQ(owned.size(), 18);
    for (const auto& preset : diagram_design_presets()) {
        EXPECT_EQ(keys_of(preset.common), owned) << preset.id.toStdString();
        // Comparing two booleans checks both directions at once: the bold preset must have
        // variants and the other five must have none.
        EXPECT_EQ(preset.variants.empty(), preset.id != BOLD_PUBLICATION_PRESET_ID);
        // Compares addresses, so the lookup has to return the catalogue's own entry and not a
        // copy. The loop variable must stay a reference for this to hold.
        EXPECT_EQ(&diagram_design_preset(preset.id), &preset);
    }
    const DiagramDesignPreset& bold = diagram_design_preset(BOLD_PUBLICATION_PRESET_ID);
    EXPECT_EQ(bold.name, "Bold publication");
    EXPECT_EQ(keys_of(diagram_design_presets()[0].common), owned);
    EXPECT_EQ(bold.common.at(QStringLiteral("tick_direction")), "inside");
    EXPECT_EQ(bold.common.at(QStringLiteral("frame_mode")), "full_box");
    EXPECT_EQ(real(bold.common, "tick_label_font_size"), 23.0);
    EXPECT_EQ(real(diagram_design_preset(QStringLiteral("minimal_clean")).common, "grid_line_width"), 0.45);
    EXPECT_EQ(diagram_design_preset(QStringLiteral("presentation")).field_line_width, 2.7);

    // The variant keys are of two kinds: "matrix", "ternary_classification" and
    // "official_template" are families as returned by _diagram_family, while the others are exact
    // diagram types.
    QStringList variant_keys;
    for (const auto& [key, variant] : bold.variants) variant_keys.append(key);
    EXPECT_EQ(variant_keys, QStringList({"matrix", "ternary_classification", "STIFF_HYDROCHEMISTRY", "PIPER_HYDROCHEMISTRY",
                                         "official_template", "EWART_1982_SIO2_K2O"}));
    const auto& stiff = bold.variants.at(QStringLiteral("STIFF_HYDROCHEMISTRY"));
    // A variant is partial. It holds 13 of the 18 common values here, and the other five come from
    // what lies beneath it.
    EXPECT_EQ(stiff.common.size(), 13u);
    EXPECT_EQ(real(stiff.common, "axis_title_font_size"), 14.0);
    EXPECT_EQ(real(bold.variants.at(QStringLiteral("matrix")).common, "axis_title_font_size"), 13.0);
    EXPECT_TRUE(bold.variants.at(QStringLiteral("EWART_1982_SIO2_K2O")).common.empty());
    EXPECT_THROW(diagram_design_preset(QStringLiteral("neon")), MissingKeyError);
}

// Ties the default preset to the constants of DiagramStyle, so changing a preset-owned default in
// one place without the other fails here.
TEST(DesignPresetCatalogue, DefaultPresetFollowsTheStyleDefaults)
{
    const DiagramStyle defaults;
    EXPECT_TRUE(diagram_design_matches_preset(VARONITE_DEFAULT_PRESET_ID, defaults));
    EXPECT_EQ(real(_default_common_values(), "legend_marker_size"), DEFAULT_LEGEND_MARKER_SIZE);
    EXPECT_EQ(_default_common_values().at(QStringLiteral("tick_direction")), "outside");
    EXPECT_EQ(_diagram_family(QStringLiteral("HARKER_MATRIX")), QStringLiteral("matrix"));
    EXPECT_EQ(_diagram_family(QStringLiteral("QFR_SANDSTONE_CLASSIFICATION")), QStringLiteral("ternary_classification"));
    EXPECT_EQ(_diagram_family(QStringLiteral("WOOD_1980_HF_3_TH_TA")), QStringLiteral("official_template"));
    // Piper has a variant under its own type name but belongs to no family, so nullopt does not
    // mean that a type has no variant. An empty type gives nullopt too.
    EXPECT_EQ(_diagram_family(QStringLiteral("PIPER_HYDROCHEMISTRY")), std::nullopt);
    EXPECT_EQ(_diagram_family(QString()), std::nullopt);
}

// Values are layered as preset, then family variant, then exact type variant, a later layer
// replacing an earlier one. Reversing the last two would let a family override the more specific
// type.
TEST(DesignPresetResolution, FamilyThenExactTypeVariants)
{
    const DiagramDesignPreset matrix = resolved_diagram_design_preset(BOLD_PUBLICATION_PRESET_ID, QStringLiteral("HARKER_MATRIX"));
    // These fifteen numbers, together with show_minor_ticks, tick_direction and frame_mode, make
    // up the eighteen common fields.
    const std::pair<const char*, double> want[] = {
        {"axis_title_font_size", 13.0}, {"tick_label_font_size", 9.0}, {"axis_line_width", 2.2},
        {"tick_line_width", 1.5},       {"grid_line_width", 0.75},     {"major_tick_length", 6.0},
        {"minor_tick_length", 3.5},     {"marker_size", 6.5},          {"marker_edge_width", 1.4},
        {"marker_opacity", 0.82},       {"legend_font_size", 9.0},     {"legend_marker_size", 5.5},
        {"legend_header_font_size", 10.5}, {"diagram_line_scale", 1.0}, {"frame_line_width", 1.4}};
    for (const auto& [name, value] : want) EXPECT_EQ(real(matrix.common, name), value) << name;
    EXPECT_EQ(matrix.common.at(QStringLiteral("show_minor_ticks")), true);
    EXPECT_EQ(matrix.common.at(QStringLiteral("tick_direction")), "inside");
    EXPECT_EQ(matrix.field_line_width, 2.4);
    EXPECT_EQ(matrix.field_label_font_size, 9.0);
    // Resolution replaces values only; the result still carries the id and name of the preset it
    // came from.
    EXPECT_EQ(matrix.id, BOLD_PUBLICATION_PRESET_ID);
    EXPECT_EQ(matrix.name, "Bold publication");

    // This type's own variant has an empty common map, yet the axis title resolves to 17.0 and not
    // to the preset's 21.0. The size therefore comes from the family variant underneath.
    const DiagramDesignPreset ewart = resolved_diagram_design_preset(BOLD_PUBLICATION_PRESET_ID, QStringLiteral("EWART_1982_SIO2_K2O"));
    EXPECT_EQ(real(ewart.common, "axis_title_font_size"), 17.0);
    EXPECT_EQ(ewart.field_line_width, 2.7);
    EXPECT_EQ(ewart.field_label_font_size, 10.0);

    const DiagramDesignPreset stiff = resolved_diagram_design_preset(BOLD_PUBLICATION_PRESET_ID, QStringLiteral("STIFF_HYDROCHEMISTRY"));
    EXPECT_EQ(real(stiff.common, "axis_title_font_size"), 14.0);
    EXPECT_EQ(real(stiff.common, "marker_edge_width"), 1.5);
    EXPECT_EQ(real(stiff.common, "grid_line_width"), 0.75);
    EXPECT_EQ(stiff.field_line_width, 2.5);

    // Held by reference, so the checks at the end of the test read the live catalogue after all
    // the resolutions above have run.
    const DiagramDesignPreset& own = diagram_design_preset(BOLD_PUBLICATION_PRESET_ID);
    // An empty type and a type without family or variant both resolve to the preset's plain
    // values.
    for (const QString& type : {QString(), QStringLiteral("TAS")}) {
        const DiagramDesignPreset plain = resolved_diagram_design_preset(BOLD_PUBLICATION_PRESET_ID, type);
        EXPECT_EQ(plain.common, own.common);
        EXPECT_EQ(plain.field_line_width, 5.0);
    }
    // Resolving never writes into the catalogue.
    EXPECT_EQ(real(own.common, "axis_title_font_size"), 21.0);
    EXPECT_EQ(real(own.variants.at(QStringLiteral("matrix")).common, "marker_size"), 6.5);
}

// The specific values are computed from a preset's metrics and not stored in it, so the caller
// must resolve the variants first to get the numbers for a diagram type.
TEST(DesignPresetResolution, DerivedSpecificValues)
{
    const StyleValues stiff = _specific_preset_candidates(
        resolved_diagram_design_preset(BOLD_PUBLICATION_PRESET_ID, QStringLiteral("STIFF_HYDROCHEMISTRY")));
    EXPECT_EQ(stiff.size(), 20u);
    EXPECT_EQ(real(stiff, "value_font_size"), 8.0);
    // Derived as 0.6 of the field line width: 2.5 * 0.6 = 1.5.
    EXPECT_EQ(real(stiff, "projection_line_width"), 1.5);
    EXPECT_EQ(real(stiff, "field_boundary_line_width"), 2.5);
    EXPECT_EQ(keys_of(stiff).front(), "field_boundary_line_width");
    EXPECT_EQ(keys_of(stiff).back(), "show_log_minor_ticks");
    EXPECT_EQ(real(_specific_preset_candidates(diagram_design_preset(QStringLiteral("minimal_clean"))), "sample_line_width"),
              0.8);
    const StyleValues defaults = _specific_preset_candidates(diagram_design_preset(VARONITE_DEFAULT_PRESET_ID));
    // EXPECT_EQ compares doubles exactly, so the expectation is written as the product itself.
    EXPECT_EQ(real(defaults, "value_font_size"), 9.0 * 0.8);
    EXPECT_EQ(defaults.at(QStringLiteral("show_log_minor_ticks")), false);
}

TEST(DesignPresetApplication, WritesCommonAndCompatibleSpecificFields)
{
    // The two legend fields are moved off their defaults before applying, so that an overwrite of
    // a field outside the preset would show.
    DiagramStyle common;
    common.show_legend = true;
    common.legend_columns = 3;
    const AnyStyle specific = AnyStyle::of(FieldDiagramStyle{});
    const AnyStyle applied = apply_diagram_design_preset(BOLD_PUBLICATION_PRESET_ID, common,
                                                         {.specific_style = specific, .diagram_type = QStringLiteral("HARKER_MATRIX")});
    // 13.0 is the matrix size; the unresolved preset would have written 21.0.
    EXPECT_EQ(common.axis_title_font_size, 13.0);
    // The preset stores this choice as the text "inside"; applying turns it into the enum value.
    EXPECT_EQ(common.tick_direction, TickDirection::INSIDE);
    EXPECT_EQ(common.frame_mode, FrameMode::FULL_BOX);
    EXPECT_TRUE(common.show_minor_ticks);
    EXPECT_TRUE(common.show_legend);        // not preset-owned
    EXPECT_EQ(common.legend_columns, 3);    // not preset-owned
    const FieldDiagramStyle* result = applied.as<FieldDiagramStyle>();
    // A null pointer means the returned record is of another kind. The assertion ends the test
    // before the dereferences below.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->field_boundary_line_width, 2.4);
    EXPECT_EQ(result->field_label_font_size, 9.0);
    EXPECT_EQ(result->value_font_size, 7.2);           // 9.0 * 0.8
    EXPECT_EQ(result->projection_line_width, 2.4 * 0.6);
    EXPECT_EQ(result->side_tick_width, 1.5);
    EXPECT_EQ(result->title, "Fields");
    EXPECT_EQ(specific.as<FieldDiagramStyle>()->field_boundary_line_width, 1.5);  // never changed in place

    EXPECT_TRUE(diagram_design_matches_preset(BOLD_PUBLICATION_PRESET_ID, common,
                                              {.specific_style = applied, .diagram_type = QStringLiteral("HARKER_MATRIX")}));
    // The common half still matches, but the original record has a boundary width of 1.5 where the
    // preset gives 2.4, and one differing specific value is enough to fail.
    EXPECT_FALSE(diagram_design_matches_preset(BOLD_PUBLICATION_PRESET_ID, common,
                                               {.specific_style = specific, .diagram_type = QStringLiteral("HARKER_MATRIX")}));
    // The unresolved preset expects an axis title of 21.0, while the style holds 13.0.
    EXPECT_FALSE(diagram_design_matches_preset(BOLD_PUBLICATION_PRESET_ID, common));  // without the type: other values
    DiagramStyle nudged = common;
    // Matching has no tolerance: 2.2 + 1e-12 is a different double from 2.2, so even this change
    // counts as an edit.
    nudged.axis_line_width += 1e-12;
    EXPECT_FALSE(diagram_design_matches_preset(BOLD_PUBLICATION_PRESET_ID, nudged, {.diagram_type = QStringLiteral("HARKER_MATRIX")}));

    // The default preset returns the specific fields to the declared defaults of their
    // kind, not to its own 1.5 / 10.0 metrics; a field without a declared default stays.
    DiagramStyle back = common;
    const AnyStyle restored = apply_diagram_design_preset(VARONITE_DEFAULT_PRESET_ID, back, {.specific_style = applied});
    // Compares whole styles: every preset-owned field is back at its default, and the two legend
    // edits made at the start survive both applications.
    EXPECT_EQ(back, [&] {
        DiagramStyle want;
        want.show_legend = true;
        want.legend_columns = 3;
        return want;
    }());
    EXPECT_EQ(restored.as<FieldDiagramStyle>()->field_boundary_line_width, 1.5);
    // The default preset's derived value would be 9.0 * 0.8 = 7.2; 7.5 is the record's declared
    // default, which wins. The same goes for show_log_minor_ticks, derived as false but restored
    // to true.
    EXPECT_EQ(restored.as<FieldDiagramStyle>()->value_font_size, 7.5);
    EXPECT_EQ(restored.as<FieldDiagramStyle>()->side_tick_width, 1.5);
    EXPECT_TRUE(restored.as<FieldDiagramStyle>()->show_log_minor_ticks);
}

TEST(DesignPresetApplication, EdgeCases)
{
    DiagramStyle common;
    // Without a specific style the returned handle is empty, but the common style is still
    // written.
    EXPECT_FALSE(apply_diagram_design_preset(QStringLiteral("presentation"), common).has_value());
    EXPECT_EQ(common.axis_title_font_size, 22.0);

    DiagramStyle untouched;
    // The id is looked up before anything is written, so a failed call leaves the style as it was.
    EXPECT_THROW(apply_diagram_design_preset(QStringLiteral("neon"), untouched), MissingKeyError);
    EXPECT_EQ(untouched, DiagramStyle());

    // A record with none of the twenty candidate names comes back as the same object.
    const AnyStyle unrelated = AnyStyle::of(varonite_test::PaletteStyle{});
    EXPECT_TRUE(apply_diagram_design_preset(QStringLiteral("presentation"), common, {.specific_style = unrelated})
                    .same_object(unrelated));
    EXPECT_TRUE(apply_diagram_design_preset(VARONITE_DEFAULT_PRESET_ID, common, {.specific_style = unrelated})
                    .same_object(unrelated));
    const AnyStyle multi = AnyStyle::of(MultielementStyle{});
    const AnyStyle multi_applied = apply_diagram_design_preset(QStringLiteral("presentation"), common, {.specific_style = multi});
    EXPECT_EQ(multi_applied.as<MultielementStyle>()->x_element_label_font_size, 16.0);
    EXPECT_EQ(multi_applied.as<MultielementStyle>()->line_width, 1.2);
}

TEST(DesignPresetRestore, WritesBackTheGivenDefaults)
{
    DiagramStyle page_defaults;
    page_defaults.marker_size = 5.0;  // a page may store its own default look
    page_defaults.show_grid = false;  // not preset-owned: never restored
    DiagramStyle common;
    apply_diagram_design_preset(QStringLiteral("presentation"), common);
    FieldDiagramStyle page_specific_defaults;
    page_specific_defaults.field_label_font_size = 12.0;
    FieldDiagramStyle current;
    current.field_label_font_size = 30.0;
    current.title = QStringLiteral("Mine");
    // The common style is restored in place, the specific one through the return value, so a
    // caller must keep the result.
    const AnyStyle restored = restore_diagram_design_default(common, page_defaults, AnyStyle::of(current),
                                                             AnyStyle::of(page_specific_defaults));
    EXPECT_EQ(common.marker_size, 5.0);
    EXPECT_EQ(common.axis_title_font_size, 12.0);
    EXPECT_TRUE(common.show_grid);
    EXPECT_EQ(restored.as<FieldDiagramStyle>()->field_label_font_size, 12.0);
    // The title is not among the candidate fields, so the user's text outlives the restore while
    // the label size goes from 30.0 to the page's 12.0.
    EXPECT_EQ(restored.as<FieldDiagramStyle>()->title, "Mine");

    // With page defaults passed in, the default preset is judged against them instead of the
    // record's own. show_grid differs between the two styles here, but it is not preset-owned and
    // so is not compared.
    EXPECT_TRUE(diagram_design_matches_preset(VARONITE_DEFAULT_PRESET_ID, common,
                                              {.specific_style = restored,
                                               .default_common_style = page_defaults,
                                               .default_specific_style = AnyStyle::of(page_specific_defaults)}));
    EXPECT_FALSE(diagram_design_matches_preset(VARONITE_DEFAULT_PRESET_ID, common));  // marker size 5 is no record default

    // Default styles of another kind: the common half is restored, the specific one kept.
    DiagramStyle other;
    apply_diagram_design_preset(QStringLiteral("presentation"), other);
    const AnyStyle kept = AnyStyle::of(current);
    const AnyStyle result = restore_diagram_design_default(other, DiagramStyle(), kept, AnyStyle::of(MultielementStyle{}));
    EXPECT_TRUE(result.same_object(kept));
    // Full equality also shows that applying "presentation" had touched no field that restoring
    // does not put back.
    EXPECT_EQ(other, DiagramStyle());
}
