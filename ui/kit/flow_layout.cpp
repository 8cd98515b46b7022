/*
 * Wraps a row of layout items onto as many lines as the given width needs. arrange() holds the
 * single line-breaking pass: heightForWidth() runs it only to measure and setGeometry() runs it to
 * place, so both agree on the breaks. setGeometry() keeps the resulting height in _wrapped_height,
 * which minimumSize() then uses as a floor.
 */
#include "ui/kit/flow_layout.h"

#include <QMetaObject>
#include <QWidget>

#include <algorithm>

namespace varonite {

FlowLayout::FlowLayout(QWidget* parent, int horizontal_spacing, int vertical_spacing)
    : QLayout(parent), _horizontal_spacing(horizontal_spacing), _vertical_spacing(vertical_spacing)
{
}

// The layout owns its items; takeAt(0) gives null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

int FlowLayout::count() const { return static_cast<int>(_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    // The widest single item: anything narrower would cut it.
    QSize size;
    for (const QLayoutItem* item : _items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    size += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    // Until the first setGeometry() the stored height is -1, so only the tallest item counts.
    if (_wrapped_height > size.height()) size.setHeight(_wrapped_height);
    return size;
}

QSize FlowLayout::sizeHint() const
{
    // One line holding everything.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++visible;
    }
    // Gaps stand only between visible items: three of width 40 with spacing 6 ask for 120 + 12 =
    // 132, before margins.
    if (visible > 1) width += (visible - 1) * _horizontal_spacing;
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const int height = arrange(rect, true);
    if (height != _wrapped_height) {
        _wrapped_height = height;
        // The parent sized this bar for the old number of lines: ask it again, later,
        // so the new height is not requested from inside its own layout pass.
        if (QWidget* owner = parentWidget())
            QMetaObject::invokeMethod(owner, [owner] { owner->updateGeometry(); }, Qt::QueuedConnection);
    }
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // The first item of a line never wraps, so an item wider than the area cannot cause
        // endless empty lines. QRect::right() is x + width - 1, hence the + 1. In an area 100 wide
        // with spacing 6, items of width 40 start at 0 and 46; the third would end at 92 + 40 =
        // 132 and moves down.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += line_height + _vertical_spacing;
            line_height = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), area.width()), hint.height())));
        x += hint.width() + _horizontal_spacing;
        line_height = std::max(line_height, hint.height());
    }
    // y already includes the top margin, so only the bottom one is added.
    return y + line_height - rect.y() + margins.bottom();
}

}  // namespace varonite
