#pragma once
// The editor of the selected polygon annotation's fill, pattern, border and stacking
// order. Each control writes its own field of the record in place and announces the
// change once through annotation_changed, so the page redraws.

#include "core/diagram/annotations.h"

#include <QGroupBox>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace varonite {

class MarkerColorComboBox;

class PolygonStylePanel : public QGroupBox {
    Q_OBJECT
public:
    // The live polygon list of the drawing the panel edits.
    using AnnotationsProvider = std::function<std::vector<PolygonAnnotation>*()>;

    PolygonStylePanel();

    void set_annotations_provider(AnnotationsProvider provider);
    // The record to edit (a record of the provider's list) or null. Loading a record
    // neither writes to it nor emits annotation_changed.
    void set_annotation(PolygonAnnotation* annotation);
    // The record being edited. With a provider it is looked up by id each time, so a
    // list that grew or dropped the polygon never leaves a dangling record.
    PolygonAnnotation* annotation() const;

    // Writes every control into the record (used when a page wants a full sync).
    void apply_to_annotation();
    void _reorder_annotation(const QString& operation);

    QCheckBox* fill_enabled_check = nullptr;
    MarkerColorComboBox* fill_color_combo = nullptr;
    QDoubleSpinBox* fill_opacity_spin = nullptr;
    MarkerColorComboBox* border_color_combo = nullptr;
    QDoubleSpinBox* border_width_spin = nullptr;
    QComboBox* border_style_combo = nullptr;
    QComboBox* fill_pattern_combo = nullptr;
    QDoubleSpinBox* fill_pattern_scale_spin = nullptr;
    QPushButton* bring_front_button = nullptr;
    QPushButton* move_forward_button = nullptr;
    QPushButton* move_backward_button = nullptr;
    QPushButton* send_back_button = nullptr;

Q_SIGNALS:
    void annotation_changed();

private:
    // Writes one field from its control, then announces the change.
    void _apply_field(const std::function<void(PolygonAnnotation&)>& write);
    QString _selected_pattern() const;

    PolygonAnnotation* _annotation = nullptr;
    QString _annotation_id;
    AnnotationsProvider _annotations_provider;
    bool _syncing = false;
};

}  // namespace varonite
