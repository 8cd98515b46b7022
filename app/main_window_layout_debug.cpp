// Layout diagnostics: with the switch on, the window prints the geometry of its central
// layout to standard output, and compares the diagram area with the panel floating
// against a baseline taken with the panel hidden.

#include "app/main_window.h"

#include "app/samples_panel_widgets.h"
#include "app/sample_table_view.h"
#include "ui/pages/diagram_page.h"
#include "ui/panels/grouped_diagram_tabs.h"
#include "ui/views/resizable_diagram_view.h"

#include <QLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <functional>

namespace varonite {

namespace {

QString flag_text(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Keeps the text after the last "::", so a meta-object name such as "varonite::DiagramPage" prints
// as "DiagramPage". Null gives "NoneType", which lets callers pass an absent object straight in.
QString class_name(const QObject* object)
{
    return object ? QString::fromLatin1(object->metaObject()->className()).section(QStringLiteral("::"), -1)
                  : QStringLiteral("NoneType");
}

// Only a widget with a non-empty object name is shown by that name. Layouts, other objects,
// unnamed widgets and null fall back to class_name().
QString name_or_class(const QObject* object)
{
    if (object && object->isWidgetType() && !object->objectName().isEmpty()) return object->objectName();
    return class_name(object);
}

// Prints x, y, width, height, not the two corners: a 800 by 600 rectangle at (0, 30) becomes "(0,
// 30, 800, 600)". An unset optional prints "None", which keeps "no widget" apart from a widget of
// zero size.
QString rect_text(const std::optional<QRect>& rect)
{
    if (!rect) return QStringLiteral("None");
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect->x()).arg(rect->y()).arg(rect->width()).arg(rect->height());
}

// The rectangle is relative to the widget's own parent and leaves out any window frame. Null or a
// non-widget gives an unset optional, since qobject_cast accepts null.
std::optional<QRect> rect_of(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return std::nullopt;
    return widget->geometry();
}

// Null when the object yields no diagram page; rect_of() and the dump then report the view as
// absent.
QWidget* page_view(QObject* page)
{
    DiagramPage* diagram_page = DiagramPage::of(page);
    return diagram_page ? diagram_page->diagram_view() : nullptr;
}

// These names must match the keys filled in by _debug_current_layout_snapshot(). A name missing
// there would read as an unset rectangle on both sides of a comparison and so count as a match.
const char* const kSnapshotKeys[] = {"diagram_tabs", "current_diagram_widget", "current_diagram_view",
                                      "right_options_panel"};

// Gives one line such as "{'diagram_tabs': (0, 0, 800, 600), 'current_diagram_widget': None,
// ...}".
QString snapshot_text(const QHash<QString, std::optional<QRect>>& snapshot)
{
    QStringList parts;
    // Walks the fixed key list instead of the hash, because QHash has no dependable iteration
    // order and printed lines could not be compared by eye.
    for (const char* key : kSnapshotKeys)
        parts.append(QLatin1Char('\'') + QLatin1String(key) + QStringLiteral("': ") +
                     rect_text(snapshot.value(QLatin1String(key))));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Runs one guarded step: an error prints its line instead and the caller goes on.
void guarded(const std::function<void()>& step, const std::function<void(const QString&)>& on_error)
{
    // Only exceptions derived from std::exception are turned into a line; anything else still
    // leaves this function. An error thrown by on_error itself is not caught either.
    try {
        step();
    } catch (const std::exception& error) {
        on_error(QStringLiteral("exception: ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace

void VaroniteMainWindow::_layout_debug_print(const QString& message)
{
    // The UTF-8 buffer is a temporary that lives until the end of this full expression, so
    // constData() stays valid for the fputs call. Storing that pointer for later use would leave
    // it dangling.
    std::fputs(("[Varonite layout] " + message + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Flushed line by line so the output shows up at once even when standard output is buffered,
    // for instance through a pipe.
    std::fflush(stdout);
}

void VaroniteMainWindow::_layout_debug_toggled(bool checked)
{
    // Baselines already captured are kept when the switch goes off, so a later session can still
    // compare with them.
    layout_debug_enabled = checked;
    std::fputs(checked ? "Layout debug enabled: True\n" : "Layout debug enabled: False\n", stdout);
    std::fflush(stdout);
    if (checked) dump_layout_geometry(QStringLiteral("manual Help > Debug > Print layout geometry"), true);
}

// Dumps immediately, in the layout state of the moment; the dump itself does nothing while the
// switch is off. _schedule_layout_debug() is the deferred counterpart.
void VaroniteMainWindow::_log_samples_panel_layout(const QString& label)
{
    dump_layout_geometry(label);
}

void VaroniteMainWindow::_schedule_layout_debug(const QString& label)
{
    if (!layout_debug_enabled) return;
    // A zero timer runs once control is back in the event loop, after the current handler has
    // finished its changes. The label is captured by value because the caller's string may be gone
    // by then, and passing the window as context drops the call if the window is destroyed first.
    // The dump checks the switch again, so turning it off in between cancels the output.
    QTimer::singleShot(0, this, [this, label] { dump_layout_geometry(label); });
}

QString VaroniteMainWindow::_debug_widget_line(const QString& name, QObject* object) const
{
    if (!object) return name + QStringLiteral(": <none>");
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return name + QStringLiteral(": non-widget type=") + class_name(object) + QStringLiteral(" repr=<") +
               class_name(object) + QLatin1Char('>');
    // geometry() excludes the window frame and frameGeometry() includes it, so the two differ only
    // for a widget that has a frame from the window system.
    const QRect g = widget->geometry();
    const QRect f = widget->frameGeometry();
    // Each arg() chain binds to the literal just before it, ahead of the + operators. A percent
    // sign in a class or object name is therefore never taken for a placeholder, and the last
    // literal can start again at %1.
    return name + QStringLiteral(": type=") + class_name(widget) + QStringLiteral(" parent=") +
           name_or_class(widget->parent()) + QStringLiteral(" visible=") + flag_text(widget->isVisible()) +
           QStringLiteral(" geom=(%1,%2,%3,%4) frame=(%5,%6,%7,%8) min=(%9,%10)")
               .arg(g.x())
               .arg(g.y())
               .arg(g.width())
               .arg(g.height())
               .arg(f.x())
               .arg(f.y())
               .arg(f.width())
               .arg(f.height())
               .arg(widget->minimumWidth())
               .arg(widget->minimumHeight()) +
           QStringLiteral(" max=(%1,%2)").arg(widget->maximumWidth()).arg(widget->maximumHeight());
}

QString VaroniteMainWindow::_debug_layout_line(QWidget* widget)
{
    QLayout* layout = widget ? widget->layout() : nullptr;
    if (!layout) return QStringLiteral("<none>");
    const QMargins m = layout->contentsMargins();
    return class_name(layout) + QStringLiteral(" margins=(%1,%2,%3,%4) spacing=%5 count=%6")
                                    .arg(m.left())
                                    .arg(m.top())
                                    .arg(m.right())
                                    .arg(m.bottom())
                                    .arg(layout->spacing())
                                    .arg(layout->count());
}

// Follows QObject parents from the object itself up to the one without a parent, in the form
// "child -> parent -> window". Null gives an empty string.
QString VaroniteMainWindow::_debug_parent_chain(QObject* widget)
{
    QStringList chain;
    for (QObject* object = widget; object; object = object->parent()) chain.append(name_or_class(object));
    return chain.join(QStringLiteral(" -> "));
}

// Builds "index:title:class", for example "2:Site A:DiagramPage", and this text is the key under
// which hidden-panel baselines are stored. Since it holds the tab's position and title, moving or
// renaming a tab makes its earlier baseline unreachable under the new key.
QString VaroniteMainWindow::_debug_diagram_key(QObject* diagram) const
{
    // Null stands for the current tab. With no current tab either, the key becomes
    // "<non-widget:NoneType>".
    if (!diagram) diagram = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    auto* page = qobject_cast<QWidget*>(diagram);
    if (!page) return QStringLiteral("<non-widget:") + class_name(diagram) + QLatin1Char('>');
    // A page that is not in the tabs gets index -1, and its class name takes the place of the
    // title.
    const int index = diagram_tabs ? diagram_tabs->indexOf(page) : -1;
    const QString text = index >= 0 ? diagram_tabs->tabText(index) : class_name(page);
    return QString::number(index) + QLatin1Char(':') + text + QLatin1Char(':') + class_name(page);
}

// Stores rectangles by value, not widget pointers, so a snapshot remains usable after its page is
// closed. Each rectangle is relative to that widget's own parent, and an absent widget is stored
// as an unset optional.
QHash<QString, std::optional<QRect>> VaroniteMainWindow::_debug_current_layout_snapshot(QObject* active_diagram) const
{
    if (!active_diagram) active_diagram = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    return {{QStringLiteral("diagram_tabs"), rect_of(diagram_tabs)},
            {QStringLiteral("current_diagram_widget"), rect_of(active_diagram)},
            {QStringLiteral("current_diagram_view"), rect_of(page_view(active_diagram))},
            {QStringLiteral("right_options_panel"), rect_of(_active_diagram_right_options_widget(active_diagram))}};
}

// Prints the active page in detail: its key, its layout, each direct layout item, then its diagram
// view.
void VaroniteMainWindow::_debug_dump_active_diagram_layout(QObject* active_diagram)
{
    _layout_debug_print(QStringLiteral("  active_diagram_key=") + _debug_diagram_key(active_diagram));
    auto* page = qobject_cast<QWidget*>(active_diagram);
    if (!page) {
        _layout_debug_print(QStringLiteral("  active_diagram_object: non-widget type=") + class_name(active_diagram) +
                            QStringLiteral(" repr=None"));
        return;
    }
    _layout_debug_print(QStringLiteral("  active_diagram layout=") + _debug_layout_line(page));
    if (QLayout* layout = page->layout()) {
        for (int i = 0; i < layout->count(); ++i) {
            const QString prefix = QStringLiteral("  active_diagram layout_item[%1] ").arg(i);
            // Guarded item by item, so an error in one prints under that item's prefix and the
            // loop goes on to the next.
            guarded(
                [&] {
                    QLayoutItem* item = layout->itemAt(i);
                    QWidget* widget = item ? item->widget() : nullptr;
                    _layout_debug_print(prefix + _debug_widget_line(QStringLiteral("widget"), widget));
                    if (widget) {
                        _layout_debug_print(prefix + QStringLiteral("parent_chain=") + _debug_parent_chain(widget));
                        _layout_debug_print(prefix + QStringLiteral("layout=") + _debug_layout_line(widget));
                    }
                },
                [&](const QString& error) { _layout_debug_print(prefix + QStringLiteral("<debug error ") + error + '>'); });
        }
    }
    if (QWidget* view = page_view(page)) {
        _layout_debug_print(QStringLiteral("  active_diagram.view ") + _debug_widget_line(QStringLiteral("view"), view));
        _layout_debug_print(QStringLiteral("  active_diagram.view parent_chain=") + _debug_parent_chain(view));
    }
}

// Depends on earlier dumps: one made with the panel hidden stores the baseline, and a later one
// with the overlay on compares against it. With the panel visible and the overlay off, it neither
// stores nor compares.
void VaroniteMainWindow::_debug_compare_full_layout_geometry()
{
    // Both sides must be measured on the full diagram page, so any other central page is left out.
    if (!central_stack || central_stack->currentWidget() != full_diagram_page) return;
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    const QString key = _debug_diagram_key(page);
    const QHash<QString, std::optional<QRect>> snapshot = _debug_current_layout_snapshot(page);
    const std::optional<QRect> current = snapshot.value(QStringLiteral("diagram_tabs"));
    // Tested before the visibility flag, so with the overlay on a dump compares and never
    // overwrites the baseline, even if the panel is not visible.
    if (samples_panel_overlay_enabled) {
        if (!_debug_hide_diagram_tabs_geometry)
            _layout_debug_print(QStringLiteral("  compare hide_vs_overlay: no hide-samples baseline captured yet"));
        else
            _layout_debug_print(QStringLiteral("  compare hide_vs_overlay: hide=") +
                                rect_text(_debug_hide_diagram_tabs_geometry) + QStringLiteral(" overlay=") +
                                rect_text(current) + QStringLiteral(" match=") +
                                flag_text(current == _debug_hide_diagram_tabs_geometry));
        // The tab area has a single baseline shared by all pages, while the detailed snapshots are
        // kept per page. The first comparison can therefore succeed while this one finds nothing
        // for the current page.
        const auto found = _debug_hide_layout_snapshots.constFind(key);
        if (found == _debug_hide_layout_snapshots.constEnd()) {
            _layout_debug_print(QStringLiteral("  compare active_diagram hide_vs_overlay[") + key +
                                QStringLiteral("]: no hide-samples baseline captured yet"));
            return;
        }
        // Matching is exact: hide=(0, 0, 1200, 800) against overlay=(0, 0, 1200, 780) prints
        // match=False. Two absent widgets compare equal and print match=True.
        for (const char* name : kSnapshotKeys) {
            const std::optional<QRect> hidden = found->value(QLatin1String(name));
            const std::optional<QRect> shown = snapshot.value(QLatin1String(name));
            _layout_debug_print(QStringLiteral("  compare active_diagram hide_vs_overlay[") + key + QStringLiteral("] ") +
                                QLatin1String(name) + QStringLiteral(": hide=") + rect_text(hidden) +
                                QStringLiteral(" overlay=") + rect_text(shown) + QStringLiteral(" match=") +
                                flag_text(hidden == shown));
        }
    } else if (!samples_panel_visible) {
        // Each dump with the panel hidden replaces the shared baseline and the snapshot under this
        // key, so comparisons use the latest one.
        _debug_hide_diagram_tabs_geometry = current;
        _debug_hide_layout_snapshots.insert(key, snapshot);
        _layout_debug_print(QStringLiteral("  compare hide_vs_overlay: captured hide baseline=") + rect_text(current));
        _layout_debug_print(QStringLiteral("  compare active_diagram hide_vs_overlay[") + key +
                            QStringLiteral("]: captured hide baseline=") + snapshot_text(snapshot));
    }
}

// Prints a summary line, then geometry, parent chains and layouts for a fixed list of widgets, and
// ends with the active page and the baseline comparison. It is more than a printout: that last
// step may store a new baseline. With force set it runs even while the switch is off.
void VaroniteMainWindow::dump_layout_geometry(const QString& label, bool force)
{
    if (!force && !layout_debug_enabled) return;
    QWidget* page = diagram_tabs ? diagram_tabs->currentWidget() : nullptr;
    QWidget* view = page_view(page);
    QWidget* options = _active_diagram_right_options_widget(page);
    QStringList sizes;
    // Without a splitter the list stays empty and prints as "[]".
    if (main_splitter)
        for (int size : main_splitter->sizes()) sizes.append(QString::number(size));
    _layout_debug_print(label + QStringLiteral(" | page=") +
                        name_or_class(central_stack ? central_stack->currentWidget() : nullptr) +
                        QStringLiteral(" overlay=") + flag_text(samples_panel_overlay_enabled) +
                        QStringLiteral(" samples_visible=") + flag_text(samples_panel_visible) +
                        QStringLiteral(" splitter_sizes=[") + sizes.join(QStringLiteral(", ")) + QLatin1Char(']'));
    const std::vector<std::pair<QString, QObject*>> entries = {
        {QStringLiteral("main_window"), this},
        {QStringLiteral("central_widget"), centralWidget()},
        {QStringLiteral("central_stack"), central_stack},
        {QStringLiteral("normal_page"), normal_page},
        {QStringLiteral("full_diagram_page"), full_diagram_page},
        {QStringLiteral("central_diagram_area"), central_diagram_area},
        {QStringLiteral("main_splitter"), main_splitter},
        {QStringLiteral("diagram_tabs"), diagram_tabs},
        {QStringLiteral("current_diagram_widget"), page},
        {QStringLiteral("current_diagram_view"), view},
        {QStringLiteral("right_options_panel"), options},
        {QStringLiteral("overlay_host"), overlay_host},
        {QStringLiteral("table_panel"), table_panel},
        {QStringLiteral("table_controls_bar"), table_controls_bar_widget},
        {QStringLiteral("sample_style_bar"), sample_style_bar_widget},
        {QStringLiteral("sample_tabs"), table_tabs},
        {QStringLiteral("samples_table"), table_view}};
    // Three separate passes keep lines of one kind together, and each entry has its own guard so a
    // failure costs only that entry's line.
    for (const auto& [name, object] : entries)
        guarded([&] { _layout_debug_print(QStringLiteral("  ") + _debug_widget_line(name, object)); },
                [&](const QString& error) {
                    _layout_debug_print(QStringLiteral("  ") + name + QStringLiteral(": <debug error ") + error + '>');
                });
    for (const auto& [name, object] : entries)
        guarded(
            [&] {
                if (object && object->isWidgetType())
                    _layout_debug_print(QStringLiteral("  ") + name + QStringLiteral(" parent_chain=") +
                                        _debug_parent_chain(object));
            },
            [&](const QString& error) {
                _layout_debug_print(QStringLiteral("  ") + name + QStringLiteral(" parent_chain=<debug error ") +
                                    error + '>');
            });
    for (const auto& [name, object] : entries)
        guarded(
            [&] {
                if (auto* widget = qobject_cast<QWidget*>(object))
                    _layout_debug_print(QStringLiteral("  ") + name + QStringLiteral(" layout=") +
                                        _debug_layout_line(widget));
            },
            [&](const QString& error) {
                _layout_debug_print(QStringLiteral("  ") + name + QStringLiteral(" layout=<debug error ") + error + '>');
            });
    // One guard covers this whole group, so an error that escapes an early step also skips the
    // later ones, including the baseline capture or comparison.
    guarded(
        [&] {
            _layout_debug_print(QStringLiteral("  diagram_tabs parent_chain=") + _debug_parent_chain(diagram_tabs));
            _layout_debug_print(QStringLiteral("  table_panel parent_chain=") + _debug_parent_chain(table_panel));
            _debug_dump_active_diagram_layout(page);
            _debug_compare_full_layout_geometry();
        },
        [&](const QString& error) { _layout_debug_print(QStringLiteral("  compare/detail debug error ") + error); });
}

}  // namespace varonite
