#pragma once
// The row of a diagram page: the graphics view on the left taking every spare pixel,
// the options panel on the right fitted exactly to the width of its content, so no
// option is cut off and the panel only ever scrolls vertically.

class QHBoxLayout;
class QObject;
class QWidget;

namespace varonite {

inline constexpr int OPTIONS_PANEL_WIDTH_PADDING = 6;
inline constexpr int QT_MAX_WIDGET_SIZE = 16777215;
inline constexpr char OPTIONS_PANEL_CONTENT_FIT_PROPERTY[] = "varoniteContentFittedOptionsPanel";
inline constexpr char OPTIONS_PANEL_BASE_MINIMUM_WIDTH_PROPERTY[] = "varoniteOptionsPanelBaseMinimumWidth";

// Fits the panel, then lays out view (stretch 1) and panel (stretch 0) in a new
// parentless layout with no margins.
QHBoxLayout* create_diagram_content_layout(QWidget* view, QWidget* options_panel);

// Fixes a QScrollArea's width to its content's width plus frame, vertical scroll bar
// and padding, never below the minimum width it had at its first fit. Anything else
// is left alone.
void fit_diagram_options_panel_width(QWidget* options_panel);

// Fits again every fitted panel at or below root (root first when it is one).
void refit_diagram_options_panels(QObject* root);
// Fits again the nearest fitted panel that holds the widget (its content changed).
void refit_enclosing_options_panel(QObject* widget);

// An annotation style panel takes room only while it has an annotation to edit: it is
// enabled and shown together, and the options panel around it fits again when it
// appears or goes.
void set_annotation_panel_active(QWidget* panel, bool active);

}  // namespace varonite
