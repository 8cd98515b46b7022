#include "ui/kit/scrolled_text.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>

namespace varonite {

namespace {

// As tall as its text at the width it is given, up to its maximum height: a line of
// text takes a line, and the rest of the room stays with the dialog's other parts.
class ScrolledText final : public QScrollArea {
public:
    explicit ScrolledText(QWidget* parent) : QScrollArea(parent) {}

    QSize sizeHint() const override
    {
        QSize hint = QScrollArea::sizeHint();
        const QWidget* content = widget();
        if (!content) return hint;
        const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
        int height = content->heightForWidth(width);
        if (height < 0) height = content->sizeHint().height();
        hint.setHeight(std::min(height + 2 * frameWidth(), maximumHeight()));
        return hint;
    }
    QSize minimumSizeHint() const override
    {
        const QWidget* content = widget();
        const int line = content ? content->fontMetrics().lineSpacing() : 0;
        return {QScrollArea::minimumSizeHint().width(), std::min(line + 2 * frameWidth(), maximumHeight())};
    }

protected:
    bool viewportEvent(QEvent* event) override
    {
        // The text changed its size: the dialog's layout asks again how tall this is.
        if (event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::viewportEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        updateGeometry();
    }
};

}  // namespace

QScrollArea* scrolled_text(QLabel* label, int most_lines, QWidget* parent)
{
    auto* area = new ScrolledText(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setWidget(label);
    const QMargins margins = label->contentsMargins();
    area->setMaximumHeight(label->fontMetrics().lineSpacing() * most_lines + margins.top() + margins.bottom()
                           + 2 * area->frameWidth());
    return area;
}

}  // namespace varonite
