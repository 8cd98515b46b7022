#pragma once
// Editors of the one selected line, arrow or text annotation. They edit the record
// the diagram holds, in place, and announce each change with annotation_changed().
// A control writes only its own field: loading a record never writes it back, and a
// value a control cannot show (clamped by its range) reaches the record only when
// the user changes that very control.

#include <QGroupBox>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace varonite {

struct Diagram;
struct LineAnnotation;
struct TextAnnotation;
class MarkerColorComboBox;

class LineStylePanel : public QGroupBox {
    Q_OBJECT

public:
    LineStylePanel();
    void set_annotation(LineAnnotation* annotation);

    LineAnnotation* annotation = nullptr;
    bool _syncing = false;
    MarkerColorComboBox* color_combo = nullptr;
    QDoubleSpinBox* width_spin = nullptr;
    QComboBox* style_combo = nullptr;

Q_SIGNALS:
    void annotation_changed();

protected:
    LineStylePanel(const QString& title, const QString& color_label);
    void _build(const QString& color_label);
    void _write(const std::function<void(LineAnnotation&)>& change);
};

class ArrowStylePanel : public LineStylePanel {
    Q_OBJECT

public:
    ArrowStylePanel();
    void set_annotation(LineAnnotation* annotation);

    QDoubleSpinBox* head_size_spin = nullptr;
};

class TextStylePanel : public QGroupBox {
    Q_OBJECT

public:
    TextStylePanel();
    void set_annotation(TextAnnotation* annotation);
    void edit_annotation_text();

    TextAnnotation* annotation = nullptr;
    bool _syncing = false;
    QPushButton* edit_text_button = nullptr;
    MarkerColorComboBox* color_combo = nullptr;
    QDoubleSpinBox* font_size_spin = nullptr;
    QDoubleSpinBox* rotation_spin = nullptr;
    QCheckBox* bold_check = nullptr;
    QCheckBox* background_check = nullptr;
    MarkerColorComboBox* background_color_combo = nullptr;

Q_SIGNALS:
    void annotation_changed();

private:
    void _write(const std::function<void(TextAnnotation&)>& change);
};

// The text prompt of "Edit text…": (text trimmed at both ends, accepted with OK and
// a non-empty text). Tests replace it to avoid the modal loop.
using AnnotationTextPrompt =
    std::function<std::pair<QString, bool>(QWidget* parent, const QString& title, const QString& initial_text)>;
AnnotationTextPrompt& annotation_text_prompt();
void reset_annotation_text_prompt();

// Shows the selected point annotation in its panel: a text in the text panel, a line
// with an arrow head in the arrow panel; the other panel, or both when nothing is
// selected, is cleared.
void show_point_annotation_in_panels(Diagram& diagram, const QString& kind, const std::optional<QString>& annotation_id,
                                     TextStylePanel* text_panel, ArrowStylePanel* arrow_panel);

}  // namespace varonite
