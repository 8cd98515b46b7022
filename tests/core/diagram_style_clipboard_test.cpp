/*
 * Checks copying a diagram's style into a snapshot and pasting it onto another diagram. A snapshot
 * holds a common half, shared by all diagram types, and an optional half specific to one style
 * class. Pasting changes the common style in place but hands back the specific one as its result,
 * so a caller must keep the return value. The diagram type decides which label offsets travel, and
 * the exact class decides which specific fields are held back.
 */
#include <gtest/gtest.h>

#include "core/diagram_style_clipboard.h"
#include "style_test_families.h"

using namespace varonite;
using varonite_test::AfmStyle;
using varonite_test::FieldDiagramStyle;
using varonite_test::MultielementStyle;
using varonite_test::QfrStyle;

namespace {

const QString TAS = QStringLiteral("TAS");
const QString AFM = QStringLiteral("AFM");
const QString QAP = QStringLiteral("QAP_STRECKEISEN_1967");
const QString QFR = QStringLiteral("QFR_SANDSTONE_CLASSIFICATION");
const QString STIFF = QStringLiteral("STIFF_HYDROCHEMISTRY");

// Builds a map with a single entry, so two maps with different keys can never compare equal.
PointOffsetMap offsets(const char* key, double x, double y)
{
    PointOffsetMap map;
    map.insert_or_assign(QString::fromLatin1(key), PointOffset{x, y});
    return map;
}

// A source style whose every label-offset map and legend switch is set.
DiagramStyle source_style()
{
    DiagramStyle s;
    s.marker_size = 9.0;
    s.show_legend = true;
    s.axis_title_offsets = offsets("x_axis_title", 1, 1);
    s.tas_field_label_offsets = offsets("basalt", 2, 2);
    s.afm_field_label_offsets = offsets("tholeiitic", 3, 3);
    s.qap_field_label_offsets = offsets("granite", 4, 4);
    s.qfr_field_label_offsets = offsets("arkose", 5, 5);
    s.stiff_label_offsets = offsets("Na", 6, 6);
    return s;
}

// Keys and signs differ from those in the source style, so a kept, replaced or merged map can be
// told apart. The legend switch and axis-title offsets stay at their defaults and show whether a
// paste touched them.
DiagramStyle target_style()
{
    DiagramStyle t;
    t.tas_field_label_offsets = offsets("andesite", -1, -1);
    t.afm_field_label_offsets = offsets("calc-alkaline", -2, -2);
    t.qap_field_label_offsets = offsets("diorite", -3, -3);
    t.qfr_field_label_offsets = offsets("litharenite", -4, -4);
    t.stiff_label_offsets = offsets("Ca", -5, -5);
    return t;
}

}  // namespace

TEST(StyleClipboard, CommonHalfSkipsLegendSwitchAndForeignLabelOffsets)
{
    const DiagramStyle source = source_style();
    const DiagramStyleSnapshot snapshot = copy_diagram_style(TAS, source);

    DiagramStyle same_type = target_style();
    paste_diagram_style(snapshot, TAS, same_type);
    // The source has its legend on, yet the target's stays off: the switch belongs to the diagram,
    // not to the copied look.
    EXPECT_FALSE(same_type.show_legend);
    EXPECT_EQ(same_type.marker_size, 9.0);
    EXPECT_EQ(same_type.tas_field_label_offsets, source.tas_field_label_offsets);
    EXPECT_EQ(same_type.axis_title_offsets, source.axis_title_offsets);
    // Even between diagrams of one type, label offsets belonging to another type are left alone.
    EXPECT_EQ(same_type.qfr_field_label_offsets, target_style().qfr_field_label_offsets);

    // Onto another type only the axis-title offsets travel; every type's own dragged
    // field labels (the QFR ones included) stay as the target had them.
    DiagramStyle other_type = target_style();
    paste_diagram_style(snapshot, AFM, other_type);
    const DiagramStyle before = target_style();
    EXPECT_EQ(other_type.tas_field_label_offsets, before.tas_field_label_offsets);
    EXPECT_EQ(other_type.afm_field_label_offsets, before.afm_field_label_offsets);
    EXPECT_EQ(other_type.qap_field_label_offsets, before.qap_field_label_offsets);
    EXPECT_EQ(other_type.qfr_field_label_offsets, before.qfr_field_label_offsets);
    EXPECT_EQ(other_type.stiff_label_offsets, before.stiff_label_offsets);
    EXPECT_EQ(other_type.axis_title_offsets, source.axis_title_offsets);

    // Pairs each type with the one offset map it owns, through a pointer to member. A new type
    // with draggable labels needs a row here.
    const struct {
        QString type;
        PointOffsetMap DiagramStyle::*field;
    } own_labels[] = {{TAS, &DiagramStyle::tas_field_label_offsets},
                      {AFM, &DiagramStyle::afm_field_label_offsets},
                      {QAP, &DiagramStyle::qap_field_label_offsets},
                      {QFR, &DiagramStyle::qfr_field_label_offsets},
                      {STIFF, &DiagramStyle::stiff_label_offsets}};
    for (const auto& own : own_labels) {
        DiagramStyle target = target_style();
        // The target is rebuilt for each type, so an earlier paste cannot make a later check pass.
        paste_diagram_style(copy_diagram_style(own.type, source), own.type, target);
        EXPECT_EQ(target.*own.field, source.*own.field) << own.type.toStdString();
    }
}

