/*
 * Drives a polygon style panel through its own widgets and checks what reaches the polygon records
 * behind it. Each test builds a vector of annotations, hands the panel one record through
 * set_annotation, and supplies the whole list through a provider callback. Edits must land in the
 * bound record and raise annotation_changed, while loading a record, unbinding it or clicking
 * without effect must stay silent.
 */
#include "ui/kit/polygon_style_panel.h"

#include "ui/kit/color_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace varonite {
namespace {

// Builds a small triangle that differs from the others only in id and z_order, so the remaining
// style fields keep their defaults.
PolygonAnnotation polygon(const QString& id, long long z_order = 0)
{
    return PolygonAnnotation({.vertices = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}}, .id = id, .z_order = z_order});
}

TEST(PolygonStylePanel, NewPanelIsDisabledWithItsStartingValues)
{
    PolygonStylePanel panel;
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_EQ(panel.title(), QStringLiteral("Estilo de polígono"));
    EXPECT_TRUE(panel.fill_enabled_check->isChecked());
    EXPECT_EQ(panel.fill_opacity_spin->text(), QStringLiteral("0"));
    EXPECT_EQ(panel.fill_pattern_scale_spin->text(), QStringLiteral("1\u00d7"));
    EXPECT_EQ(panel.fill_pattern_combo->count(), 8);
    EXPECT_EQ(panel.fill_pattern_combo->itemText(2), QStringLiteral("Diagonal \\"));
    EXPECT_EQ(panel.border_style_combo->currentData().toString(), QStringLiteral("solid"));
    EXPECT_EQ(panel.border_style_combo->currentText(), QStringLiteral("Continua"));
}

TEST(PolygonStylePanel, LoadingWritesNothingAndEachControlWritesOnlyItsField)
{
    std::vector<PolygonAnnotation> polygons{polygon(QStringLiteral("p"))};
    PolygonAnnotation& record = polygons.front();
    // These values test the round trip: a pattern outside the combo's entries falls back to index
    // 0 on screen, yet the record must keep its own text until the user picks another.
    record.fill_pattern = QStringLiteral("unknown");
    record.border_width = 0.0;
    record.fill_opacity = 0.123;
    const PolygonAnnotation loaded = record;
    PolygonStylePanel panel;
    panel.set_annotations_provider([&] { return &polygons; });
    // The spy is attached before the record is loaded, so a signal raised by filling the controls
    // would be counted.
    QSignalSpy changed(&panel, &PolygonStylePanel::annotation_changed);

    panel.set_annotation(&record);
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(record, loaded);
    EXPECT_EQ(panel.fill_pattern_combo->currentIndex(), 0);
    EXPECT_EQ(panel.fill_color_combo->currentText(), QStringLiteral("Personalizado"));
    EXPECT_EQ(panel.fill_color_combo->current_color(), QStringLiteral("#4aa3df"));
    EXPECT_DOUBLE_EQ(panel.border_width_spin->value(), 0.0);

    panel.border_style_combo->setCurrentIndex(panel.border_style_combo->findData(QStringLiteral("dashed")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(record.border_style, QStringLiteral("dashed"));
    EXPECT_EQ(record.border_width, 0.0) << "a borderless polygon stays borderless";
    EXPECT_EQ(record.fill_pattern, QStringLiteral("unknown"));
    EXPECT_EQ(record.fill_opacity, 0.123);

    panel.fill_pattern_combo->setCurrentIndex(7);
    EXPECT_EQ(record.fill_pattern, QStringLiteral("dots"));
    panel.fill_enabled_check->setChecked(false);
    EXPECT_FALSE(record.fill_enabled);
    EXPECT_EQ(record.fill_color, QStringLiteral("#4aa3df"));
    panel.border_width_spin->setValue(2.5);
    EXPECT_EQ(record.border_width, 2.5);
    // One signal for each edit so far: border style, fill pattern, fill check and border width.
    EXPECT_EQ(changed.count(), 4);

    panel.set_annotation(nullptr);
    EXPECT_FALSE(panel.isEnabled());
    // A disabled spin box still accepts setValue from code, so the panel itself has to ignore the
    // change once nothing is bound.
    panel.border_width_spin->setValue(3.0);
    EXPECT_EQ(record.border_width, 2.5);
    EXPECT_EQ(changed.count(), 4);
}

TEST(PolygonStylePanel, ARecordThatLeftTheListIsNoLongerEdited)
{
    std::vector<PolygonAnnotation> polygons{polygon(QStringLiteral("p"))};
    PolygonStylePanel panel;
    panel.set_annotations_provider([&] { return &polygons; });
    panel.set_annotation(&polygons.front());
    // Growth moves the elements, so the pointer given to set_annotation dangles; the next edit has
    // to reach the record through the provider's list.
    for (int i = 0; i < 50; ++i) polygons.push_back(polygon(QStringLiteral("q%1").arg(i)));  // reallocates
    panel.border_width_spin->setValue(4.0);
    EXPECT_EQ(polygons.front().border_width, 4.0);
    // The front is now q0, which must not inherit the edits meant for p.
    polygons.erase(polygons.begin());
    QSignalSpy changed(&panel, &PolygonStylePanel::annotation_changed);
    panel.border_width_spin->setValue(5.0);
    EXPECT_EQ(changed.count(), 0);
}

TEST(PolygonStylePanel, ReorderMovesWithinTheLayerAndReportsOnlyChanges)
{
    // Negative z_order values form one layer and the rest another: D and E against A, B and C.
    std::vector<PolygonAnnotation> polygons{polygon(QStringLiteral("A"), 0), polygon(QStringLiteral("B"), 5),
                                            polygon(QStringLiteral("C"), 5), polygon(QStringLiteral("D"), -7),
                                            polygon(QStringLiteral("E"), -3)};
    PolygonStylePanel panel;
    QSignalSpy changed(&panel, &PolygonStylePanel::annotation_changed);
    panel.set_annotation(&polygons[0]);
    panel.bring_front_button->click();  // no provider yet
    EXPECT_EQ(changed.count(), 0);

    panel.set_annotations_provider([&] { return &polygons; });
    panel.bring_front_button->click();
    EXPECT_EQ(changed.count(), 1);
    // B and C tie at 5 and keep their list order, then A goes on top, so the layer is renumbered
    // 0, 1, 2.
    EXPECT_EQ(std::make_tuple(polygons[1].z_order, polygons[2].z_order, polygons[0].z_order), std::make_tuple(0LL, 1LL, 2LL));
    panel.move_forward_button->click();  // already on top
    EXPECT_EQ(changed.count(), 1);

    panel.set_annotation(&polygons[3]);
    panel.move_forward_button->click();
    EXPECT_EQ(changed.count(), 2);
    // D passes E, and their layer is renumbered downwards from -1 at the top.
    EXPECT_EQ(std::make_pair(polygons[3].z_order, polygons[4].z_order), std::make_pair(-1LL, -2LL));
    EXPECT_EQ(polygons[0].z_order, 2);
}

}  // namespace
}  // namespace varonite
