/*
 * Builds a form for editing one polygon annotation and writes the user's changes straight into it.
 * A control's signal runs through _apply_field, which finds the live annotation, changes one field
 * and emits annotation_changed; the order buttons take a similar path through _reorder_annotation.
 * In the other direction set_annotation fills the controls from an annotation while _syncing
 * blocks writing back. The annotation is remembered by pointer and id, and with a provider set it
 * is looked up by id at each use, since the list may have moved its elements.
 */
#include "ui/kit/polygon_style_panel.h"

#include "core/polygon_patterns.h"
#include "ui/kit/color_combo.h"
#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/i18n.h"
#include "ui/kit/ui_text.h"

#include "ui/kit/options_panel_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QWidget>

namespace varonite {

PolygonStylePanel::PolygonStylePanel() : QGroupBox(ui_text(QStringLiteral("Polygon Style")))
{
    fill_enabled_check = new QCheckBox(ui_text(QStringLiteral("Use fill color")));
    // Starting values are set before the signals are connected further down, so building the panel
    // reports no change.
    fill_enabled_check->setChecked(true);
    fill_color_combo = new MarkerColorComboBox();
    fill_color_combo->setMinimumWidth(145);
    fill_opacity_spin = new DecimalSpinBox();
    fill_opacity_spin->setRange(0.0, 1.0);
    fill_opacity_spin->setSingleStep(0.05);
    fill_opacity_spin->setDecimals(2);
    border_color_combo = new MarkerColorComboBox();
    border_color_combo->setMinimumWidth(145);
    border_width_spin = new DecimalSpinBox();
    // A polygon may have no border (width 0.0); the box shows that instead of 0.1.
    border_width_spin->setRange(0.0, 10.0);
    border_width_spin->setSingleStep(0.1);
    border_width_spin->setDecimals(1);
    border_style_combo = new QComboBox();
    add_id_items(border_style_combo, {QStringLiteral("solid"), QStringLiteral("dashed"), QStringLiteral("dotted")});
    fill_pattern_combo = new QComboBox();
    // The first entry must stay the no-pattern one: set_annotation falls back to index 0 for a
    // pattern it can't find.
    const std::pair<QString, QString> patterns[] = {
        {QStringLiteral("No pattern"), POLYGON_PATTERN_NONE},
        {QStringLiteral("Diagonal /"), POLYGON_PATTERN_DIAGONAL_FORWARD},
        {QStringLiteral("Diagonal \\"), POLYGON_PATTERN_DIAGONAL_BACKWARD},
        {QStringLiteral("Diagonal cross"), POLYGON_PATTERN_DIAGONAL_CROSS},
        {QStringLiteral("Horizontal"), POLYGON_PATTERN_HORIZONTAL},
        {QStringLiteral("Vertical"), POLYGON_PATTERN_VERTICAL},
        {QStringLiteral("Grid"), POLYGON_PATTERN_GRID},
        {QStringLiteral("Dots"), POLYGON_PATTERN_DOTS},
    };
    for (const auto& [label, id] : patterns) fill_pattern_combo->addItem(ui_text(label), id);
    mark_interface_items(fill_pattern_combo);
    fill_pattern_scale_spin = new DecimalSpinBox();
    fill_pattern_scale_spin->setRange(MIN_PATTERN_SCALE, MAX_PATTERN_SCALE);
    fill_pattern_scale_spin->setSingleStep(0.1);
    fill_pattern_scale_spin->setDecimals(1);
    fill_pattern_scale_spin->setValue(1.0);
    fill_pattern_scale_spin->setSuffix(QStringLiteral("\u00d7"));
    bring_front_button = new QPushButton(ui_text(QStringLiteral("Bring to front")));
    move_forward_button = new QPushButton(ui_text(QStringLiteral("Move up")));
    move_backward_button = new QPushButton(ui_text(QStringLiteral("Move down")));
    send_back_button = new QPushButton(ui_text(QStringLiteral("Send to back")));

    auto* form = new QFormLayout(this);
    form->addRow(fill_enabled_check);
    form->addRow(ui_text(QStringLiteral("Fill color")), fill_color_combo);
    form->addRow(ui_text(QStringLiteral("Fill opacity")), fill_opacity_spin);
    form->addRow(ui_text(QStringLiteral("Pattern")), fill_pattern_combo);
    form->addRow(ui_text(QStringLiteral("Pattern size")), fill_pattern_scale_spin);
    form->addRow(ui_text(QStringLiteral("Border color")), border_color_combo);
    form->addRow(ui_text(QStringLiteral("Border width")), border_width_spin);
    form->addRow(ui_text(QStringLiteral("Border style")), border_style_combo);
    auto* order = new QWidget();
    auto* grid = new QGridLayout(order);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    grid->addWidget(send_back_button, 0, 0);
    grid->addWidget(move_backward_button, 0, 1);
    grid->addWidget(move_forward_button, 1, 0);
    grid->addWidget(bring_front_button, 1, 1);
    form->addRow(ui_text(QStringLiteral("Order")), order);

    // The field handlers capture the new value by copy and leave finding the annotation to
    // _apply_field, so no connection stores an annotation pointer and selecting another annotation
    // needs no reconnecting.
    connect(fill_enabled_check, &QCheckBox::toggled, this,
            [this](bool checked) { _apply_field([checked](PolygonAnnotation& a) { a.fill_enabled = checked; }); });
    connect(fill_color_combo, &MarkerColorComboBox::color_changed, this, [this](const QString& color) {
        _apply_field([color](PolygonAnnotation& a) { a.fill_color = color; });
    });
    connect(fill_opacity_spin, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { _apply_field([value](PolygonAnnotation& a) { a.fill_opacity = value; }); });
    connect(border_color_combo, &MarkerColorComboBox::color_changed, this, [this](const QString& color) {
        _apply_field([color](PolygonAnnotation& a) { a.border_color = color; });
    });
    connect(border_width_spin, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { _apply_field([value](PolygonAnnotation& a) { a.border_width = value; }); });
    // By item data: a retranslated name must never reach the annotation.
    connect(border_style_combo, &QComboBox::currentIndexChanged, this, [this](int) {
        const QString style = border_style_combo->currentData().toString();
        _apply_field([style](PolygonAnnotation& a) { a.border_style = style; });
    });
    connect(fill_pattern_combo, &QComboBox::currentIndexChanged, this, [this](int) {
        const QString pattern = _selected_pattern();
        _apply_field([pattern](PolygonAnnotation& a) { a.fill_pattern = pattern; });
    });
    connect(fill_pattern_scale_spin, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { _apply_field([value](PolygonAnnotation& a) { a.fill_pattern_scale = value; }); });
    connect(bring_front_button, &QPushButton::clicked, this, [this] { _reorder_annotation(QStringLiteral("front")); });
    connect(move_forward_button, &QPushButton::clicked, this, [this] { _reorder_annotation(QStringLiteral("forward")); });
    connect(move_backward_button, &QPushButton::clicked, this,
            [this] { _reorder_annotation(QStringLiteral("backward")); });
    connect(send_back_button, &QPushButton::clicked, this, [this] { _reorder_annotation(QStringLiteral("back")); });
    set_annotation_panel_active(this, false);
}

void PolygonStylePanel::set_annotations_provider(AnnotationsProvider provider)
{
    _annotations_provider = std::move(provider);
}

// Gives null when no annotation is set, the provider has no list or the id is gone from it. The
// pointer is good only until the list next changes, so callers fetch it anew for each operation.
PolygonAnnotation* PolygonStylePanel::annotation() const
{
    if (!_annotation) return nullptr;
    // Without a provider the stored pointer is returned as it is, so its owner must keep the
    // annotation alive and in place, or call set_annotation again.
    if (!_annotations_provider) return _annotation;
    std::vector<PolygonAnnotation>* list = _annotations_provider();
    if (!list) return nullptr;
    // Matching by id survives reallocation and reordering of the vector, which could leave the
    // stored pointer dangling or on another polygon.
    for (PolygonAnnotation& polygon : *list) {
        if (polygon.id == _annotation_id) return &polygon;
    }
    return nullptr;
}

void PolygonStylePanel::set_annotation(PolygonAnnotation* annotation)
{
    _annotation = annotation;
    _annotation_id = annotation ? annotation->id : QString();
    set_annotation_panel_active(this, annotation != nullptr);
    if (!annotation) return;
    // Filling the controls fires their change signals; the flag makes _apply_field ignore them,
    // otherwise a value rounded or clamped by a spin box would overwrite the annotation's own. The
    // destructor clears it on every exit, exceptions included.
    struct SyncGuard {
        bool& flag;
        explicit SyncGuard(bool& f) : flag(f) { flag = true; }
        ~SyncGuard() { flag = false; }
    } guard(_syncing);
    fill_enabled_check->setChecked(annotation->fill_enabled);
    fill_color_combo->set_current_color(annotation->fill_color);
    fill_opacity_spin->setValue(annotation->fill_opacity);
    const int pattern_index = fill_pattern_combo->findData(annotation->fill_pattern);
    // An unknown pattern shows as the first entry, while the annotation keeps its stored text
    // until a pattern is chosen or apply_to_annotation runs.
    fill_pattern_combo->setCurrentIndex(pattern_index >= 0 ? pattern_index : 0);
    fill_pattern_scale_spin->setValue(annotation->fill_pattern_scale);
    border_color_combo->set_current_color(annotation->border_color);
    border_width_spin->setValue(annotation->border_width);
    const int style_index = border_style_combo->findData(annotation->border_style);
    if (style_index >= 0) border_style_combo->setCurrentIndex(style_index);
}

QString PolygonStylePanel::_selected_pattern() const
{
    // With no item selected the data converts to an empty string, which is mapped to the
    // no-pattern id.
    const QString pattern = fill_pattern_combo->currentData().toString();
    return pattern.isEmpty() ? POLYGON_PATTERN_NONE : pattern;
}

// Emits after writing, so listeners read the new value; no signal is sent while syncing or when
// the annotation can't be found.
void PolygonStylePanel::_apply_field(const std::function<void(PolygonAnnotation&)>& write)
{
    if (_syncing) return;
    PolygonAnnotation* target = annotation();
    if (!target) return;
    write(*target);
    Q_EMIT annotation_changed();
}

// Writes all eight fields from the controls at once and emits one signal for the lot. Colour and
// pattern are stored even when the fill check is off, so they are not lost while the polygon is
// unfilled.
void PolygonStylePanel::apply_to_annotation()
{
    if (_syncing) return;
    PolygonAnnotation* target = annotation();
    if (!target) return;
    target->fill_enabled = fill_enabled_check->isChecked();
    target->fill_color = fill_color_combo->current_color();
    target->fill_opacity = fill_opacity_spin->value();
    target->fill_pattern = _selected_pattern();
    target->fill_pattern_scale = fill_pattern_scale_spin->value();
    target->border_color = border_color_combo->current_color();
    target->border_width = border_width_spin->value();
    target->border_style = border_style_combo->currentData().toString();
    Q_EMIT annotation_changed();
}

// Reordering needs the whole list, so without a provider the buttons do nothing.
void PolygonStylePanel::_reorder_annotation(const QString& operation)
{
    if (!_annotations_provider) return;
    PolygonAnnotation* target = annotation();
    if (!target) return;
    // The target points into the list that annotation() just searched, so the provider must return
    // that same list, unmodified, on this second call.
    std::vector<PolygonAnnotation>* list = _annotations_provider();
    if (!list) return;
    // The signal is sent only when the helper returns true; target is not used afterwards, since a
    // reorder may move the vector's elements.
    if (reorder_polygon_annotation(*target, *list, operation)) Q_EMIT annotation_changed();
}

}  // namespace varonite