TEST(StyleClipboard, SnapshotIsPrivateAndPastesAreIndependent)
{
    DiagramStyle source = source_style();
    FieldDiagramStyle specific;
    specific.field_label_font_size = 13.0;
    const DiagramStyleSnapshot snapshot = copy_diagram_style(TAS, source, AnyStyle::of(specific));
    EXPECT_EQ(snapshot.specific_style_class_name, "FieldDiagramStyle");
    // The nested common style is held by shared pointer, so copying the pointer alone would leave
    // the snapshot tied to the live diagram. The addresses must differ.
    EXPECT_NE(snapshot.specific_style.as<FieldDiagramStyle>()->diagram_style.get(), specific.diagram_style.get());

    // Alters the source after copying. Pastes must still give the marker size of 9 and the
    // original offsets.
    source.marker_size = 1.0;
    source.tas_field_label_offsets.clear();
    DiagramStyle first;
    DiagramStyle second;
    paste_diagram_style(snapshot, TAS, first);
    paste_diagram_style(snapshot, TAS, second);
    EXPECT_EQ(first.marker_size, 9.0);
    // Editing one pasted map must reach neither the other target nor the snapshot, which can then
    // be pasted again.
    first.tas_field_label_offsets.insert_or_assign(QStringLiteral("dacite"), PointOffset{7, 7});
    EXPECT_EQ(second.tas_field_label_offsets, source_style().tas_field_label_offsets);
    EXPECT_EQ(snapshot.common_style.tas_field_label_offsets, source_style().tas_field_label_offsets);
}

TEST(StyleClipboard, SpecificHalfOnlyBetweenRecordsOfOneKind)
{
    FieldDiagramStyle copied;
    copied.field_boundary_line_width = 3.0;
    copied.title = QStringLiteral("Copied");
    copied.diagram_style->marker_size = 12.0;
    const DiagramStyleSnapshot snapshot = copy_diagram_style(TAS, DiagramStyle(), AnyStyle::of(copied));

    FieldDiagramStyle target;
    const AnyStyle target_style = AnyStyle::of(target);
    DiagramStyle common;
    const AnyStyle pasted = paste_diagram_style(snapshot, TAS, common, target_style);
    ASSERT_NE(pasted.as<FieldDiagramStyle>(), nullptr);
    // The result is a new object, not the target edited in place.
    EXPECT_FALSE(pasted.same_object(target_style));
    EXPECT_EQ(pasted.as<FieldDiagramStyle>()->field_boundary_line_width, 3.0);
    EXPECT_EQ(pasted.as<FieldDiagramStyle>()->title, "Copied");
    // The family's shared common style is never pasted: the target keeps its own.
    EXPECT_EQ(pasted.as<FieldDiagramStyle>()->diagram_style.get(), target_style.as<FieldDiagramStyle>()->diagram_style.get());

    const AnyStyle other_kind = AnyStyle::of(MultielementStyle{});
    // With a different style class the target itself comes back, so callers need no check of their
    // own before pasting.
    EXPECT_TRUE(paste_diagram_style(snapshot, TAS, common, other_kind).same_object(other_kind));
    // Without a target there is nothing to paste onto, and the result is empty even though the
    // snapshot carries a specific half.
    EXPECT_FALSE(paste_diagram_style(snapshot, TAS, common).has_value());
    const DiagramStyleSnapshot plain = copy_diagram_style(TAS, DiagramStyle());
    EXPECT_TRUE(plain.specific_style_class_name.isEmpty());
    // A snapshot taken without a specific style likewise returns the target object unchanged.
    EXPECT_TRUE(paste_diagram_style(plain, TAS, common, target_style).same_object(target_style));
}

TEST(StyleClipboard, ClassExclusionsFollowTheExactClass)
{
    DiagramStyle common;
    // Both values differ from the target's defaults. The line width travels, but the subalkaline
    // filter keeps the target's setting.
    const AfmStyle afm_source{4.0, true};
    const AnyStyle afm = paste_diagram_style(copy_diagram_style(AFM, common, AnyStyle::of(afm_source)), AFM, common,
                                             AnyStyle::of(AfmStyle{}));
    EXPECT_EQ(afm.as<AfmStyle>()->field_boundary_line_width, 4.0);
    EXPECT_FALSE(afm.as<AfmStyle>()->plot_subalkaline_samples_only);

    const QfrStyle qfr_source{4.0, true};
    const AnyStyle qfr = paste_diagram_style(copy_diagram_style(QFR, common, AnyStyle::of(qfr_source)), QFR, common,
                                             AnyStyle::of(QfrStyle{}));
    // The field of the same name does travel for this class. Exclusions are tied to the class, so
    // a field name alone does not hold a value back.
    EXPECT_TRUE(qfr.as<QfrStyle>()->plot_subalkaline_samples_only);

    // The first three values are the y range and its automatic switch, the last two the label size
    // and line width.
    const MultielementStyle multi_source{1.0, 500.0, false, 11.0, 2.0};
    const AnyStyle multi = paste_diagram_style(copy_diagram_style(QStringLiteral("SPIDER"), common, AnyStyle::of(multi_source)),
                                               QStringLiteral("SPIDER"), common, AnyStyle::of(MultielementStyle{}));
    const MultielementStyle* m = multi.as<MultielementStyle>();
    // The range stays at the target's 0.1 to 1000 with automatic scaling on, not the source's 1 to
    // 500 with it off. Only the two appearance values below are taken over.
    EXPECT_EQ(m->y_min, 0.1);
    EXPECT_EQ(m->y_max, 1000.0);
    EXPECT_TRUE(m->auto_y_range);
    EXPECT_EQ(m->x_element_label_font_size, 11.0);
    EXPECT_EQ(m->line_width, 2.0);
}
