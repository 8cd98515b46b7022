#pragma once
// A field label moved with the pointer: which label is held and where the pointer holds
// it, so the label keeps its offset from the pointer while it moves. The view names the
// label under the pointer and stores the moved position; this keeps the grab.

#include "core/point.h"

#include <QString>

#include <optional>

class QGraphicsView;
class QPoint;

namespace varonite {

struct RenderText;

class FieldLabelDrag {
public:
    bool active() const { return _key.has_value(); }
    // The held label's key; only while active.
    const QString& key() const { return *_key; }
    // Holds `text`, the drawn label `key`, at the viewport position and shows the closed hand.
    void begin(QGraphicsView& view, const QString& key, const RenderText& text, const QPoint& position);
    // Where the held label goes with the pointer at the viewport position.
    Point desired(const QGraphicsView& view, const QPoint& position) const;
    // Lets go and gives the cursor back.
    void end(QGraphicsView& view);
    // The open hand over a label that can be held; answers `over_label`.
    static bool hover(QGraphicsView& view, bool over_label);

private:
    std::optional<QString> _key;
    Point _grab_offset{0.0, 0.0};
};

}  // namespace varonite
