#pragma once
// The row of a diagram page: the graphics view on the left taking every spare pixel,
// the options panel on the right fitted exactly to the width of its content, so no
// option is cut off and the panel only ever scrolls vertically.

#include <initializer_list>

class QFormLayout;
class QHBoxLayout;
class QObject;
class QString;
class QToolButton;
class QWidget;

namespace varonite {

inline constexpr int OPTIONS_PANEL_WIDTH_PADDING = 6;
// Beyond about this many average characters a form row's name wraps over two lines, and
// a note of the panel beyond the second width, so the panel stays narrow beside the view.
inline constexpr int OPTIONS_FORM_LABEL_CHARACTERS = 24;
inline constexpr int OPTIONS_NOTE_CHARACTERS = 56;
inline constexpr int QT_MAX_WIDGET_SIZE = 16777215;
inline constexpr char OPTIONS_PANEL_CONTENT_FIT_PROPERTY[] = "varoniteContentFittedOptionsPanel";
inline constexpr char OPTIONS_PANEL_BASE_MINIMUM_WIDTH_PROPERTY[] = "varoniteOptionsPanelBaseMinimumWidth";

// Fits the panel, then lays out view (stretch 1) and panel (stretch 0) in a new
// parentless layout with no margins.
QHBoxLayout* create_diagram_content_layout(QWidget* view, QWidget* options_panel);

// Fixes a QScrollArea's width to its content's width plus frame, vertical scroll bar
// and padding, never below the minimum width it had at its first fit. Labels of the
// content that the page left unsized wrap first where they are long (see above).
// Anything else is left alone.
void fit_diagram_options_panel_width(QWidget* options_panel);

// Fits again every fitted panel at or below root (root first when it is one).
void refit_diagram_options_panels(QObject* root);
// Fits again the nearest fitted panel that holds the widget (its content changed).
void refit_enclosing_options_panel(QObject* widget);

// An annotation style panel takes room only while it has an annotation to edit: it is
// enabled and shown together, and the options panel around it fits again when it
// appears or goes.
void set_annotation_panel_active(QWidget* panel, bool active);

// A run of a form's rows: from the row holding `first` up to, not including, the row
// holding `end`, or to the form's end when `end` is null.
struct FormRowRun {
    QWidget* first = nullptr;
    QWidget* end = nullptr;
};

// The options a user reaches for first stay in view; the rest fold behind a header, so
// the panel opens short and no wider than those first options need. Moves the rows of
// the runs, in their order, to the end of the form under a header button with `title`
// that unfolds and folds them again. They start folded unless a control among them is
// in use (`start_folded` false). A row the page hid on purpose stays hidden when its
// header unfolds; a header whose rows the page all hid is hidden too.
QToolButton* fold_form_rows(QFormLayout* form, const QString& title, std::initializer_list<FormRowRun> runs,
                            bool start_folded = true);

// Folds the linear regression rows (the row holding `regression_check`, up to the row
// holding `end`) behind their header, unfolded while regressions are shown.
void fold_regression_rows(QFormLayout* form, QWidget* regression_check, QWidget* end, bool regressions_shown);

}  // namespace varonite
