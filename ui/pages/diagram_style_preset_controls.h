#pragma once
// The "Design preset" selector at the top of a diagram page's options form. It shows
// which preset the page's style matches and hands a chosen preset's id to the owner;
// it never changes a style itself.

#include <QString>

#include <functional>

class QComboBox;

namespace varonite {

class DiagramPageStyleHost;

// Inserts the selector as form row 0 and returns it; none when the page has no
// options form. A second call returns the existing selector and does nothing else.
// Installation never calls `apply_callback`.
QComboBox* install_diagram_design_preset_selector(DiagramPageStyleHost* widget,
                                                  std::function<void(const QString&)> apply_callback);

// Shows the first preset (in table order) that the page's style matches, or the
// neutral first entry, without calling the callback. Returns the matched id, or an
// empty text when none matches or the page has no selector or no diagram.
QString sync_diagram_design_preset_selector(DiagramPageStyleHost* widget);

}  // namespace varonite
