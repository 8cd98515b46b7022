#pragma once
// A field label moved with the pointer: which label is held and where the pointer holds
// it, so the label keeps its offset from the pointer while it moves. The view names the
// label under the pointer and stores the moved position; this keeps the grab.

#include "core/point.h"
#include "diagrams/render_primitives.h"

#include <QString>

#include <optional>

class QGraphicsView;
class QPoint;

namespace varonite {

class FieldLabelDrag {
public:
    // What a view with movable field labels tells the drag.
    class Host {
    public:
        virtual ~Host() = default;
        // The label under the viewport position.
        virtual std::optional<QString> field_label_key_at(const QPoint& position) const = 0;
        // The label's drawn text; none when the label is not drawn.
        virtual std::optional<RenderText> rendered_field_label(const QString& key) const = 0;
        // Stores the label's new position and draws again.
        virtual void move_field_label(const QString& key, const RenderText& text, Point desired) = 0;
    };

    // Holds the label under the pointer when it is drawn; false when there is none.
    bool begin_at(QGraphicsView& view, const Host& host, const QPoint& position);
    // Moves the held label with the pointer; false when none is held, `label_gone` when
    // the held label is no longer drawn.
    bool move(const QGraphicsView& view, Host& host, const QPoint& position, bool label_gone);
    // Moves the held label a last time and lets go; false when none was held.
    bool finish(QGraphicsView& view, Host& host, const QPoint& position);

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
