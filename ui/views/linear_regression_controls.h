#pragma once
// The regression options every XY-type page shares: a switch for the per-category
// regression lines, a dialog that shows, hides, colours and sizes each category's
// line, and a label listing the fitted equations. The controls change only the
// diagram's regression switch and styles, and ask the view to redraw.

#include "core/sample.h"
#include "core/symbols.h"
#include "diagrams/linear_regression.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPushButton;

namespace varonite {

struct Diagram;
class GroupStyleSource;

// What the controls need of the page's graphics view.
class LinearRegressionHost {
public:
    virtual ~LinearRegressionHost() = default;
    virtual QWidget* regression_dialog_parent() = 0;
    virtual Diagram* regression_diagram() const = 0;
    virtual std::vector<SamplePtr> regression_samples() const { return {}; }
    virtual const GroupStyleSource* regression_group_styles() const { return nullptr; }
    // The categories that have a group style (they get a row without a plotted sample).
    virtual QStringList regression_group_style_names() const { return {}; }
    // Rebuilds the scene; ends by calling update_linear_regression_summary.
    virtual void regression_redraw() = 0;

    QCheckBox* regression_enabled_check = nullptr;
    QLabel* regression_summary_label = nullptr;
};

// The categories of a group style map, in its order; what a view's
// regression_group_style_names gives when its styles come from such a map.
QStringList group_style_names(const GroupStyleMap& group_styles);

// The host answered from a view's own members: its `diagram`, `samples`,
// `group_styles`, `group_style_source` (when set, else the plain group styles) and
// `redraw()`. A view derives from ViewRegressionHost<ItsOwnClass>.
template <class View>
class ViewRegressionHost : public LinearRegressionHost {
public:
    QWidget* regression_dialog_parent() override { return &view(); }
    Diagram* regression_diagram() const override { return view().diagram.get(); }
    std::vector<SamplePtr> regression_samples() const override { return view().samples; }
    const GroupStyleSource* regression_group_styles() const override
    {
        if (view().group_style_source) return view().group_style_source.get();
        if (!_plain_group_styles) _plain_group_styles.emplace(view().group_styles);
        return &*_plain_group_styles;
    }
    QStringList regression_group_style_names() const override { return group_style_names(view().group_styles); }
    void regression_redraw() override { view().redraw(); }

private:
    View& view() { return static_cast<View&>(*this); }
    const View& view() const { return static_cast<const View&>(*this); }

    // The view's own group styles seen as a source; made when first asked for.
    mutable std::optional<PlainGroupStyles> _plain_group_styles;
};

class LinearRegressionDialog : public QDialog {
    Q_OBJECT

public:
    struct Row {
        QCheckBox* check = nullptr;
        QPushButton* color_button = nullptr;
        QDoubleSpinBox* width_spin = nullptr;
        QPushButton* reset_button = nullptr;
    };

    LinearRegressionDialog(Diagram* diagram, const GroupStyleSource* group_styles, const QStringList& categories,
                           std::function<void()> preview_changed = {}, QWidget* parent = nullptr);

    void apply();
    void rollback();
    void _preview();
    RegressionStyleMap _current_styles() const;
    void _choose_color(QPushButton* button);
    void _reset_color(QPushButton* button, const QString& category);

    // Runs the colour chooser; tests replace it. It receives the dialog, the start
    // colour and a live-preview callback, and answers the accepted state.
    using ColorChooser = std::function<bool(QWidget* parent, const QString& start,
                                            const std::function<void(const QString&)>& on_change)>;
    static ColorChooser& color_chooser();
    static void reset_color_chooser();

    Diagram* diagram;
    const GroupStyleSource* group_styles;
    std::function<void()> preview_changed;
    RegressionStyleMap original_styles;
    QStringList row_order;
    QHash<QString, Row> rows;
};

// Adds the switch with its configure button and the summary label as two spanning
// rows of `form`, and stores the check box and the label on the host.
std::tuple<QCheckBox*, QPushButton*, QLabel*> install_linear_regression_controls(QFormLayout* form,
                                                                                 LinearRegressionHost* view,
                                                                                 Diagram* diagram);

// The categories that get a dialog row: those of the plotted samples and those with a
// group style, by code point; "Samples" when there is none.
QStringList regression_dialog_categories(const LinearRegressionHost& view);

// Opens the dialog modally (tests replace the runner), applies or rolls back, redraws.
void configure_regressions(LinearRegressionHost* view, Diagram* diagram);
using RegressionDialogRunner = std::function<int(LinearRegressionDialog&)>;
RegressionDialogRunner& regression_dialog_runner();
void reset_regression_dialog_runner();

// Rewrites the host's summary label from the results of its last rendering.
void update_linear_regression_summary(LinearRegressionHost* view, const std::vector<RegressionResult>& results);

}  // namespace varonite
