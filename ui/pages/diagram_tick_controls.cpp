/*
 * Builds the tick and frame controls that different diagram pages share, and records them on the
 * page's host. A control the host already has is reused, so a page may supply one of them and have
 * the rest made here. New controls take their value from the diagram's style before their signal
 * is connected, and from then on each change runs the one callback.
 */
#include "ui/pages/diagram_tick_controls.h"

#include "core/diagram/diagram.h"
#include "ui/pages/diagram_page_style_host.h"
#include "ui/kit/i18n.h"
#include "ui/kit/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

#include <algorithm>

namespace varonite {

std::optional<SharedTickControls> install_shared_tick_controls(DiagramPageStyleHost* widget,
                                                               std::function<void()> changed_callback)
{
    if (!widget) return std::nullopt;
    QFormLayout* form = widget->options_form();
    Diagram* diagram = widget->page_diagram();
    if (!form || !diagram) return std::nullopt;
    // With the three present, nothing is inserted or connected, so a repeated call adds no second
    // notification.
    if (widget->minor_ticks_check && widget->tick_direction_combo && widget->full_frame_check) {
        return SharedTickControls{widget->minor_ticks_check, widget->tick_direction_combo, widget->full_frame_check};
    }
    const DiagramStyle& style = diagram->diagram_style();
    // Each connection keeps its own copy of this closure, so the callback lives as long as the
    // controls; an empty one makes a change do nothing.
    auto notify = [callback = std::move(changed_callback)] {
        if (callback) callback();
    };

    QCheckBox* check = widget->minor_ticks_check;
    if (!check) {
        check = new QCheckBox(ui_text(QStringLiteral("Show minor ticks")));
        check->setChecked(style.show_minor_ticks);
        check->setToolTip(ui_text(QStringLiteral("Show intermediate ticks where the axis definition supports them.")));
        QObject::connect(check, &QCheckBox::toggled, check, [notify](bool) { notify(); });
        // Rows 1 to 3 leave row 0 to the design preset selector. On a form with fewer rows,
        // QFormLayout appends instead.
        form->insertRow(1, check);
    }
    QComboBox* combo = widget->tick_direction_combo;
    if (!combo) {
        combo = new QComboBox();
        combo->addItem(ui_text(QStringLiteral("Outside")), QStringLiteral("outside"));
        combo->addItem(ui_text(QStringLiteral("Inside")), QStringLiteral("inside"));
        combo->addItem(ui_text(QStringLiteral("Both")), QStringLiteral("both"));
        mark_interface_items(combo);
        // A direction stored as "both" selects index 2; a text that is not listed gives -1 and
        // falls back to index 0, "Outside".
        combo->setCurrentIndex(std::max(0, combo->findData(to_text(style.tick_direction))));
        combo->setToolTip(
            ui_text(QStringLiteral("Choose whether major and minor ticks point outside, inside, or both ways.")));
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [notify](int) { notify(); });
        form->insertRow(2, ui_text(QStringLiteral("Tick direction")), combo);
    }
    QCheckBox* full_frame = widget->full_frame_check;
    if (!full_frame) {
        full_frame = new QCheckBox(ui_text(QStringLiteral("Full frame")));
        full_frame->setChecked(style.frame_mode == FrameMode::FULL_BOX);
        full_frame->setToolTip(
            ui_text(QStringLiteral("Show the top and right axes, including their major and minor ticks.")));
        QObject::connect(full_frame, &QCheckBox::toggled, full_frame, [notify](bool) { notify(); });
        form->insertRow(3, full_frame);
    }
    // Stored on the host for the code that reads the controls back and for the early return above.
    widget->minor_ticks_check = check;
    widget->tick_direction_combo = combo;
    widget->full_frame_check = full_frame;
    return SharedTickControls{check, combo, full_frame};
}

}  // namespace varonite
